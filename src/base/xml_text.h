#ifndef ZARNEX_BASE_XML_TEXT_H_
#define ZARNEX_BASE_XML_TEXT_H_

// Which texts an XML document can carry. The XML writer, the JSON reader and
// writer and the field-sequence check all hold texts to the same rule, so
// that both forms of a code give the same answer.

#include <cstddef>
#include <string_view>

#include "base/utf8.h"

namespace zarnex {

/// The length in bytes of the character at @a at of @a text (which must be
/// a valid position), or 0 when the bytes there are not the well-formed,
/// shortest UTF-8 sequence of a character that XML 1.0 allows: a tab, line
/// feed or carriage return, U+0020..U+D7FF, U+E000..U+FFFD or
/// U+10000..U+10FFFF. XML has no place for the other control characters,
/// not even as character references.
inline std::size_t character_length(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) {  // ASCII: printable, or a tab, line feed or carriage return
    return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
  }
  // decode_utf8() leaves out the surrogates; XML also the two
  // non-characters U+FFFE and U+FFFF.
  const Utf8Char character = decode_utf8(text, at);
  return character.point == 0xFFFE || character.point == 0xFFFF
             ? 0
             : character.length;
}

/// Where @a text stops being text that an XML document can carry: the
/// offset of the first byte that does not start a character that
/// character_length() accepts, or npos when the whole text is fine. Looking
/// starts at @a from, which must be the start of a character. The XML
/// writer refuses string values that are not such texts (it checks them
/// with character_length() as it scans them), and a field-sequence line is
/// refused before it is encoded, so that no code decodes to XML that
/// parsers reject.
std::size_t first_unwritable(std::string_view text, std::size_t from = 0);

/// The second part of the error that refuses such a text, after the name of
/// the element or field that holds it.
inline constexpr std::string_view kNotXmlText =
    " is not UTF-8 text without control characters. ";

}  // namespace zarnex

#endif  // ZARNEX_BASE_XML_TEXT_H_
