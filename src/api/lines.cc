/*
 * Shapes lines of a bulk input and writes one JSON record per line. bulk_line skips lines made
 * only of bytes at or below 0x20 and trims the ending; append_line_record writes the record's
 * fields, escaping text through append_json_text.
 */
#include "zarnex/lines.hpp"

#include "zarnex/zarnex.hpp"

namespace zarnex {
namespace {

bool is_blank_byte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::optional<std::string_view> bulk_line(std::string_view line) {
  bool content = false;
  for (char c : line) {
    if (!is_blank_byte(c)) {
      content = true;
      break;
    }
  }
  if (!content) return std::nullopt;
  // Only up to two trailing bytes are trimmed, so "abc\r\n" gives "abc". line.back() is safe here
  // because content was found.
  for (int i = 0; i < 2 && is_blank_byte(line.back()); ++i) line.remove_suffix(1);
  return line;
}

std::string bulk_line_too_long() {
  return error_text(static_cast<int>(Error::kStream), "Line is longer than 64 MiB (67108864 bytes).");
}

void append_line_record(std::string& out, std::size_t line, std::string_view path,
                        int status, std::string_view error_text,
                        const std::string* invoice_id) {
  // No closing brace is written here; the record stays open.
  out.append("{\"line\":").append(std::to_string(line));
  if (!path.empty()) {
    out.append(",\"path\":\"");
    append_json_text(out, path);
    out.push_back('"');
  }
  out.append(",\"status\":").append(std::to_string(status));
  if (status != 0) {
    const std::string_view name = error_name(status);
    std::string_view message = error_text;
    // A leading error name and ": " are stripped, so "ERROR_X: bad" gives message "bad".
    if (message.substr(0, name.size()) == name) {
      message.remove_prefix(name.size());
      if (message.substr(0, 2) == ": ") message.remove_prefix(2);
    }
    out.append(",\"error\":\"");
    append_json_text(out, name);
    out.append("\",\"message\":\"");
    append_json_text(out, message);
    out.push_back('"');
  }
  if (invoice_id != nullptr) {
    out.append(",\"invoice_id\":\"");
    append_json_text(out, *invoice_id);
    out.push_back('"');
  }
}

}  // namespace zarnex
