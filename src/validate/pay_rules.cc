// The rules of a Pay document: presence, form and mutual exclusion of the
// fields of every payment, first failure wins.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "error/error.h"
#include "model/pay.h"
#include "validate/collect.h"
#include "validate/document_rules.h"
#include "validate/rule_place.h"
#include "validate/validators.h"

namespace zarnex::rules {
namespace {

// Each detail text follows the field name in the error text, and pay_rules_test.cc compares those
// texts exactly, so changing one changes the expected texts there.
constexpr std::string_view kSymbolWithReference =
    " must be NULL, because OriginatorsReferenceInformation is not NULL. ";
constexpr std::string_view kNotForPeriodicity =
    " must be NULL if Periodicity does not require it. ";
constexpr std::string_view kNoStandingOrder =
    " must be NULL, because PaymentOptions does not contain standingorder. ";
constexpr std::string_view kNoDirectDebit =
    " must be NULL, because PaymentOptions does not contain directdebit. ";
constexpr std::string_view kInvalidEnumValue = "Invalid value. ";
// check_direct_debit chooses between these two by whether SEPA is selected; unlike the others they
// end without a period or a trailing space, and the expected texts show them that way.
constexpr std::string_view kSepaSelected = "SEPA direct debit scheme selected";
constexpr std::string_view kMandateUsed =
    "MandateID, CreditorID and ContractID are used";
constexpr std::string_view kReferenceUsed =
    "OriginatorsReferenceInformation is used";

// The longest variable and specific symbol, and the longest constant symbol.
constexpr std::size_t kSymbolDigits = 10;
// The tests fix the bounds: 10 and 4 digits pass, while 11 and 5 fail as too long.
constexpr std::size_t kConstantSymbolDigits = 4;

// An enumeration of two members: present and 0 or 1.
int check_two_valued(std::string_view name, const IntValue& value) {
  if (int rc = check_not_null(name, value)) return rc;
  // The unsigned cast turns a negative value into a large one, so -1 fails just as 2 does, and
  // only 0 and 1 pass.
  if (static_cast<std::uint32_t>(*value) > 1) {
    mark_failure(name);
    return set_error_detail(ErrorCode::kInvalidValue, name, kInvalidEnumValue);
  }
  return 0;
}

// The symbols of a payment: either an originator's reference or digits.
int check_payment_symbols(const Payment& payment) {
  // With a reference, any present symbol fails whatever it holds, even an empty text, and the
  // digit checks below are skipped.
  if (payment.OriginatorsReferenceInformation) {
    if (int rc = check_must_be_null("VariableSymbol", payment.VariableSymbol,
                                    kSymbolWithReference))
      return rc;
    if (int rc = check_must_be_null("ConstantSymbol", payment.ConstantSymbol,
                                    kSymbolWithReference))
      return rc;
    return check_must_be_null("SpecificSymbol", payment.SpecificSymbol,
                              kSymbolWithReference);
  }
  // Otherwise each present symbol is checked in the order variable, constant, specific, and the
  // first failure is returned; absent symbols pass.
  if (payment.VariableSymbol) {
    if (int rc = check_digits("VariableSymbol", payment.VariableSymbol,
                              kSymbolDigits))
      return rc;
  }
  if (payment.ConstantSymbol) {
    if (int rc = check_digits("ConstantSymbol", payment.ConstantSymbol,
                              kConstantSymbolDigits))
      return rc;
  }
  if (payment.SpecificSymbol) {
    if (int rc = check_digits("SpecificSymbol", payment.SpecificSymbol,
                              kSymbolDigits))
      return rc;
  }
  return 0;
}

// In the scope of the account's own item.
int check_bank_account(const RecordValue<BankAccount>& account) {
  // IBAN is checked before BIC, so an account missing both reports IBAN.
  if (int rc = check_not_null("BankAccount", account)) return rc;
  if (int rc = check_iban("IBAN", account->IBAN)) return rc;
  return check_bic("BIC", account->BIC);
}

int check_bank_accounts(const Payment& payment) {
  // check_list fails for an absent or empty list and for a list holding a null entry, as the tests
  // show; only after it passes is the list iterated.
  if (int rc = check_list("BankAccounts", payment.BankAccounts)) return rc;
  std::size_t index = 0;
  for (const auto& account : *payment.BankAccounts) {
    // The scope gives each account a 1-based index and ends with the iteration.
    const RecordScope scope("BankAccounts", "BankAccount", ++index);
    if (int rc = check_bank_account(account)) return rc;
  }
  return 0;
}

int check_standing_order(const RecordValue<StandingOrderExt>& record) {
  if (int rc = check_not_null("StandingOrderExt", record)) return rc;
  const RecordScope scope("StandingOrderExt");
  const StandingOrderExt& ext = *record;
  if (int rc = check_not_null("Periodicity", ext.Periodicity)) return rc;
  // The first letter chooses what Day may hold; an empty text has none.
  const char period =
      ext.Periodicity->empty() ? '\0' : ext.Periodicity->front();
  int rc = 0;
  // Only the first character counts, case-sensitively: "B" takes days 1 to 31 like "m", while "W"
  // and "Monthly" fall to the default. Month is not examined for 'w', 'b', 'm' or 'B', and an
  // absent Day passes the range check.
  switch (period) {
    case 'w':
    case 'b':
      rc = check_int_range("Day", ext.Day, 1, 7);
      break;
    case 'm':
    case 'B':
      rc = check_int_range("Day", ext.Day, 1, 31);
      break;
    default:
      // Other periodicities, an empty one included, allow neither Day nor Month; Day is checked
      // first, so with both present Day is named.
      rc = check_must_be_null("Day", ext.Day, kNotForPeriodicity);
      if (rc == 0)
        rc = check_must_be_null("Month", ext.Month, kNotForPeriodicity);
      break;
  }
  // LastDate is examined only after the Day and Month rules passed.
  if (rc != 0) return rc;
  // The field sequence keeps a date only in its YYYY-MM-DD form, so any
  // other form would be mangled or lost on the way: refuse it here.
  if (ext.LastDate) return check_date("LastDate", *ext.LastDate);
  return 0;
}

int check_direct_debit(const RecordValue<DirectDebitExt>& record) {
  if (int rc = check_not_null("DirectDebitExt", record)) return rc;
  const RecordScope scope("DirectDebitExt");
  const DirectDebitExt& ext = *record;
  if (int rc = check_two_valued("DirectDebitScheme", ext.DirectDebitScheme))
    return rc;
  if (int rc = check_two_valued("DirectDebitType", ext.DirectDebitType))
    return rc;

  // DirectDebitScheme is present here because check_two_valued returned 0 for it; the value 1
  // selects the SEPA detail text below.
  const bool sepa = *ext.DirectDebitScheme == 1;
  // SEPA or any one of the three identifiers enters the mandate branch, which requires MandateID
  // and CreditorID but not ContractID, so a ContractID alone fails on MandateID.
  const bool mandate =
      sepa || ext.MandateID || ext.CreditorID || ext.ContractID;
  if (mandate) {
    if (int rc = check_not_null("MandateID", ext.MandateID)) return rc;
    if (int rc = check_not_null("CreditorID", ext.CreditorID)) return rc;
    const std::string_view detail = sepa ? kSepaSelected : kMandateUsed;
    if (int rc =
            check_must_be_null("VariableSymbol", ext.VariableSymbol, detail))
      return rc;
    if (int rc =
            check_must_be_null("SpecificSymbol", ext.SpecificSymbol, detail))
      return rc;
    if (int rc =
            check_must_be_null("OriginatorsReferenceInformation",
                               ext.OriginatorsReferenceInformation, detail))
      return rc;
  } else if (ext.OriginatorsReferenceInformation) {
    if (int rc = check_must_be_null("VariableSymbol", ext.VariableSymbol,
                                    kReferenceUsed))
      return rc;
    if (int rc = check_must_be_null("SpecificSymbol", ext.SpecificSymbol,
                                    kReferenceUsed))
      return rc;
  }

  // Present extension symbols are held to the same digit limit as payment symbols; the payment's
  // own reference plays no part in this.
  if (ext.VariableSymbol) {
    if (int rc =
            check_digits("VariableSymbol", ext.VariableSymbol, kSymbolDigits))
      return rc;
  }
  if (ext.SpecificSymbol) {
    if (int rc =
            check_digits("SpecificSymbol", ext.SpecificSymbol, kSymbolDigits))
      return rc;
  }
  if (ext.MaxAmount) {
    // 0 passes and -0.01 fails.
    if (int rc = check_non_negative_decimal("MaxAmount", ext.MaxAmount))
      return rc;
  }
  // As LastDate: only the YYYY-MM-DD form survives the field sequence.
  if (ext.ValidTillDate) return check_date("ValidTillDate", *ext.ValidTillDate);
  return 0;
}

// The rules of a payment in groups, in the order validation runs them. The
// groups are separate so that check mode can run each of them even when an
// earlier one failed; the extension groups read PaymentOptions and run only
// after check_payment_options passed.
int check_payment_options(const Payment& payment) {
  // With 3, the tests accept every value from 0 to 7 and reject 8; options 7 include the standing
  // order bit, so they call for that extension.
  return check_bits("PaymentOptions", payment.PaymentOptions, 3);
}

int check_payment_currency(const Payment& payment) {
  return check_currency_code("CurrencyCode", payment.CurrencyCode);
}

int check_payment_due_date(const Payment& payment) {
  if (payment.PaymentDueDate)
    return check_date("PaymentDueDate", *payment.PaymentDueDate);
  return 0;
}

int check_payment_standing_order(const Payment& payment) {
  // With the bit clear, any present extension fails.
  if (*payment.PaymentOptions & kStandingOrder)
    return check_standing_order(payment.StandingOrderExt);
  return check_must_be_null("StandingOrderExt", payment.StandingOrderExt,
                            kNoStandingOrder);
}

int check_payment_direct_debit(const Payment& payment) {
  if (*payment.PaymentOptions & kDirectDebit)
    return check_direct_debit(payment.DirectDebitExt);
  return check_must_be_null("DirectDebitExt", payment.DirectDebitExt,
                            kNoDirectDebit);
}

// The order sets which fault is named: options before currency, symbols before bank accounts,
// standing order before direct debit. The first failure is returned.
int check_payment(const Payment& payment) {
  if (int rc = check_payment_options(payment)) return rc;
  if (int rc = check_payment_currency(payment)) return rc;
  if (int rc = check_payment_due_date(payment)) return rc;
  if (int rc = check_payment_symbols(payment)) return rc;
  if (int rc = check_bank_accounts(payment)) return rc;
  if (int rc = check_payment_standing_order(payment)) return rc;
  return check_payment_direct_debit(payment);
}

}  // namespace

int validate_pay(const Pay& pay) {
  // Each payment is dereferenced only after check_list refused a null entry. The first failing
  // payment ends the loop, so later payments are not examined.
  if (int rc = check_list("Payments", pay.Payments)) return rc;
  std::size_t index = 0;
  for (const auto& payment : *pay.Payments) {
    const RecordScope scope("Payments", "Payment", ++index);
    if (int rc = check_payment(*payment)) return rc;
  }
  return 0;
}

// In check mode report() is called right after each failing check while the remaining checks still
// run, so one payment can yield several reports.
void collect_pay_failures(const Pay& pay, const RuleReport& report) {
  // Without a usable list nothing further can be checked, so it reports once and stops.
  if (check_list("Payments", pay.Payments)) return report();
  std::size_t index = 0;
  for (const auto& payment : *pay.Payments) {
    const RecordScope scope("Payments", "Payment", ++index);
    const bool options_ok = check_payment_options(*payment) == 0;
    if (!options_ok) report();
    if (check_payment_currency(*payment)) report();
    if (check_payment_due_date(*payment)) report();
    if (check_payment_symbols(*payment)) report();
    // A failed list is one report; otherwise each account is checked in its own scope and reported
    // on its own.
    if (check_list("BankAccounts", payment->BankAccounts)) {
      report();
    } else {
      std::size_t account_index = 0;
      for (const auto& account : *payment->BankAccounts) {
        const RecordScope account_scope("BankAccounts", "BankAccount",
                                        ++account_index);
        if (check_bank_account(account)) report();
      }
    }
    // The extension groups dereference PaymentOptions, so they are skipped when that check failed.
    if (!options_ok) continue;
    if (check_payment_standing_order(*payment)) report();
    if (check_payment_direct_debit(*payment)) report();
  }
}

}  // namespace zarnex::rules
