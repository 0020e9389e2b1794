#ifndef ZARNEX_BASE_EIGHT_DIGITS_H_
#define ZARNEX_BASE_EIGHT_DIGITS_H_

// Up to eight decimal digits written at once, without a table and without a
// branch on their values: the integer and the places of the decimal writer.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zarnex::code {

/// The eight decimal digits of @a n (below 10^8, with leading zeros) as the
/// numbers 0 to 9, one per byte of a word, the first digit in its lowest
/// byte. No division and no table: the two halves of four digits are split
/// into pairs and the pairs into digits in the lanes of one word, dividing by
/// 100 and by 10 with a multiplication and a shift each (x * 10486 >> 20 is
/// x / 100 for x below 43,699; x * 103 >> 10 is x / 10 below 179). No lane's
/// product reaches the lane above it.
[[gnu::always_inline]] constexpr std::uint64_t digit_lanes(std::uint32_t n) {
  const std::uint32_t high = n / 10000;
  const std::uint64_t low = n - high * 10000;
  std::uint64_t x = high | (low << 32);  // two 32-bit lanes of 4 digits
  std::uint64_t y = ((x * 10486) >> 20) & 0x0000007F0000007Fu;
  x = ((x - y * 100) << 16) | y;  // four 16-bit lanes of 2 digits
  y = ((x * 103) >> 10) & 0x000F000F000F000Fu;
  return ((x - y * 10) << 8) | y;  // eight bytes of one digit
}

/// Stores @a word at @a out with its lowest byte first, whatever the byte
/// order of the machine.
[[gnu::always_inline]] inline void store_low_first(std::uint64_t word,
                                                   char* out) {
  if constexpr (std::endian::native == std::endian::big) {
    word = ((word & 0x00000000000000FFu) << 56) |
           ((word & 0x000000000000FF00u) << 40) |
           ((word & 0x0000000000FF0000u) << 24) |
           ((word & 0x00000000FF000000u) << 8) |
           ((word & 0x000000FF00000000u) >> 8) |
           ((word & 0x0000FF0000000000u) >> 24) |
           ((word & 0x00FF000000000000u) >> 40) |
           ((word & 0xFF00000000000000u) >> 56);
  }
  std::memcpy(out, &word, 8);
}

/// The bytes write_up_to_eight_digits() and write_places() may store from
/// their @a out, whatever length they return.
inline constexpr std::size_t kEightDigitsStored = 8;
inline constexpr std::size_t kPlacesStored = 1 + 8;

/// "00000000": added to digit lanes, it makes them characters.
inline constexpr std::uint64_t kZeroCharacters = 0x3030303030303030u;

/// Writes @a n (below 10^8) without leading zeros into 8 bytes at @a out and
/// returns the number of digits; the bytes after them are scratch. No branch
/// depends on the value: the leading zeros, the lowest bytes that hold 0,
/// are shifted out of the word (at most seven: 0 keeps one digit).
[[gnu::always_inline]] inline int write_up_to_eight_digits(std::uint32_t n,
                                                          char* out) {
  const std::uint64_t digits = digit_lanes(n);
  const int zeros = std::countr_zero(digits | std::uint64_t{1} << 56) / 8;
  store_low_first((digits | kZeroCharacters) >> (8 * zeros), out);
  return 8 - zeros;
}

/// Writes "." and the eight places of @a fraction (1 to 10^8 - 1) without
/// their trailing zeros into 9 bytes at @a out and returns the length
/// written; the bytes after it are scratch.
[[gnu::always_inline]] inline int write_places(std::uint32_t fraction,
                                              char* out) {
  const std::uint64_t digits = digit_lanes(fraction);
  out[0] = '.';
  store_low_first(digits | kZeroCharacters, out + 1);
  // The trailing zeros are the highest bytes that hold 0.
  return 1 + 8 - std::countl_zero(digits) / 8;
}

}  // namespace zarnex::code

#endif  // ZARNEX_BASE_EIGHT_DIGITS_H_
