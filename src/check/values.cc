/*
 * Checks the text of a single element against the form its grammar gives it, returning the first
 * problem as an error code and a detail string, or nothing when the text is acceptable.
 * check_value dispatches on the element's form: numbers are parsed, dates are checked against the
 * calendar, and IBANs, BICs, currencies and countries are matched against the code tables. IBAN
 * checking runs in order: character set, registry length, then the modulo-97 digits. A flag set is
 * split on single blanks, each word is looked up in the element's word list, and a bit mask
 * catches repeats.
 */
#include "check/values.h"

#include <cstdint>
#include <string>

#include "base/format_text.h"
#include "base/number.h"
#include "error/error.h"
#include "tables/code_tables.h"

namespace zarnex::checking {
namespace {

// Two codes are used here, kXml for malformed text and kInvalidValue for text that is well formed
// but not an accepted value.
constexpr int kXml = static_cast<int>(ErrorCode::kXml);
constexpr int kInvalidValue = static_cast<int>(ErrorCode::kInvalidValue);

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_upper_alnum(char c) { return is_digit(c) || is_upper(c); }

// Assumes every character is a digit, which is_calendar_date checks before calling it.
int digits_value(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// Expects a month from 1 to 12; is_calendar_date rejects any other month before calling this.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Returns the word's index in the table or -1, and that index doubles as the word's bit in
// check_flags.
int position_of(std::string_view word, NameTable words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (word == words[i]) return static_cast<int>(i);
  }
  return -1;
}


std::optional<ValueProblem> check_flags(const Element& element,
                                        std::string_view text) {
  // Blanks alone: a set present with no name set, as it is written.
  if (text.find_first_not_of(' ') == std::string_view::npos)
    return std::nullopt;
  // Bit i marks that word i of the table has already appeared.
  std::uint32_t seen = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(' ', start);
    // When no blank follows, end is npos and substr takes the rest of the text, which is the last
    // word.
    const std::string_view word = text.substr(start, end - start);
    // An empty word comes from a leading or trailing blank or from two blanks in a row.
    if (word.empty())
      return ValueProblem{kXml,
                          " must be words separated by single blanks. "};
    if (auto problem = check_flag_word(element, word)) return problem;
    // The shift index is the word's table position, which is known to exist because
    // check_flag_word has already passed.
    const std::uint32_t bit = std::uint32_t{1}
                              << position_of(word, element.words);
    if (seen & bit)
      return ValueProblem{kXml, " Contains duplicate value."};
    seen |= bit;
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
}

}  // namespace

// Any lower-case letter or other character fails here, before the country lookup, so it gets the
// character message.
std::optional<ValueProblem> check_iban(std::string_view iban) {
  for (char c : iban) {
    if (!is_upper_alnum(c))
      return ValueProblem{kInvalidValue,
                          " may hold only upper-case letters and digits. "};
  }
  // Takes the first two characters as the country; a table length of 0 means the registry lists no
  // IBANs for it.
  const int length = tables::iban_length(iban.substr(0, 2));
  if (length == 0)
    return ValueProblem{kInvalidValue,
                        " names a country without IBANs in the IBAN "
                        "registry. "};
  // A length mismatch is reported before the check digits, so an IBAN with correct digits but the
  // wrong size gets the length message, with both counts in it.
  if (iban.size() != static_cast<std::size_t>(length))
    return ValueProblem{kInvalidValue,
                        " has " + std::to_string(iban.size()) +
                            " characters; an IBAN of its country has " +
                            std::to_string(length) + ". "};
  if (!iban_check_digits_ok(iban))
    return ValueProblem{kInvalidValue,
                        " has wrong check digits (ISO 13616 modulo 97). "};
  return std::nullopt;
}

bool is_calendar_date(std::string_view text) {
  // The size and dash positions are checked first, so the digit loop only sees indexes inside the
  // text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_digit(text[i])) return false;
  }
  const int year = digits_value(text.substr(0, 4));
  const int month = digits_value(text.substr(5, 2));
  const int day = digits_value(text.substr(8, 2));
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= days_in_month(year, month);
}

// Strings shorter than five characters are refused outright, because moving four characters to the
// end would otherwise leave nothing to check.
bool iban_check_digits_ok(std::string_view iban) {
  if (iban.size() < 5) return false;
  int remainder = 0;
  // Folds the remainder one character at a time so the number never overflows: a digit shifts it
  // by one place and a letter by two, since letters count as 10 to 35.
  auto add = [&remainder](char c) {
    if (is_digit(c)) {
      remainder = (remainder * 10 + (c - '0')) % 97;
    } else {
      remainder = (remainder * 100 + (c - 'A' + 10)) % 97;
    }
  };
  for (char c : iban) {
    if (!is_upper_alnum(c)) return false;
  }
  // Feeding from index 4 first and then the first four characters has the same effect as moving
  // the country and check digits to the end.
  for (char c : iban.substr(4)) add(c);
  for (char c : iban.substr(0, 4)) add(c);
  return remainder == 1;
}

// Accepts only 8 or 11 characters, and checks the alpha-2 country code against the tables.
bool is_bic(std::string_view text) {
  if (text.size() != 8 && text.size() != 11) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!is_upper(text[i])) return false;
  }
  if (!tables::is_country_alpha2(text.substr(4, 2))) return false;
  for (std::size_t i = 6; i < text.size(); ++i) {
    if (!is_upper_alnum(text[i])) return false;
  }
  return true;
}

// Formats the value and parses it back; a number the format cannot hold exactly reads back
// differently and fails.
bool decimal_fits(double value) {
  double back = 0;
  const std::string text = code::format_decimal(value);
  return code::parse_decimal(text.c_str(), &back) == code::kNumberOk &&
         back == value;
}

std::optional<ValueProblem> check_flag_word(const Element& element,
                                            std::string_view word) {
  if (position_of(word, element.words) < 0)
    return ValueProblem{kXml, " holds the unknown word \"" +
                                  escape_controls(word) + "\". "};
  return std::nullopt;
}

std::optional<ValueProblem> check_value(const Element& element,
                                        std::string_view text) {
  // Records, lists and free text have no value rule here and pass as they are.
  switch (element.form) {
    case Form::kRecord:
    case Form::kList:
    case Form::kText:
      return std::nullopt;
    case Form::kInteger: {
      std::int32_t value = 0;
      if (code::parse_int(text, &value) != code::kNumberOk)
        return ValueProblem{kXml, " Invalid integer format."};
      return std::nullopt;
    }
    case Form::kDecimal: {
      double value = 0;
      if (code::parse_decimal(text, &value) != code::kNumberOk)
        return ValueProblem{
            kXml, " Invalid decimal format. Use dot '.' as a decimal mark."};
      if (!decimal_fits(value))
        return ValueProblem{kInvalidValue,
                            " has more than the eight decimal places that a "
                            "code carries. "};
      return std::nullopt;
    }
    case Form::kEnum:
      if (position_of(text, element.words) < 0)
        return ValueProblem{kXml, " Invalid enum value."};
      return std::nullopt;
    case Form::kFlags:
      return check_flags(element, text);
    case Form::kDate:
      if (!is_calendar_date(text))
        return ValueProblem{kInvalidValue,
                            " is not a day of the calendar (YYYY-MM-DD). "};
      return std::nullopt;
    case Form::kIban:
      return check_iban(text);
    case Form::kBic:
      if (!is_bic(text))
        return ValueProblem{kInvalidValue, " is not an ISO 9362 BIC. "};
      return std::nullopt;
    case Form::kCurrency:
      if (!tables::is_currency_code(text))
        return ValueProblem{kInvalidValue,
                            " is not an active ISO 4217 currency code. "};
      return std::nullopt;
    case Form::kCountry:
      if (!tables::is_country_alpha3(text))
        return ValueProblem{kInvalidValue,
                            " is not an ISO 3166-1 alpha-3 country code. "};
      return std::nullopt;
  }
  // Reached only for a form value that none of the cases name.
  return std::nullopt;
}

}  // namespace zarnex::checking
