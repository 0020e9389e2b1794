/*
 * Formats one log line per request, either as text fields separated by single blanks or as one
 * JSON object, each ending with a line feed. Both forms share the time stamp writer, whose
 * per-thread cache of the prefix up to the seconds keeps repeated calls within one second cheap.
 * The text form passes each string field through append_field, so that no field is empty or
 * contains a blank.
 */
#include "serve/request_log.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "serve/json_text.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::serve {
namespace {

// Appends the time as 2026-01-31T12:00:00.123Z. The part up to the
// seconds is kept from the thread's last call: a busy server writes many
// lines a second.
void append_utc_time(std::string& out, std::chrono::system_clock::time_point time) {
  // Milliseconds since the epoch are split into whole seconds for the cached prefix and a 0-999
  // remainder written as three digits: a remainder of 7 gives "007".
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  // Being thread_local, the cache is never shared by threads logging at once; the prefix is
  // rebuilt whenever the second differs, backwards as well as forwards.
  thread_local std::time_t kept_seconds = -1;
  thread_local char kept[64];
  thread_local int kept_size = 0;
  if (seconds != kept_seconds) {
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    kept_size = std::snprintf(kept, sizeof kept, "%04d-%02d-%02dT%02d:%02d:%02d.",
                              parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                              parts.tm_hour, parts.tm_min, parts.tm_sec);
    kept_seconds = seconds;
  }
  out.append(kept, static_cast<std::size_t>(kept_size));
  const int rest = static_cast<int>(millis % 1000);
  out.push_back(static_cast<char>('0' + rest / 100));
  out.push_back(static_cast<char>('0' + rest / 10 % 10));
  out.push_back(static_cast<char>('0' + rest % 10));
  out.push_back('Z');
}

// A field of the text line: never empty, without blanks or control
// characters.
void append_field(std::string& out, std::string_view text) {
  if (text.empty()) {
    out.push_back('-');
    return;
  }
  const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
  bool controls = false;
  for (char c : text) controls = controls || control(static_cast<unsigned char>(c));
  // The escaped copy must outlive the loop below, which reads it through text.
  std::string escaped;
  if (controls) {
    escaped = escaped_text(text);
    text = escaped;
  }
  // Blanks are replaced after escaping, so a space in a path cannot split it into two fields.
  for (char c : text) {
    if (c == ' ') out.append("%20");
    else out.push_back(c);
  }
}

}  // namespace

std::string log_line(const LogEntry& entry, LogFormat format) {
  char millis_text[32];
  // The output always has three decimals: 0.2144 ms is written "0.214" and 1234.5678 ms
  // "1234.568".
  const auto written = std::to_chars(millis_text, millis_text + sizeof millis_text,
                                     entry.milliseconds, std::chars_format::fixed, 3);
  const std::string_view millis(millis_text,
                                static_cast<std::size_t>(written.ptr - millis_text));
  std::string line;
  line.reserve(160);
  if (format == LogFormat::kJson) {
    line.append("{\"time\":\"");
    append_utc_time(line, entry.time);
    line.append("\",\"client\":");
    append_json_string(line, entry.client);
    line.append(",\"method\":");
    append_json_string(line, entry.method);
    line.append(",\"path\":");
    append_json_string(line, entry.path);
    line.append(",\"status\":").append(std::to_string(entry.status));
    line.append(",\"bytes\":").append(std::to_string(entry.bytes));
    line.append(",\"ms\":").append(millis);
    line.append(",\"error\":");
    // JSON gives null for no error where the text form writes "-".
    if (entry.error.empty()) line.append("null");
    else append_json_string(line, entry.error);
    line.append(",\"aborted\":").append(entry.aborted ? "true" : "false");
    line.append("}\n");
    return line;
  }
  append_utc_time(line, entry.time);
  line.push_back(' ');
  append_field(line, entry.client);
  line.push_back(' ');
  append_field(line, entry.method);
  line.push_back(' ');
  append_field(line, entry.path);
  line.push_back(' ');
  line.append(std::to_string(entry.status)).push_back(' ');
  line.append(std::to_string(entry.bytes)).push_back(' ');
  line.append(millis).push_back(' ');
  append_field(line, entry.error);
  if (entry.aborted) line.append(" aborted");
  line.push_back('\n');
  return line;
}

}  // namespace zarnex::serve
