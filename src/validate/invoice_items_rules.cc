// The rules and the derived amounts of an InvoiceItems document.

#include <cmath>
#include <string>
#include <utility>

#include "error/error.h"

#include "model/invoice_items.h"
#include "validate/collect.h"
#include "validate/derived_amount.h"
#include "validate/document_rules.h"
#include "validate/rule_place.h"
#include "validate/validators.h"

namespace zarnex::rules {
namespace {

// The rules of an invoice line, each on its own: validation stops at the
// first that fails, check mode reports every one.
int check_line_item(const InvoiceLine& line) {
  return check_choice({{"ItemName", line.ItemName.has_value()},
                       {"ItemEANCode", line.ItemEANCode.has_value()}});
}

int check_line_period(const InvoiceLine& line) {
  return check_period(line.PeriodFromDate, line.PeriodToDate);
}

int check_line_quantity(const InvoiceLine& line) {
  return check_not_null("InvoicedQuantity", line.InvoicedQuantity);
}

int check_line_exclusive_price(const InvoiceLine& line) {
  return check_not_null("UnitPriceTaxExclusiveAmount",
                        line.UnitPriceTaxExclusiveAmount);
}

int check_line_tax(const InvoiceLine& line) {
  return check_not_null("UnitPriceTaxAmount", line.UnitPriceTaxAmount);
}

int check_line_category(const InvoiceLine& line) {
  return check_unit_interval("ClassifiedTaxCategory",
                             line.ClassifiedTaxCategory);
}

// The amounts that complete_invoice_items() derives must be numbers:
// products of large amounts can pass the largest double. Only when the
// amounts they come from are there (the rules before say when not).
int check_line_derived(const InvoiceLine& line) {
  if (!line.UnitPriceTaxExclusiveAmount || !line.UnitPriceTaxAmount ||
      !line.InvoicedQuantity)
    return 0;
  const double exclusive = *line.UnitPriceTaxExclusiveAmount;
  const double tax = *line.UnitPriceTaxAmount;
  const double quantity = *line.InvoicedQuantity;
  const double inclusive = exclusive + tax;
  const std::pair<double, const char*> derived[] = {
      {inclusive, "UnitPriceTaxInclusiveAmount"},
      {exclusive * quantity, "LineTaxExclusiveAmount"},
      {inclusive * quantity, "LineTaxInclusiveAmount"},
      {tax * quantity, "LineTaxAmount"}};
  for (const auto& [value, name] : derived) {
    if (!std::isfinite(value)) {
      mark_failure(name);
      return set_error_detail(ErrorCode::kInvalidValue, name, kNotFinite);
    }
  }
  return 0;
}

constexpr int (*kLineRules[])(const InvoiceLine&) = {
    check_line_item,     check_line_period,   check_line_quantity,
    check_line_exclusive_price, check_line_tax, check_line_category,
    check_line_derived};

int check_line(const InvoiceLine& line) {
  for (const auto rule : kLineRules) {
    if (int rc = rule(line)) return rc;
  }
  return 0;
}

}  // namespace

int validate_invoice_items(const InvoiceItems& items) {
  if (int rc = check_not_empty("InvoiceID", items.InvoiceID)) return rc;
  // A line number may be any text, so it is tested like InvoiceID.
  if (int rc = check_not_empty("FirstInvoiceLineID", items.FirstInvoiceLineID))
    return rc;
  if (int rc = check_list("InvoiceLines", items.InvoiceLines)) return rc;
  std::size_t index = 0;
  for (const auto& line : *items.InvoiceLines) {
    const RecordScope scope("InvoiceLines", "InvoiceLine", ++index);
    if (int rc = check_line(*line)) return rc;
  }
  return 0;
}

void complete_invoice_items(InvoiceItems& items) {
  if (!items.InvoiceLines) return;
  for (const auto& line : *items.InvoiceLines) {
    if (!line) continue;
    // Sums carry the most places of their terms, products the places of
    // their factors added up (DerivedAmount): the exact results of the
    // texts that were written.
    const DerivedAmount exclusive(line->UnitPriceTaxExclusiveAmount);
    const DerivedAmount tax(line->UnitPriceTaxAmount);
    const DerivedAmount quantity(line->InvoicedQuantity);
    // The inclusive line total multiplies the stored unit sum, so the two
    // agree exactly in the output.
    const DerivedAmount inclusive = exclusive + tax;
    set_decimal(line->UnitPriceTaxInclusiveAmount, inclusive.value());
    set_decimal(line->LineTaxExclusiveAmount, (exclusive * quantity).value());
    set_decimal(line->LineTaxInclusiveAmount, (inclusive * quantity).value());
    set_decimal(line->LineTaxAmount, (tax * quantity).value());
  }
}

// The groups of validate_invoice_items(), in its order: one per line.
void collect_invoice_items_failures(const InvoiceItems& items,
                                    const RuleReport& report) {
  if (check_not_empty("InvoiceID", items.InvoiceID)) report();
  if (check_not_empty("FirstInvoiceLineID", items.FirstInvoiceLineID))
    report();
  if (check_list("InvoiceLines", items.InvoiceLines)) return report();
  std::size_t index = 0;
  for (const auto& line : *items.InvoiceLines) {
    const RecordScope scope("InvoiceLines", "InvoiceLine", ++index);
    for (const auto rule : kLineRules) {
      if (rule(*line)) report();
    }
  }
}

}  // namespace zarnex::rules
