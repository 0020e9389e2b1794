// The JSON form of an InvoiceItems document, member for member the XML
// element tree (both walk the element tables of model/element_tables.h);
// InvoiceLines is an array of line objects:
//
//   {"type": "InvoiceItems", "InvoiceID", "FirstInvoiceLineID",
//    "InvoiceLines": [{"OrderReference": {"OrderID", "OrderLineID"},
//      "DeliveryNoteReference": {"DeliveryNoteID", "DeliveryNoteLineID"},
//      "ItemName", "ItemEANCode", "PeriodFromDate", "PeriodToDate",
//      "InvoicedQuantity", "UnitPriceTaxExclusiveAmount",
//      "UnitPriceTaxInclusiveAmount", "UnitPriceTaxAmount",
//      "LineTaxExclusiveAmount", "LineTaxInclusiveAmount", "LineTaxAmount",
//      "ClassifiedTaxCategory"}]}
//
// The tax-inclusive unit price and the three line totals are never read:
// after decoding, document_complete() computes them.

#include <memory>
#include <utility>

#include "json/kinds.h"
#include "json/record_json.h"
#include "model/element_tables.h"

namespace zarnex::json {

int invoice_items_from_json(JsonObject root, DocumentPtr* out) {
  std::unique_ptr<InvoiceItems> items = new_invoice_items();
  if (int status = read_members(root, *items)) return status;
  *out = std::move(items);
  return 0;
}

void invoice_items_to_json(JsonOut& out, const InvoiceItems& items) {
  write_members(out, items);
}

}  // namespace zarnex::json
