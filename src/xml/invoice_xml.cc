// The XML form of an Invoice document. The root element is Invoice for every
// sub-kind; the sub-kind travels as the root's xsi:type (kInvoiceTypeNames).
// The elements and their order are those of the element tables
// (model/element_tables.h).
//
// The amounts that a code does not carry (the tax-inclusive and difference
// amounts, the unit prices of the single line, most of MonetarySummary) are
// never read from XML: after decoding, document_complete() computes them,
// and the writer writes whatever the document holds.

#include <iterator>
#include <memory>
#include <utility>

#include "model/element_tables.h"
#include "model/invoice.h"
#include "model/vocabulary.h"
#include "xml/kinds.h"
#include "xml/record_xml.h"
#include "xml/xml_reader.h"
#include "xml/xml_writer.h"

namespace zarnex::xml {
namespace {

static_assert(std::size(kPaymentMeansNames) == kPaymentMeansCount);

}  // namespace

int invoice_from_xml(const xmlNode* root, DocumentPtr* out) {
  int sub_kind = 0;
  if (int status = xml_check_root_type(root, kInvoiceTypeNames, &sub_kind))
    return status;
  std::unique_ptr<Invoice> invoice = new_invoice();
  invoice->header.set_sub_kind(sub_kind);
  if (int status = read_elements(root, *invoice)) return status;
  *out = std::move(invoice);
  return 0;
}

void invoice_to_xml(XmlOut& out, const Invoice& invoice) {
  write_elements(out, invoice);
}

}  // namespace zarnex::xml
