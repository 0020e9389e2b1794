#ifndef ZARNEX_SERVE_JSON_TEXT_H_
#define ZARNEX_SERVE_JSON_TEXT_H_

#include <string>
#include <string_view>

namespace zarnex::serve {

/// Appends @a text to @a out as a JSON string with its quotation marks
/// (zarnex::append_json_text between them).
void append_json_string(std::string& out, std::string_view text);

/// @a text as a JSON string (see append_json_string).
std::string json_string(std::string_view text);

/// Appends the members that tell a library error, as a finding of a check
/// and a failed line of a bulk answer give it (no comma before them):
/// "status":N,"error_name":...,"subject":...,"message":...
void append_error_members(std::string& out, int status, std::string_view error_name,
                          std::string_view subject, std::string_view message);

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_JSON_TEXT_H_
