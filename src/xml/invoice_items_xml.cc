// The XML form of an InvoiceItems document:
//
//   InvoiceItems
//     InvoiceID, FirstInvoiceLineID
//     InvoiceLines / InvoiceLine*
//       OrderReference (OrderID, OrderLineID),
//       DeliveryNoteReference (DeliveryNoteID, DeliveryNoteLineID),
//       ItemName, ItemEANCode, PeriodFromDate, PeriodToDate,
//       InvoicedQuantity, UnitPriceTaxExclusiveAmount,
//       UnitPriceTaxInclusiveAmount, UnitPriceTaxAmount,
//       LineTaxExclusiveAmount, LineTaxInclusiveAmount, LineTaxAmount,
//       ClassifiedTaxCategory
//
// The elements and their order are those of the element tables
// (model/element_tables.h). The tax-inclusive unit price and the three line
// totals are never read: after decoding, document_complete() computes them.

#include <memory>
#include <utility>

#include "model/element_tables.h"
#include "model/invoice_items.h"
#include "xml/kinds.h"
#include "xml/record_xml.h"
#include "xml/xml_reader.h"
#include "xml/xml_writer.h"

namespace zarnex::xml {
namespace {

constexpr const char* kInvoiceItemsTypes[] = {"InvoiceItems"};

}  // namespace

int invoice_items_from_xml(const xmlNode* root, DocumentPtr* out) {
  if (int status = xml_check_root_type(root, kInvoiceItemsTypes, nullptr))
    return status;
  std::unique_ptr<InvoiceItems> items = new_invoice_items();
  if (int status = read_elements(root, *items)) return status;
  *out = std::move(items);
  return 0;
}

void invoice_items_to_xml(XmlOut& out, const InvoiceItems& items) {
  write_elements(out, items);
}

}  // namespace zarnex::xml
