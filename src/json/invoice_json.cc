// The JSON form of an Invoice document, member for member the XML element
// tree (both walk the element tables of model/element_tables.h); "type"
// carries the sub-kind (Invoice, ProformaInvoice, CreditNote, DebitNote,
// AdvanceInvoice) and TaxCategorySummaries is an array of summary objects.
//
// The amounts that a code does not carry (the tax-inclusive and difference
// amounts, the unit prices of the single line, most of MonetarySummary) are
// never read: after decoding, document_complete() computes them, and the
// writer writes whatever the document holds.

#include <memory>
#include <utility>

#include "json/kinds.h"
#include "json/record_json.h"
#include "model/element_tables.h"

namespace zarnex::json {

int invoice_from_json(JsonObject root, int sub_kind, DocumentPtr* out) {
  std::unique_ptr<Invoice> invoice = new_invoice();
  invoice->header.set_sub_kind(sub_kind);
  if (int status = read_members(root, *invoice)) return status;
  *out = std::move(invoice);
  return 0;
}

void invoice_to_json(JsonOut& out, const Invoice& invoice) {
  write_members(out, invoice);
}

}  // namespace zarnex::json
