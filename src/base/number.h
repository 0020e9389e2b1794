#ifndef ZARNEX_BASE_NUMBER_H_
#define ZARNEX_BASE_NUMBER_H_

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/eight_digits.h"

namespace zarnex::code {

/// Results of parse_int and parse_decimal.
inline constexpr int kNumberOk = 0;
inline constexpr int kNumberMalformed = -1;
/// The whole text is a number, but beyond what the type holds: parse_int
/// stored the value clamped to the 32-bit range, parse_decimal stored a
/// non-finite value (nan, inf, or an overflow to infinity). The readers of
/// XML and of field sequences refuse it like a malformed number.
inline constexpr int kNumberOutOfRange = 1;

/// The most places that a decimal is written with.
inline constexpr int kWrittenPlaces = 8;

/// The one decimal text form of the system, used in field sequences and XML,
/// the same in every locale (a dot as decimal mark): the shortest text in
/// fixed notation that reads back as @a value when that text has at most
/// eight places (99999999.99 -> "99999999.99", 1e20 -> "1000...0", all 21
/// digits), otherwise "%.8f" with its trailing zeros and trailing dot removed
/// (1.0 / 3 -> "0.33333333", 1e-9 -> "0", -1e-9 -> "-0"). Below 2^26 in
/// magnitude both rules give the "%.8f" text, which is what every value was
/// written as before.
std::string format_decimal(double value);

/// Appends format_decimal(@a value) to @a out without a temporary string.
void append_decimal(std::string& out, double value);

/// Room for format_decimal's text of a value below 1e10 in magnitude.
inline constexpr std::size_t kShortDecimalRoom = 24;

namespace detail {

/// "00" to "99", two characters each.
inline constexpr char kDigitPairs[] =
    "000102030405060708091011121314151617181920212223242526272829"
    "303132333435363738394041424344454647484950515253545556575859"
    "606162636465666768697071727374757677787980818283848586878889"
    "90919293949596979899";
static_assert(sizeof kDigitPairs == 201);

/// Below this magnitude a double is never more than 2^-28 (less than 5e-9)
/// away from the nearest number with two places that it stands for.
inline constexpr double kCentsLimit = 67108864.0;  // 2^26

/// How many characters the places of an amount take: none for 0, ".5" for
/// a multiple of ten, ".25" or ".05" otherwise.
inline constexpr auto kPlacesLengths = [] {
  std::array<std::uint8_t, 100> lengths{};
  for (std::size_t places = 1; places < 100; ++places)
    lengths[places] = places % 10 == 0 ? 2 : 3;
  return lengths;
}();

/// The common amount: at most two places, below kCentsLimit in magnitude.
/// When the double nearest to cents / 100 is the value, the exact value
/// lies within 2^-28 of cents / 100, so rounding it to eight places
/// ("%.8f") gives cents / 100 itself. Returns the length written, or 0 for
/// any other value. Amounts come in every length, so the digits are written
/// without branches on their values (mispredicted branches cost more than
/// the digits): always eight digits, of which the leading zeros are then
/// shifted out, and always the places, of which only those that count are
/// kept. Bytes after the text may be written too, within
/// kShortDecimalRoom.
inline std::size_t format_cents(double value, char* buffer) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < kCentsLimit)) return 0;
  // Through a signed conversion, which costs one instruction (the value is
  // below 2^33).
  const auto cents = static_cast<std::uint64_t>(
      static_cast<std::int64_t>(magnitude * 100.0 + 0.5));
  if (static_cast<double>(static_cast<std::int64_t>(cents)) / 100.0 !=
      magnitude)
    return 0;
  char* p = buffer;
  *p = '-';
  p += std::signbit(value) ? 1 : 0;  // printf keeps the sign of -0
  const auto whole = static_cast<std::uint32_t>(cents / 100);
  const auto places =
      static_cast<std::uint32_t>(cents - std::uint64_t{whole} * 100);
  // A sign, eight stored digits, "." and two places: within the room.
  static_assert(1 + kEightDigitsStored + 3 <= kShortDecimalRoom);
  p += write_up_to_eight_digits(whole, p);
  p[0] = '.';
  std::memcpy(p + 1, kDigitPairs + 2 * places, 2);
  p += kPlacesLengths[places];
  return static_cast<std::size_t>(p - buffer);
}

/// format_short_decimal() of a value that format_cents() does not take.
std::size_t format_short_other(double value, char* buffer);

}  // namespace detail

/// Writes format_decimal(@a value) into @a buffer (kShortDecimalRoom bytes)
/// and returns its length when the value is below 1e10 in magnitude, the
/// amounts of every document; returns 0 otherwise. The bytes of the buffer
/// after the text may be overwritten too. Inline for the common amount,
/// which the writers of every document write in place.
inline std::size_t format_short_decimal(double value, char* buffer) {
  if (std::size_t n = detail::format_cents(value, buffer); n != 0) return n;
  return detail::format_short_other(value, buffer);
}

/// Reads @a text as a base-10 integer the way strtol does in the "C" locale
/// (leading white space, optional sign, digits), whatever the caller's
/// locale is, requiring the whole text to be consumed. Stores the value in
/// @a out (when not null) unless the text is malformed.
int parse_int(const char* text, std::int32_t* out);
/// The same for a text that need not end in a NUL: the whole of @a text is
/// read (a NUL byte in it is malformed).
int parse_int(std::string_view text, std::int32_t* out);

namespace detail {

/// Powers of ten up to 10^kWrittenPlaces, exact in a double.
inline constexpr double kPlaceScales[] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                          1e5, 1e6, 1e7, 1e8};
static_assert(sizeof kPlaceScales / sizeof kPlaceScales[0] ==
              kWrittenPlaces + 1);

/// Below this, value * 10^places, for the double nearest to a text with
/// that many places, is computed within a quarter of the integer that the
/// text's digits make, so rounding it to the nearest integer finds that
/// integer.
inline constexpr double kScaledLimit = 1125899906842624.0;  // 2^50

/// The integer nearest to @a x (0 to 2^52), halfway cases to even: adding
/// 2^52 leaves no bit below the units, and the addition rounds as the
/// default rounding mode does (nearbyint would be a call to the C library).
inline double nearest_integer(double x) {
  constexpr double kTwoPow52 = 4503599627370496.0;
  return (x + kTwoPow52) - kTwoPow52;
}

/// round_to_places() of what its short way does not take: larger values,
/// infinities, NaN, places out of range.
double round_large_to_places(double value, int places);

/// Below this a double is less than 2^-12 from the next one, so two texts
/// of at most two places that differ never read back as the same double.
inline constexpr double kFewPlacesLimit = 1099511627776.0;  // 2^40

/// decimal_places() of what its short way does not take.
int decimal_places_other(double value);

}  // namespace detail

/// The longest text that parse_short_int_field() takes.
inline constexpr std::size_t kShortIntText = 9;

/// The short form of nearly every integer field, 1 to kShortIntText digits
/// without a sign, at the start of @a text, ending at the first byte @a end
/// or at the end of @a text: its length, storing its value (what parse_int
/// stores for it); 0, storing nothing, for any other field. Inline: the
/// field readers call it for every integer field.
inline std::size_t parse_short_int_field(std::string_view text, char end,
                                         std::int32_t* out) {
  const char* const p = text.data();
  const std::size_t limit =
      text.size() < kShortIntText + 1 ? text.size() : kShortIntText + 1;
  // Nine digits make a value below 10^9, within the range.
  std::uint32_t digits = 0;
  std::size_t i = 0;
  for (; i < limit; ++i) {
    const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned{'0'};
    if (digit >= 10) break;
    digits = digits * 10 + digit;
  }
  // Too long, empty, or ended by a byte other than @a end.
  if (i > kShortIntText || i == 0 || (i != text.size() && p[i] != end))
    return 0;
  *out = static_cast<std::int32_t>(digits);
  return i;
}

/// Reads @a text as a floating-point number the way strtod does in the "C"
/// locale, whatever the caller's locale is, requiring the whole text to be
/// consumed: a dot is the decimal mark, a comma is malformed. Stores the
/// value in @a out (when not null) unless the text is malformed.
int parse_decimal(const char* text, double* out);
/// The same for a text that need not end in a NUL: the whole of @a text is
/// read (a NUL byte in it is malformed).
int parse_decimal(std::string_view text, double* out);

/// Reads the plain form of nearly every decimal ("-12.50": an optional minus,
/// digits, optionally a dot and more digits) when it can do so exactly
/// without the general reader, storing what parse_decimal would store and the
/// number of places in @a places. False, storing nothing, for any other text;
/// parse_decimal decides those.
bool parse_plain_decimal(std::string_view text, double* out, int* places);

/// The longest text that parse_short_decimal() takes.
inline constexpr std::size_t kShortDecimalText = 15;

namespace detail {
/// decimal_text_kept() of a text that its short way does not take.
bool decimal_text_kept_other(std::string_view text, double value);
}  // namespace detail

/// Whether a code keeps the decimal text @a text, which parse_decimal read
/// as the finite @a value: whether format_decimal(@a value), the text that
/// the code carries, is @a text itself or @a text rounded to eight places
/// (it lies within half of the eighth place of the exact decimal value of
/// @a text). False for a text with more significant digits than a double
/// holds that they would change ("90071992547409.93" is carried as
/// "90071992547409.94", "1e23" as "99999999999999991611392"). A text of at
/// most kShortDecimalText bytes of digits, a dot and a minus sign has at
/// most 15 digits, which a double keeps: true at once, as for nearly every
/// amount. A text that is not a decimal numeral (hexadecimal, say) is kept
/// when format_decimal's text reads back as @a value.
inline bool decimal_text_kept(std::string_view text, double value) {
  if (text.size() <= 15) {
    bool plain = true;
    for (char c : text)
      plain &= (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (plain) return true;
  }
  return detail::decimal_text_kept_other(text, value);
}

/// The error detail after the field's name when a text is not kept.
inline constexpr char kDigitsNotKept[] =
    " has more significant digits than a code keeps. ";

/// parse_plain_decimal() for the short texts of nearly every amount: at
/// most kShortDecimalText bytes of digits without a sign, with at most one
/// dot between them and at most kWrittenPlaces places ("805750.09",
/// "56.5", "12"). False, storing nothing, for any other text;
/// parse_plain_decimal decides those.
bool parse_short_decimal(std::string_view text, double* out);

/// parse_short_decimal() of the field at the start of @a text that ends at
/// the first byte @a end or at the end of @a text, in the same pass: the
/// field's length when parse_short_decimal() takes it, storing its value;
/// 0, storing nothing, when it does not (or the field is empty). Inline:
/// the field readers call it for every decimal field.
inline std::size_t parse_short_decimal_field(std::string_view text, char end,
                                             double* out) {
  const char* const p = text.data();
  const std::size_t limit = text.size() < kShortDecimalText + 1
                                ? text.size()
                                : kShortDecimalText + 1;
  // One pass, one branch per byte that is a digit: the digits of at most
  // 15 bytes make an integer below 10^15, which a double holds exactly.
  std::size_t dot = std::string_view::npos;
  std::uint64_t digits = 0;
  std::size_t i = 0;
  for (; i < limit; ++i) {
    const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned{'0'};
    if (digit < 10) {
      digits = digits * 10 + digit;
    } else if (p[i] == '.' && dot == std::string_view::npos) {
      dot = i;
    } else {
      break;
    }
  }
  // Too long, empty, or ended by a byte other than @a end.
  if (i > kShortDecimalText || i == 0 || (i != text.size() && p[i] != end))
    return 0;
  std::size_t places = 0;
  if (dot != std::string_view::npos) {
    places = i - dot - 1;
    // No digit before or after the dot, or more places than are written.
    if (dot == 0 || places == 0 || places > kWrittenPlaces) return 0;
  }
  // Both exact, so the quotient is the correctly rounded value.
  *out = static_cast<double>(digits) / detail::kPlaceScales[places];
  return i;
}


/// The places of format_decimal's text of @a value (0 for integers,
/// infinities and NaN), or kWrittenPlaces + 1 when its shortest text has
/// more than kWrittenPlaces places. For the value of a decimal text read
/// with parse_decimal it is at most the places of that text. Inline for
/// amounts, which have two places or none: both are told apart by one
/// trial (see decimal_places_other for the rest).
inline int decimal_places(double value) {
  const double magnitude = std::fabs(value);
  if (magnitude < detail::kFewPlacesLimit) {  // false for infinities and NaN
    const double cents = detail::nearest_integer(magnitude * 100.0);
    if (cents / 100.0 == magnitude) {
      const auto whole_cents = static_cast<std::uint64_t>(cents);
      return whole_cents % 100 == 0 ? 0 : whole_cents % 10 == 0 ? 1 : 2;
    }
  }
  return detail::decimal_places_other(value);
}

/// The double nearest to @a value rounded to @a places decimal places (0 to
/// kWrittenPlaces, halfway cases to even), so that format_decimal writes it
/// with at most that many places; the sign of a zero is kept. @a value
/// itself for any other number of places and for infinities and NaN.
/// Inline: the derived amounts of every document round each result.
inline double round_to_places(double value, int places) {
  if (places >= 0 && places <= kWrittenPlaces) {
    const double scale = detail::kPlaceScales[places];
    const double scaled = std::fabs(value) * scale;
    // The integer nearest to the scaled value, divided by an exact power of
    // ten, is the double nearest to the rounded decimal, as from_chars
    // would read it. The sign of a zero is kept (-0.001 rounds to -0, as
    // printf writes it). False for infinities and NaN.
    if (scaled < detail::kScaledLimit)
      return std::copysign(detail::nearest_integer(scaled) / scale, value);
  }
  return detail::round_large_to_places(value, places);
}

}  // namespace zarnex::code

#endif  // ZARNEX_BASE_NUMBER_H_
