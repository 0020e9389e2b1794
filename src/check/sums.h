#ifndef ZARNEX_CHECK_SUMS_H_
#define ZARNEX_CHECK_SUMS_H_

// Amounts of an invoice that do not add up. A code carries the amounts a
// document is built from and nothing it could compute, so it never refuses
// a document whose amounts disagree: these are advice for the one who
// wrote it. Compared, each with a cent of rounding per summary or line:
//
// - Invoice: each TaxCategorySummary's TaxAmount against
//   ClassifiedTaxCategory * TaxExclusiveAmount (and AlreadyClaimedTaxAmount
//   against the rate times AlreadyClaimedTaxExclusiveAmount); the amounts
//   computed on decoding, when the document gives them anyway: a summary's
//   inclusive and difference amounts, the MonetarySummary totals against
//   the sums over the summaries, PayableAmount against
//   DifferenceTaxInclusiveAmount - PaidDepositsAmount +
//   PayableRoundingAmount, and a SingleInvoiceLine's unit prices against
//   the totals over its InvoicedQuantity.
// - InvoiceItems: each InvoiceLine's UnitPriceTaxAmount against
//   ClassifiedTaxCategory * UnitPriceTaxExclusiveAmount, and the amounts
//   computed on decoding when given: UnitPriceTaxInclusiveAmount and the
//   line totals against InvoicedQuantity times the unit prices.

#include <vector>

#include "check/findings.h"

namespace zarnex::checking {

/// The amounts of the scanned document that do not add up, in document
/// order, as findings with code 0 at the element whose amount is off.
/// Amounts that are absent or not numbers are left out.
std::vector<Finding> sum_findings(const Scan& scan);

}  // namespace zarnex::checking

#endif  // ZARNEX_CHECK_SUMS_H_
