/*
 * Runs the shared field checks against tables of inputs and expected error texts, each row
 * starting from a cleared error state. The fixture's outcome() turns a check's return code into
 * the recorded text and asserts that a pass records nothing and a failure returns the code it
 * recorded. expect_table() also rebuilds each input to confirm that the check left its value
 * unchanged. An expected text is the code's name, a colon and blank, the field name and the
 * detail, as in "ERROR_INVALID_VALUE: VS is too long. ".
 */
#include "validate/validators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "error/error.h"

namespace zarnex::rules {
namespace {

// A table row: the input text (null for an absent value) and the expected
// error text ("" when the check must pass).
struct TextCase {
  const char* input;
  const char* expected;
};

// Builds a fresh value on every call, so expect_table can make a second, independent copy to
// compare the checked value against.
StringValue text(const char* input) {
  return input ? StringValue(input) : std::nullopt;
}

class ValidatorsTest : public ::testing::Test {
 protected:
  // The error state is shared and outlives a check, so each test starts with it cleared; outcome()
  // relies on this when it asserts code 0 after a pass.
  void SetUp() override { reset_error(); }

  // The error text after a check returned @a rc, or "" when it passed. A
  // passing check must leave the error state alone; a failing one must
  // return the code that it recorded.
  static std::string outcome(int rc) {
    if (rc == 0) {
      EXPECT_EQ(error_code(), 0);
      return "";
    }
    // A failure must return the very code it recorded (4 or 9), so a wrong return value can't hide
    // behind a correct text.
    EXPECT_EQ(rc, error_code());
    return error_text();
  }

  template <class Check>
  static void expect_table(std::initializer_list<TextCase> cases, Check check) {
    for (const TextCase& c : cases) {
      // Each row needs its own reset: a failure left by the previous row would make the pass
      // branch of outcome() see a nonzero code.
      reset_error();
      const StringValue value = text(c.input);
      EXPECT_EQ(outcome(check(value)), c.expected)
          << "input: " << (c.input ? c.input : "(absent)");
      // Enforces the rule that a check never changes the value it tests.
      EXPECT_EQ(value, text(c.input)) << "the check changed its value";
    }
  }
};

// kRange carries code 9 (ERROR_XML) and kForm code 4, so these rows also tell the two failure
// codes of check_date apart.
TEST_F(ValidatorsTest, DateFormAndRange) {
  const char* kRange =
      "ERROR_XML: D is invalid date format. Day or month is out of range. ";
  const char* kForm = "ERROR_INVALID_VALUE: D is invalid date format. ";
  // The range test compares the MM-DD text with "01-01" and "12-31". For "2024-01-99", "01-99"
  // sorts between them and passes; "2024-12-32" gives "12-32", above "12-31", and fails;
  // "2024-01-00" gives "01-00", below "01-01", and fails.
  expect_table(
      {
          {"2024-02-30", ""},  // no calendar
          {"2024-11-45", ""},  // any day for months 02 to 11
          {"2024-12-31", ""},
          {"0000-01-01", ""},
          {"2024-01-99", ""},  // month 01 is only bounded by "01-01"
          {"2024-11-00", ""},
          {"2024-12-32", kRange},
          {"2024-00-15", kRange},
          {"2024-01-00", kRange},
          {"2024-13-01", kRange},
          {"2024-1-01", kForm},    // nine bytes
          {"2024/01/01", kForm},   // separators
          {"20240101", kForm},     // field-sequence form
          {" 2024-01-01", kForm},  // leading blank
          {"2024-01-01 ", kForm},  // trailing blank
          {"2024-01-0A", kForm},
          {"", kForm},
          // Digits are tested before separators, both failures give code 4.
          {"2024x01x0x", kForm},
      },
      [](const StringValue& v) { return check_date("D", *v); });
}

// Absence is reported before the form is looked at; a present text then behaves as in check_date,
// so "2024-05-66" passes.
TEST_F(ValidatorsTest, RequiredDate) {
  expect_table(
      {
          {nullptr, "ERROR_INVALID_VALUE: IssueDate cannot be NULL. "},
          {"2024-05-06", ""},
          {"06.05.2024",
           "ERROR_INVALID_VALUE: IssueDate is invalid date format. "},
          {"2024-05-66", ""},
          {"2024-14-06",
           "ERROR_XML: IssueDate is invalid date format. Day or "
           "month is out of range. "},
      },
      [](const StringValue& v) { return check_required_date("IssueDate", v); });
}

TEST_F(ValidatorsTest, Period) {
  struct PeriodCase {
    const char* from;
    const char* to;
    const char* expected;
  };
  // The reversed-order text ends in two blanks: the subject ends with ". " and the empty detail
  // still gets a joining blank from the error text.
  const PeriodCase cases[] = {
      {nullptr, nullptr, ""},
      {"2024-03-01", "2024-02-01",
       "ERROR_INVALID_VALUE: PeriodFromDate is after PeriodToDate.  "},
      {"2024-03-01", "2024-03-01", ""},
      {"2024-02-01", "2024-03-01", ""},
      {"2024-03-01", nullptr,
       "ERROR_INVALID_VALUE: PeriodToDate cannot be NULL. "},
      // The missing from-date is reported before the to-date is looked at.
      {nullptr, "garbage",
       "ERROR_INVALID_VALUE: PeriodFromDate cannot be NULL. "},
      {"2024-3-01", nullptr,
       "ERROR_INVALID_VALUE: PeriodFromDate is invalid date format. "},
      {"2024-03-01", "2024-13-01",
       "ERROR_XML: PeriodToDate is invalid date format. Day or month is out "
       "of range. "},
      {"2023-12-31", "2024-01-01", ""},
  };
  // The two texts are built inline because check_period takes both dates and there is no single
  // value for expect_table to compare.
  for (const PeriodCase& c : cases) {
    reset_error();
    EXPECT_EQ(outcome(check_period(text(c.from), text(c.to))), c.expected)
        << (c.from ? c.from : "(absent)") << " .. "
        << (c.to ? c.to : "(absent)");
  }
}

// With a maximum of 10, only the first ten bytes are scanned for digits and the length is tested
// after the scan. "0123456789A" therefore fails as too long, while "012345678A9", whose 'A' sits
// at position 9, fails as non-digit.
TEST_F(ValidatorsTest, DigitsWithMaximumTen) {
  const char* kTooLong = "ERROR_INVALID_VALUE: VS is too long. ";
  const char* kDigits =
      "ERROR_INVALID_VALUE: VS is invalid. Can contain only digits. ";
  expect_table(
      {
          {nullptr, "ERROR_INVALID_VALUE: VS cannot be NULL. "},
          {"", ""},
          {"0123456789", ""},
          {"01234567890", kTooLong},
          {"0123456789A", kTooLong},  // bytes past the maximum are not scanned
          {"01234A", kDigits},
          {"-1", kDigits},
          {" 1", kDigits},
          {"012345678A9", kDigits},  // a non-digit within the first ten wins
      },
      [](const StringValue& v) { return check_digits("VS", v, 10); });
}

// The groups are positions 0-1 'A'-'Z', 2-3 digits and 4-33 'A'-'Z' or digits. "X1" fails at
// position 1 and "XYA2" at position 2. In the last row the 'a' sits at position 33, the final
// examined byte.
TEST_F(ValidatorsTest, Iban) {
  const char* kInvalid = "ERROR_INVALID_VALUE: IBAN is invalid. ";
  expect_table(
      {
          {nullptr, "ERROR_INVALID_VALUE: IBAN cannot be NULL. "},
          {"XY12ABCD0123456789", ""},
          {"xy12abcd0123456789", kInvalid},
          {"XY", ""},  // groups end where the text ends
          {"", ""},
          {"X1", kInvalid},
          {"XY1", ""},
          {"XYA2", kInvalid},
          {"XY12ABCD 123", kInvalid},
          {"XY12 BCD", kInvalid},  // a blank at position 4
          {"XY12abcd", kInvalid},
          // 34 bytes in their classes, then six that are never examined.
          {"XY12ABCDEFGHIJKLMNOPQRSTUVWXYZ0123abc def", ""},
          {"XY12ABCDEFGHIJKLMNOPQRSTUVWXYZ012a", kInvalid},
      },
      [](const StringValue& v) { return check_iban("IBAN", v); });
}

// Length is judged first; at length 8 only positions 6-7 follow the letters, at length 11
// positions 6-10, so lowercase in the last three bytes fails only at 11.
TEST_F(ValidatorsTest, Bic) {
  const char* kInvalid = "ERROR_INVALID_VALUE: BIC is invalid. ";
  expect_table(
      {
          {nullptr, "ERROR_INVALID_VALUE: BIC cannot be NULL. "},
          {"ABCDEFGH", ""},
          {"ABCDEF2XXXX", ""},
          {"ABCDEF22", ""},
          {"ABCDEFG", kInvalid},     // 7 bytes
          {"ABCDEFGHI", kInvalid},   // 9 bytes
          {"ABCDEFGHIJ", kInvalid},  // 10 bytes
          {"ABCDEFGHIJKL", kInvalid},
          {"ABC1EFGH", kInvalid},  // digit among the first six
          {"abcdefgh", kInvalid},
          {"ABCDEFgh", kInvalid},
          {"ABCDEFGHxxx", kInvalid},  // branch code is examined at length 11
      },
      [](const StringValue& v) { return check_bic("BIC", v); });
}

// Country and currency codes follow one rule and differ only in the detail; the empty text fails
// as a code because it is not three bytes long.
TEST_F(ValidatorsTest, CountryAndCurrencyCodes) {
  expect_table(
      {
          {nullptr, "ERROR_INVALID_VALUE: CurrencyCode cannot be NULL. "},
          {"EUR", ""},
          {"eur",
           "ERROR_INVALID_VALUE: CurrencyCode is invalid currency code. "},
          {"EU",
           "ERROR_INVALID_VALUE: CurrencyCode is invalid currency code. "},
          {"EURO",
           "ERROR_INVALID_VALUE: CurrencyCode is invalid currency code. "},
          {"E1R",
           "ERROR_INVALID_VALUE: CurrencyCode is invalid currency code. "},
          {"", "ERROR_INVALID_VALUE: CurrencyCode is invalid currency code. "},
      },
      [](const StringValue& v) {
        return check_currency_code("CurrencyCode", v);
      });
  expect_table(
      {
          {nullptr, "ERROR_INVALID_VALUE: Country cannot be NULL. "},
          {"SVK", ""},
          {"SK", "ERROR_INVALID_VALUE: Country is invalid country code. "},
          {"svk", "ERROR_INVALID_VALUE: Country is invalid country code. "},
          {"S K", "ERROR_INVALID_VALUE: Country is invalid country code. "},
      },
      [](const StringValue& v) { return check_country_code("Country", v); });
}

// Only blank, tab, line feed and carriage return make a text empty, so a text with any other byte
// passes.
TEST_F(ValidatorsTest, NotEmpty) {
  const char* kEmpty = "ERROR_INVALID_VALUE: InvoiceID cannot be empty. ";
  expect_table(
      {
          {nullptr, "ERROR_INVALID_VALUE: InvoiceID cannot be NULL. "},
          {"", kEmpty},
          {" \t\r\n", kEmpty},
          {" a ", ""},
          {"a\n\n", ""},
          {"\v", ""},  // other control bytes count as content
      },
      [](const StringValue& v) { return check_not_empty("InvoiceID", v); });
}

TEST_F(ValidatorsTest, Choice) {
  // With no alternative present, the error is reported under the first name.
  EXPECT_EQ(outcome(check_choice({{"NumberOfInvoiceLines", false},
                                  {"SingleInvoiceLine", false}})),
            "ERROR_INVALID_VALUE: NumberOfInvoiceLines or the other(s) choice "
            "field(s) cannot be NULL. ");
  reset_error();
  EXPECT_EQ(outcome(check_choice(
                {{"NumberOfInvoiceLines", true}, {"SingleInvoiceLine", true}})),
            "ERROR_INVALID_VALUE: SingleInvoiceLine conflicts with another "
            "field value. ");
  reset_error();
  // Passing choices record nothing, so the next call needs no reset.
  EXPECT_EQ(outcome(check_choice({{"A", true}, {"B", false}})), "");
  EXPECT_EQ(outcome(check_choice({{"A", false}, {"B", true}})), "");
  // The first conflicting alternative is named, not the last.
  EXPECT_EQ(outcome(check_choice({{"A", true}, {"B", true}, {"C", true}})),
            "ERROR_INVALID_VALUE: B conflicts with another field value. ");
  reset_error();
  // An empty list has no first name, so the subject is empty and two blanks follow the colon.
  EXPECT_EQ(outcome(check_choice({})),
            "ERROR_INVALID_VALUE:  or the other(s) choice field(s) cannot be "
            "NULL. ");
}

TEST_F(ValidatorsTest, IntegerChecks) {
  struct IntCase {
    IntValue value;
    const char* bits3;      // check_bits with n = 3
    const char* range1to7;  // check_int_range with 1 and 7
    const char* non_negative;
  };
  const char* kBits = "ERROR_INVALID_VALUE: N contains invalid values. ";
  const char* kRange = "ERROR_INVALID_VALUE: N is out of range. ";
  const char* kNegative = "ERROR_INVALID_VALUE: N cannot be negative. ";
  const char* kNull = "ERROR_INVALID_VALUE: N cannot be NULL. ";
  // Each row feeds one value to three checks. With 3 bits, 0 to 7 pass and 8 sets bit 3. -1 and
  // both limits set bits at position 3 or above. The range check alone passes an absent value.
  const IntCase cases[] = {
      {std::nullopt, kNull, "", kNull},
      {0, "", kRange, ""},
      {1, "", "", ""},
      {7, "", "", ""},
      {8, kBits, kRange, ""},
      {-1, kBits, kRange, kNegative},
      {std::numeric_limits<std::int32_t>::min(), kBits, kRange, kNegative},
      {std::numeric_limits<std::int32_t>::max(), kBits, kRange, ""},
  };
  for (const IntCase& c : cases) {
    const std::string shown = c.value ? std::to_string(*c.value) : "(absent)";
    reset_error();
    EXPECT_EQ(outcome(check_bits("N", c.value, 3)), c.bits3) << shown;
    reset_error();
    EXPECT_EQ(outcome(check_int_range("N", c.value, 1, 7)), c.range1to7)
        << shown;
    reset_error();
    EXPECT_EQ(outcome(check_non_negative_int("N", c.value)), c.non_negative)
        << shown;
  }
  // PaymentMeans has seven members; all 32 bits are allowed with n = 32.
  reset_error();
  // 127 sets only bits 0-6, so it passes with 7; 128 sets bit 7 and fails. No reset is needed
  // after the pass.
  EXPECT_EQ(outcome(check_bits("N", 127, 7)), "");
  EXPECT_EQ(outcome(check_bits("N", 128, 7)), kBits);
  reset_error();
  // -1 sets all 32 bits, each below a count of 32, so it passes.
  EXPECT_EQ(outcome(check_bits("N", -1, 32)), "");
}

TEST_F(ValidatorsTest, DecimalChecks) {
  struct DecimalCase {
    DecimalValue value;
    const char* unit_interval;
    const char* non_negative;
  };
  const char* kInterval =
      "ERROR_INVALID_VALUE: R is invalid, value must be between 0 and 1 "
      "inclusive. ";
  const char* kNegative = "ERROR_INVALID_VALUE: R cannot be negative. ";
  const char* kNull = "ERROR_INVALID_VALUE: R cannot be NULL. ";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Not-a-number passes both checks because every comparison with it is false. Infinity fails only
  // the upper bound, and minus infinity fails both.
  const DecimalCase cases[] = {
      {std::nullopt, kNull, kNull},
      {0.0, "", ""},
      {-0.0, "", ""},  // minus zero is not below zero
      {1.0, "", ""},
      {0.2, "", ""},
      {1.0000001, kInterval, ""},
      {-0.01, kInterval, kNegative},
      {nan, "", ""},  // compares false both ways
      {inf, kInterval, ""},
      {-inf, kInterval, kNegative},
  };
  for (const DecimalCase& c : cases) {
    const std::string shown = c.value ? std::to_string(*c.value) : "(absent)";
    reset_error();
    EXPECT_EQ(outcome(check_unit_interval("R", c.value)), c.unit_interval)
        << shown;
    reset_error();
    EXPECT_EQ(outcome(check_non_negative_decimal("R", c.value)), c.non_negative)
        << shown;
  }
}

TEST_F(ValidatorsTest, PresenceChecks) {
  // Presence is all that counts: zero and the empty text are present values.
  EXPECT_EQ(outcome(check_not_null("A", IntValue(0))), "");
  EXPECT_EQ(outcome(check_not_null("A", StringValue(""))), "");
  EXPECT_EQ(outcome(check_not_null("A", DecimalValue())),
            "ERROR_INVALID_VALUE: A cannot be NULL. ");
  reset_error();
  EXPECT_EQ(outcome(check_not_null("A", std::unique_ptr<int>())),
            "ERROR_INVALID_VALUE: A cannot be NULL. ");
  reset_error();
  // StringValue() is absent and passes; the empty text at the next line is present and fails with
  // the caller's detail.
  EXPECT_EQ(outcome(check_must_be_null("B", StringValue(), " detail. ")), "");
  EXPECT_EQ(outcome(check_must_be_null("B", StringValue(""), " detail. ")),
            "ERROR_INVALID_VALUE: B detail. ");
  reset_error();
  // A detail without a leading blank gets one from the error text.
  EXPECT_EQ(
      outcome(check_must_be_null("B", std::make_unique<int>(1), "no blank")),
      "ERROR_INVALID_VALUE: B no blank");
}

TEST_F(ValidatorsTest, List) {
  // A default ListValue is absent; emplace() then makes it present with no items.
  ListValue<int> list;
  EXPECT_EQ(outcome(check_list("L", list)),
            "ERROR_INVALID_VALUE: L cannot be NULL. ");
  reset_error();
  list.emplace();
  EXPECT_EQ(outcome(check_list("L", list)),
            "ERROR_INVALID_VALUE: L list cannot be empty. ");
  reset_error();
  list->append(std::make_unique<int>(1));
  EXPECT_EQ(outcome(check_list("L", list)), "");
  // A null item after a good one is still found, because check_list visits every item.
  list->append(nullptr);
  list->append(std::make_unique<int>(2));
  EXPECT_EQ(outcome(check_list("L", list)),
            "ERROR_INVALID_VALUE: L list cannot contain NULL value. ");
}

TEST_F(ValidatorsTest, ScansStopAtCountAndEnd) {
  // Scans return 4 without recording anything; a caller that uses one must record its own error.
  // Position 5 of "12" lies past the end, so nothing is examined and the scan passes.
  EXPECT_EQ(scan_digits("12a", 0, 2), 0);
  EXPECT_EQ(scan_digits("12a", 0, 3), 4);
  EXPECT_EQ(scan_digits("12", 0, 10), 0);
  EXPECT_EQ(scan_digits("12", 5, 10), 0);  // nothing to examine
  EXPECT_EQ(scan_upper("ABc", 0, 2), 0);
  EXPECT_EQ(scan_upper("AB1", 1, 2), 4);
  EXPECT_EQ(scan_upper_alnum("A1Z9", 0, 4), 0);
  EXPECT_EQ(scan_upper_alnum("A1z9", 0, 4), 4);
  EXPECT_EQ(scan_upper_alnum("A1z9", 3, 4), 0);
  // Scans leave the error state alone.
  EXPECT_EQ(error_code(), 0);
}

}  // namespace
}  // namespace zarnex::rules
