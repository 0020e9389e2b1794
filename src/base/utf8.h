#ifndef ZARNEX_BASE_UTF8_H_
#define ZARNEX_BASE_UTF8_H_

// The one UTF-8 decoder of the library: the readers, the writers and the
// checks of texts that XML can carry all take characters apart with it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zarnex {

/// One character of a UTF-8 text: its length in bytes (0 when the bytes are
/// not one) and its code point.
struct Utf8Char {
  std::size_t length = 0;
  std::uint32_t point = 0;
};

/// The character at @a at of @a text (which must be a valid position): the
/// well-formed, shortest UTF-8 sequence of a Unicode scalar value (not a
/// surrogate, at most U+10FFFF), or length 0 when the bytes there are not
/// one (a continuation byte, the lead of an overlong form or of one beyond
/// U+10FFFF, a sequence cut short by a byte that does not continue it or by
/// the end of the text).
inline Utf8Char decode_utf8(std::string_view text, std::size_t at) {
  const std::size_t size = text.size();
  auto byte = [&text](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  // Whether the byte at @a i exists and is a continuation byte.
  auto continues = [&](std::size_t i) {
    return i < size && (byte(i) & 0xC0) == 0x80;
  };
  const unsigned char c = byte(at);
  if (c < 0x80) return {1, c};
  if (c < 0xC2) return {};  // a continuation byte, or an overlong form's lead
  if (c < 0xE0) {
    // Two bytes: U+0080..U+07FF.
    if (!continues(at + 1)) return {};
    return {2, (std::uint32_t{c & 0x1Fu} << 6) | (byte(at + 1) & 0x3Fu)};
  }
  if (c < 0xF0) {
    // Three bytes: U+0800..U+FFFF less the surrogates.
    if (!continues(at + 1) || !continues(at + 2)) return {};
    const std::uint32_t point = (std::uint32_t{c & 0x0Fu} << 12) |
                                (std::uint32_t{byte(at + 1) & 0x3Fu} << 6) |
                                (byte(at + 2) & 0x3Fu);
    if (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF)) return {};
    return {3, point};
  }
  if (c < 0xF5) {
    // Four bytes: U+10000..U+10FFFF.
    if (!continues(at + 1) || !continues(at + 2) || !continues(at + 3))
      return {};
    const std::uint32_t point = (std::uint32_t{c & 0x07u} << 18) |
                                (std::uint32_t{byte(at + 1) & 0x3Fu} << 12) |
                                (std::uint32_t{byte(at + 2) & 0x3Fu} << 6) |
                                (byte(at + 3) & 0x3Fu);
    if (point < 0x10000 || point > 0x10FFFF) return {};
    return {4, point};
  }
  return {};  // the lead of a form beyond U+10FFFF
}

}  // namespace zarnex

#endif  // ZARNEX_BASE_UTF8_H_
