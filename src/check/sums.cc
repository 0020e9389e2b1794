/*
 * Checks that the amounts of a scanned invoice agree with one another and turns each disagreement
 * into a warning finding. Amounts indexes the scan's places by path and reads their numbers, and
 * SumCheck wraps it to compare one amount at a time and collect findings. sum_findings picks
 * check_invoice or check_items by the scan's root, and each comparison adds at most one finding,
 * in the order the checks run. An amount that is absent or does not parse is skipped rather than
 * reported, so only amounts that are present and readable can produce warnings.
 */
#include "check/sums.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/number.h"

namespace zarnex::checking {
namespace {

// One cent, the rounding allowed per summary or line; a little more so
// that binary fractions of an exact cent do not count as more than one.
constexpr double kCent = 0.01;
constexpr double kSlack = 1e-9;

std::string text_of(double value) { return code::format_decimal(value); }

// The value elements of a scan by their paths.
class Amounts {
 public:
  // Stores a pointer to each place, so the scan must outlive this index; emplace keeps the first
  // place when two share a path.
  explicit Amounts(const Scan& scan) {
    for (const Place& place : scan.places) places_.emplace(place.path, &place);
  }

  // Returns null when no place has this path, which lets callers tell an absent element from an
  // empty one.
  const Place* place(const std::string& path) const {
    auto it = places_.find(path);
    return it == places_.end() ? nullptr : it->second;
  }

  // Gives nullopt for an absent path, for empty text, and for text that is not a decimal once
  // surrounding blanks, tabs and line breaks are trimmed; " 12.5\n" reads as 12.5.
  std::optional<double> value(const std::string& path) const {
    const Place* p = place(path);
    if (p == nullptr || p->text.empty()) return std::nullopt;
    std::string_view text = p->text;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' ||
                             text.front() == '\t' || text.front() == '\r'))
      text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' ||
                             text.back() == '\t' || text.back() == '\r'))
      text.remove_suffix(1);
    double value = 0;
    if (code::parse_decimal(text, &value) != code::kNumberOk) return std::nullopt;
    return value;
  }

  // Tests only whether the path exists, so an element with empty or unreadable text still counts;
  // the loops use this to find where a numbered list ends.
  bool has(const std::string& path) const { return places_.count(path) != 0; }

 private:
  std::map<std::string, const Place*> places_;
};

class SumCheck {
 public:
  explicit SumCheck(const Scan& scan) : amounts_(scan) {}

  // Moves the findings out and leaves the vector in a moved-from state, so it is meant to be
  // called once, after all checks.
  std::vector<Finding> take() { return std::move(findings_); }

  // Warns when the amount at @a path is further than @a cents cents from
  // @a expected; @a how says what @a expected is ("ClassifiedTaxCategory *
  // TaxExclusiveAmount = 0.23 * 100"). A computed amount is not carried by
  // the code, which the warning says.
  void compare(const std::string& path, double expected, const std::string& how,
               int cents, bool computed) {
    // With rate 0.23 and TaxExclusiveAmount 100 the expected value is 23: a given 23.01 is off by
    // 0.01, within one cent plus kSlack, so nothing is added, while 23.02 is reported.
    const std::optional<double> given = amounts_.value(path);
    if (!given) return;
    const double off = std::fabs(*given - expected);
    if (off <= cents * kCent + kSlack) return;
    // Cannot be null here, because value() found a place at this same path.
    const Place* place = amounts_.place(path);
    Finding finding;
    finding.path = path;
    finding.line = place->line;
    finding.subject = place->name;
    finding.message = place->name + " " + text_of(*given) +
                      " does not add up: " + how + " = " + text_of(expected) +
                      " (off by " + text_of(off) + ", more than " +
                      text_of(cents * kCent) + ").";
    if (computed) {
      finding.message += " The code does not carry it: decoding writes " +
                         text_of(expected) + ".";
    }
    findings_.push_back(std::move(finding));
  }

  std::optional<double> value(const std::string& path) const {
    return amounts_.value(path);
  }
  bool has(const std::string& path) const { return amounts_.has(path); }

 private:
  Amounts amounts_;
  std::vector<Finding> findings_;
};

// item("InvoiceLines", "InvoiceLine", 2) gives "InvoiceLines/InvoiceLine[2]".
std::string item(const char* list, const char* name, int index) {
  return std::string(list) + "/" + name + "[" + std::to_string(index) + "]";
}

// The amounts of one tax summary that decoding computes from the four it
// carries.
struct SummaryAmounts {
  // The exclusive and tax amounts, then the already-claimed exclusive and tax amounts, as read
  // from one summary.
  double te = 0, ta = 0, ce = 0, ca = 0;
  double computed(std::string_view name) const {
    if (name == "TaxExclusiveAmount") return te;
    if (name == "TaxAmount") return ta;
    if (name == "TaxInclusiveAmount") return te + ta;
    if (name == "AlreadyClaimedTaxExclusiveAmount") return ce;
    if (name == "AlreadyClaimedTaxAmount") return ca;
    if (name == "AlreadyClaimedTaxInclusiveAmount") return ce + ca;
    if (name == "DifferenceTaxExclusiveAmount") return te - ce;
    if (name == "DifferenceTaxAmount") return ta - ca;
    // Any name not matched above lands here; with te 100, ta 23, ce 40 and ca 9.2 it gives 123 -
    // 49.2 = 73.8.
    return (te + ta) - (ce + ca);  // DifferenceTaxInclusiveAmount
  }
};

// The order here sets the order of the MonetarySummary findings.
constexpr const char* kTotals[] = {
    "TaxExclusiveAmount",
    "TaxInclusiveAmount",
    "TaxAmount",
    "AlreadyClaimedTaxExclusiveAmount",
    "AlreadyClaimedTaxInclusiveAmount",
    "AlreadyClaimedTaxAmount",
    "DifferenceTaxExclusiveAmount",
    "DifferenceTaxInclusiveAmount",
    "DifferenceTaxAmount",
};

void check_invoice(SumCheck& check) {
  std::vector<SummaryAmounts> summaries;
  // The totals are known only when every summary has its four amounts.
  bool complete = true;
  // Summaries are numbered from 1, and the loop stops at the first missing index, so summaries
  // after a gap are not examined.
  for (int i = 1;; ++i) {
    const std::string summary = item("TaxCategorySummaries", "TaxCategorySummary", i);
    if (!check.has(summary)) break;
    const std::string at = summary + "/";
    const std::optional<double> rate = check.value(at + "ClassifiedTaxCategory");
    const std::optional<double> te = check.value(at + "TaxExclusiveAmount");
    const std::optional<double> ta = check.value(at + "TaxAmount");
    const std::optional<double> ce =
        check.value(at + "AlreadyClaimedTaxExclusiveAmount");
    const std::optional<double> ca = check.value(at + "AlreadyClaimedTaxAmount");
    // Passes computed = false because decoding carries TaxAmount itself and does not derive it
    // from the rate.
    if (rate && te) {
      check.compare(at + "TaxAmount", *rate * *te,
                    "ClassifiedTaxCategory * TaxExclusiveAmount = " +
                        text_of(*rate) + " * " + text_of(*te),
                    1, false);
    }
    if (rate && ce) {
      check.compare(at + "AlreadyClaimedTaxAmount", *rate * *ce,
                    "ClassifiedTaxCategory * AlreadyClaimedTaxExclusiveAmount = " +
                        text_of(*rate) + " * " + text_of(*ce),
                    1, false);
    }
    // A summary missing any of its four amounts still had its rate checks above, but it is kept
    // out of the totals, and complete = false blocks every check that comes after the loop.
    if (!te || !ta || !ce || !ca) {
      complete = false;
      continue;
    }
    const SummaryAmounts s{*te, *ta, *ce, *ca};
    check.compare(at + "TaxInclusiveAmount", s.computed("TaxInclusiveAmount"),
                  "TaxExclusiveAmount + TaxAmount = " + text_of(*te) + " + " +
                      text_of(*ta),
                  1, true);
    check.compare(at + "AlreadyClaimedTaxInclusiveAmount",
                  s.computed("AlreadyClaimedTaxInclusiveAmount"),
                  "AlreadyClaimedTaxExclusiveAmount + AlreadyClaimedTaxAmount = " +
                      text_of(*ce) + " + " + text_of(*ca),
                  1, true);
    check.compare(at + "DifferenceTaxExclusiveAmount",
                  s.computed("DifferenceTaxExclusiveAmount"),
                  "TaxExclusiveAmount - AlreadyClaimedTaxExclusiveAmount = " +
                      text_of(*te) + " - " + text_of(*ce),
                  1, true);
    check.compare(at + "DifferenceTaxAmount", s.computed("DifferenceTaxAmount"),
                  "TaxAmount - AlreadyClaimedTaxAmount = " + text_of(*ta) +
                      " - " + text_of(*ca),
                  1, true);
    check.compare(at + "DifferenceTaxInclusiveAmount",
                  s.computed("DifferenceTaxInclusiveAmount"),
                  "TaxInclusiveAmount - AlreadyClaimedTaxInclusiveAmount = " +
                      text_of(s.computed("TaxInclusiveAmount")) + " - " +
                      text_of(s.computed("AlreadyClaimedTaxInclusiveAmount")),
                  1, true);
    summaries.push_back(s);
  }
  // Without at least one complete summary the totals, PayableAmount and unit prices have nothing
  // to be compared against.
  if (summaries.empty() || !complete) return;
  const int count = static_cast<int>(summaries.size());
  // With three summaries the text reads " over the 3 TaxCategorySummary".
  const std::string of_summaries =
      count == 1 ? std::string(" of the TaxCategorySummary")
                 : " over the " + std::to_string(count) + " TaxCategorySummary";
  for (const char* name : kTotals) {
    double sum = 0;
    for (const SummaryAmounts& s : summaries) sum += s.computed(name);
    // Allows one cent per summary, because each summary may round by a cent; three summaries allow
    // 0.03.
    check.compare(std::string("MonetarySummary/") + name, sum,
                  std::string("the sum of ") + name + of_summaries, count, true);
  }
  // Recomputed from the summaries rather than read from MonetarySummary, so PayableAmount is
  // checked against the computed value even when the given total is off.
  double difference = 0;
  for (const SummaryAmounts& s : summaries)
    difference += s.computed("DifferenceTaxInclusiveAmount");
  const std::optional<double> deposits =
      check.value("MonetarySummary/PaidDepositsAmount");
  const std::optional<double> rounding =
      check.value("MonetarySummary/PayableRoundingAmount");
  // Both amounts must be readable; when either is missing, PayableAmount is not compared.
  if (deposits && rounding) {
    check.compare("MonetarySummary/PayableAmount",
                  difference - *deposits + *rounding,
                  "DifferenceTaxInclusiveAmount - PaidDepositsAmount + "
                  "PayableRoundingAmount = " +
                      text_of(difference) + " - " + text_of(*deposits) + " + " +
                      text_of(*rounding),
                  count, true);
  }
  // A single line's unit prices are the totals divided by its quantity.
  const std::optional<double> quantity =
      check.value("SingleInvoiceLine/InvoicedQuantity");
  // Everything below needs the quantity, so an invoice without a readable one ends here.
  if (!quantity) return;
  const char* units[][2] = {
      {"UnitPriceTaxExclusiveAmount", "TaxExclusiveAmount"},
      {"UnitPriceTaxInclusiveAmount", "TaxInclusiveAmount"},
      {"UnitPriceTaxAmount", "TaxAmount"},
  };
  for (const auto& [unit, total] : units) {
    const std::string path = std::string("SingleInvoiceLine/") + unit;
    const std::optional<double> price = check.value(path);
    if (!price) continue;
    double sum = 0;
    // The totals come from all summaries together, and the same sum serves whichever unit price is
    // present.
    for (const SummaryAmounts& s : summaries) sum += s.computed(total);
    // The price decoding writes is the total over the quantity; a cent of
    // rounding is allowed on the price written.
    if (*quantity == 0) continue;
    // With a TaxExclusiveAmount total of 100 over a quantity of 4, the price should be 25, with
    // one cent of rounding allowed.
    check.compare(path, sum / *quantity,
                  std::string("the invoice's ") + total + " / InvoicedQuantity = " +
                      text_of(sum) + " / " + text_of(*quantity),
                  1, true);
  }
}

void check_items(SumCheck& check) {
  // Lines are numbered from 1, and the first missing index ends the whole check.
  for (int i = 1;; ++i) {
    const std::string at = item("InvoiceLines", "InvoiceLine", i) + "/";
    const std::optional<double> q = check.value(at + "InvoicedQuantity");
    const std::optional<double> e = check.value(at + "UnitPriceTaxExclusiveAmount");
    const std::optional<double> t = check.value(at + "UnitPriceTaxAmount");
    const std::optional<double> rate = check.value(at + "ClassifiedTaxCategory");
    // The values above are read before the line is known to exist; for a missing line they are
    // simply nullopt and go unused.
    if (!check.has(item("InvoiceLines", "InvoiceLine", i))) return;
    if (rate && e) {
      check.compare(at + "UnitPriceTaxAmount", *rate * *e,
                    "ClassifiedTaxCategory * UnitPriceTaxExclusiveAmount = " +
                        text_of(*rate) + " * " + text_of(*e),
                    1, false);
    }
    // Applied whenever both unit prices are present, so it does not depend on the rate or the
    // quantity.
    if (e && t) {
      check.compare(at + "UnitPriceTaxInclusiveAmount", *e + *t,
                    "UnitPriceTaxExclusiveAmount + UnitPriceTaxAmount = " +
                        text_of(*e) + " + " + text_of(*t),
                    1, true);
    }
    // The three line totals all scale by the quantity, so a line without one keeps only the
    // unit-price checks.
    if (!q) continue;
    if (e) {
      check.compare(at + "LineTaxExclusiveAmount", *e * *q,
                    "UnitPriceTaxExclusiveAmount * InvoicedQuantity = " +
                        text_of(*e) + " * " + text_of(*q),
                    1, true);
    }
    if (t) {
      check.compare(at + "LineTaxAmount", *t * *q,
                    "UnitPriceTaxAmount * InvoicedQuantity = " + text_of(*t) +
                        " * " + text_of(*q),
                    1, true);
    }
    if (e && t) {
      check.compare(at + "LineTaxInclusiveAmount", (*e + *t) * *q,
                    "(UnitPriceTaxExclusiveAmount + UnitPriceTaxAmount) * "
                    "InvoicedQuantity = (" +
                        text_of(*e) + " + " + text_of(*t) + ") * " + text_of(*q),
                    1, true);
    }
  }
}

}  // namespace

// Any other root gives an empty list; a document with a single InvoiceLine therefore gets no line
// checks.
std::vector<Finding> sum_findings(const Scan& scan) {
  SumCheck check(scan);
  if (scan.root == "Invoice") check_invoice(check);
  if (scan.root == "InvoiceItems") check_items(check);
  return check.take();
}

}  // namespace zarnex::checking
