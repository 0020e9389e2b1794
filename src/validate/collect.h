#ifndef ZARNEX_VALIDATE_COLLECT_H_
#define ZARNEX_VALIDATE_COLLECT_H_

// Check mode: the rules of a document run group by group, and every group
// that fails is reported, not only the first. A group is a run of rules
// about one record that document_validate() runs in turn (the currencies
// of an invoice, one bank account); within a group the first failure still
// ends the group, since later rules of a group rely on the earlier ones (a
// present list, a present PaymentOptions). The first failure reported is
// the one document_validate() returns, which is not changed by any of
// this. Each item of a list (a payment, a bank account, a tax category
// summary, an invoice line) is a group of its own.

#include <functional>
#include <string_view>

#include "model/document.h"

namespace zarnex {
class Pay;
class Invoice;
class InvoiceItems;
}  // namespace zarnex

namespace zarnex::rules {

/// Called for each failing group, with the failure in the error state and,
/// while a FailureRecording (validate/rule_place.h) lives, the path of its
/// element there ("Payments/Payment[2]/Amount").
using RuleReport = std::function<void()>;

/// Runs every group of the rules of @a document's kind.
void collect_failures(const Document& document, const RuleReport& report);

void collect_pay_failures(const Pay& pay, const RuleReport& report);
void collect_invoice_failures(const Invoice& invoice, const RuleReport& report);
void collect_invoice_items_failures(const InvoiceItems& items,
                                    const RuleReport& report);

}  // namespace zarnex::rules

#endif  // ZARNEX_VALIDATE_COLLECT_H_
