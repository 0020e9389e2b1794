/*
 * Dispatches check mode to the collector of the document's kind, chosen through Document::kind()
 * rather than the document's header.
 */
#include "validate/collect.h"

#include "model/invoice.h"
#include "model/invoice_items.h"
#include "model/pay.h"

namespace zarnex::rules {

// A kind outside the three cases reaches no collector and reports nothing.
void collect_failures(const Document& document, const RuleReport& report) {
  switch (document.kind()) {
    case DocumentType::kPay:
      return collect_pay_failures(static_cast<const Pay&>(document), report);
    case DocumentType::kInvoice:
      return collect_invoice_failures(static_cast<const Invoice&>(document),
                                      report);
    case DocumentType::kInvoiceItems:
      return collect_invoice_items_failures(
          static_cast<const InvoiceItems&>(document), report);
  }
}

}  // namespace zarnex::rules
