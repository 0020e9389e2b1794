/*
 * Tests the invoice rules with tables of one-change cases and with direct checks of completion.
 * valid_invoice builds an invoice that passes document_validate, and each InvoiceCase applies one
 * change to a fresh copy. expect_cases then compares the return code and the exact error text, so
 * many cases also fix which rule is reported when two fail. The later tests call
 * rules::validate_invoice and then document_complete or rules::complete_invoice, and check the
 * derived amounts of each tax category summary, the monetary summary and the single line against
 * hand-computed sums. The error state is shared and read through error_code and error_text, so it
 * is reset before each test and each case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/number.h"
#include "error/error.h"
#include "model/invoice.h"
#include "validate/document_rules.h"

namespace zarnex {
namespace {

// Builds a summary at rate 0.2 from its four input amounts and leaves every derived field unset,
// so completion is what fills them. te, ta, ce and ca are the tax exclusive, tax, claimed
// exclusive and claimed tax amounts, in the order the fields are set.
std::unique_ptr<TaxCategorySummary> summary(double te, double ta, double ce,
                                            double ca) {
  auto s = std::make_unique<TaxCategorySummary>();
  set_decimal(s->ClassifiedTaxCategory, 0.2);
  set_decimal(s->TaxExclusiveAmount, te);
  set_decimal(s->TaxAmount, ta);
  set_decimal(s->AlreadyClaimedTaxExclusiveAmount, ce);
  set_decimal(s->AlreadyClaimedTaxAmount, ca);
  return s;
}

// An invoice with every required field and a count of separate lines.
std::unique_ptr<Invoice> valid_invoice() {
  // Each required field gets a value the rules accept; the Parties and HeaderFields cases remove
  // or spoil them one at a time.
  auto invoice = new_invoice();
  set_string(invoice->InvoiceID, "F2024-1");
  set_string(invoice->IssueDate, "2024-05-06");
  set_string(invoice->LocalCurrencyCode, "EUR");
  invoice->SupplierParty = std::make_unique<SupplierParty>();
  set_string(invoice->SupplierParty->PartyName, "Supplier");
  invoice->SupplierParty->PostalAddress = std::make_unique<PostalAddress>();
  PostalAddress& address = *invoice->SupplierParty->PostalAddress;
  set_string(address.StreetName, "Main");
  set_string(address.CityName, "Town");
  set_string(address.PostalZone, "12345");
  set_string(address.Country, "SVK");
  invoice->CustomerParty = std::make_unique<CustomerParty>();
  set_string(invoice->CustomerParty->PartyName, "Customer");
  // The line count is one side of a choice with SingleInvoiceLine: the Lines cases show that
  // giving neither or both fails.
  set_int(invoice->NumberOfInvoiceLines, 3);
  // emplace leaves an empty list, which validation rejects, so one summary is appended.
  invoice->TaxCategorySummaries.emplace();
  invoice->TaxCategorySummaries->append(summary(100, 20, 0, 0));
  invoice->MonetarySummary = std::make_unique<MonetarySummary>();
  // Rounding and deposits must be present even at zero, as the no rounding and no deposits cases
  // show.
  set_decimal(invoice->MonetarySummary->PayableRoundingAmount, 0);
  set_decimal(invoice->MonetarySummary->PaidDepositsAmount, 0);
  return invoice;
}

// Replaces the line count with a single line of item Pen, quantity 2.
SingleInvoiceLine& single_line(Invoice& invoice) {
  // The count must go, or validation reports SingleInvoiceLine as conflicting with it.
  invoice.NumberOfInvoiceLines.reset();
  invoice.SingleInvoiceLine = std::make_unique<SingleInvoiceLine>();
  set_string(invoice.SingleInvoiceLine->ItemName, "Pen");
  set_decimal(invoice.SingleInvoiceLine->InvoicedQuantity, 2);
  return *invoice.SingleInvoiceLine;
}

// Requires TaxCategorySummaries to be engaged with a non-null entry at index 0; the reference
// points into the invoice's own list.
TaxCategorySummary& first_summary(Invoice& invoice) {
  return *invoice.TaxCategorySummaries->get(0);
}

// change is a plain function pointer, so each case passes a lambda without captures.
struct InvoiceCase {
  const char* what;
  void (*change)(Invoice&);
  const char* expected;  // "" when the invoice must pass
};

class InvoiceRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_error(); }

  // Every case starts from reset_error and a new valid_invoice, so no change or error leaks from
  // one case into the next.
  static void expect_cases(std::initializer_list<InvoiceCase> cases) {
    for (const InvoiceCase& c : cases) {
      reset_error();
      auto invoice = valid_invoice();
      c.change(*invoice);
      const int rc = document_validate(invoice.get());
      // With an expected text the return code must equal the code left in the error state; with ""
      // it must be 0.
      EXPECT_EQ(rc, c.expected[0] ? error_code() : 0) << c.what;
      // A passing case compares "" with the expected text, so it must list "" and a failing one
      // cannot. The comparison is exact, trailing spaces included.
      EXPECT_EQ(rc == 0 ? std::string() : error_text(), c.expected) << c.what;
    }
  }
};

// A malformed date and an out-of-range one carry different prefixes, ERROR_INVALID_VALUE and
// ERROR_XML; rc is still matched because it is compared with error_code. Any of CurrRate,
// ReferenceCurrRate or ForeignCurrencyCode calls for the others: a rate without the code names the
// code, and a code without rates names CurrRate before ReferenceCurrRate.
TEST_F(InvoiceRulesTest, HeaderFields) {
  expect_cases({
      {"valid", [](Invoice&) {}, ""},
      {"sub-kind is not examined",
       [](Invoice& i) { i.header.set_sub_kind(15); }, ""},
      {"no id", [](Invoice& i) { i.InvoiceID.reset(); },
       "ERROR_INVALID_VALUE: InvoiceID cannot be NULL. "},
      {"blank id", [](Invoice& i) { set_string(i.InvoiceID, " \t "); },
       "ERROR_INVALID_VALUE: InvoiceID cannot be empty. "},
      {"no issue date", [](Invoice& i) { i.IssueDate.reset(); },
       "ERROR_INVALID_VALUE: IssueDate cannot be NULL. "},
      {"issue date form",
       [](Invoice& i) { set_string(i.IssueDate, "6.5.2024"); },
       "ERROR_INVALID_VALUE: IssueDate is invalid date format. "},
      {"tax point date range",
       [](Invoice& i) { set_string(i.TaxPointDate, "2024-00-01"); },
       "ERROR_XML: TaxPointDate is invalid date format. Day or month is out of "
       "range. "},
      {"tax point date",
       [](Invoice& i) { set_string(i.TaxPointDate, "2024-05-31"); }, ""},
      {"no local currency", [](Invoice& i) { i.LocalCurrencyCode.reset(); },
       "ERROR_INVALID_VALUE: LocalCurrencyCode cannot be NULL. "},
      {"rate without foreign currency", [](Invoice& i) { i.CurrRate = 1.1; },
       "ERROR_INVALID_VALUE: ForeignCurrencyCode cannot be NULL. "},
      {"reference rate without foreign currency",
       [](Invoice& i) { i.ReferenceCurrRate = 1; },
       "ERROR_INVALID_VALUE: ForeignCurrencyCode cannot be NULL. "},
      {"foreign currency without rate",
       [](Invoice& i) { set_string(i.ForeignCurrencyCode, "USD"); },
       "ERROR_INVALID_VALUE: CurrRate cannot be NULL. "},
      {"foreign currency without reference rate",
       [](Invoice& i) {
         set_string(i.ForeignCurrencyCode, "USD");
         i.CurrRate = -3;  // any value is accepted
       },
       "ERROR_INVALID_VALUE: ReferenceCurrRate cannot be NULL. "},
      {"foreign currency lower case",
       [](Invoice& i) { set_string(i.ForeignCurrencyCode, "usd"); },
       "ERROR_INVALID_VALUE: ForeignCurrencyCode is invalid currency code. "},
      {"foreign currency complete",
       [](Invoice& i) {
         // All three currency fields together pass; the code must be upper case, since "usd"
         // fails.
         set_string(i.ForeignCurrencyCode, "USD");
         i.CurrRate = 1.1;
         i.ReferenceCurrRate = 1;
       },
       ""},
  });
}

// Supplier fields are checked in this order: party, name, address, then street, city, postal zone
// and country. Party names carry the party as a prefix and address fields do not. A two-letter
// country fails where the three-letter one of valid_invoice passes.
TEST_F(InvoiceRulesTest, Parties) {
  expect_cases({
      {"no supplier", [](Invoice& i) { i.SupplierParty.reset(); },
       "ERROR_INVALID_VALUE: SupplierParty cannot be NULL. "},
      {"no supplier name",
       [](Invoice& i) { i.SupplierParty->PartyName.reset(); },
       "ERROR_INVALID_VALUE: SupplierParty/PartyName cannot be NULL. "},
      {"no address", [](Invoice& i) { i.SupplierParty->PostalAddress.reset(); },
       "ERROR_INVALID_VALUE: PostalAddress cannot be NULL. "},
      {"no street",
       [](Invoice& i) { i.SupplierParty->PostalAddress->StreetName.reset(); },
       "ERROR_INVALID_VALUE: StreetName cannot be NULL. "},
      {"no city",
       [](Invoice& i) { i.SupplierParty->PostalAddress->CityName.reset(); },
       "ERROR_INVALID_VALUE: CityName cannot be NULL. "},
      {"no postal zone",
       [](Invoice& i) { i.SupplierParty->PostalAddress->PostalZone.reset(); },
       "ERROR_INVALID_VALUE: PostalZone cannot be NULL. "},
      {"no country",
       [](Invoice& i) { i.SupplierParty->PostalAddress->Country.reset(); },
       "ERROR_INVALID_VALUE: Country cannot be NULL. "},
      {"two-letter country",
       [](Invoice& i) {
         set_string(i.SupplierParty->PostalAddress->Country, "SK");
       },
       "ERROR_INVALID_VALUE: Country is invalid country code. "},
      {"no customer", [](Invoice& i) { i.CustomerParty.reset(); },
       "ERROR_INVALID_VALUE: CustomerParty cannot be NULL. "},
      {"no customer name",
       [](Invoice& i) { i.CustomerParty->PartyName.reset(); },
       "ERROR_INVALID_VALUE: CustomerParty/PartyName cannot be NULL. "},
  });
}

// NumberOfInvoiceLines and SingleInvoiceLine are an exactly-one choice, and so are ItemName and
// ItemEANCode. A count of 0 passes and only a negative one fails. A period needs both dates in
// order, and InvoicedQuantity must be present but may be negative.
TEST_F(InvoiceRulesTest, Lines) {
  expect_cases({
      {"neither count nor line",
       [](Invoice& i) { i.NumberOfInvoiceLines.reset(); },
       "ERROR_INVALID_VALUE: NumberOfInvoiceLines or the other(s) choice "
       "field(s) cannot be NULL. "},
      {"count and line",
       [](Invoice& i) {
         single_line(i);
         // Set again after single_line cleared it, so both sides of the choice are present.
         i.NumberOfInvoiceLines = 1;
       },
       "ERROR_INVALID_VALUE: SingleInvoiceLine conflicts with another field "
       "value. "},
      {"count 0", [](Invoice& i) { i.NumberOfInvoiceLines = 0; }, ""},
      {"count -1", [](Invoice& i) { i.NumberOfInvoiceLines = -1; },
       "ERROR_INVALID_VALUE: NumberOfInvoiceLines cannot be negative. "},
      {"single line", [](Invoice& i) { single_line(i); }, ""},
      {"item name and EAN",
       [](Invoice& i) { set_string(single_line(i).ItemEANCode, "123"); },
       "ERROR_INVALID_VALUE: ItemEANCode conflicts with another field value. "},
      {"EAN only",
       [](Invoice& i) {
         SingleInvoiceLine& l = single_line(i);
         l.ItemName.reset();
         set_string(l.ItemEANCode, "123");
       },
       ""},
      {"no item", [](Invoice& i) { single_line(i).ItemName.reset(); },
       "ERROR_INVALID_VALUE: ItemName or the other(s) choice field(s) cannot "
       "be NULL. "},
      {"reversed period",
       [](Invoice& i) {
         // The expected text for this case ends in two spaces, and expect_cases compares it
         // exactly.
         SingleInvoiceLine& l = single_line(i);
         set_string(l.PeriodFromDate, "2024-03-01");
         set_string(l.PeriodToDate, "2024-02-01");
       },
       "ERROR_INVALID_VALUE: PeriodFromDate is after PeriodToDate.  "},
      {"from date only",
       [](Invoice& i) {
         set_string(single_line(i).PeriodFromDate, "2024-03-01");
       },
       "ERROR_INVALID_VALUE: PeriodToDate cannot be NULL. "},
      {"no quantity",
       [](Invoice& i) { single_line(i).InvoicedQuantity.reset(); },
       "ERROR_INVALID_VALUE: InvoicedQuantity cannot be NULL. "},
      {"negative quantity",
       [](Invoice& i) { single_line(i).InvoicedQuantity = -2; }, ""},
      {"item before period",
       [](Invoice& i) {
         // The malformed PeriodFromDate is never reported, because the missing item is found
         // first.
         SingleInvoiceLine& l = single_line(i);
         l.ItemName.reset();
         set_string(l.PeriodFromDate, "x");
       },
       "ERROR_INVALID_VALUE: ItemName or the other(s) choice field(s) cannot "
       "be NULL. "},
  });
}

// Summaries are checked before MonetarySummary, each entry in list order. A rate must lie between
// 0 and 1 and all four input amounts must be present, though they may be negative. PaymentMeans
// passes at 127 and fails at 128.
TEST_F(InvoiceRulesTest, SummariesAndMeans) {
  expect_cases({
      {"no summaries", [](Invoice& i) { i.TaxCategorySummaries.reset(); },
       "ERROR_INVALID_VALUE: TaxCategorySummaries cannot be NULL. "},
      {"empty summaries", [](Invoice& i) { i.TaxCategorySummaries.emplace(); },
       "ERROR_INVALID_VALUE: TaxCategorySummaries list cannot be empty. "},
      {"null summary",
       [](Invoice& i) { i.TaxCategorySummaries->append(nullptr); },
       "ERROR_INVALID_VALUE: TaxCategorySummaries list cannot contain NULL "
       "value. "},
      {"rate 20",
       [](Invoice& i) { first_summary(i).ClassifiedTaxCategory = 20; },
       "ERROR_INVALID_VALUE: ClassifiedTaxCategory is invalid, value must be "
       "between 0 and 1 inclusive. "},
      {"no rate",
       [](Invoice& i) { first_summary(i).ClassifiedTaxCategory.reset(); },
       "ERROR_INVALID_VALUE: ClassifiedTaxCategory cannot be NULL. "},
      {"no tax exclusive",
       [](Invoice& i) { first_summary(i).TaxExclusiveAmount.reset(); },
       "ERROR_INVALID_VALUE: TaxExclusiveAmount cannot be NULL. "},
      {"no tax", [](Invoice& i) { first_summary(i).TaxAmount.reset(); },
       "ERROR_INVALID_VALUE: TaxAmount cannot be NULL. "},
      {"no claimed exclusive",
       [](Invoice& i) {
         first_summary(i).AlreadyClaimedTaxExclusiveAmount.reset();
       },
       "ERROR_INVALID_VALUE: AlreadyClaimedTaxExclusiveAmount cannot be "
       "NULL. "},
      {"no claimed tax",
       [](Invoice& i) { first_summary(i).AlreadyClaimedTaxAmount.reset(); },
       "ERROR_INVALID_VALUE: AlreadyClaimedTaxAmount cannot be NULL. "},
      {"second summary checked",
       [](Invoice& i) {
         // summary(1, 2, 3, 4) has every amount, so only the rate -0.1 can fail; the first summary
         // is valid, which proves later entries are checked.
         auto s = summary(1, 2, 3, 4);
         s->ClassifiedTaxCategory = -0.1;
         i.TaxCategorySummaries->append(std::move(s));
       },
       "ERROR_INVALID_VALUE: ClassifiedTaxCategory is invalid, value must be "
       "between 0 and 1 inclusive. "},
      {"negative amounts pass",
       [](Invoice& i) {
         // A second summary of negative amounts passes: the sign of an amount is not a rule.
         i.TaxCategorySummaries->append(summary(-1, -2, -3, -4));
       },
       ""},
      {"no monetary summary", [](Invoice& i) { i.MonetarySummary.reset(); },
       "ERROR_INVALID_VALUE: MonetarySummary cannot be NULL. "},
      {"no rounding",
       [](Invoice& i) { i.MonetarySummary->PayableRoundingAmount.reset(); },
       "ERROR_INVALID_VALUE: PayableRoundingAmount cannot be NULL. "},
      {"no deposits",
       [](Invoice& i) { i.MonetarySummary->PaidDepositsAmount.reset(); },
       "ERROR_INVALID_VALUE: PaidDepositsAmount cannot be NULL. "},
      {"means 127", [](Invoice& i) { i.PaymentMeans = 127; }, ""},
      {"means 128", [](Invoice& i) { i.PaymentMeans = 128; },
       "ERROR_INVALID_VALUE: PaymentMeans contains invalid values. "},
      {"summary before monetary summary",
       [](Invoice& i) {
         // Both faults are present and the summary's is named.
         first_summary(i).TaxAmount.reset();
         i.MonetarySummary.reset();
       },
       "ERROR_INVALID_VALUE: TaxAmount cannot be NULL. "},
  });
}

// Validation alone must fill no derived field and alter no input.
TEST_F(InvoiceRulesTest, ValidationLeavesDocumentUnchanged) {
  auto invoice = valid_invoice();
  single_line(*invoice);
  EXPECT_EQ(rules::validate_invoice(*invoice), 0);
  // Nothing is derived by validation.
  EXPECT_FALSE(first_summary(*invoice).TaxInclusiveAmount.has_value());
  EXPECT_FALSE(invoice->MonetarySummary->PayableAmount.has_value());
  EXPECT_FALSE(invoice->SingleInvoiceLine->UnitPriceTaxAmount.has_value());
  // The inputs keep the values they were built with: 100 from summary and 2 from single_line.
  EXPECT_EQ(first_summary(*invoice).TaxExclusiveAmount, 100.0);
  EXPECT_EQ(invoice->SingleInvoiceLine->InvoicedQuantity, 2.0);
}

// The two-summary invoice from which every derived amount is computed.
std::unique_ptr<Invoice> invoice_to_complete() {
  // Replaces the single summary of valid_invoice with (100, 20, 0, 0) and (50, 5, 10, 1), and sets
  // rounding 0.5 and deposits 10. The completion tests derive their expected numbers from these.
  auto invoice = valid_invoice();
  invoice->TaxCategorySummaries.emplace();
  invoice->TaxCategorySummaries->append(summary(100, 20, 0, 0));
  invoice->TaxCategorySummaries->append(summary(50, 5, 10, 1));
  invoice->MonetarySummary->PayableRoundingAmount = 0.5;
  invoice->MonetarySummary->PaidDepositsAmount = 10;
  return invoice;
}

// The 999 values stand in derived fields before completion and must be overwritten.
TEST_F(InvoiceRulesTest, CompleteDerivesSummariesAndTotals) {
  auto invoice = invoice_to_complete();
  SingleInvoiceLine& line = single_line(*invoice);
  // Values already in derived fields are replaced.
  line.UnitPriceTaxAmount = 999;
  invoice->MonetarySummary->PayableAmount = 999;
  ASSERT_EQ(rules::validate_invoice(*invoice), 0);
  document_complete(invoice.get());

  struct Expected {
    double inclusive, claimed_inclusive, difference_exclusive,
        difference_inclusive, difference_tax;
  };
  // For each summary, inclusive is exclusive plus tax (120, 55) and claimed inclusive is the sum
  // of the two claimed amounts (0, 10+1=11). The exclusive and tax differences subtract the
  // claimed amounts (100, 50-10=40; 20, 5-1=4), and the inclusive difference is inclusive minus
  // claimed inclusive (120, 55-11=44).
  const Expected per_summary[] = {{120, 0, 100, 120, 20}, {55, 11, 40, 44, 4}};
  for (int i = 0; i < 2; ++i) {
    const TaxCategorySummary& s = *invoice->TaxCategorySummaries->get(i);
    const Expected& e = per_summary[i];
    EXPECT_EQ(s.TaxInclusiveAmount, e.inclusive) << i;
    EXPECT_EQ(s.AlreadyClaimedTaxInclusiveAmount, e.claimed_inclusive) << i;
    EXPECT_EQ(s.DifferenceTaxExclusiveAmount, e.difference_exclusive) << i;
    EXPECT_EQ(s.DifferenceTaxInclusiveAmount, e.difference_inclusive) << i;
    EXPECT_EQ(s.DifferenceTaxAmount, e.difference_tax) << i;
  }
  const MonetarySummary& m = *invoice->MonetarySummary;
  // Each monetary total is the sum over both summaries, such as 100+50=150, 120+55=175, 20+5=25
  // and 120+44=164.
  EXPECT_EQ(m.TaxExclusiveAmount, 150.0);
  EXPECT_EQ(m.TaxInclusiveAmount, 175.0);
  EXPECT_EQ(m.TaxAmount, 25.0);
  EXPECT_EQ(m.AlreadyClaimedTaxExclusiveAmount, 10.0);
  EXPECT_EQ(m.AlreadyClaimedTaxInclusiveAmount, 11.0);
  EXPECT_EQ(m.AlreadyClaimedTaxAmount, 1.0);
  EXPECT_EQ(m.DifferenceTaxExclusiveAmount, 140.0);
  EXPECT_EQ(m.DifferenceTaxInclusiveAmount, 164.0);
  EXPECT_EQ(m.DifferenceTaxAmount, 24.0);
  // Payable is the inclusive difference less deposits plus rounding: 164 - 10 + 0.5 = 154.5.
  // Rounding and deposits themselves keep the values given.
  EXPECT_EQ(m.PayableAmount, 154.5);
  EXPECT_EQ(m.PayableRoundingAmount, 0.5);
  EXPECT_EQ(m.PaidDepositsAmount, 10.0);

  // Unit prices divide the monetary totals, not the differences, by the quantity 2 from
  // single_line: 150/2=75, 175/2=87.5 and 25/2=12.5.
  EXPECT_EQ(line.UnitPriceTaxExclusiveAmount, 75.0);
  EXPECT_EQ(line.UnitPriceTaxInclusiveAmount, 87.5);
  EXPECT_EQ(line.UnitPriceTaxAmount, 12.5);
  // Completion leaves no error in the shared state.
  EXPECT_EQ(error_code(), 0);
}

TEST_F(InvoiceRulesTest, CompleteEdgeCases) {
  // Quantity 0 gives unit prices of 0, not a division by zero.
  auto invoice = invoice_to_complete();
  single_line(*invoice).InvoicedQuantity = 0;
  // complete_invoice runs here without validation, and each block below starts again from
  // invoice_to_complete.
  rules::complete_invoice(*invoice);
  EXPECT_EQ(invoice->SingleInvoiceLine->UnitPriceTaxExclusiveAmount, 0.0);
  EXPECT_EQ(invoice->SingleInvoiceLine->UnitPriceTaxInclusiveAmount, 0.0);
  EXPECT_EQ(invoice->SingleInvoiceLine->UnitPriceTaxAmount, 0.0);

  // Without a monetary summary the summaries are still derived, the unit
  // prices are not.
  invoice = invoice_to_complete();
  single_line(*invoice);
  invoice->MonetarySummary.reset();
  rules::complete_invoice(*invoice);
  EXPECT_EQ(first_summary(*invoice).TaxInclusiveAmount, 120.0);
  EXPECT_EQ(invoice->TaxCategorySummaries->get(1)->DifferenceTaxInclusiveAmount,
            44.0);
  // The line is present, but its unit prices need MonetarySummary, so they stay unset.
  EXPECT_FALSE(invoice->SingleInvoiceLine->UnitPriceTaxExclusiveAmount);

  // Absent inputs count as 0; null entries are skipped; absent rounding and
  // deposits leave the payable amount at the difference total.
  invoice = invoice_to_complete();
  invoice->TaxCategorySummaries->append(nullptr);
  invoice->TaxCategorySummaries->get(1)->AlreadyClaimedTaxAmount.reset();
  invoice->MonetarySummary->PayableRoundingAmount.reset();
  invoice->MonetarySummary->PaidDepositsAmount.reset();
  rules::complete_invoice(*invoice);
  // The second summary's tax of 5, minus an absent claimed tax counted as 0, gives 5.
  EXPECT_EQ(invoice->TaxCategorySummaries->get(1)->DifferenceTaxAmount, 5.0);
  // 120 from the first summary plus 55 - (10 + 0) = 45 from the second; the null third entry adds
  // nothing.
  EXPECT_EQ(invoice->MonetarySummary->DifferenceTaxInclusiveAmount, 165.0);
  // With rounding and deposits absent, payable equals that 165.
  EXPECT_EQ(invoice->MonetarySummary->PayableAmount, 165.0);

  // Without summaries nothing is derived.
  invoice = invoice_to_complete();
  invoice->TaxCategorySummaries.reset();
  rules::complete_invoice(*invoice);
  // MonetarySummary exists, yet with TaxCategorySummaries absent neither its totals nor the
  // payable amount are set.
  EXPECT_FALSE(invoice->MonetarySummary->TaxExclusiveAmount);
  EXPECT_FALSE(invoice->MonetarySummary->PayableAmount);
}

// Derived amounts are the exact results of the texts that were written,
// with no more places than those: 99999999.99 + 22999999.99 is
// 122999999.98, not the 122999999.97999999 of the doubles.
TEST_F(InvoiceRulesTest, CompleteKeepsTheDigitsOfLargeAmounts) {
  auto invoice = valid_invoice();
  invoice->TaxCategorySummaries.emplace();
  // The claimed exclusive amount of 0.01 gives a difference of 99999999.98 and an inclusive
  // difference of 122999999.98 - 0.01 = 122999999.97.
  invoice->TaxCategorySummaries->append(
      summary(99999999.99, 22999999.99, 0.01, 0));
  // The second summary adds 0.1, 0.2 and their sum 0.3 to the totals.
  invoice->TaxCategorySummaries->append(summary(0.1, 0.2, 0, 0));
  set_decimal(invoice->MonetarySummary->PaidDepositsAmount, 0.3);
  // A rounding with three places gives the payable amount three places.
  set_decimal(invoice->MonetarySummary->PayableRoundingAmount, -0.001);
  single_line(*invoice);
  // Quantity 3 makes the unit price quotients non-terminating.
  set_decimal(invoice->SingleInvoiceLine->InvoicedQuantity, 3);
  ASSERT_EQ(rules::validate_invoice(*invoice), 0);
  rules::complete_invoice(*invoice);

  const TaxCategorySummary& big = first_summary(*invoice);
  EXPECT_EQ(big.TaxInclusiveAmount, 122999999.98);
  EXPECT_EQ(big.AlreadyClaimedTaxInclusiveAmount, 0.01);
  EXPECT_EQ(big.DifferenceTaxExclusiveAmount, 99999999.98);
  EXPECT_EQ(big.DifferenceTaxInclusiveAmount, 122999999.97);
  EXPECT_EQ(big.DifferenceTaxAmount, 22999999.99);
  const TaxCategorySummary& small = *invoice->TaxCategorySummaries->get(1);
  EXPECT_EQ(small.TaxInclusiveAmount, 0.3);  // not 0.30000000000000004

  const MonetarySummary& m = *invoice->MonetarySummary;
  // Totals: 99999999.99 + 0.1 = 100000000.09, 122999999.98 + 0.3 = 123000000.28, 22999999.99 + 0.2
  // = 23000000.19, and 122999999.97 + 0.3 = 123000000.27.
  EXPECT_EQ(m.TaxExclusiveAmount, 100000000.09);
  EXPECT_EQ(m.TaxInclusiveAmount, 123000000.28);
  EXPECT_EQ(m.TaxAmount, 23000000.19);
  EXPECT_EQ(m.AlreadyClaimedTaxExclusiveAmount, 0.01);
  EXPECT_EQ(m.DifferenceTaxInclusiveAmount, 123000000.27);
  // 123000000.27 - 0.3 + -0.001: three places, those of the rounding.
  EXPECT_EQ(m.PayableAmount, 122999999.969);
  // format_decimal shows the stored payable carries exactly the three places of the rounding; the
  // unit price checked below is 100000000.09 / 3.
  EXPECT_EQ(code::format_decimal(*m.PayableAmount), "122999999.969");
  // Quotients keep the eight places of before.
  EXPECT_EQ(code::format_decimal(*invoice->SingleInvoiceLine
                                      ->UnitPriceTaxExclusiveAmount),
            "33333333.36333333");
}

}  // namespace
}  // namespace zarnex
