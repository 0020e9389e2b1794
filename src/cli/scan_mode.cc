#include "cli/scan_mode.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "cli/document_files.h"
#include "cli/input.h"
#include "cli/output.h"
#include "cli/scan_library.h"
#include "zarnex/scan.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::cli {
namespace {

constexpr int kScan = static_cast<int>(Error::kScan);
constexpr int kStream = static_cast<int>(Error::kStream);

// The bytes of one file, or the error text of why they could not be had.
struct FileBytes {
  int status = 0;
  std::string bytes;
  std::string error;
};

std::string cannot_read(int error) {
  // Appended rather than joined with operator+, which g++ 12 at -O3 takes
  // for an overlapping copy (a false -Wrestrict).
  std::string detail = " ";
  detail += error_reason(error);
  detail += ". ";
  return error_text(kStream, "Cannot read the file:", detail);
}

// Reads @a fd to its end as bytes (an image holds any byte, the EOT of
// text input too), at most kMaxInput of them.
FileBytes read_bytes(int fd) {
  FileBytes file;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) return file;
    if (got < 0) {
      if (errno == EINTR) continue;
      file.status = kStream;
      file.error = cannot_read(errno);
      file.bytes.clear();
      return file;
    }
    if (file.bytes.size() + static_cast<std::size_t>(got) > kMaxInput) {
      file.status = kStream;
      file.error = input_too_long().text;
      file.bytes.clear();
      return file;
    }
    file.bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

// A named file's bytes, read as every file a line names is read (see
// read_document_file: only a regular file, never waited for, within the
// bound of every input).
FileBytes read_path(const std::string& path) {
  FileBytes file;
  file.status = read_document_file(path, file.bytes, file.error);
  return file;
}

// Writes an error line that names the file; @a where is "" or
// "page 2, symbol at 120,80: ".
void error_line(bool format_stderr, const std::string& name, const std::string& where,
                const std::string& text) {
  if (format_stderr)
    write_error_line(true, name, where + text);
  else
    write_error_line(false, name, name + ": " + where + text);
}

struct ResultFree {
  const ScanCalls* calls;
  void operator()(zarnex_scan_result* result) const { calls->free(result); }
};
using ScanResultPtr = std::unique_ptr<zarnex_scan_result, ResultFree>;

// The run's settings and the calls it scans with.
struct Scanner {
  const ScanCalls* calls = nullptr;
  zarnex_scan_options settings{};
  bool format_stderr = false;
};

// Scans one file's bytes: a result line per decoded code is appended to
// @a out, each after @a prefix; an error line is written per failure.
// Returns 0 when a code was decoded and every symbol was, else the first
// failure's code.
int scan_bytes(const Scanner& scanner, const std::string& name, std::string_view bytes,
               std::string_view prefix, std::string& out) {
  zarnex_scan_result* raw = nullptr;
  const int status = scanner.calls->scan(bytes.data(), bytes.size(), &scanner.settings, &raw);
  ScanResultPtr result(raw, ResultFree{scanner.calls});
  if (!result) {
    error_line(scanner.format_stderr, name, "",
               error_text(kScan, "Out of memory while scanning."));
    return kScan;
  }
  if (status != 0) {
    error_line(scanner.format_stderr, name, "", result->error);
    return status;
  }
  int first_failure = 0;
  for (std::size_t i = 0; i < result->count; ++i) {
    const zarnex_scan_symbol& symbol = result->symbols[i];
    const std::string position = std::to_string(symbol.x) + "," + std::to_string(symbol.y);
    if (symbol.status == 0) {
      out.append(prefix).append(std::to_string(symbol.page)).append("\t");
      out.append(position).append("\t").append(symbol.document).append("\n");
      continue;
    }
    if (first_failure == 0) first_failure = symbol.status;
    error_line(scanner.format_stderr, name,
               "page " + std::to_string(symbol.page) + ", symbol at " + position + ": ",
               symbol.error);
  }
  return first_failure;
}

int scan_one(const Scanner& scanner, const Options& options, const Streams& streams) {
  FileBytes file;
  std::string name;
  if (!options.scan_path.empty() && options.scan_path != "-") {
    name = options.scan_path;
    file = read_path(name);
  } else {
    name = options.input_path.empty() || options.input_path == "-" ? "standard input"
                                                                  : options.input_path;
    file = read_bytes(streams.in);
  }
  if (file.status != 0) {
    error_line(options.format_stderr, name, "", file.error);
    return file.status;
  }
  std::string out;
  const int status = scan_bytes(scanner, name, file.bytes, "", out);
  if (int error = write_fully(streams.out, out); error != 0)
    return report(write_failed(streams.out_name, error_reason(error)));
  return status;
}

int scan_lines(const Scanner& scanner, const Options& options, const Streams& streams) {
  LineReader reader(streams.in);
  std::string line;
  std::string out;
  int first_failure = 0;
  for (;;) {
    const ReadEnd end = reader.next_line(line, kMaxInput);
    if (end == ReadEnd::kEnd) break;
    if (end == ReadEnd::kFailed)
      return report(read_failed(streams.in_name, error_reason(reader.error())));
    int status = 0;
    if (end == ReadEnd::kTooLong) {
      StreamFailure refused = line_too_long();
      write_error_line(options.format_stderr, std::string(), refused.text);
      status = refused.status;
    } else if (prepare_line(line)) {
      FileBytes file = read_path(line);
      if (file.status != 0) {
        error_line(options.format_stderr, line, "", file.error);
        status = file.status;
      } else {
        out.clear();
        status = scan_bytes(scanner, line, file.bytes, line + "\t", out);
        // Each file's lines go out before the next file is read, so that a
        // reader waiting for them gets them.
        if (int error = write_fully(streams.out, out); error != 0)
          return report(write_failed(streams.out_name, error_reason(error)));
      }
    }
    if (first_failure == 0) first_failure = status;
  }
  return options.fail_on_error ? first_failure : 0;
}

}  // namespace

int run_scan(const Options& options, const Streams& streams) {
  Scanner scanner;
  std::string why;
  scanner.calls = scan_library(why);
  if (scanner.calls == nullptr) {
    write_error_line(options.format_stderr, std::string(),
                     error_text(kScan, "The scanning library cannot be loaded:",
                                " " + why + ". "));
    return kScan;
  }
  scanner.calls->default_options(&scanner.settings);
  scanner.settings.max_file_size = kMaxInput;
  scanner.settings.json = options.json ? 1 : 0;
  scanner.format_stderr = options.format_stderr;
  return options.bulk ? scan_lines(scanner, options, streams)
                      : scan_one(scanner, options, streams);
}

}  // namespace zarnex::cli
