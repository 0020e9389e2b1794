#ifndef ZARNEX_BASE_FORMAT_TEXT_H_
#define ZARNEX_BASE_FORMAT_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace zarnex {

/// printf-style formatting into a new string holding the whole output. The
/// size hint is the first guess of the length; longer output is formatted
/// again into a buffer of the exact size. An encoding error of the format
/// gives the empty string.
std::string format_text(std::size_t size_hint, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

/// @a text with its control characters (bytes below 0x20, and 0x7F)
/// escaped as in a JSON string: \n, \t and \r for the line break, tab and
/// carriage return, \u00XX (lower-case hex digits) for the others. It is
/// the form in which an error line or a finding quotes a text taken from
/// the input, so that the line stays one line and no control sequence
/// reaches a terminal. Other bytes are kept as they are.
std::string escape_controls(std::string_view text);

}  // namespace zarnex

#endif  // ZARNEX_BASE_FORMAT_TEXT_H_
