// The XML form of a Pay document:
//
//   Pay
//     InvoiceID
//     Payments / Payment*
//       PaymentOptions (flags), Amount, CurrencyCode, PaymentDueDate,
//       VariableSymbol, ConstantSymbol, SpecificSymbol,
//       OriginatorsReferenceInformation, PaymentNote,
//       BankAccounts / BankAccount* (IBAN, BIC),
//       StandingOrderExt (Day, Month (flags), Periodicity (code), LastDate),
//       DirectDebitExt (DirectDebitScheme, DirectDebitType, VariableSymbol,
//         SpecificSymbol, MandateID, CreditorID, ContractID,
//         OriginatorsReferenceInformation, MaxAmount, ValidTillDate)
//
// The elements and their order are those of the element tables
// (model/element_tables.h). DirectDebitExt's elements come in this order in
// XML, which differs from the record's field order
// (OriginatorsReferenceInformation after ContractID).

#include <memory>
#include <utility>

#include "model/element_tables.h"
#include "model/pay.h"
#include "xml/kinds.h"
#include "xml/record_xml.h"
#include "xml/xml_reader.h"
#include "xml/xml_writer.h"

namespace zarnex::xml {
namespace {

constexpr const char* kPayTypes[] = {"Pay"};

}  // namespace

int pay_from_xml(const xmlNode* root, DocumentPtr* out) {
  if (int status = xml_check_root_type(root, kPayTypes, nullptr))
    return status;
  std::unique_ptr<Pay> pay = new_pay();
  if (int status = read_elements(root, *pay)) return status;
  *out = std::move(pay);
  return 0;
}

void pay_to_xml(XmlOut& out, const Pay& pay) { write_elements(out, pay); }

}  // namespace zarnex::xml
