#ifndef ZARNEX_EINVOICE_MAPPING_H_
#define ZARNEX_EINVOICE_MAPPING_H_

// EN 16931 invoices read into zarnex documents. The one table of the
// mapping (kRows, mapping.cc) names, for each business term read, where it
// stands in each syntax and what it becomes in a Pay and in an Invoice;
// docs/einvoice.md describes the same rows.

#include <span>
#include <string_view>
#include <vector>

#include "model/document.h"
#include "zarnex/einvoice.hpp"

namespace zarnex::einvoice {

/// The syntaxes read: the columns of the table's paths.
enum class Syntax { kUbl = 0, kCii = 1, kCii1 = 2 };
inline constexpr int kSyntaxes = 3;

/// Where a row's paths start: the root, or each element of a repeated
/// group (a payment means, a VAT breakdown).
enum class Scope { kDocument, kPaymentMeans, kTaxBreakdown };

/// What a row reads. The mapping code asks for rows by these.
enum class Term {
  kInvoiceId, kIssueDate, kTypeCode, kCurrency, kTaxCurrency, kTaxPointDate,
  kDueDate, kPaymentTerms, kNote, kOrderReference, kDespatchReference,
  kRemittance, kAmountDue, kPrepaid, kRounding, kAllowance, kCharge,
  kSellerName, kSellerRegister, kSellerVat, kSellerTaxRegistration,
  kSellerStreet, kSellerAddressLine, kSellerCity, kSellerPostcode,
  kSellerSubdivision, kSellerCountry, kContactName, kContactPhone,
  kContactEmail, kBuyerName, kBuyerId, kBuyerRegister, kBuyerVat,
  kBuyerAddress, kPayee, kMandate, kCreditor, kDebitedAccount,
  kPaymentMeans, kTaxBreakdown, kLine,
  // Of each payment means.
  kMeansCode, kMeansText, kIban, kAccountName, kBic, kCard,
  // Of each VAT breakdown.
  kTaxBase, kTaxAmount, kTaxCategory, kTaxRate, kExemptionReason,
  kExemptionCode,
};

/// What a row's value becomes in a document kind: a zarnex element (its
/// path, the docs' column), kDropped (not carried: said as a warning where
/// the invoice has it), or null (of no concern to that kind: not read).
inline constexpr const char kDropped[] = "(not carried)";

struct Row {
  Term term;
  const char* id;     // the business term, "BT-1"; a group "BG-16"
  const char* label;  // its name in the standard's words
  Scope scope;
  /// The path in each syntax (Syntax order): local names separated by '/',
  /// alternatives by '|' (the first that is there counts), the last name
  /// optionally with an attribute's value, "ID@schemeID=VA"; "" where the
  /// syntax has no such element.
  const char* paths[kSyntaxes];
  const char* pay;
  const char* invoice;
};

/// The table, in the order of docs/einvoice.md.
std::span<const Row> rows();

/// A document read from an invoice, with its warnings.
struct Mapped {
  DocumentPtr document;
  std::vector<Finding> warnings;
};

/// Reads @a xml into @a out. Returns 0, or the failing status with the
/// error recorded (see read_einvoice in zarnex/einvoice.hpp).
int map_einvoice(std::string_view xml, const EInvoiceOptions& options, Mapped& out);

}  // namespace zarnex::einvoice

#endif  // ZARNEX_EINVOICE_MAPPING_H_
