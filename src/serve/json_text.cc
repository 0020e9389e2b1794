/*
 * Builds JSON strings by putting quotation marks around zarnex::append_json_text, and writes the
 * error members shared by check findings and bulk lines.
 */
#include "serve/json_text.h"

#include "zarnex/zarnex.hpp"

namespace zarnex::serve {

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  append_json_text(out, text);
  out.push_back('"');
}

std::string json_string(std::string_view text) {
  std::string out;
  // Reserves room for the text and its two quotes; escapes can still make the string grow.
  out.reserve(text.size() + 2);
  append_json_string(out, text);
  return out;
}

void append_error_members(std::string& out, int status, std::string_view error_name,
                          std::string_view subject, std::string_view message) {
  out.append("\"status\":").append(std::to_string(status));
  out.append(",\"error_name\":");
  append_json_string(out, error_name);
  out.append(",\"subject\":");
  append_json_string(out, subject);
  out.append(",\"message\":");
  append_json_string(out, message);
}

}  // namespace zarnex::serve
