/*
 * Builds one valid InvoiceItems document, changes a single field or line per case, and checks that
 * document_validate returns the expected code and error text, or 0 with no text when the document
 * must pass. The error code and text are global state, so every case and every test clears them
 * first with reset_error(). Further tests call document_complete and rules::complete_invoice_items
 * directly and check the four amounts derived for each line. These include zero, negative, absent
 * and large inputs and the decimal places kept. The last test shows that validation neither
 * changes a document nor derives any amount.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/number.h"
#include "error/error.h"
#include "model/invoice_items.h"
#include "validate/document_rules.h"

namespace zarnex {
namespace {

// A line of item Pen: quantity 3, unit price 10 and tax 2, rate 0.2.
std::unique_ptr<InvoiceLine> valid_line() {
  // These inputs set the derived amounts expected later: 10 + 2 = 12 per unit, and times the
  // quantity 3 that gives 30 exclusive, 36 inclusive and 6 tax.
  auto line = std::make_unique<InvoiceLine>();
  set_string(line->ItemName, "Pen");
  set_decimal(line->InvoicedQuantity, 3);
  set_decimal(line->UnitPriceTaxExclusiveAmount, 10);
  set_decimal(line->UnitPriceTaxAmount, 2);
  set_decimal(line->ClassifiedTaxCategory, 0.2);
  return line;
}

// Passes every document and line rule, so in each case the single change alone decides whether
// validation fails and which message it gives.
std::unique_ptr<InvoiceItems> valid_items() {
  auto items = new_invoice_items();
  set_string(items->InvoiceID, "F1");
  set_string(items->FirstInvoiceLineID, "2");
  items->InvoiceLines.emplace();
  items->InvoiceLines->append(valid_line());
  return items;
}

// Precondition: InvoiceLines is present and holds a non-null first line, because the result of
// get(0) is dereferenced without a check.
InvoiceLine& first_line(InvoiceItems& items) {
  return *items.InvoiceLines->get(0);
}

struct ItemsCase {
  // Labels the case in the failure output of both EXPECT_EQ calls.
  const char* what;
  // Captureless lambdas in the case lists convert to this function pointer.
  void (*change)(InvoiceItems&);
  // The text includes the trailing space that error_text() ends with, as every expected message
  // below shows.
  const char* expected;  // "" when the document must pass
};

class InvoiceItemsRulesTest : public ::testing::Test {
 protected:
  // The error state lives outside the fixture, so a failure left by an earlier test would
  // otherwise show up in this one.
  void SetUp() override { reset_error(); }

  static void expect_cases(std::initializer_list<ItemsCase> cases) {
    for (const ItemsCase& c : cases) {
      // Cleared for each case too: a failing case sets error_code() and error_text(), and the next
      // case would see them.
      reset_error();
      auto items = valid_items();
      c.change(*items);
      const int rc = document_validate(items.get());
      // A failing case must return the same code that it stored in the global error state, and a
      // passing case must return 0.
      EXPECT_EQ(rc, c.expected[0] ? error_code() : 0) << c.what;
      // The text is only read when validation failed, so a passing case compares an empty string
      // with its "" expectation.
      EXPECT_EQ(rc == 0 ? std::string() : error_text(), c.expected) << c.what;
    }
  }
};

// Document fields are checked before any line. A text of "\r\n" counts as empty just as "" does. A
// null line appended after the valid one is caught by the list check, before any line rule runs on
// it.
TEST_F(InvoiceItemsRulesTest, DocumentFields) {
  expect_cases({
      {"valid", [](InvoiceItems&) {}, ""},
      {"no id", [](InvoiceItems& d) { d.InvoiceID.reset(); },
       "ERROR_INVALID_VALUE: InvoiceID cannot be NULL. "},
      {"blank id", [](InvoiceItems& d) { set_string(d.InvoiceID, "\r\n"); },
       "ERROR_INVALID_VALUE: InvoiceID cannot be empty. "},
      {"no first line", [](InvoiceItems& d) { d.FirstInvoiceLineID.reset(); },
       "ERROR_INVALID_VALUE: FirstInvoiceLineID cannot be NULL. "},
      {"empty first line",
       [](InvoiceItems& d) { set_string(d.FirstInvoiceLineID, ""); },
       "ERROR_INVALID_VALUE: FirstInvoiceLineID cannot be empty. "},
      {"first line is any text",
       [](InvoiceItems& d) { set_string(d.FirstInvoiceLineID, "A-7"); }, ""},
      {"no lines", [](InvoiceItems& d) { d.InvoiceLines.reset(); },
       "ERROR_INVALID_VALUE: InvoiceLines cannot be NULL. "},
      {"empty lines", [](InvoiceItems& d) { d.InvoiceLines.emplace(); },
       "ERROR_INVALID_VALUE: InvoiceLines list cannot be empty. "},
      {"null line", [](InvoiceItems& d) { d.InvoiceLines->append(nullptr); },
       "ERROR_INVALID_VALUE: InvoiceLines list cannot contain NULL value. "},
  });
}

// Each case changes only the first line unless it appends more, and the first failing rule of the
// first failing line gives the message.
TEST_F(InvoiceItemsRulesTest, LineRules) {
  expect_cases({
      {"no item", [](InvoiceItems& d) { first_line(d).ItemName.reset(); },
       "ERROR_INVALID_VALUE: ItemName or the other(s) choice field(s) cannot "
       "be NULL. "},
      {"item name and EAN",
       [](InvoiceItems& d) { set_string(first_line(d).ItemEANCode, "858"); },
       "ERROR_INVALID_VALUE: ItemEANCode conflicts with another field value. "},
      {"from date only",
       [](InvoiceItems& d) {
         // A start date with no end date fails on the missing PeriodToDate, so a period needs both
         // of its dates.
         set_string(first_line(d).PeriodFromDate, "2024-01-01");
       },
       "ERROR_INVALID_VALUE: PeriodToDate cannot be NULL. "},
      {"period",
       [](InvoiceItems& d) {
         set_string(first_line(d).PeriodFromDate, "2024-01-01");
         set_string(first_line(d).PeriodToDate, "2024-01-31");
       },
       ""},
      {"period range",
       [](InvoiceItems& d) {
         set_string(first_line(d).PeriodFromDate, "2024-01-32");
         set_string(first_line(d).PeriodToDate, "2024-02-01");
       },
       ""},  // month 01 takes any day
      {"period to date out of range",
       [](InvoiceItems& d) {
         set_string(first_line(d).PeriodFromDate, "2024-01-01");
         set_string(first_line(d).PeriodToDate, "2024-12-32");
       },
       "ERROR_XML: PeriodToDate is invalid date format. Day or month is out of "
       "range. "},
      {"no tax per unit",
       [](InvoiceItems& d) { first_line(d).UnitPriceTaxAmount.reset(); },
       "ERROR_INVALID_VALUE: UnitPriceTaxAmount cannot be NULL. "},
      {"no quantity and no tax per unit",
       [](InvoiceItems& d) {
         // Both fields are missing, but the quantity rule runs before the tax rule in the line
         // rule order, so InvoicedQuantity is the one reported.
         first_line(d).UnitPriceTaxAmount.reset();
         first_line(d).InvoicedQuantity.reset();
       },
       "ERROR_INVALID_VALUE: InvoicedQuantity cannot be NULL. "},
      {"no unit price",
       [](InvoiceItems& d) {
         first_line(d).UnitPriceTaxExclusiveAmount.reset();
       },
       "ERROR_INVALID_VALUE: UnitPriceTaxExclusiveAmount cannot be NULL. "},
      {"rate 1",
       [](InvoiceItems& d) { first_line(d).ClassifiedTaxCategory = 1; }, ""},
      {"rate 1.5",
       [](InvoiceItems& d) { first_line(d).ClassifiedTaxCategory = 1.5; },
       "ERROR_INVALID_VALUE: ClassifiedTaxCategory is invalid, value must be "
       "between 0 and 1 inclusive. "},
      {"rate -0.1",
       [](InvoiceItems& d) { first_line(d).ClassifiedTaxCategory = -0.1; },
       "ERROR_INVALID_VALUE: ClassifiedTaxCategory is invalid, value must be "
       "between 0 and 1 inclusive. "},
      {"no rate",
       [](InvoiceItems& d) { first_line(d).ClassifiedTaxCategory.reset(); },
       "ERROR_INVALID_VALUE: ClassifiedTaxCategory cannot be NULL. "},
      {"negative quantity and price",
       [](InvoiceItems& d) {
         // Negative amounts pass, because no line rule checks the sign of a quantity or a price.
         first_line(d).InvoicedQuantity = -1;
         first_line(d).UnitPriceTaxExclusiveAmount = -10;
       },
       ""},
      {"rules run line by line",
       [](InvoiceItems& d) {
         // Lines two and three each break a different rule. Validation stops at the second line,
         // so only its missing ItemName is reported and the third line's missing quantity is not.
         auto second = valid_line();
         second->ItemName.reset();
         d.InvoiceLines->append(std::move(second));
         auto third = valid_line();
         third->InvoicedQuantity.reset();
         d.InvoiceLines->append(std::move(third));
       },
       "ERROR_INVALID_VALUE: ItemName or the other(s) choice field(s) cannot "
       "be NULL. "},
      {"a line's rules all run before the next line",
       [](InvoiceItems& d) {
         // The first line breaks only its last field rule, the rate, yet that still comes before
         // the second line's item rule, because all rules of one line run before the next line.
         first_line(d).ClassifiedTaxCategory = 2;
         auto second = valid_line();
         second->ItemName.reset();
         d.InvoiceLines->append(std::move(second));
       },
       "ERROR_INVALID_VALUE: ClassifiedTaxCategory is invalid, value must be "
       "between 0 and 1 inclusive. "},
  });
}

// Lines: the valid one (index 0), quantity 0 (1), null (2), quantity -2 (3). Zero quantity gives
// 12 per unit and 0 for each line total, and -2 gives 10 × -2 = -20, 12 × -2 = -24 and 2 × -2 =
// -4.
TEST_F(InvoiceItemsRulesTest, CompleteDerivesLineAmounts) {
  auto items = valid_items();
  auto zero = valid_line();
  zero->InvoicedQuantity = 0;
  // An amount already present is overwritten by the derived one, 0 here, not kept.
  zero->LineTaxAmount = 99;  // replaced
  items->InvoiceLines->append(std::move(zero));
  // Completion skips a null line and leaves it null, as checked after the loop.
  items->InvoiceLines->append(nullptr);  // skipped
  auto negative = valid_line();
  negative->InvoicedQuantity = -2;
  items->InvoiceLines->append(std::move(negative));
  EXPECT_EQ(items->InvoiceLines->count(), 4u);

  document_complete(items.get());
  struct Expected {
    double unit_inclusive, line_exclusive, line_inclusive, line_tax;
  };
  const Expected expected[] = {
      {12, 30, 36, 6}, {12, 0, 0, 0}, {0, 0, 0, 0}, {12, -20, -24, -4}};
  // Index 2 is the null line, so expected[2] is never read.
  for (int i : {0, 1, 3}) {
    const InvoiceLine& line = *items->InvoiceLines->get(i);
    EXPECT_EQ(line.UnitPriceTaxInclusiveAmount, expected[i].unit_inclusive)
        << i;
    EXPECT_EQ(line.LineTaxExclusiveAmount, expected[i].line_exclusive) << i;
    EXPECT_EQ(line.LineTaxInclusiveAmount, expected[i].line_inclusive) << i;
    EXPECT_EQ(line.LineTaxAmount, expected[i].line_tax) << i;
  }
  EXPECT_EQ(items->InvoiceLines->get(2), nullptr);
}

TEST_F(InvoiceItemsRulesTest, CompleteUsesStoredUnitSum) {
  // 0.1 + 0.2 is not 0.3 in doubles, but the sum of the texts 0.1 and 0.2
  // is: sums are rounded to the places of their terms. The inclusive line
  // total multiplies the stored sum.
  auto items = valid_items();
  InvoiceLine& line = first_line(*items);
  line.UnitPriceTaxExclusiveAmount = 0.1;
  line.UnitPriceTaxAmount = 0.2;
  line.InvoicedQuantity = 3;
  // Called directly, without validation first, so completion also runs on a document nobody has
  // checked.
  rules::complete_invoice_items(*items);
  EXPECT_EQ(line.UnitPriceTaxInclusiveAmount, 0.3);
  EXPECT_EQ(line.LineTaxInclusiveAmount, 0.9);
  EXPECT_EQ(line.LineTaxExclusiveAmount, 0.3);
  EXPECT_EQ(line.LineTaxAmount, 0.6);

  // Absent inputs count as 0.
  line.UnitPriceTaxAmount.reset();
  line.InvoicedQuantity.reset();
  rules::complete_invoice_items(*items);
  // The exclusive 0.1 plus an absent tax taken as 0 gives 0.1. Any product with the absent
  // quantity is 0.
  EXPECT_EQ(line.UnitPriceTaxInclusiveAmount, 0.1);
  EXPECT_EQ(line.LineTaxExclusiveAmount, 0.0);
  EXPECT_EQ(line.LineTaxAmount, 0.0);

  // An absent or empty list derives nothing and does not fail.
  auto empty = new_invoice_items();
  // A new document has no InvoiceLines, so completion returns at once and sets no error.
  rules::complete_invoice_items(*empty);
  EXPECT_FALSE(empty->InvoiceLines);
  EXPECT_EQ(error_code(), 0);
}

// Line amounts are the exact results of the texts that were written: a sum
// has the most places of its terms, a product the places of its factors
// added up; more than eight are written with eight, as before.
TEST_F(InvoiceItemsRulesTest, CompleteKeepsTheDigitsOfLargeAmounts) {
  auto items = valid_items();
  InvoiceLine& line = first_line(*items);
  line.UnitPriceTaxExclusiveAmount = 99999999.99;
  line.UnitPriceTaxAmount = 22999999.99;
  line.InvoicedQuantity = 1.5;
  rules::complete_invoice_items(*items);
  // 99999999.99 + 22999999.99 keeps two places: 122999999.98. Times 1.5 (2 + 1 places) the
  // products keep three: 149999999.985 and 34499999.985, while 122999999.98 × 1.5 gives
  // 184499999.97.
  EXPECT_EQ(line.UnitPriceTaxInclusiveAmount, 122999999.98);
  EXPECT_EQ(line.LineTaxExclusiveAmount, 149999999.985);
  EXPECT_EQ(line.LineTaxInclusiveAmount, 184499999.97);
  EXPECT_EQ(line.LineTaxAmount, 34499999.985);
  // The formatted text shows that the third decimal place survives and is written out, not just
  // held in the double.
  EXPECT_EQ(code::format_decimal(*line.LineTaxExclusiveAmount),
            "149999999.985");

  // Products keep the places of both factors: 0.05 * 0.5 is 0.025.
  line.UnitPriceTaxExclusiveAmount = 0.05;
  line.UnitPriceTaxAmount = 0.01;
  line.InvoicedQuantity = 0.5;
  rules::complete_invoice_items(*items);
  EXPECT_EQ(line.LineTaxExclusiveAmount, 0.025);
  // The unit sum 0.05 + 0.01 is 0.06, and times 0.5 that gives 0.03.
  EXPECT_EQ(line.LineTaxInclusiveAmount, 0.03);
  EXPECT_EQ(line.LineTaxAmount, 0.005);

  // Past eight places the product is left as computed and written with
  // eight.
  line.UnitPriceTaxExclusiveAmount = 1.23456;
  line.InvoicedQuantity = 0.3333;
  rules::complete_invoice_items(*items);
  // 1.23456 has five places and 0.3333 four, nine in all. That is past eight, so the product is
  // the plain double product and is only cut to eight places when written.
  EXPECT_EQ(line.LineTaxExclusiveAmount, 1.23456 * 0.3333);
  EXPECT_EQ(code::format_decimal(*line.LineTaxExclusiveAmount), "0.41147885");
}

// Validating twice gives the same code, and neither run derives an amount, even once the document
// passes.
TEST_F(InvoiceItemsRulesTest, ValidationLeavesDocumentUnchanged) {
  auto items = valid_items();
  set_string(first_line(*items).ItemEANCode, "858");  // fails V5
  EXPECT_EQ(rules::validate_invoice_items(*items), 4);
  EXPECT_EQ(rules::validate_invoice_items(*items), 4);
  const InvoiceLine& line = first_line(*items);
  EXPECT_EQ(line.ItemName, "Pen");
  EXPECT_EQ(line.ItemEANCode, "858");
  EXPECT_FALSE(line.UnitPriceTaxInclusiveAmount);
  EXPECT_FALSE(line.LineTaxExclusiveAmount);
  // Cleared before the passing run so that the earlier failure's code is not left in the global
  // state.
  reset_error();
  first_line(*items).ItemEANCode.reset();
  EXPECT_EQ(rules::validate_invoice_items(*items), 0);
  // Even after a successful validation the line totals stay absent: only completion sets them.
  EXPECT_FALSE(first_line(*items).LineTaxInclusiveAmount);
  EXPECT_EQ(first_line(*items).InvoicedQuantity, 3.0);
}

}  // namespace
}  // namespace zarnex
