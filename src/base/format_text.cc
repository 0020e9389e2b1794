/*
 * Formats printf-style text into a std::string and escapes control bytes in text taken from input.
 * format_text passes its arguments to vformat_text, which formats once into a buffer of the hinted
 * size. If the output is longer, it formats again from a copied va_list into a string of the exact
 * size. escape_controls sends each byte through append_control_escape and keeps any byte that is
 * not escaped.
 */
#include "base/format_text.h"

#include <cstdarg>
#include <cstdio>

namespace zarnex {
namespace {

std::string vformat_text(std::size_t size_hint, const char* format,
                         va_list args) {
  std::string text(size_hint, '\0');
  va_list again;
  // The first vsnprintf uses up args, so the retry must read from a copy. For example, a hint of 4
  // and the output "hello" give n = 5, a resize to 5 and a second pass.
  va_copy(again, args);
  // The size passed is size_hint + 1 so the terminating NUL fits after the hinted characters.
  int n = std::vsnprintf(text.data(), size_hint + 1, format, args);
  if (n < 0) {
    va_end(again);
    return std::string();
  }
  if (static_cast<std::size_t>(n) > size_hint) {
    text.resize(static_cast<std::size_t>(n));
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  } else {
    text.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return text;
}

// Appends the escape of @a c when it is a control character; false, with
// nothing appended, for any other byte.
bool append_control_escape(std::string& out, unsigned char c) {
  if (c == '\n') {
    out.append("\\n");
  } else if (c == '\t') {
    out.append("\\t");
  } else if (c == '\r') {
    out.append("\\r");
  } else if (c < 0x20 || c == 0x7F) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.append("\\u00");
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string format_text(std::size_t size_hint, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat_text(size_hint, format, args);
  va_end(args);
  return text;
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!append_control_escape(out, static_cast<unsigned char>(c)))
      out.push_back(c);
  }
  return out;
}

}  // namespace zarnex
