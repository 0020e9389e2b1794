/*
 * Field checks for validating documents. Each takes an element name and a value that may be
 * absent, and returns 0 when the value is acceptable; otherwise it marks the element through
 * mark_failure, records the error and returns that call's result. The format checks share one
 * path: a byte class table feeds in_classes, the scan template applies it over a range of a text,
 * and scan_digits, scan_upper and scan_upper_alnum wrap scan. Most checks fail an absent value
 * with kCannotBeNull, but check_int_range lets it pass and check_period accepts both dates being
 * absent.
 */
#include "validate/validators.h"

#include "validate/rule_place.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "error/error.h"

namespace zarnex::rules {
namespace {

// scan returns this on a byte outside the class, so callers compare its results with 0 only.
constexpr int kInvalidValue = static_cast<int>(ErrorCode::kInvalidValue);

// The classes of the scans, one bit each, for every byte.
constexpr std::uint8_t kDigit = 1;
constexpr std::uint8_t kUpper = 2;
constexpr auto kByteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (std::size_t c = '0'; c <= '9'; ++c) classes[c] = kDigit;
  for (std::size_t c = 'A'; c <= 'Z'; ++c) classes[c] = kUpper;
  return classes;
}();

bool in_classes(char c, std::uint8_t classes) {
  // The cast maps bytes above 127 to entries 128 to 255 instead of a negative index; such bytes
  // are in no class.
  return (kByteClasses[static_cast<unsigned char>(c)] & classes) != 0;
}
bool is_digit(char c) { return in_classes(c, kDigit); }
bool is_upper(char c) { return in_classes(c, kUpper); }

// The value of the two digits at @a p, which are digits.
int two_digits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// True for the four bytes that do not count as content of a text.
bool is_blank_byte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

template <class Predicate>
int scan(std::string_view text, std::size_t position, std::size_t count,
         Predicate in_class) {
  // A range that starts at or past the end tests nothing and passes, and one that runs past the
  // end is cut there, so scan_digits("12", 0, 4) returns 0; callers that need a length check it
  // themselves, as check_date and check_bic do.
  if (position >= text.size()) return 0;
  const std::size_t end = position + std::min(count, text.size() - position);
  for (std::size_t i = position; i < end; ++i) {
    if (!in_class(text[i])) return kInvalidValue;
  }
  return 0;
}

// Three upper-case letters, as country and currency codes are written.
bool is_three_letter_code(std::string_view text) {
  return text.size() == 3 && scan_upper(text, 0, 3) == 0;
}

}  // namespace

// The mark comes before the error, so an active FailureRecording already holds this element's path
// when the caller sees the result.
int fail(std::string_view name, std::string_view detail) {
  mark_failure(name);
  return set_error_detail(ErrorCode::kInvalidValue, name, detail);
}

int check_not_empty(std::string_view name, const StringValue& text) {
  if (!text) return fail(name, kCannotBeNull);
  // Scans from the end: trailing blanks are the common case of a text that
  // still has content, so most texts are accepted at their last byte.
  for (auto it = text->rbegin(); it != text->rend(); ++it) {
    if (!is_blank_byte(*it)) return 0;
  }
  // An empty text also ends here, because the loop never runs.
  return fail(name, kCannotBeEmpty);
}

int check_date(std::string_view name, std::string_view text) {
  // YYYY-MM-DD; digits are tested before the separators.
  bool well_formed = text.size() == 10 && scan_digits(text, 0, 4) == 0 &&
                     scan_digits(text, 5, 2) == 0 &&
                     scan_digits(text, 8, 2) == 0 && text[4] == '-' &&
                     text[7] == '-';
  if (!well_formed) return fail(name, kInvalidDateFormat);
  // "01-01" to "12-31" as texts, compared as numbers.
  const int month_day = two_digits(&text[5]) * 100 + two_digits(&text[8]);
  if (month_day < 101 || month_day > 1231) {
    // mark_failure is called directly because fail always reports kInvalidValue, and this failure
    // is reported as kXml.
    mark_failure(name);
    return set_error_detail(ErrorCode::kXml, name, kDateOutOfRange);
  }
  return 0;
}

int check_required_date(std::string_view name, const StringValue& text) {
  if (!text) return fail(name, kCannotBeNull);
  return check_date(name, *text);
}

int check_country_code(std::string_view name, const StringValue& text) {
  if (!text) return fail(name, kCannotBeNull);
  return is_three_letter_code(*text) ? 0 : fail(name, kInvalidCountryCode);
}

int check_currency_code(std::string_view name, const StringValue& text) {
  if (!text) return fail(name, kCannotBeNull);
  return is_three_letter_code(*text) ? 0 : fail(name, kInvalidCurrencyCode);
}

int check_unit_interval(std::string_view name, const DecimalValue& value) {
  if (!value) return fail(name, kCannotBeNull);
  // Written as two comparisons so that not-a-number passes both.
  if (*value < 0.0 || *value > 1.0) return fail(name, kOutsideUnitInterval);
  return 0;
}

int check_period(const StringValue& from_date, const StringValue& to_date) {
  // One date without the other fails at the missing one, and the from date is tested first.
  if (!from_date && !to_date) return 0;
  if (!from_date) return fail("PeriodFromDate", kCannotBeNull);
  if (int rc = check_date("PeriodFromDate", *from_date)) return rc;
  if (!to_date) return fail("PeriodToDate", kCannotBeNull);
  if (int rc = check_date("PeriodToDate", *to_date)) return rc;
  // Both texts are well-formed YYYY-MM-DD here, so comparing them as strings orders them as dates:
  // "2026-02-01" > "2026-01-01".
  if (*from_date > *to_date) {
    // Reported at the date that comes too late.
    mark_failure("PeriodFromDate");
    return set_error(ErrorCode::kInvalidValue, kPeriodReversed);
  }
  return 0;
}

int check_choice(std::initializer_list<Alternative> alternatives) {
  bool seen = false;
  for (const Alternative& alternative : alternatives) {
    if (!alternative.present) continue;
    // A conflict is reported at the second present alternative, not the first.
    if (seen) return fail(alternative.name, kChoiceConflict);
    seen = true;
  }
  if (seen) return 0;
  // With no alternatives at all, the failure is marked with an empty name.
  const std::string_view first =
      alternatives.size() > 0 ? alternatives.begin()->name : "";
  return fail(first, kChoiceMissing);
}

int check_non_negative_int(std::string_view name, const IntValue& value) {
  if (!value) return fail(name, kCannotBeNull);
  return *value < 0 ? fail(name, kNegative) : 0;
}

int check_non_negative_decimal(std::string_view name,
                               const DecimalValue& value) {
  if (!value) return fail(name, kCannotBeNull);
  return *value < 0.0 ? fail(name, kNegative) : 0;
}

int check_bits(std::string_view name, const IntValue& value, int bit_count) {
  if (!value) return fail(name, kCannotBeNull);
  std::uint32_t allowed = 0;
  // Shifting a 32-bit one by 32 is undefined, so 32 or more allows every bit, and 0 or less allows
  // none; with bit_count 3, allowed is 0b111 and a value of 8 fails.
  if (bit_count >= 32) {
    allowed = ~std::uint32_t{0};
  } else if (bit_count > 0) {
    allowed = (std::uint32_t{1} << bit_count) - 1;
  }
  // A negative value converts with its high bits set, so it fails unless bit_count is 32 or more.
  const std::uint32_t bits = static_cast<std::uint32_t>(*value);
  return (bits & ~allowed) != 0 ? fail(name, kInvalidBits) : 0;
}

int check_must_be_null(std::string_view name, bool present,
                       std::string_view detail) {
  return present ? fail(name, detail) : 0;
}

int check_digits(std::string_view name, const StringValue& text,
                 std::size_t max_length) {
  if (!text) return fail(name, kCannotBeNull);
  // Only the first max_length bytes are scanned, so a non-digit within them reports kOnlyDigits,
  // while a longer text with a non-digit past them reports kTooLong; an empty text passes.
  if (scan_digits(*text, 0, max_length) != 0) return fail(name, kOnlyDigits);
  if (text->size() > max_length) return fail(name, kTooLong);
  return 0;
}

int check_int_range(std::string_view name, const IntValue& value,
                    std::int32_t low, std::int32_t high) {
  if (!value) return 0;
  return (*value < low || *value > high) ? fail(name, kOutOfRange) : 0;
}

// Positions 0 and 1 must be capitals, 2 and 3 digits, and 4 to 33 capitals or digits, each scan
// testing only the bytes the text has.
int check_iban(std::string_view name, const StringValue& text) {
  if (!text) return fail(name, kCannotBeNull);
  // Country letters, check digits, then up to thirty letters or digits.
  if (scan_upper(*text, 0, 2) != 0 || scan_digits(*text, 2, 2) != 0 ||
      scan_upper_alnum(*text, 4, 30) != 0) {
    return fail(name, kInvalid);
  }
  return 0;
}

int check_bic(std::string_view name, const StringValue& text) {
  if (!text) return fail(name, kCannotBeNull);
  // Bank and country letters, location code, optional branch code.
  const std::size_t length = text->size();
  // The length is fixed to 8 or 11 before the scans, so they cover every byte: "ABCDEF2X" passes
  // with six capitals and a location of a digit and a capital.
  if ((length != 8 && length != 11) || scan_upper(*text, 0, 6) != 0 ||
      scan_upper_alnum(*text, 6, 2) != 0 ||
      (length == 11 && scan_upper_alnum(*text, 8, 3) != 0)) {
    return fail(name, kInvalid);
  }
  return 0;
}

int scan_digits(std::string_view text, std::size_t position,
                std::size_t count) {
  return scan(text, position, count, is_digit);
}

int scan_upper(std::string_view text, std::size_t position, std::size_t count) {
  return scan(text, position, count, is_upper);
}

int scan_upper_alnum(std::string_view text, std::size_t position,
                     std::size_t count) {
  // A byte with either bit set passes, so capitals and digits both count.
  return scan(text, position, count,
              [](char c) { return in_classes(c, kUpper | kDigit); });
}

}  // namespace zarnex::rules
