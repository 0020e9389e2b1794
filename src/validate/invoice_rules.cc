// The rules and the derived amounts of an Invoice document.

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "error/error.h"
#include "model/invoice.h"
#include "validate/collect.h"
#include "validate/derived_amount.h"
#include "validate/document_rules.h"
#include "validate/rule_place.h"
#include "validate/validators.h"

namespace zarnex::rules {
namespace {

// The number of PaymentMeans members.
constexpr int kPaymentMeansBits = 7;

// Foreign data is checked in a fixed order. With only CurrRate set, the error names
// ForeignCurrencyCode first, and with a valid foreign code but no rates it names CurrRate.
int check_currencies(const Invoice& invoice) {
  if (int rc =
          check_currency_code("LocalCurrencyCode", invoice.LocalCurrencyCode))
    return rc;
  // A foreign currency comes with both of its rates, or not at all.
  if (invoice.ForeignCurrencyCode || invoice.CurrRate ||
      invoice.ReferenceCurrRate) {
    if (int rc = check_currency_code("ForeignCurrencyCode",
                                     invoice.ForeignCurrencyCode))
      return rc;
    if (int rc = check_not_null("CurrRate", invoice.CurrRate)) return rc;
    if (int rc = check_not_null("ReferenceCurrRate", invoice.ReferenceCurrRate))
      return rc;
  }
  return 0;
}

// Checks stop at the first failure. Each later step dereferences supplier or the address only
// after the check before it has shown that they are present. The PartyName check spells its path
// out, while later names are placed by the scopes that are opened as the checks go deeper.
int check_supplier(const RecordValue<SupplierParty>& supplier) {
  if (int rc = check_not_null("SupplierParty", supplier)) return rc;
  if (int rc = check_not_null("SupplierParty/PartyName", supplier->PartyName))
    return rc;
  const RecordScope party("SupplierParty");
  if (int rc = check_not_null("PostalAddress", supplier->PostalAddress))
    return rc;
  const RecordScope place("PostalAddress");
  const PostalAddress& address = *supplier->PostalAddress;
  if (int rc = check_not_null("StreetName", address.StreetName)) return rc;
  if (int rc = check_not_null("CityName", address.CityName)) return rc;
  if (int rc = check_not_null("PostalZone", address.PostalZone)) return rc;
  return check_country_code("Country", address.Country);
}

// The null check comes first, so customer-> is only reached when the party is present.
int check_customer(const RecordValue<CustomerParty>& customer) {
  if (int rc = check_not_null("CustomerParty", customer)) return rc;
  return check_not_null("CustomerParty/PartyName", customer->PartyName);
}

// Either a count of lines (carried in separate InvoiceItems) or one line.
int check_lines(const Invoice& invoice) {
  // check_choice fails when neither field is set and when both are, as the item name and EAN tests
  // show, so exactly one of the two must be given.
  if (int rc = check_choice(
          {{"NumberOfInvoiceLines", invoice.NumberOfInvoiceLines.has_value()},
           {"SingleInvoiceLine", invoice.SingleInvoiceLine != nullptr}}))
    return rc;
  // A single line gets only the item, period and quantity rules. Unlike an InvoiceLine, its prices
  // are not required, since complete_invoice derives them from the totals.
  if (const SingleInvoiceLine* line = invoice.SingleInvoiceLine.get()) {
    const RecordScope scope("SingleInvoiceLine");
    if (int rc = check_choice({{"ItemName", line->ItemName.has_value()},
                               {"ItemEANCode", line->ItemEANCode.has_value()}}))
      return rc;
    if (int rc = check_period(line->PeriodFromDate, line->PeriodToDate))
      return rc;
    if (int rc = check_not_null("InvoicedQuantity", line->InvoicedQuantity))
      return rc;
  }
  // Reached only when the choice above passed and no single-line rule failed.
  if (invoice.NumberOfInvoiceLines) {
    return check_non_negative_int("NumberOfInvoiceLines",
                                  invoice.NumberOfInvoiceLines);
  }
  return 0;
}

// The rules of a tax category summary, each on its own (in the scope of
// the summary's own item): validation stops at the first that fails, check
// mode reports every one.
int check_summary_category(const TaxCategorySummary& summary) {
  return check_unit_interval("ClassifiedTaxCategory",
                             summary.ClassifiedTaxCategory);
}
int check_summary_exclusive(const TaxCategorySummary& summary) {
  return check_not_null("TaxExclusiveAmount", summary.TaxExclusiveAmount);
}
int check_summary_tax(const TaxCategorySummary& summary) {
  return check_not_null("TaxAmount", summary.TaxAmount);
}
int check_summary_claimed_exclusive(const TaxCategorySummary& summary) {
  return check_not_null("AlreadyClaimedTaxExclusiveAmount",
                        summary.AlreadyClaimedTaxExclusiveAmount);
}
int check_summary_claimed_tax(const TaxCategorySummary& summary) {
  return check_not_null("AlreadyClaimedTaxAmount",
                        summary.AlreadyClaimedTaxAmount);
}

// The order decides which failure validate_invoice reports first, while collect_invoice_failures
// runs all five rules on every summary.
constexpr int (*kSummaryRules[])(const TaxCategorySummary&) = {
    check_summary_category, check_summary_exclusive, check_summary_tax,
    check_summary_claimed_exclusive, check_summary_claimed_tax};

int check_summary(const TaxCategorySummary& summary) {
  for (const auto rule : kSummaryRules) {
    if (int rc = rule(summary)) return rc;
  }
  return 0;
}

// check_list rejects a null list, an empty one and one with a null element, so the loop can
// dereference every summary. The index starts at 1 in the scope of each summary.
int check_summaries(const ListValue<TaxCategorySummary>& summaries) {
  if (int rc = check_list("TaxCategorySummaries", summaries)) return rc;
  std::size_t index = 0;
  for (const auto& summary : *summaries) {
    const RecordScope scope("TaxCategorySummaries", "TaxCategorySummary",
                            ++index);
    if (int rc = check_summary(*summary)) return rc;
  }
  return 0;
}

// Both amounts are required because PayableAmount is derived from them in complete_invoice.
int check_monetary_summary(const RecordValue<MonetarySummary>& summary) {
  if (int rc = check_not_null("MonetarySummary", summary)) return rc;
  const RecordScope scope("MonetarySummary");
  if (int rc = check_not_null("PayableRoundingAmount",
                              summary->PayableRoundingAmount))
    return rc;
  return check_not_null("PaidDepositsAmount", summary->PaidDepositsAmount);
}

// The nine amounts that a tax category summary and the monetary summary
// share: the carried pair of each kind, the inclusive sum, the differences.
// Each carries the places of the texts it was computed from
// (DerivedAmount), so that sums keep the digits that were written.
struct Amounts {
  // The four carried fields come from the summary's texts. The other five are computed from them,
  // and the same layout holds running totals over all summaries.
  DerivedAmount tax_exclusive;
  DerivedAmount tax_inclusive;
  DerivedAmount tax;
  DerivedAmount claimed_exclusive;
  DerivedAmount claimed_inclusive;
  DerivedAmount claimed_tax;
  DerivedAmount difference_exclusive;
  DerivedAmount difference_inclusive;
  DerivedAmount difference_tax;

  // Adds field by field with DerivedAmount's +=, so the totals keep the decimal places of every
  // summary added.
  void add(const Amounts& other) {
    tax_exclusive += other.tax_exclusive;
    tax_inclusive += other.tax_inclusive;
    tax += other.tax;
    claimed_exclusive += other.claimed_exclusive;
    claimed_inclusive += other.claimed_inclusive;
    claimed_tax += other.claimed_tax;
    difference_exclusive += other.difference_exclusive;
    difference_inclusive += other.difference_inclusive;
    difference_tax += other.difference_tax;
  }
};

// Derives and stores the five computed amounts of @a summary; returns all
// nine for the totals.
Amounts complete_summary(TaxCategorySummary& summary) {
  // Example: exclusive 100, tax 20, claimed exclusive 40, claimed tax 8 give inclusive 120,
  // claimed inclusive 48 and differences 60, 72 and 12. Only these five are written back; the four
  // carried inputs are left as they are.
  Amounts a;
  a.tax_exclusive = DerivedAmount(summary.TaxExclusiveAmount);
  a.tax = DerivedAmount(summary.TaxAmount);
  a.claimed_exclusive = DerivedAmount(summary.AlreadyClaimedTaxExclusiveAmount);
  a.claimed_tax = DerivedAmount(summary.AlreadyClaimedTaxAmount);
  a.tax_inclusive = a.tax_exclusive + a.tax;
  a.claimed_inclusive = a.claimed_exclusive + a.claimed_tax;
  a.difference_exclusive = a.tax_exclusive - a.claimed_exclusive;
  a.difference_inclusive = a.tax_inclusive - a.claimed_inclusive;
  a.difference_tax = a.tax - a.claimed_tax;
  set_decimal(summary.TaxInclusiveAmount, a.tax_inclusive.value());
  set_decimal(summary.AlreadyClaimedTaxInclusiveAmount,
              a.claimed_inclusive.value());
  set_decimal(summary.DifferenceTaxExclusiveAmount,
              a.difference_exclusive.value());
  set_decimal(summary.DifferenceTaxInclusiveAmount,
              a.difference_inclusive.value());
  set_decimal(summary.DifferenceTaxAmount, a.difference_tax.value());
  return a;
}

// The amounts that complete_invoice() derives, computed as doubles, in its
// order: the name of the first that is not a finite number, or null, and
// in @a record the record it belongs to ("MonetarySummary"). Sums and
// quotients of large amounts can pass the largest double.
const char* overflowing_amount(const Invoice& invoice, std::string& record) {
  // Mirrors complete_invoice with plain doubles and with absent inputs taken as 0. It also
  // tolerates a null summary and a missing MonetarySummary, because collect_invoice_failures calls
  // it even when the structural rules have failed.
  if (!invoice.TaxCategorySummaries) return nullptr;
  struct Nine {
    double exclusive = 0, inclusive = 0, tax = 0, claimed_exclusive = 0,
           claimed_inclusive = 0, claimed_tax = 0, difference_exclusive = 0,
           difference_inclusive = 0, difference_tax = 0;
    // The first derived amount that is not finite, by its element name.
    const char* first_infinite() const {
      // The five computed amounts are tested before the four carried ones, so the computed name is
      // reported when both kinds overflow.
      const std::pair<double, const char*> named[] = {
          {inclusive, "TaxInclusiveAmount"},
          {claimed_inclusive, "AlreadyClaimedTaxInclusiveAmount"},
          {difference_exclusive, "DifferenceTaxExclusiveAmount"},
          {difference_inclusive, "DifferenceTaxInclusiveAmount"},
          {difference_tax, "DifferenceTaxAmount"},
          {exclusive, "TaxExclusiveAmount"},
          {tax, "TaxAmount"},
          {claimed_exclusive, "AlreadyClaimedTaxExclusiveAmount"},
          {claimed_tax, "AlreadyClaimedTaxAmount"}};
      for (const auto& [value, name] : named) {
        if (!std::isfinite(value)) return name;
      }
      return nullptr;
    }
  } totals;
  std::size_t index = 0;
  for (const auto& summary : *invoice.TaxCategorySummaries) {
    // Counted before the null check, so the index in the record path is the summary's 1-based
    // place in the list, nulls included.
    ++index;
    if (!summary) continue;
    Nine a;
    a.exclusive = decimal_or_zero(summary->TaxExclusiveAmount);
    a.tax = decimal_or_zero(summary->TaxAmount);
    a.claimed_exclusive =
        decimal_or_zero(summary->AlreadyClaimedTaxExclusiveAmount);
    a.claimed_tax = decimal_or_zero(summary->AlreadyClaimedTaxAmount);
    a.inclusive = a.exclusive + a.tax;
    a.claimed_inclusive = a.claimed_exclusive + a.claimed_tax;
    a.difference_exclusive = a.exclusive - a.claimed_exclusive;
    a.difference_inclusive = a.inclusive - a.claimed_inclusive;
    a.difference_tax = a.tax - a.claimed_tax;
    // Each summary is tested on its own before it is added, so an overflow inside one summary
    // names that summary and not the totals.
    if (const char* name = a.first_infinite()) {
      record = "TaxCategorySummaries/TaxCategorySummary[" +
               std::to_string(index) + "]";
      return name;
    }
    totals.exclusive += a.exclusive;
    totals.inclusive += a.inclusive;
    totals.tax += a.tax;
    totals.claimed_exclusive += a.claimed_exclusive;
    totals.claimed_inclusive += a.claimed_inclusive;
    totals.claimed_tax += a.claimed_tax;
    totals.difference_exclusive += a.difference_exclusive;
    totals.difference_inclusive += a.difference_inclusive;
    totals.difference_tax += a.difference_tax;
  }
  // With no MonetarySummary, complete_invoice derives neither the totals nor the unit prices, so
  // there is nothing more to test.
  if (!invoice.MonetarySummary) return nullptr;
  record = "MonetarySummary";
  if (const char* name = totals.first_infinite()) return name;
  const MonetarySummary& money = *invoice.MonetarySummary;
  // The same formula as PayableAmount in complete_invoice: the inclusive difference, minus
  // deposits, plus rounding.
  if (!std::isfinite(totals.difference_inclusive -
                     decimal_or_zero(money.PaidDepositsAmount) +
                     decimal_or_zero(money.PayableRoundingAmount)))
    return "PayableAmount";
  if (!invoice.SingleInvoiceLine) return nullptr;
  const double quantity =
      decimal_or_zero(invoice.SingleInvoiceLine->InvoicedQuantity);
  // complete_invoice writes zeros for a zero or absent quantity and does not divide, so there is
  // no quotient to test.
  if (quantity == 0.0) return nullptr;
  record = "SingleInvoiceLine";
  // A small quantity can push a finite total past the largest double, e.g. 1e300 / 1e-10.
  if (!std::isfinite(totals.exclusive / quantity))
    return "UnitPriceTaxExclusiveAmount";
  if (!std::isfinite(totals.inclusive / quantity))
    return "UnitPriceTaxInclusiveAmount";
  if (!std::isfinite(totals.tax / quantity)) return "UnitPriceTaxAmount";
  return nullptr;
}

int check_derived_amounts(const Invoice& invoice) {
  std::string record;
  if (const char* name = overflowing_amount(invoice, record)) {
    // The failure is marked with the full path, such as
    // TaxCategorySummaries/TaxCategorySummary[2]/TaxAmount, while the error text names only the
    // element.
    mark_failure_at(record + "/" + name);
    return set_error_detail(ErrorCode::kInvalidValue, name, kNotFinite);
  }
  return 0;
}

}  // namespace

// Rules run in document order and stop at the first failure. The derived-amount check runs last,
// so it only sees invoices that pass every structural rule.
int validate_invoice(const Invoice& invoice) {
  if (int rc = check_not_empty("InvoiceID", invoice.InvoiceID)) return rc;
  if (int rc = check_required_date("IssueDate", invoice.IssueDate)) return rc;
  if (invoice.TaxPointDate) {
    if (int rc = check_date("TaxPointDate", *invoice.TaxPointDate)) return rc;
  }
  if (int rc = check_currencies(invoice)) return rc;
  if (int rc = check_supplier(invoice.SupplierParty)) return rc;
  if (int rc = check_customer(invoice.CustomerParty)) return rc;
  if (int rc = check_lines(invoice)) return rc;
  if (int rc = check_summaries(invoice.TaxCategorySummaries)) return rc;
  if (int rc = check_monetary_summary(invoice.MonetarySummary)) return rc;
  if (invoice.PaymentMeans) {
    if (int rc = check_bits("PaymentMeans", invoice.PaymentMeans,
                            kPaymentMeansBits))
      return rc;
  }
  return check_derived_amounts(invoice);
}

// Without a summary list nothing is derived, not even the monetary totals or the unit prices.
void complete_invoice(Invoice& invoice) {
  if (!invoice.TaxCategorySummaries) return;
  Amounts totals;
  for (const auto& summary : *invoice.TaxCategorySummaries) {
    if (!summary) continue;
    const Amounts amounts = complete_summary(*summary);
    // Totals are only gathered when they will be written, but every summary still gets its own
    // five amounts.
    if (invoice.MonetarySummary) totals.add(amounts);
  }
  if (!invoice.MonetarySummary) return;

  MonetarySummary& money = *invoice.MonetarySummary;
  set_decimal(money.TaxExclusiveAmount, totals.tax_exclusive.value());
  set_decimal(money.TaxInclusiveAmount, totals.tax_inclusive.value());
  set_decimal(money.TaxAmount, totals.tax.value());
  set_decimal(money.AlreadyClaimedTaxExclusiveAmount,
              totals.claimed_exclusive.value());
  set_decimal(money.AlreadyClaimedTaxInclusiveAmount,
              totals.claimed_inclusive.value());
  set_decimal(money.AlreadyClaimedTaxAmount, totals.claimed_tax.value());
  set_decimal(money.DifferenceTaxExclusiveAmount,
              totals.difference_exclusive.value());
  set_decimal(money.DifferenceTaxInclusiveAmount,
              totals.difference_inclusive.value());
  set_decimal(money.DifferenceTaxAmount, totals.difference_tax.value());
  // Example: an inclusive difference of 72, deposits of 10 and rounding of 0.5 give a payable
  // amount of 62.5.
  const DerivedAmount payable = totals.difference_inclusive -
                                DerivedAmount(money.PaidDepositsAmount) +
                                DerivedAmount(money.PayableRoundingAmount);
  set_decimal(money.PayableAmount, payable.value());

  if (!invoice.SingleInvoiceLine) return;
  SingleInvoiceLine& line = *invoice.SingleInvoiceLine;
  const double quantity = decimal_or_zero(line.InvoicedQuantity);
  // An absent quantity is read as 0 too, and both cases set the three unit prices to 0 instead of
  // dividing by zero.
  if (quantity == 0.0) {
    set_decimal(line.UnitPriceTaxExclusiveAmount, 0.0);
    set_decimal(line.UnitPriceTaxInclusiveAmount, 0.0);
    set_decimal(line.UnitPriceTaxAmount, 0.0);
  } else {
    // Quotients, not rounded: written with eight places at most. They
    // divide the totals as written.
    set_decimal(line.UnitPriceTaxExclusiveAmount,
                totals.tax_exclusive.value() / quantity);
    set_decimal(line.UnitPriceTaxInclusiveAmount,
                totals.tax_inclusive.value() / quantity);
    set_decimal(line.UnitPriceTaxAmount, totals.tax.value() / quantity);
  }
}

// The groups of validate_invoice(), in its order.
void collect_invoice_failures(const Invoice& invoice,
                              const RuleReport& report) {
  // Unlike validate_invoice, every group runs and report() is called once for each one that fails,
  // so one invoice can report several failures.
  if (check_not_empty("InvoiceID", invoice.InvoiceID)) report();
  if (check_required_date("IssueDate", invoice.IssueDate)) report();
  if (invoice.TaxPointDate && check_date("TaxPointDate", *invoice.TaxPointDate))
    report();
  if (check_currencies(invoice)) report();
  if (check_supplier(invoice.SupplierParty)) report();
  if (check_customer(invoice.CustomerParty)) report();
  if (check_lines(invoice)) report();
  // Each summary is a group of its own.
  if (check_list("TaxCategorySummaries", invoice.TaxCategorySummaries)) {
    report();
  } else {
    std::size_t index = 0;
    // Reached only when the list check passed, so every element here is non-null.
    for (const auto& summary : *invoice.TaxCategorySummaries) {
      const RecordScope scope("TaxCategorySummaries", "TaxCategorySummary",
                              ++index);
      for (const auto rule : kSummaryRules) {
        // Each summary rule that fails is its own report(), so one summary can give up to five
        // failures.
        if (rule(*summary)) report();
      }
    }
  }
  if (check_monetary_summary(invoice.MonetarySummary)) report();
  if (invoice.PaymentMeans &&
      check_bits("PaymentMeans", invoice.PaymentMeans, kPaymentMeansBits))
    report();
  // Runs even when earlier groups failed, which is why overflowing_amount must cope with missing
  // or null records.
  if (check_derived_amounts(invoice)) report();
}

}  // namespace zarnex::rules
