#ifndef ZARNEX_VALIDATE_RULE_PLACE_H_
#define ZARNEX_VALIDATE_RULE_PLACE_H_

// Where a failing rule is: check mode reports every failure at the element
// it is about ("Payments/Payment[2]/BankAccounts/BankAccount[1]/IBAN").
// The rules say which record they look at with a RecordScope, and every
// failing check marks the element it failed on by its name within that
// record. Only while a FailureRecording lives on the thread is the
// element's path put together, so validation before encoding pays for
// nothing but the scopes (a few stores each).

#include <cstddef>
#include <string>
#include <string_view>

namespace zarnex::rules {

/// While it lives, the rules on this thread look at one record: a record
/// element ("SupplierParty") or one item of a list ("Payments", "Payment",
/// 2 for "Payments/Payment[2]", items counted from 1). Scopes nest; one
/// made on a thread ends on it, in the reverse order.
class RecordScope {
 public:
  explicit RecordScope(std::string_view record);
  RecordScope(std::string_view list, std::string_view item, std::size_t index);
  ~RecordScope();
  RecordScope(const RecordScope&) = delete;
  RecordScope& operator=(const RecordScope&) = delete;

 private:
  bool pushed_;
};

/// Marks the element named @a element of the current record as the one the
/// failure now recorded is about. @a element may be a short path below the
/// record ("SupplierParty/PartyName").
void mark_failure(std::string_view element);

/// Marks @a path, from below the root, as the element of the failure now
/// recorded, whatever the current record.
void mark_failure_at(std::string_view path);

/// While it lives, the thread keeps the path of the element of the last
/// failure that was marked. One at a time per thread.
class FailureRecording {
 public:
  FailureRecording();
  ~FailureRecording();
  FailureRecording(const FailureRecording&) = delete;
  FailureRecording& operator=(const FailureRecording&) = delete;

  /// The element of the last marked failure, which is then forgotten;
  /// empty when none was marked since.
  std::string take();
};

}  // namespace zarnex::rules

#endif  // ZARNEX_VALIDATE_RULE_PLACE_H_
