/*
 * Turns failures of the tool's own streams into an exit status and an error line, and writes bytes
 * to a descriptor until all of them are out. stream_failed builds the sentence that write_failed
 * and read_failed share. report sends a StreamFailure's text to standard error and hands back its
 * status, so a caller builds the failure first and reports it once. write_fully and error_reason
 * supply the errno and the wording that those sentences carry.
 */
#include "cli/output.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "cli/lines.h"
#include "zarnex/lines.hpp"
#include "zarnex/zarnex.hpp"

namespace zarnex::cli {
namespace {

constexpr int kStream = static_cast<int>(Error::kStream);

StreamFailure stream_failed(std::string_view verb, std::string_view stream,
                            std::string_view reason) {
  std::string detail;
  detail.reserve(stream.size() + reason.size() + 4);
  // For the stream "standard output" and the reason "No space left on device" the detail reads "
  // standard output: No space left on device. ".
  detail.append(" ").append(stream).append(": ").append(reason).append(". ");
  return {kStream, error_text(kStream, verb, detail)};
}

}  // namespace

int write_fully(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return EIO;  // no progress on a non-empty write
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, POLLOUT, 0};
      // A full non-blocking descriptor is waited for with no timeout. A poll interrupted by a
      // signal also goes back to the write. Any other poll failure falls through and returns the
      // errno that poll left.
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    return errno;
  }
  return 0;
}

std::string error_reason(int error) {
  const char* text = strerrordesc_np(error);
  // A number with no description, for which the call gives null, reads as "error 5000" and the
  // like.
  if (text != nullptr) return text;
  return "error " + std::to_string(error);
}

const char* file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a file of another kind";
}

std::string not_regular(mode_t mode) {
  return std::string("Is ") + file_kind(mode) + ", not a regular file";
}

StreamFailure write_failed(std::string_view stream, std::string_view reason) {
  return stream_failed("Cannot write", stream, reason);
}

StreamFailure read_failed(std::string_view stream, std::string_view reason) {
  return stream_failed("Cannot read", stream, reason);
}

StreamFailure input_too_long() {
  return {kStream, error_text(kStream, "Input is longer than 64 MiB (67108864 bytes).")};
}

StreamFailure line_too_long() {
  return {kStream, bulk_line_too_long()};
}

int report(StreamFailure failure) {
  write_error_line(false, std::string(), std::move(failure.text));
  return failure.status;
}

}  // namespace zarnex::cli
