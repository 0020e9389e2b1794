// The JSON form of a Pay document, member for member the XML element tree
// (both walk the element tables of model/element_tables.h):
//
//   {"type": "Pay", "InvoiceID": ..., "Payments": [
//     {"PaymentOptions": [names], "Amount": number, "CurrencyCode",
//      "PaymentDueDate", "VariableSymbol", "ConstantSymbol", "SpecificSymbol",
//      "OriginatorsReferenceInformation", "PaymentNote",
//      "BankAccounts": [{"IBAN", "BIC"}],
//      "StandingOrderExt": {"Day": integer, "Month": [names],
//                           "Periodicity": name, "LastDate"},
//      "DirectDebitExt": {"DirectDebitScheme": name, "DirectDebitType": name,
//        "VariableSymbol", "SpecificSymbol", "MandateID", "CreditorID",
//        "ContractID", "OriginatorsReferenceInformation",
//        "MaxAmount": number, "ValidTillDate"}}]}
//
// The words of the enumerations and flag sets are those of the XML form
// (model/vocabulary.h).

#include <memory>
#include <utility>

#include "json/kinds.h"
#include "json/record_json.h"
#include "model/element_tables.h"

namespace zarnex::json {

int pay_from_json(JsonObject root, DocumentPtr* out) {
  std::unique_ptr<Pay> pay = new_pay();
  if (int status = read_members(root, *pay)) return status;
  *out = std::move(pay);
  return 0;
}

void pay_to_json(JsonOut& out, const Pay& pay) { write_members(out, pay); }

}  // namespace zarnex::json
