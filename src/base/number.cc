#include "base/number.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale.h>
#include <optional>
#include <string>
#include <system_error>

#include "base/eight_digits.h"

namespace zarnex::code {

namespace {

// Magnitudes below this take the short paths; below it |value| * 1e8 stays
// below 2^60, and the value's binary exponent below -18.
constexpr double kShortLimit = 1e10;


#ifdef __SIZEOF_INT128__
__extension__ using Uint128 = unsigned __int128;

constexpr std::uint64_t kUnitsPerOne = 100000000;  // 10^8
constexpr std::uint64_t kFivePowEight = 390625;    // 5^8

// The "%.8f" form of a finite value below kShortLimit in magnitude,
// written from the exact binary value. printf rounds the exact value to
// eight decimals, halfway cases to even (the default rounding mode, which
// the tool never changes); so does this. The mark is always a dot, as in
// the C locale, whatever the caller's locale is. value = m * 2^e
// exactly, hence value * 10^8 = m * 5^8 * 2^(e + 8): an integer of at most
// 72 bits shifted right, whose dropped bits decide the rounding without any
// floating-point step.
std::size_t format_direct(double value, char* buffer) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;  // subnormals and zero
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const Uint128 scaled = static_cast<Uint128>(mantissa) * kFivePowEight;
  const int shift = -(exponent + 8);  // at least 11 below kShortLimit
  std::uint64_t units = 0;
  // From a shift of 74 on, scaled * 2^-shift is below 2^72 / 2^74 and
  // rounds to 0.
  if (shift < 74) {
    const Uint128 quotient = scaled >> shift;
    const Uint128 rest = scaled - (quotient << shift);
    const Uint128 half = static_cast<Uint128>(1) << (shift - 1);
    units = static_cast<std::uint64_t>(quotient);
    if (rest > half || (rest == half && (units & 1) != 0)) ++units;
  }

  // Longest text: "-", 11 integer digits (rounding can reach 10^10), ".",
  // 8 decimals; the writers of eight digits and of the places store whole
  // words past what they keep, which must stay within the room too.
  static_assert(1 + 11 + 1 + 8 <= kShortDecimalRoom);
  static_assert(1 + kEightDigitsStored + kPlacesStored <= kShortDecimalRoom);
  char* p = buffer;
  *p = '-';
  p += negative ? 1 : 0;  // printf keeps the sign of -0 and of -1e-9
  const std::uint64_t whole = units / kUnitsPerOne;
  if (whole < kUnitsPerOne) {
    p += write_up_to_eight_digits(static_cast<std::uint32_t>(whole), p);
  } else {
    p = std::to_chars(p, buffer + kShortDecimalRoom, whole).ptr;
  }
  const auto fraction = static_cast<std::uint32_t>(units % kUnitsPerOne);
  if (fraction != 0) p += write_places(fraction, p);
  return static_cast<std::size_t>(p - buffer);
}
#endif

}  // namespace

std::string format_decimal(double value) {
  std::string text;
  append_decimal(text, value);
  return text;
}

namespace {

// The places of a fixed-notation text: the digits after its dot, none
// without one.
int places_of(const char* first, const char* last) {
  const auto* dot = static_cast<const char*>(
      std::memchr(first, '.', static_cast<std::size_t>(last - first)));
  return dot == nullptr ? 0 : static_cast<int>(last - dot - 1);
}

// The "%.8f" form with its trailing zeros and dot removed, written by
// std::to_chars, which rounds the exact binary value to eight places as
// printf does (halfway cases to even) and always writes a dot. Returns the
// length, or 0 when it does not fit into @a size bytes.
std::size_t format_eight_places(double value, char* buffer, std::size_t size) {
  auto [end, error] = std::to_chars(buffer, buffer + size, value,
                                    std::chars_format::fixed, kWrittenPlaces);
  if (error != std::errc()) return 0;
  if (std::memchr(buffer, '.', static_cast<std::size_t>(end - buffer)) !=
      nullptr) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  return static_cast<std::size_t>(end - buffer);
}

// The shortest fixed-notation text that reads back as @a value: printf
// "%.Nf" in the C locale with the least N that gives the value back
// (std::to_chars). Returns its length when it has at most kWrittenPlaces
// places and fits into @a size bytes, 0 otherwise.
std::size_t format_shortest(double value, char* buffer, std::size_t size) {
  auto [end, error] =
      std::to_chars(buffer, buffer + size, value, std::chars_format::fixed);
  if (error != std::errc() || places_of(buffer, end) > kWrittenPlaces) return 0;
  return static_cast<std::size_t>(end - buffer);
}

// Room for any double in fixed notation with eight places: a sign, 309
// integer digits, the dot and the places.
constexpr std::size_t kLongDecimalRoom = 1 + 309 + 1 + kWrittenPlaces;

// A value from 2^26 to 1e10 in magnitude. Below 2^26 a double lies less
// than 5e-9 from every text of at most eight places that reads back as it,
// so "%.8f" is its shortest text whenever that has at most eight places.
// From 2^26 on the eighth place can show the binary value's distance from
// the text it was read from (99999999.99 is 99999999.989999994...): the
// shortest text is written when it has at most eight places. Rare, so kept
// out of the common path.
[[gnu::noinline]] std::size_t format_large(double value, char* buffer) {
  if (std::size_t n = format_shortest(value, buffer, kShortDecimalRoom))
    return n;
#ifdef __SIZEOF_INT128__
  return format_direct(value, buffer);
#else
  return format_eight_places(value, buffer, kShortDecimalRoom);
#endif
}

// Beyond the short form: 1e10 and more in magnitude, infinities and NaN.
// There the shortest text has at most six places (a double holds at most 17
// significant digits), infinities and NaN none; eight places are only a
// safeguard.
[[gnu::noinline]] void append_long_decimal(std::string& out, double value) {
  char buffer[kLongDecimalRoom];
  std::size_t n = format_shortest(value, buffer, sizeof buffer);
  if (n == 0) n = format_eight_places(value, buffer, sizeof buffer);
  out.append(buffer, n);
}

}  // namespace

namespace detail {

std::size_t format_short_other(double value, char* buffer) {
  const double magnitude = std::fabs(value);
  if (magnitude < kCentsLimit) {
#ifdef __SIZEOF_INT128__
    return format_direct(value, buffer);
#else
    return format_eight_places(value, buffer, kShortDecimalRoom);
#endif
  }
  // Also false for NaN; infinities and larger values take the long way.
  if (magnitude < kShortLimit) return format_large(value, buffer);
  return 0;
}

}  // namespace detail

void append_decimal(std::string& out, double value) {
  char buffer[kShortDecimalRoom];
  if (std::size_t n = format_short_decimal(value, buffer); n != 0) {
    out.append(buffer, n);
  } else {
    append_long_decimal(out, value);
  }
}

namespace {

}  // namespace

namespace detail {

// The values that the short way of decimal_places() leaves: more than two
// places, 2^40 and more in magnitude, infinities and NaN.
int decimal_places_other(double value) {
  if (!std::isfinite(value)) return 0;
  const double magnitude = std::fabs(value);
  // The fewest places p for which the integer nearest to magnitude * 10^p,
  // divided by 10^p (correctly rounded), gives the magnitude back: the text
  // of that integer with p places reads back as the value, and one with
  // fewer places does not. Below kFewPlacesLimit two places or fewer were
  // tried already.
  int places = magnitude < kFewPlacesLimit ? 3 : 0;
  for (; places <= kWrittenPlaces; ++places) {
    const double scale = detail::kPlaceScales[places];
    const double scaled = magnitude * scale;
    if (!(scaled < detail::kScaledLimit)) break;
    if (detail::nearest_integer(scaled) / scale == magnitude) return places;
  }
  char buffer[kLongDecimalRoom];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value,
                    std::chars_format::fixed);
  if (error != std::errc()) return kWrittenPlaces + 1;
  return std::min(places_of(buffer, end), kWrittenPlaces + 1);
}

}  // namespace detail

namespace detail {

// Larger values: the exact binary value rounded to the places as text, read
// back.
double round_large_to_places(double value, int places) {
  if (!std::isfinite(value) || places < 0 || places > kWrittenPlaces)
    return value;
  char buffer[kLongDecimalRoom];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::fixed, places);
  if (error != std::errc()) return value;
  double rounded = value;
  std::from_chars(buffer, end, rounded);
  return rounded;
}

}  // namespace detail

namespace {

// The "C" locale, for the C library's readers: numbers are read as there,
// whatever locale the program that uses the library has set (a comma is no
// decimal mark, white space is the C locale's). Made once, never freed; null
// only when the C library could not allocate it.
locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

// The general readers, which the fast paths below fall back on. They read a
// NUL-terminated text with the C library in the "C" locale, exactly as
// documented.
int parse_int_with_strtoll(const char* text, std::int32_t* out) {
  const locale_t locale = c_locale();
  if (locale == locale_t{}) return kNumberMalformed;
  char* end = nullptr;
  errno = 0;
  long long value = strtoll_l(text, &end, 10, locale);
  if (*end != '\0') return kNumberMalformed;
  int result = kNumberOk;
  if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN) {
    result = kNumberOutOfRange;
    value = value < 0 ? INT32_MIN : INT32_MAX;
  }
  if (out != nullptr) *out = static_cast<std::int32_t>(value);
  return result;
}

int parse_decimal_with_strtod(const char* text, double* out) {
  const locale_t locale = c_locale();
  if (locale == locale_t{}) return kNumberMalformed;
  char* end = nullptr;
  const double value = strtod_l(text, &end, locale);
  if (*end != '\0') return kNumberMalformed;
  if (out != nullptr) *out = value;
  return std::isfinite(value) ? kNumberOk : kNumberOutOfRange;
}

// A view holding a NUL cannot be a number: the C readers would stop there.
// Otherwise the view is copied to get its terminating NUL.
template <class Value>
int parse_copy(std::string_view text, Value* out,
               int (*parse)(const char*, Value*)) {
  if (std::memchr(text.data(), '\0', text.size()) != nullptr)
    return kNumberMalformed;
  return parse(std::string(text).c_str(), out);
}

}  // namespace

// std::from_chars reads the common forms (digits, a minus sign, a dot, an
// exponent) without the C library's locale machinery and gives the same
// value, correctly rounded, as the C library in the "C" locale. Whatever it
// does not take whole, or takes as a value out of range or not finite, goes
// to the C reader, which decides:
// white space, a plus sign, the empty text, hexadecimal numbers, clamping,
// nan and inf, and every malformed text.
int parse_int(std::string_view text, std::int32_t* out) {
  // Counts, flags and codes: a few digits without a sign.
  std::int32_t digits = 0;
  if (const std::size_t length = parse_short_int_field(text, '\0', &digits);
      length != 0 && length == text.size()) {
    if (out != nullptr) *out = digits;
    return kNumberOk;
  }
  const char* last = text.data() + text.size();
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), last, value);
  if (error == std::errc() && end == last && !text.empty()) {
    if (out != nullptr) *out = value;
    return kNumberOk;
  }
  return parse_copy(text, out, parse_int_with_strtoll);
}

int parse_int(const char* text, std::int32_t* out) {
  if (text == nullptr) return kNumberMalformed;
  return parse_int(std::string_view(text), out);
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;
// More digits than this could overflow 64 bits.
constexpr std::ptrdiff_t kMaxPlainDigits = 19;

}  // namespace

// The plain form of nearly every decimal: an optional minus, digits, and
// optionally a dot with more digits. When the digits make an integer that a
// double holds exactly and the places are few enough for an exact power of
// ten, one division (correctly rounded) gives the correctly rounded value,
// the same that from_chars and strtod give. False for any other text.
bool parse_plain_decimal(std::string_view text, double* out, int* places) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  // Unsigned arithmetic: too many digits wrap around harmlessly and are
  // refused below.
  std::uint64_t digits = 0;
  const char* const first = p;
  while (p != end && static_cast<unsigned char>(*p - '0') < 10)
    digits = digits * 10 + static_cast<unsigned char>(*p++ - '0');
  std::ptrdiff_t count = p - first;
  if (count == 0) return false;
  std::ptrdiff_t fraction_digits = 0;
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10)
      digits = digits * 10 + static_cast<unsigned char>(*p++ - '0');
    fraction_digits = p - fraction;
    if (fraction_digits == 0) return false;
    count += fraction_digits;
  }
  if (p != end || count > kMaxPlainDigits || digits > kExactIntegerLimit ||
      fraction_digits >=
          static_cast<std::ptrdiff_t>(std::size(kExactPowersOfTen)))
    return false;
  double value = static_cast<double>(digits);
  if (fraction_digits != 0) value /= kExactPowersOfTen[fraction_digits];
  if (out != nullptr) *out = negative ? -value : value;
  if (places != nullptr) *places = static_cast<int>(fraction_digits);
  return true;
}

bool parse_short_decimal(std::string_view text, double* out) {
  double value = 0.0;
  const std::size_t length = parse_short_decimal_field(text, '\0', &value);
  if (length == 0 || length != text.size()) return false;
  *out = value;
  return true;
}

int parse_decimal(std::string_view text, double* out) {
  if (parse_plain_decimal(text, out, nullptr)) return kNumberOk;
  const char* last = text.data() + text.size();
  double value = 0.0;
  auto [end, error] = std::from_chars(text.data(), last, value);
  if (error == std::errc() && end == last && !text.empty() &&
      std::isfinite(value)) {
    if (out != nullptr) *out = value;
    return kNumberOk;
  }
  return parse_copy(text, out, parse_decimal_with_strtod);
}

int parse_decimal(const char* text, double* out) {
  if (text == nullptr) return kNumberMalformed;
  return parse_decimal(std::string_view(text), out);
}

namespace {

// A decimal numeral's value times 10^10, cut toward zero to a whole number:
// its digits without leading zeros, the sign, and whether digits that are
// not zero were cut off.
struct ScaledDecimal {
  bool negative = false;
  std::string whole;  // no leading zeros; "" for zero
  bool cut = false;
};

constexpr int kScalePlaces = 10;

// Reads [white space][sign]digits[.digits][(e|E)[sign]digits], the decimal
// forms that strtod takes; nullopt for any other text.
std::optional<ScaledDecimal> scaled_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  ScaledDecimal result;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    result.negative = text[i++] == '-';
  std::string digits;  // the significant digits, leading zeros dropped
  long point = 0;      // digits before the decimal point, counted in digits
  bool any = false, dot = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (digits.empty() && c == '0') {
        if (dot) --point;
        continue;
      }
      digits.push_back(c);
      if (!dot) ++point;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  if (!any) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool minus = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
      minus = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    long exponent = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Beyond this the value is zero or not finite whatever the digits.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    point += minus ? -exponent : exponent;
  }
  if (i != text.size()) return std::nullopt;
  // The value is 0.digits times 10^point; times 10^10, its whole part is
  // the first point + 10 digits.
  const long keep = point + kScalePlaces;
  if (keep <= 0) {
    result.cut = !digits.empty();
    return result;
  }
  const auto kept = static_cast<std::size_t>(keep);
  if (digits.size() > kept) {
    result.cut = digits.find_first_not_of('0', kept) != std::string::npos;
    digits.resize(kept);
  } else {
    digits.append(kept - digits.size(), '0');
  }
  result.whole = std::move(digits);
  return result;
}

// a - b for whole numbers without leading zeros, a >= b.
std::string subtract(const std::string& a, const std::string& b) {
  std::string out = a;
  int borrow = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::size_t at = out.size() - 1 - k;
    int d = out[at] - '0' - borrow -
            (k < b.size() ? b[b.size() - 1 - k] - '0' : 0);
    borrow = d < 0 ? 1 : 0;
    out[at] = static_cast<char>('0' + d + 10 * borrow);
  }
  const std::size_t first = out.find_first_not_of('0');
  return first == std::string::npos ? std::string() : out.substr(first);
}

bool less(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

namespace detail {

bool decimal_text_kept_other(std::string_view text, double value) {
  const std::string carried = format_decimal(value);
  const std::optional<ScaledDecimal> given = scaled_decimal(text);
  if (!given) {
    double back = 0.0;
    return parse_decimal(carried, &back) == kNumberOk && back == value;
  }
  const std::optional<ScaledDecimal> kept = scaled_decimal(carried);
  if (!kept) return false;
  // d = given - kept in units of 10^-10, from the whole parts; the cut part
  // of the given text adds a fraction of a unit away from zero. Kept means
  // |given - kept| <= 50 units (half of the eighth place).
  const bool given_negative = given->negative && !given->whole.empty();
  const bool kept_negative = kept->negative && !kept->whole.empty();
  std::string magnitude;
  bool d_negative = false;
  if (given_negative == kept_negative) {
    d_negative = less(given->whole, kept->whole) != given_negative;
    magnitude = less(given->whole, kept->whole)
                    ? subtract(kept->whole, given->whole)
                    : subtract(given->whole, kept->whole);
    if (given->whole == kept->whole) d_negative = false;
  } else {
    return given->whole.size() + kept->whole.size() <= 2 &&
           std::stoi("0" + given->whole) + std::stoi("0" + kept->whole) +
                   (given->cut ? 1 : 0) <=
               50;
  }
  if (magnitude.size() > 3) return false;
  const long d = (d_negative ? -1 : 1) * std::stol("0" + magnitude);
  if (!given->cut) return d >= -50 && d <= 50;
  // The fraction lies away from zero on the given value's side.
  return given->negative ? d >= -49 && d <= 50 : d >= -50 && d <= 49;
}

}  // namespace detail

}  // namespace zarnex::code

