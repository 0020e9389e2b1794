/*
 * Reads one named file whole for a bulk run over files, and hands out QR symbol file names that do
 * not repeat. read_document_file opens the path without waiting, uses fstat to refuse anything but
 * a regular file no longer than kMaxInput, then reads it in 64 KiB pieces. Every failure returns
 * ERROR_STREAM with one error text and an emptied text. SymbolFileNames::next keeps a set of the
 * names it has given, so a repeated base name gets a number.
 */
#include "cli/document_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/input.h"
#include "cli/output.h"
#include "cli/symbol_file.h"
#include "zarnex/lines.hpp"

namespace zarnex::cli {
namespace {

constexpr int kStream = static_cast<int>(Error::kStream);

// A file descriptor that is closed at the end of its scope.
class ReadOnlyFile {
 public:
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; O_CLOEXEC keeps a program
  // started by exec from inheriting the descriptor.
  explicit ReadOnlyFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Both helpers clear the text, so a caller never sees part of a file next to an error.
int cannot_read(int errno_value, std::string& text, std::string& error) {
  text.clear();
  error = read_failed("the file", error_reason(errno_value)).text;
  return kStream;
}

int too_long(std::string& text, std::string& error) {
  text.clear();
  error = error_text(kStream, "File is longer than 64 MiB (67108864 bytes).");
  return kStream;
}

}  // namespace

bool prepare_path(std::string& line) {
  if (!bulk_line(line)) return false;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

int read_document_file(const std::string& path, std::string& text,
                       std::string& error) {
  text.clear();
  ReadOnlyFile file(path);
  if (file.fd() < 0) return cannot_read(errno, text, error);
  struct stat info;
  if (::fstat(file.fd(), &info) != 0) return cannot_read(errno, text, error);
  if (S_ISDIR(info.st_mode)) return cannot_read(EISDIR, text, error);
  // Only a regular file is read: a FIFO without a writer or a terminal
  // would hold the run (opening did not wait, since it was non-blocking),
  // and a device may have no end.
  if (!S_ISREG(info.st_mode)) {
    text.clear();
    error = read_failed("the file", not_regular(info.st_mode)).text;
    return kStream;
  }
  // The size is checked before any read, so an oversized file is refused unread; the loop checks
  // again because a file can grow while it is read.
  if (static_cast<std::size_t>(info.st_size) > kMaxInput) return too_long(text, error);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return cannot_read(errno, text, error);
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > kMaxInput) {
      return too_long(text, error);
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return 0;
}

std::string SymbolFileNames::next(std::string_view path) {
  // When there is no slash, rfind gives npos and npos + 1 is 0, so the whole path is kept;
  // "folder/" leaves an empty base.
  std::string_view base = path.substr(path.rfind('/') + 1);
  const std::size_t dot = base.rfind('.');
  // dot > 0 keeps ".hidden" whole, and only the last extension goes: "archive.tar.xml" becomes
  // "archive.tar".
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  if (base.empty() || base == "." || base == "..") base = "document";
  const std::string_view extension = extension_;
  std::string name = std::string(base) + std::string(extension);
  // insert fails while the name is taken, so the third "FV-0142" gets "FV-0142-3.png".
  for (int n = 2; !taken_.insert(name).second; ++n)
    name = std::string(base) + "-" + std::to_string(n) + std::string(extension);
  return name;
}

}  // namespace zarnex::cli
