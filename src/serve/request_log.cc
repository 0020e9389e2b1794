#include "serve/request_log.h"

#include <cstdio>
#include <ctime>

#include "serve/json_text.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::serve {
namespace {

std::string utc_time(std::chrono::system_clock::time_point time) {
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                parts.tm_min, parts.tm_sec, static_cast<int>(millis % 1000));
  return text;
}

// A field of the text line: never empty, without blanks or control
// characters.
void append_field(std::string& out, std::string_view text) {
  if (text.empty()) {
    out.push_back('-');
    return;
  }
  for (char c : escaped_text(text)) {
    if (c == ' ') out.append("%20");
    else out.push_back(c);
  }
}

}  // namespace

std::string log_line(const LogEntry& entry, LogFormat format) {
  char millis[32];
  std::snprintf(millis, sizeof millis, "%.3f", entry.milliseconds);
  std::string line;
  line.reserve(160);
  if (format == LogFormat::kJson) {
    line.append("{\"time\":\"").append(utc_time(entry.time)).append("\",\"client\":");
    append_json_string(line, entry.client);
    line.append(",\"method\":");
    append_json_string(line, entry.method);
    line.append(",\"path\":");
    append_json_string(line, entry.path);
    line.append(",\"status\":").append(std::to_string(entry.status));
    line.append(",\"bytes\":").append(std::to_string(entry.bytes));
    line.append(",\"ms\":").append(millis);
    line.append(",\"error\":");
    if (entry.error.empty()) line.append("null");
    else append_json_string(line, entry.error);
    line.append(",\"aborted\":").append(entry.aborted ? "true" : "false");
    line.append("}\n");
    return line;
  }
  line.append(utc_time(entry.time)).push_back(' ');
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
