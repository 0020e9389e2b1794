#ifndef ZARNEX_SERVE_REQUEST_LOG_H_
#define ZARNEX_SERVE_REQUEST_LOG_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "serve/options.h"

namespace zarnex::serve {

/// What the log says of one request.
struct LogEntry {
  std::chrono::system_clock::time_point time;  // when its headers arrived
  std::string_view client;                     // the peer's address
  std::string_view method;
  std::string_view path;
  int status = 0;            // 0: no answer was sent (the client went away)
  std::size_t bytes = 0;     // body bytes sent
  double milliseconds = 0;
  std::string_view error;    // the error name, empty on success
  bool aborted = false;      // the connection ended before the answer did
};

/// The log line of @a entry, with its line feed. Text:
///   2026-01-31T12:00:00.123Z 127.0.0.1 POST /v1/encode 200 61 0.214 -
/// (time in UTC, client, method, path, status, body bytes, milliseconds,
/// error name or "-", and " aborted" when the client left early); the
/// method and path have their control characters escaped and blanks
/// written as %20, so the fields stay apart. JSON: one object with the
/// members time, client, method, path, status, bytes, ms, error (null on
/// success) and aborted.
std::string log_line(const LogEntry& entry, LogFormat format);

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_REQUEST_LOG_H_
