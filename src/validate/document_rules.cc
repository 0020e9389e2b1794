/*
 * Routes validation and completion to the rules of the document's kind, found through
 * Document::kind() and reached with a static_cast to the matching class. A null document fails
 * validation with kNullPointer and is ignored by completion.
 */
#include "validate/document_rules.h"

#include "error/error.h"
#include "model/invoice.h"
#include "model/invoice_items.h"
#include "model/pay.h"

namespace zarnex {

int document_validate(const Document* document) {
  // set_error records the error state and also gives the status that is returned.
  if (document == nullptr)
    return set_error(ErrorCode::kNullPointer, kNoDocument);
  switch (document->kind()) {
    case DocumentType::kPay:
      return rules::validate_pay(static_cast<const Pay&>(*document));
    case DocumentType::kInvoice:
      return rules::validate_invoice(
          static_cast<const Invoice&>(*document));
    case DocumentType::kInvoiceItems:
      return rules::validate_invoice_items(
          static_cast<const InvoiceItems&>(*document));
  }
  // Not reached: every document is of one of the three kinds.
  return set_error(ErrorCode::kNullPointer, kNoDocument);
}

void document_complete(Document* document) {
  if (document == nullptr) return;
  switch (document->kind()) {
    case DocumentType::kPay:
      // A Pay has no derived amounts, so completion leaves it unchanged.
      return;
    case DocumentType::kInvoice:
      return rules::complete_invoice(static_cast<Invoice&>(*document));
    case DocumentType::kInvoiceItems:
      return rules::complete_invoice_items(
          static_cast<InvoiceItems&>(*document));
  }
}

}  // namespace zarnex
