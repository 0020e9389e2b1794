/*
 * Maps an EN 16931 e-invoice, given as UBL, CII or ZUGFeRD 1.0 CII XML, onto either a Pay or an
 * Invoice document. The kRows table drives the mapping: it gives each business term its paths for
 * each syntax and its target in each document. map_einvoice parses the text, chooses the syntax
 * from the root element's name and namespace, and hands a Reader to map_pay or map_invoice. The
 * Reader turns a term's paths into elements and trimmed texts. A hard problem returns a nonzero
 * status with an error detail set, and softer losses go to a Warnings list. After a successful
 * mapping, warn_dropped adds a warning for each present term that the chosen document drops.
 */
#include "einvoice/mapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/format_text.h"
#include "base/number.h"
#include "base/utf8.h"
#include "check/values.h"
#include "error/error.h"
#include "model/invoice.h"
#include "model/pay.h"
#include "tables/code_tables.h"
#include "xml/xml_reader.h"

namespace zarnex::einvoice {
namespace {

// Every refusal made in this file uses this code, apart from an unknown root element, which
// map_einvoice reports as kUnknownDocument.
constexpr ErrorCode kInvalid = ErrorCode::kInvalidValue;

// The parts of the paths that every row of a syntax repeats.
#define CII_T "SupplyChainTradeTransaction/"
// The prefixes join by string-literal concatenation. CII_A expands to
// "SupplyChainTradeTransaction/ApplicableHeaderTradeAgreement/", so CII_A "SellerTradeParty/Name"
// in a row is one literal path that starts below the root.
#define CII_A CII_T "ApplicableHeaderTradeAgreement/"
#define CII_D CII_T "ApplicableHeaderTradeDelivery/"
#define CII_S CII_T "ApplicableHeaderTradeSettlement/"
#define CII_M CII_S "SpecifiedTradeSettlementHeaderMonetarySummation/"
// The CII1 prefixes give the ZUGFeRD 1.0 names for the same groups. Its transaction, agreement,
// delivery, settlement and summation elements are named differently, so these rows cannot reuse
// the CII strings.
#define CII1_T "SpecifiedSupplyChainTradeTransaction/"
#define CII1_A CII1_T "ApplicableSupplyChainTradeAgreement/"
#define CII1_D CII1_T "ApplicableSupplyChainTradeDelivery/"
#define CII1_S CII1_T "ApplicableSupplyChainTradeSettlement/"
#define CII1_M CII1_S "SpecifiedTradeSettlementMonetarySummation/"
// Both UBL party prefixes start at the root, so seller and buyer rows differ only in the party
// element they go through.
#define UBL_SELLER "AccountingSupplierParty/Party/"
#define UBL_BUYER "AccountingCustomerParty/Party/"

// The mapping. Columns: the term, its number and name, where its paths
// start, its paths in UBL, CII and ZUGFeRD 1.0's CII, and what it becomes
// in a Pay and in an Invoice.
constexpr Row kRows[] = {
    {Term::kInvoiceId, "BT-1", "Invoice number", Scope::kDocument,
     {"ID", "ExchangedDocument/ID", "HeaderExchangedDocument/ID"},
     "InvoiceID", "InvoiceID"},
    {Term::kIssueDate, "BT-2", "Invoice issue date", Scope::kDocument,
     {"IssueDate", "ExchangedDocument/IssueDateTime/DateTimeString",
      "HeaderExchangedDocument/IssueDateTime/DateTimeString"},
     nullptr, "IssueDate"},
    {Term::kTypeCode, "BT-3", "Invoice type code", Scope::kDocument,
     {"InvoiceTypeCode|CreditNoteTypeCode", "ExchangedDocument/TypeCode",
      "HeaderExchangedDocument/TypeCode"},
     "a credit note (381, ...) is refused: nothing to pay",
     "the sub-kind: 380 Invoice, 325 ProformaInvoice, 381 CreditNote, 383 DebitNote, "
     "386 AdvanceInvoice (others Invoice, with a warning)"},
    {Term::kCurrency, "BT-5", "Invoice currency code", Scope::kDocument,
     {"DocumentCurrencyCode", CII_S "InvoiceCurrencyCode", CII1_S "InvoiceCurrencyCode"},
     "Payments/Payment/CurrencyCode", "LocalCurrencyCode"},
    {Term::kTaxCurrency, "BT-6", "VAT accounting currency code", Scope::kDocument,
     {"TaxCurrencyCode", CII_S "TaxCurrencyCode", CII1_S "TaxCurrencyCode"},
     nullptr, kDropped},
    {Term::kTaxPointDate, "BT-7", "Value added tax point date", Scope::kDocument,
     {"TaxPointDate", CII_S "ApplicableTradeTax/TaxPointDate/DateString", ""},
     nullptr, "TaxPointDate"},
    {Term::kDueDate, "BT-9", "Payment due date", Scope::kDocument,
     {"DueDate|PaymentMeans/PaymentDueDate",
      CII_S "SpecifiedTradePaymentTerms/DueDateDateTime/DateTimeString",
      CII1_S "SpecifiedTradePaymentTerms/DueDateDateTime/DateTimeString"},
     "Payments/Payment/PaymentDueDate", kDropped},
    {Term::kOrderReference, "BT-13", "Purchase order reference", Scope::kDocument,
     {"OrderReference/ID", CII_A "BuyerOrderReferencedDocument/IssuerAssignedID",
      CII1_A "BuyerOrderReferencedDocument/ID"},
     nullptr, "OrderID"},
    {Term::kDespatchReference, "BT-16", "Despatch advice reference", Scope::kDocument,
     {"DespatchDocumentReference/ID", CII_D "DespatchAdviceReferencedDocument/IssuerAssignedID",
      CII1_D "DeliveryNoteReferencedDocument/ID"},
     nullptr, "DeliveryNoteID"},
    {Term::kPaymentTerms, "BT-20", "Payment terms", Scope::kDocument,
     {"PaymentTerms/Note", CII_S "SpecifiedTradePaymentTerms/Description",
      CII1_S "SpecifiedTradePaymentTerms/Description"},
     kDropped, kDropped},
    {Term::kNote, "BT-22", "Invoice note", Scope::kDocument,
     {"Note", "ExchangedDocument/IncludedNote/Content",
      "HeaderExchangedDocument/IncludedNote/Content"},
     nullptr, kDropped},
    {Term::kSellerName, "BT-27", "Seller name", Scope::kDocument,
     {UBL_SELLER "PartyLegalEntity/RegistrationName", CII_A "SellerTradeParty/Name",
      CII1_A "SellerTradeParty/Name"},
     nullptr, "SupplierParty/PartyName"},
    {Term::kSellerRegister, "BT-30", "Seller legal registration identifier", Scope::kDocument,
     {UBL_SELLER "PartyLegalEntity/CompanyID",
      CII_A "SellerTradeParty/SpecifiedLegalOrganization/ID", ""},
     nullptr, "SupplierParty/CompanyRegisterID"},
    {Term::kSellerVat, "BT-31", "Seller VAT identifier", Scope::kDocument,
     {UBL_SELLER "PartyTaxScheme/CompanyID",
      CII_A "SellerTradeParty/SpecifiedTaxRegistration/ID@schemeID=VA",
      CII1_A "SellerTradeParty/SpecifiedTaxRegistration/ID@schemeID=VA"},
     nullptr, "SupplierParty/CompanyVATID"},
    {Term::kSellerTaxRegistration, "BT-32", "Seller tax registration identifier",
     Scope::kDocument,
     {"", CII_A "SellerTradeParty/SpecifiedTaxRegistration/ID@schemeID=FC",
      CII1_A "SellerTradeParty/SpecifiedTaxRegistration/ID@schemeID=FC"},
     nullptr, "SupplierParty/CompanyTaxID"},
    {Term::kSellerStreet, "BT-35", "Seller address line 1", Scope::kDocument,
     {UBL_SELLER "PostalAddress/StreetName", CII_A "SellerTradeParty/PostalTradeAddress/LineOne",
      CII1_A "SellerTradeParty/PostalTradeAddress/LineOne"},
     nullptr, "SupplierParty/PostalAddress/StreetName"},
    {Term::kSellerAddressLine, "BT-36", "Seller address line 2", Scope::kDocument,
     {UBL_SELLER "PostalAddress/AdditionalStreetName",
      CII_A "SellerTradeParty/PostalTradeAddress/LineTwo",
      CII1_A "SellerTradeParty/PostalTradeAddress/LineTwo"},
     nullptr, kDropped},
    {Term::kSellerCity, "BT-37", "Seller city", Scope::kDocument,
     {UBL_SELLER "PostalAddress/CityName", CII_A "SellerTradeParty/PostalTradeAddress/CityName",
      CII1_A "SellerTradeParty/PostalTradeAddress/CityName"},
     nullptr, "SupplierParty/PostalAddress/CityName"},
    {Term::kSellerPostcode, "BT-38", "Seller post code", Scope::kDocument,
     {UBL_SELLER "PostalAddress/PostalZone",
      CII_A "SellerTradeParty/PostalTradeAddress/PostcodeCode",
      CII1_A "SellerTradeParty/PostalTradeAddress/PostcodeCode"},
     nullptr, "SupplierParty/PostalAddress/PostalZone"},
    {Term::kSellerSubdivision, "BT-39", "Seller country subdivision", Scope::kDocument,
     {UBL_SELLER "PostalAddress/CountrySubentity",
      CII_A "SellerTradeParty/PostalTradeAddress/CountrySubDivisionName", ""},
     nullptr, "SupplierParty/PostalAddress/State"},
    {Term::kSellerCountry, "BT-40", "Seller country code", Scope::kDocument,
     {UBL_SELLER "PostalAddress/Country/IdentificationCode",
      CII_A "SellerTradeParty/PostalTradeAddress/CountryID",
      CII1_A "SellerTradeParty/PostalTradeAddress/CountryID"},
     nullptr, "SupplierParty/PostalAddress/Country (ISO 3166 alpha-2 made alpha-3)"},
    {Term::kContactName, "BT-41", "Seller contact point", Scope::kDocument,
     {UBL_SELLER "Contact/Name", CII_A "SellerTradeParty/DefinedTradeContact/PersonName",
      CII1_A "SellerTradeParty/DefinedTradeContact/PersonName"},
     nullptr, "SupplierParty/Contact/Name"},
    {Term::kContactPhone, "BT-42", "Seller contact telephone number", Scope::kDocument,
     {UBL_SELLER "Contact/Telephone",
      CII_A "SellerTradeParty/DefinedTradeContact/TelephoneUniversalCommunication/CompleteNumber",
      CII1_A "SellerTradeParty/DefinedTradeContact/TelephoneUniversalCommunication/CompleteNumber"},
     nullptr, "SupplierParty/Contact/Telephone"},
    {Term::kContactEmail, "BT-43", "Seller contact email address", Scope::kDocument,
     {UBL_SELLER "Contact/ElectronicMail",
      CII_A "SellerTradeParty/DefinedTradeContact/EmailURIUniversalCommunication/URIID",
      CII1_A "SellerTradeParty/DefinedTradeContact/EmailURIUniversalCommunication/URIID"},
     nullptr, "SupplierParty/Contact/EMail"},
    {Term::kBuyerName, "BT-44", "Buyer name", Scope::kDocument,
     {UBL_BUYER "PartyLegalEntity/RegistrationName", CII_A "BuyerTradeParty/Name",
      CII1_A "BuyerTradeParty/Name"},
     nullptr, "CustomerParty/PartyName"},
    {Term::kBuyerId, "BT-46", "Buyer identifier", Scope::kDocument,
     {UBL_BUYER "PartyIdentification/ID",
      CII_A "BuyerTradeParty/ID|" CII_A "BuyerTradeParty/GlobalID",
      CII1_A "BuyerTradeParty/ID|" CII1_A "BuyerTradeParty/GlobalID"},
     nullptr, "CustomerParty/PartyIdentification"},
    {Term::kBuyerRegister, "BT-47", "Buyer legal registration identifier", Scope::kDocument,
     {UBL_BUYER "PartyLegalEntity/CompanyID",
      CII_A "BuyerTradeParty/SpecifiedLegalOrganization/ID", ""},
     nullptr, "CustomerParty/CompanyRegisterID"},
    {Term::kBuyerVat, "BT-48", "Buyer VAT identifier", Scope::kDocument,
     {UBL_BUYER "PartyTaxScheme/CompanyID",
      CII_A "BuyerTradeParty/SpecifiedTaxRegistration/ID@schemeID=VA",
      CII1_A "BuyerTradeParty/SpecifiedTaxRegistration/ID@schemeID=VA"},
     nullptr, "CustomerParty/CompanyVATID"},
    {Term::kBuyerAddress, "BG-8", "Buyer postal address", Scope::kDocument,
     {UBL_BUYER "PostalAddress", CII_A "BuyerTradeParty/PostalTradeAddress",
      CII1_A "BuyerTradeParty/PostalTradeAddress"},
     nullptr, kDropped},
    {Term::kPayee, "BG-10", "Payee", Scope::kDocument,
     {"PayeeParty", CII_S "PayeeTradeParty", CII1_S "PayeeTradeParty"},
     kDropped, kDropped},
    {Term::kPaymentMeans, "BG-16", "Payment instructions", Scope::kDocument,
     {"PaymentMeans", CII_S "SpecifiedTradeSettlementPaymentMeans",
      CII1_S "SpecifiedTradeSettlementPaymentMeans"},
     "the one Payments/Payment", "PaymentMeans"},
    {Term::kMeansCode, "BT-81", "Payment means type code", Scope::kPaymentMeans,
     {"PaymentMeansCode", "TypeCode", "TypeCode"},
     "PaymentOptions: directdebit when the first is 49 or 59, else paymentorder",
     "PaymentMeans: 10 cash, 30 31 42 58 moneyTransfer, 48 54 55 creditCard, "
     "97 mutualOffset, others other"},
    {Term::kMeansText, "BT-82", "Payment means text", Scope::kPaymentMeans,
     {"", "Information", "Information"},
     kDropped, kDropped},
    {Term::kRemittance, "BT-83", "Remittance information", Scope::kDocument,
     {"PaymentMeans/PaymentID", CII_S "PaymentReference", CII1_S "PaymentReference"},
     "Payments/Payment/VariableSymbol when it is 1 to 10 digits, else "
     "Payments/Payment/OriginatorsReferenceInformation",
     kDropped},
    {Term::kIban, "BT-84", "Payment account identifier", Scope::kPaymentMeans,
     {"PayeeFinancialAccount/ID",
      "PayeePartyCreditorFinancialAccount/IBANID|PayeePartyCreditorFinancialAccount/ProprietaryID",
      "PayeePartyCreditorFinancialAccount/IBANID|PayeePartyCreditorFinancialAccount/ProprietaryID"},
     "Payments/Payment/BankAccounts/BankAccount/IBAN, blanks removed, every account in order "
     "(one that is no IBAN left out with a warning)",
     kDropped},
    {Term::kAccountName, "BT-85", "Payment account name", Scope::kPaymentMeans,
     {"PayeeFinancialAccount/Name", "PayeePartyCreditorFinancialAccount/AccountName",
      "PayeePartyCreditorFinancialAccount/AccountName"},
     kDropped, nullptr},
    {Term::kBic, "BT-86", "Payment service provider identifier", Scope::kPaymentMeans,
     {"PayeeFinancialAccount/FinancialInstitutionBranch/ID",
      "PayeeSpecifiedCreditorFinancialInstitution/BICID",
      "PayeeSpecifiedCreditorFinancialInstitution/BICID"},
     "Payments/Payment/BankAccounts/BankAccount/BIC; without it the accounts file's, then "
     "the BIC option's",
     nullptr},
    {Term::kCard, "BG-18", "Payment card information", Scope::kPaymentMeans,
     {"CardAccount", "ApplicableTradeSettlementFinancialCard", ""},
     kDropped, nullptr},
    {Term::kMandate, "BT-89", "Mandate reference identifier", Scope::kDocument,
     {"PaymentMeans/PaymentMandate/ID", CII_S "SpecifiedTradePaymentTerms/DirectDebitMandateID",
      CII1_S "SpecifiedTradePaymentTerms/DirectDebitMandateID"},
     "Payments/Payment/DirectDebitExt/MandateID (scheme SEPA, type one-off)", kDropped},
    {Term::kCreditor, "BT-90", "Bank assigned creditor identifier", Scope::kDocument,
     {UBL_SELLER "PartyIdentification/ID@schemeID=SEPA|PayeeParty/PartyIdentification/ID@schemeID=SEPA",
      CII_S "CreditorReferenceID", CII1_S "CreditorReferenceID"},
     "Payments/Payment/DirectDebitExt/CreditorID", kDropped},
    {Term::kDebitedAccount, "BT-91", "Debited account identifier", Scope::kDocument,
     {"PaymentMeans/PaymentMandate/PayerFinancialAccount/ID",
      CII_S "SpecifiedTradeSettlementPaymentMeans/PayerPartyDebtorFinancialAccount/IBANID",
      CII1_S "SpecifiedTradeSettlementPaymentMeans/PayerPartyDebtorFinancialAccount/IBANID"},
     "Payments/Payment/BankAccounts/BankAccount/IBAN of a direct debit without a BG-17 account",
     kDropped},
    {Term::kAmountDue, "BT-115", "Amount due for payment", Scope::kDocument,
     {"LegalMonetaryTotal/PayableAmount", CII_M "DuePayableAmount", CII1_M "DuePayableAmount"},
     "Payments/Payment/Amount; zero or below is refused: nothing to pay",
     "compared with the PayableAmount zarnex computes (a difference is a warning)"},
    {Term::kPrepaid, "BT-113", "Paid amount", Scope::kDocument,
     {"LegalMonetaryTotal/PrepaidAmount", CII_M "TotalPrepaidAmount", CII1_M "TotalPrepaidAmount"},
     nullptr, "MonetarySummary/PaidDepositsAmount (0 when absent)"},
    {Term::kRounding, "BT-114", "Rounding amount", Scope::kDocument,
     {"LegalMonetaryTotal/PayableRoundingAmount", CII_M "RoundingAmount", ""},
     nullptr, "MonetarySummary/PayableRoundingAmount (0 when absent)"},
    {Term::kTaxBreakdown, "BG-23", "VAT breakdown", Scope::kDocument,
     {"TaxTotal/TaxSubtotal", CII_S "ApplicableTradeTax", CII1_S "ApplicableTradeTax"},
     nullptr, "TaxCategorySummaries/TaxCategorySummary, one each (AlreadyClaimed amounts 0)"},
    {Term::kTaxBase, "BT-116", "VAT category taxable amount", Scope::kTaxBreakdown,
     {"TaxableAmount", "BasisAmount", "BasisAmount"},
     nullptr, "TaxCategorySummary/TaxExclusiveAmount"},
    {Term::kTaxAmount, "BT-117", "VAT category tax amount", Scope::kTaxBreakdown,
     {"TaxAmount", "CalculatedAmount", "CalculatedAmount"},
     nullptr, "TaxCategorySummary/TaxAmount"},
    {Term::kTaxCategory, "BT-118", "VAT category code", Scope::kTaxBreakdown,
     {"TaxCategory/ID", "CategoryCode", "CategoryCode"},
     nullptr, "not carried: a code other than S is a warning"},
    {Term::kTaxRate, "BT-119", "VAT category rate", Scope::kTaxBreakdown,
     {"TaxCategory/Percent", "RateApplicablePercent", "ApplicablePercent"},
     nullptr, "TaxCategorySummary/ClassifiedTaxCategory (the percentage / 100; 0 when absent)"},
    {Term::kExemptionReason, "BT-120", "VAT exemption reason text", Scope::kTaxBreakdown,
     {"TaxCategory/TaxExemptionReason", "ExemptionReason", "ExemptionReason"},
     nullptr, kDropped},
    {Term::kExemptionCode, "BT-121", "VAT exemption reason code", Scope::kTaxBreakdown,
     {"TaxCategory/TaxExemptionReasonCode", "ExemptionReasonCode", ""},
     nullptr, kDropped},
    {Term::kLine, "BG-25", "Invoice line", Scope::kDocument,
     {"InvoiceLine|CreditNoteLine", CII_T "IncludedSupplyChainTradeLineItem",
      CII1_T "IncludedSupplyChainTradeLineItem"},
     nullptr, "NumberOfInvoiceLines (their count; the lines themselves are not carried)"},
};

#undef CII_T
#undef CII_A
#undef CII_D
#undef CII_S
#undef CII_M
#undef CII1_T
#undef CII1_A
#undef CII1_D
#undef CII1_S
#undef CII1_M
#undef UBL_SELLER
#undef UBL_BUYER

// A linear scan of kRows. Every lookup of paths, labels and ids goes through it, so its cost grows
// with the number of rows.
const Row& row_of(Term term) {
  for (const Row& row : kRows) {
    if (row.term == term) return row;
  }
  // Every term has its row (the tests go through them all).
  return kRows[0];
}

// The root elements read, by local name and namespace.
struct Root {
  const char* name;
  const char* ns;
  // Picks which of a row's three paths columns the Reader uses.
  Syntax syntax;
};
// A root is known only when both its name and its namespace URI match one entry, so a
// CrossIndustryInvoice in any other namespace is refused. The ZUGFeRD 1.0 root selects kCii1, the
// third paths column.
constexpr Root kRoots[] = {
    {"Invoice", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2", Syntax::kUbl},
    {"CreditNote", "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2", Syntax::kUbl},
    {"CrossIndustryInvoice", "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100",
     Syntax::kCii},
    {"CrossIndustryDocument", "urn:ferd:CrossIndustryDocument:invoice:1p0", Syntax::kCii1},
};

// The type codes of credit notes (UNTDID 1001, as EN 16931 lists them).
constexpr std::string_view kCreditNoteCodes[] = {"81",  "83",  "261", "262", "296",
                                                 "308", "381", "396", "420", "458", "532"};

// Invoice sub-kinds by type code.
struct SubKind {
  std::string_view code;
  InvoiceKind kind;
};
// Only these five codes get a sub-kind of their own; map_invoice writes any other code as the
// root's default kind, with a warning. 381 is also among the credit note codes, so in an Invoice
// it becomes a CreditNote, while map_pay refuses it unless credits are allowed.
constexpr SubKind kSubKinds[] = {
    {"380", InvoiceKind::kInvoice},    {"325", InvoiceKind::kProformaInvoice},
    {"381", InvoiceKind::kCreditNote}, {"383", InvoiceKind::kDebitNote},
    {"386", InvoiceKind::kAdvanceInvoice},
};

// Invoice PaymentMeans bits by payment means code.
int payment_means_bit(std::string_view code) {
  // Each code sets one bit, and map_invoice ORs them over all payment means. Bits 2 and 4 are
  // never produced here. Any code not listed, including the direct debit codes 49 and 59, sets the
  // 'other' bit 6.
  if (code == "10") return 1 << 1;  // cash
  // The credit transfer codes, the same set is_transfer accepts, share bit 0 (moneyTransfer).
  if (code == "30" || code == "31" || code == "42" || code == "58") return 1 << 0;
  if (code == "48" || code == "54" || code == "55") return 1 << 3;  // creditCard
  if (code == "97") return 1 << 5;                                  // mutualOffset
  return 1 << 6;                                                    // other
}

// In map_pay only the first payment means' code is put through this test to decide whether the
// whole Pay is a direct debit; each later means is tested to see whether it has the same kind.
bool is_direct_debit(std::string_view code) { return code == "49" || code == "59"; }
// Codes that map_pay takes as a credit transfer without warning that it reads them as one.
bool is_transfer(std::string_view code) {
  return code == "30" || code == "31" || code == "42" || code == "58";
}

// Only these four ASCII bytes count as blanks. Other white space, such as a non-breaking space,
// stays in values and in IBANs.
bool is_blank_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Strips blanks from both ends without copying. The view returned points into the caller's text,
// which must outlive it.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank_byte(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank_byte(text.back())) text.remove_suffix(1);
  return text;
}

// An empty text is not all digits, so an empty remittance can never become a variable symbol.
bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A date as zarnex writes it: YYYYMMDD (CII's format 102) becomes
// YYYY-MM-DD; any other text is kept (the rules judge it).
std::string zarnex_date(std::string_view text) {
  // Example: "12345678" becomes "1234-56-78". A text with dashes or of another length passes
  // unchanged. The digits are not checked as a calendar date.
  if (text.size() == 8 && all_digits(text)) {
    std::string date(text.substr(0, 4));
    date.append("-").append(text.substr(4, 2)).append("-").append(text.substr(6, 2));
    return date;
  }
  return std::string(text);
}

// A text quoted in a message: escaped, and cut after about 80 bytes.
std::string quoted(std::string_view text) {
  // Advances by whole UTF-8 characters, so a multi-byte character is never split. The loop stops
  // at the first character boundary at or past byte 80, so the cut can keep a few bytes more than
  // 80.
  std::size_t end = 0;
  while (end < text.size() && end < 80) {
    const std::size_t n = decode_utf8(text, end).length;
    // A decode length of 0 still moves on by one byte, which keeps the loop from stalling on bytes
    // that do not decode.
    end += n == 0 ? 1 : n;
  }
  // Example: a 100-byte ASCII text gives its first 80 bytes in quotes, with "..." before the
  // closing quote. A 10-byte text is quoted whole.
  std::string out = "'" + escape_controls(text.substr(0, end));
  if (end < text.size()) out += "...";
  return out + "'";
}

// A value read: the element's text, blanks at its ends removed, and its line.
struct Value {
  // The element's text with its end blanks trimmed; text_of never stores an empty one.
  std::string text;
  // The line libxml2 gives for the element, used in warnings and in the places they name.
  int line = 0;
};

// One invoice being read.
class Reader {
 public:
  // Keeps references only. The libxml2 handle and the tree under root belong to the caller's
  // parse, which must outlive the Reader.
  Reader(const xml::LibXml2& lib, const xmlNode* root, Syntax syntax)
      : lib_(lib), root_(root), syntax_(syntax) {}

  Syntax syntax() const { return syntax_; }
  const xmlNode* root() const { return root_; }

  // The elements of @a term below @a base (the root for document rows), in
  // document order.
  std::vector<const xmlNode*> all(Term term, const xmlNode* base = nullptr) const {
    std::vector<const xmlNode*> found;
    // The syntax, cast to int, picks one of the row's three paths. An empty path for that syntax
    // gives an empty list, as with BT-32 in UBL.
    std::string_view paths = row_of(term).paths[static_cast<int>(syntax_)];
    // Alternatives are split at '|' and tried left to right, each from the same start node. For
    // BT-46 in CII, BuyerTradeParty/GlobalID is looked at only when no BuyerTradeParty/ID element
    // exists at all.
    while (!paths.empty()) {
      const std::size_t bar = paths.find('|');
      const std::string_view path = paths.substr(0, bar);
      // Without a base, the paths start at the root. Paths of a group-scoped row such as BT-84 are
      // relative to the group element passed as base.
      collect(base != nullptr ? base : root_, path, found);
      // The first alternative that is there counts.
      if (!found.empty() || bar == std::string_view::npos) break;
      paths.remove_prefix(bar + 1);
    }
    return found;
  }

  // The value of the first element of @a term below @a base that has text;
  // a status other than 0 for a text beyond the reader's bounds.
  int read(Term term, const xmlNode* base, std::optional<Value>& out) const {
    // Cleared first, so a caller sees no stale value when no element has text.
    out.reset();
    // An element that is empty or holds child elements is passed over and the next one is tried.
    // With two Note elements of which the first is blank, the second's text is returned.
    for (const xmlNode* node : all(term, base)) {
      // A nonzero status from reading a text stops the search at once and is returned unchanged.
      if (int status = text_of(node, row_of(term).id, out)) return status;
      if (out) return 0;
    }
    return 0;
  }

  // The text of @a node (null when it has none, or holds elements).
  int text_of(const xmlNode* node, const char* id, std::optional<Value>& out) const {
    out.reset();
    // A node with any element child gives no value. So group elements such as BG-16 or the buyer's
    // address are never read as text; only elements that hold text alone are.
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (child->type == XML_ELEMENT_NODE) return 0;
    }
    xml::ElementText text;
    if (int status = xml::xml_element_text(node, id, text)) return status;
    // A null text and a text of blanks alone both end with out empty and a status of 0.
    if (text.chars == nullptr) return 0;
    const std::string_view value = trimmed(text.chars);
    if (value.empty()) return 0;
    out = Value{std::string(value), static_cast<int>(lib_.xmlGetLineNo(node))};
    return 0;
  }

  int line_of(const xmlNode* node) const { return static_cast<int>(lib_.xmlGetLineNo(node)); }

 private:
  // Appends the elements at @a path below @a node.
  void collect(const xmlNode* node, std::string_view path,
               std::vector<const xmlNode*>& found) const {
    const std::size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    std::string_view attribute;
    std::string_view wanted;
    // A step may carry one condition, "name@attr=value". For "ID@schemeID=VA", step becomes "ID",
    // attribute "schemeID" and wanted "VA". The condition may sit on any step of the path, not
    // only the last.
    if (const std::size_t at = step.find('@'); at != std::string_view::npos) {
      const std::string_view condition = step.substr(at + 1);
      const std::size_t eq = condition.find('=');
      attribute = condition.substr(0, eq);
      wanted = condition.substr(eq + 1);
      step = step.substr(0, at);
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
      // Matching uses the element's local name alone, as libxml2 stores it, so elements are found
      // whatever their namespace prefix is.
      if (child->type != XML_ELEMENT_NODE || child->name == nullptr ||
          xml::as_chars(child->name) != step)
        continue;
      if (!attribute.empty() && !has_attribute(child, attribute, wanted)) continue;
      // On the last step, every matching child is kept in document order, so a repeating term such
      // as BG-16 or BG-23 yields each occurrence. Otherwise the rest of the path is followed below
      // each match.
      if (slash == std::string_view::npos)
        found.push_back(child);
      else
        collect(child, path.substr(slash + 1), found);
    }
  }

  bool has_attribute(const xmlNode* node, std::string_view name, std::string_view value) const {
    const std::string key(name);
    // The attribute's text is trimmed and then compared exactly, so case counts: schemeID="va"
    // does not match VA. A missing attribute never matches.
    xml::XmlCharPtr text(lib_.xmlGetProp(node, xml::as_xml_chars(key.c_str())));
    return text != nullptr && trimmed(xml::as_chars(text.get())) == value;
  }

  // Borrowed from the caller; none of them is owned here.
  const xml::LibXml2& lib_;
  const xmlNode* root_;
  Syntax syntax_;
};

// The findings of one reading.
class Warnings {
 public:
  // Appends to the caller's vector, which must outlive this object; map_einvoice passes its
  // Mapped::warnings.
  explicit Warnings(std::vector<Finding>& out) : out_(out) {}

  // The path also serves as the subject, so a warning names either the term ("BT-22") or its place
  // in a group ("BG-16[2]/BT-82"). A line of 0 is passed where a warning concerns no single
  // element.
  void add(std::string path, int line, std::string message) {
    Finding finding;
    finding.path = std::move(path);
    finding.line = line;
    finding.error_name = "warning";
    finding.subject = finding.path;
    finding.message = std::move(message);
    finding.severity = Severity::kWarning;
    out_.push_back(std::move(finding));
  }

 private:
  std::vector<Finding>& out_;
};

// The path of a term within the @a index-th (from 1) element of its group.
std::string item_path(const char* group, std::size_t index, const char* id) {
  // Example: ("BG-16", 2, "BT-84") gives "BG-16[2]/BT-84".
  return std::string(group) + "[" + std::to_string(index) + "]/" + id;
}

// Fails with ERROR_INVALID_VALUE: "<id> <label> <detail>".
int refuse(const Row& row, std::string detail) {
  // The detail is framed by spaces after the id. refuse(row_of(Term::kAmountDue), "is missing.")
  // sets the id BT-115 with " Amount due for payment is missing. ".
  return set_error_detail_owned(kInvalid, row.id, std::string(" ") + row.label + " " +
                                                      std::move(detail) + " ");
}

int read_amount(const Reader& reader, Term term, const xmlNode* base,
                std::optional<double>& out) {
  // An absent term leaves out empty and returns 0. Only a present text that parse_decimal rejects
  // fails, and the refusal names the term and quotes the text.
  out.reset();
  std::optional<Value> value;
  if (int status = reader.read(term, base, value)) return status;
  if (!value) return 0;
  double amount = 0;
  if (code::parse_decimal(value->text, &amount) != code::kNumberOk)
    return refuse(row_of(term), quoted(value->text) + " is not a number.");
  out = amount;
  return 0;
}

// warn_dropped uses it to tell an empty element apart from a group that holds elements but has no
// text of its own.
bool has_elements(const xmlNode* node) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) return true;
  }
  return false;
}

// Says what the invoice holds that the document of @a kind drops: every
// row whose target in that kind is kDropped, where the invoice has it.
void warn_dropped(const Reader& reader, EInvoiceKind kind, Warnings& warnings) {
  // The Pay or Invoice column is chosen once, and only rows marked kDropped in that column are
  // reported.
  const bool pay = kind == EInvoiceKind::kPay;
  const char* document = pay ? "a Pay" : "an Invoice";
  // The group elements are looked up once and reused for every group-scoped row below.
  const std::vector<const xmlNode*> means = reader.all(Term::kPaymentMeans);
  const std::vector<const xmlNode*> breakdowns = reader.all(Term::kTaxBreakdown);
  for (const Row& row : kRows) {
    if ((pay ? row.pay : row.invoice) != kDropped) continue;
    std::vector<std::pair<std::string, const xmlNode*>> places;
    auto gather = [&](const std::vector<const xmlNode*>& groups, const char* group) {
      for (std::size_t i = 0; i < groups.size(); ++i) {
        for (const xmlNode* node : reader.all(row.term, groups[i]))
          places.emplace_back(item_path(group, i + 1, row.id), node);
      }
    };
    // Document rows are searched from the root and reported by their id. Payment means and VAT
    // breakdown rows are searched inside each group and reported with the group's position, such
    // as "BG-16[1]/BT-82".
    if (row.scope == Scope::kDocument) {
      for (const xmlNode* node : reader.all(row.term)) places.emplace_back(row.id, node);
    } else if (row.scope == Scope::kPaymentMeans) {
      gather(means, "BG-16");
    } else {
      gather(breakdowns, "BG-23");
    }
    // Each occurrence gives its own warning, so two Note elements give two.
    for (auto& [path, node] : places) {
      std::optional<Value> value;
      // An over-long text is only left out of the message.
      if (reader.text_of(node, row.id, value) != 0) value.reset();
      // An empty element says nothing.
      if (!value && !has_elements(node)) continue;
      // Example: "Invoice note 'See terms' is not carried by an Invoice document." A group such as
      // BG-10 has no text of its own and is named without a value.
      std::string message = std::string(row.label) + (value ? " " + quoted(value->text) : "") +
                            " is not carried by " + document + " document.";
      warnings.add(std::move(path), reader.line_of(node), std::move(message));
    }
  }
}

// ------------------------------------------------------------------- Pay

// The BIC of @a iban in the accounts text, or an empty text; a status for
// a malformed line.
int bic_from_accounts(std::string_view accounts, std::string_view iban, std::string& bic) {
  // Counts every line read, blank and comment lines included, so the number in an error is the
  // file's own line number.
  std::size_t number = 0;
  while (!accounts.empty()) {
    const std::size_t end = accounts.find('\n');
    std::string_view line = accounts.substr(0, end);
    // The last line needs no newline. When none is found, the rest becomes empty and the loop ends
    // after this line.
    accounts = end == std::string_view::npos ? std::string_view() : accounts.substr(end + 1);
    ++number;
    // A CR before the newline is dropped, so files with CRLF line ends read the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Lines that are blank and lines whose first non-blank byte is '#' are skipped.
    if (trimmed(line).empty() || trimmed(line).front() == '#') continue;
    const std::size_t tab = line.find('\t');
    std::string account;
    // The account is everything before the first tab, with blanks removed, so "GB12 ABCD" and
    // "GB12ABCD" are the same account. Its letters are kept as written.
    for (char c : line.substr(0, tab)) {
      if (!is_blank_byte(c)) account += c;
    }
    const std::string_view code =
        tab == std::string_view::npos ? std::string_view() : trimmed(line.substr(tab + 1));
    // Every line read up to a match must be well formed. A missing tab, an empty account or a code
    // that is_bic rejects fails the whole mapping, even on a line for another account.
    if (account.empty() || !checking::is_bic(code)) {
      return set_error_detail_owned(
          kInvalid, "Accounts",
          " line " + std::to_string(number) + " is not IBAN<TAB>BIC: " + quoted(line) + ". ");
    }
    // The first matching line wins and later lines are not read. With no match, bic is left
    // untouched and 0 is returned.
    if (account == iban) {
      bic = code;
      return 0;
    }
  }
  return 0;
}

// An account read from the invoice, its IBAN made plain.
struct Account {
  // The upper-case, blank-free IBAN that passed check_iban; it is used to find duplicates and to
  // look up a BIC.
  std::string iban;
  // The BIC read from the same payment means, if there is one. It is checked with is_bic only when
  // the Pay is written.
  std::optional<Value> bic;
  std::string path;  // of its IBAN
  // Line of the IBAN's element.
  int line = 0;
};

// The IBAN of an account's text: blanks removed, letters made upper case;
// empty when the text is no IBAN (two letters and two digits first).
std::string plain_iban(std::string_view text) {
  // Example: "gb12 abcd 0000" becomes "GB12ABCD0000". A text with fewer than five bytes once
  // blanks are gone, or one that does not start with two letters and two digits, gives an empty
  // text, which add_account takes as no IBAN.
  std::string iban;
  for (char c : text) {
    if (is_blank_byte(c)) continue;
    iban += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (iban.size() < 5 || !letter(iban[0]) || !letter(iban[1]) || !digit(iban[2]) ||
      !digit(iban[3]))
    return {};
  return iban;
}

// Adds the account of @a text (at @a path) to @a accounts: an IBAN whose
// form, length or check digits are wrong fails; a text that is no IBAN is
// left out with a warning, and so is an account given twice.
int add_account(const Value& text, std::string path, std::optional<Value> bic,
                std::vector<Account>& accounts, Warnings& warnings) {
  // There are three outcomes, checked in this order. Text without the IBAN form gives a warning
  // and is skipped. An IBAN that fails check_iban fails the mapping. An IBAN already kept gives a
  // warning and is skipped, and the first one keeps its path and BIC.
  const std::string iban = plain_iban(text.text);
  if (iban.empty()) {
    warnings.add(path, text.line,
                 "Payment account " + quoted(text.text) +
                     " is not an IBAN, which a code needs: it is left out.");
    return 0;
  }
  // The problem's detail is appended straight after the quoted IBAN, so it supplies its own
  // wording and ending.
  if (std::optional<checking::ValueProblem> problem = checking::check_iban(iban)) {
    return set_error_detail_owned(kInvalid, row_of(Term::kIban).id,
                                  " IBAN " + quoted(iban) + problem->detail);
  }
  // Duplicates are compared after plain_iban, so the same account written with different blanks or
  // letter case is kept once.
  for (const Account& kept : accounts) {
    if (kept.iban == iban) {
      warnings.add(path, text.line, "Account " + iban + " is given twice: it is kept once.");
      return 0;
    }
  }
  // Accounts keep the order of their first appearance, and the BankAccounts are written in that
  // order.
  accounts.push_back(Account{iban, std::move(bic), std::move(path), text.line});
  return 0;
}

int map_pay(const Reader& reader, const EInvoiceOptions& options, Warnings& warnings,
            DocumentPtr& out) {
  // Steps run in a fixed order, and the first failure returns at once: invoice number, whether
  // there is anything to pay, currency, due date and remittance, then accounts, BICs and direct
  // debit data. out is set only at the very end, so a failure leaves it as it was.
  auto pay = new_pay();
  std::optional<Value> value;
  if (int status = reader.read(Term::kInvoiceId, nullptr, value)) return status;
  // The invoice number is optional here; a Pay is still built without it.
  if (value) pay->InvoiceID = value->text;

  // Something to pay.
  std::optional<Value> type;
  if (int status = reader.read(Term::kTypeCode, nullptr, type)) return status;
  // A UBL CreditNote root counts as a credit whatever its type code says.
  const bool credit_root = xml::node_name_is(reader.root(), "CreditNote");
  const bool credit =
      credit_root || (type && std::find(std::begin(kCreditNoteCodes), std::end(kCreditNoteCodes),
                                        type->text) != std::end(kCreditNoteCodes));
  std::optional<double> amount;
  if (int status = read_amount(reader, Term::kAmountDue, nullptr, amount)) return status;
  // The amount is needed even when credits are allowed, because it becomes the payment's Amount.
  if (!amount) return refuse(row_of(Term::kAmountDue), "is missing.");
  const std::string amount_text = code::format_decimal(*amount);
  constexpr char kAllow[] =
      ": nothing to pay (--einvoice_allow_credit reads it all the same).";
  if (!options.allow_credit) {
    if (credit) {
      // Without a type code, a credit can only come from the CreditNote root, so the message uses
      // 381 as its code.
      return refuse(row_of(Term::kTypeCode),
                    (type ? type->text : std::string("381")) + " is a credit note" + kAllow);
    }
    // Written as !(amount > 0), so zero, negative amounts and a NaN are all refused.
    if (!(*amount > 0)) return refuse(row_of(Term::kAmountDue), amount_text + " is not above zero" + kAllow);
  } else if (credit || !(*amount > 0)) {
    warnings.add(row_of(Term::kAmountDue).id, 0,
                 "Nothing to pay (a credit note, or an amount due of " + amount_text +
                     "): read all the same, as asked.");
  }
  std::optional<Value> currency;
  if (int status = reader.read(Term::kCurrency, nullptr, currency)) return status;
  // The currency is needed because it becomes the payment's CurrencyCode.
  if (!currency) return refuse(row_of(Term::kCurrency), "is missing.");

  auto payment = std::make_unique<Payment>();
  set_decimal(payment->Amount, *amount);
  payment->CurrencyCode = currency->text;
  std::optional<Value> due;
  if (int status = reader.read(Term::kDueDate, nullptr, due)) return status;
  // A CII date like "12345678" becomes "1234-56-78"; UBL dates pass unchanged.
  if (due) payment->PaymentDueDate = zarnex_date(due->text);
  std::optional<Value> remittance;
  if (int status = reader.read(Term::kRemittance, nullptr, remittance)) return status;
  if (remittance) {
    // Example: "0012345" (seven digits) becomes the VariableSymbol. An 11-digit text, or one with
    // letters, goes to OriginatorsReferenceInformation.
    if (all_digits(remittance->text) && remittance->text.size() <= 10)
      payment->VariableSymbol = remittance->text;
    else
      payment->OriginatorsReferenceInformation = remittance->text;
  }

  // The accounts, and how they are paid.
  const std::vector<const xmlNode*> means = reader.all(Term::kPaymentMeans);
  // Only the first payment means' code chooses between direct debit and credit transfer. With no
  // BG-16 at all, or no code in the first one, the Pay is a credit transfer.
  std::optional<Value> first_code;
  if (!means.empty()) {
    if (int status = reader.read(Term::kMeansCode, means.front(), first_code)) return status;
  }
  const bool direct_debit = first_code && is_direct_debit(first_code->text);
  std::vector<Account> accounts;
  for (std::size_t i = 0; i < means.size(); ++i) {
    std::optional<Value> code;
    if (int status = reader.read(Term::kMeansCode, means[i], code)) return status;
    const std::string code_text = code ? code->text : std::string();
    std::optional<Value> iban;
    if (int status = reader.read(Term::kIban, means[i], iban)) return status;
    // A means of the other kind than the first is left out with a warning, even when it names an
    // account. A means without a code counts as not a direct debit.
    if (is_direct_debit(code_text) != direct_debit) {
      warnings.add(item_path("BG-16", i + 1, row_of(Term::kMeansCode).id), code ? code->line : 0,
                   "Payment means " + quoted(code_text) + " is not of the first one's kind (" +
                       (direct_debit ? "a direct debit" : "a credit transfer") +
                       "): it is left out.");
      continue;
    }
    // A means of the right kind that names no account, such as a card payment, is skipped without
    // a warning.
    if (!iban) continue;
    // A code outside the transfer set, such as 10 or 48, that names an account is still used, with
    // a warning that it is read as a credit transfer.
    if (!is_transfer(code_text) && !direct_debit) {
      warnings.add(item_path("BG-16", i + 1, row_of(Term::kMeansCode).id), code ? code->line : 0,
                   "Payment means code " + quoted(code_text) +
                       " is read as a credit transfer to its account.");
    }
    std::optional<Value> bic;
    // The BIC is read from the same means as the IBAN, so it never pairs with another means'
    // account. Only the first account with text in each means is used, because read stops there.
    if (int status = reader.read(Term::kBic, means[i], bic)) return status;
    if (int status = add_account(*iban, item_path("BG-16", i + 1, row_of(Term::kIban).id),
                                 std::move(bic), accounts, warnings))
      return status;
  }
  // BT-91 is only a fallback for a direct debit whose means named no usable account. It has no BIC
  // of its own, so the accounts file or the option must supply one.
  if (direct_debit && accounts.empty()) {
    std::optional<Value> debited;
    if (int status = reader.read(Term::kDebitedAccount, nullptr, debited)) return status;
    if (debited) {
      if (int status = add_account(*debited, row_of(Term::kDebitedAccount).id, std::nullopt,
                                   accounts, warnings))
        return status;
    }
  }
  // No IBAN passed, either from the means or from the fallback, so there is no account to pay from
  // or to.
  if (accounts.empty()) {
    return set_error_detail(kInvalid, "BG-17",
                            direct_debit
                                ? " No account to pay from: the direct debit names no IBAN "
                                  "(BT-84 or BT-91). "
                                : " No account to pay to: the invoice names no IBAN for a "
                                  "credit transfer (BT-84). ");
  }
  // The BIC option is checked even when every account has its own BIC, so a malformed option
  // always fails.
  if (!options.bic.empty() && !checking::is_bic(options.bic)) {
    return set_error_detail_owned(kInvalid, "BIC",
                                  " " + quoted(options.bic) + " given for the accounts is not a "
                                                              "BIC (ISO 9362). ");
  }
  payment->BankAccounts.emplace();
  // Each account gets its BIC from the invoice first, then from the accounts file's entry for that
  // IBAN, then from the option. With none of these, the mapping fails and the message names both
  // options.
  for (const Account& account : accounts) {
    auto bank = std::make_unique<BankAccount>();
    bank->IBAN = account.iban;
    if (account.bic) {
      // A BIC from the invoice is never replaced by the file or the option, and one that is_bic
      // rejects fails the mapping.
      if (!checking::is_bic(account.bic->text)) {
        return refuse(row_of(Term::kBic), quoted(account.bic->text) + " of account " +
                                              account.iban + " is not a BIC (ISO 9362).");
      }
      bank->BIC = account.bic->text;
    } else {
      std::string bic;
      // The accounts file is read again for each account that has no BIC of its own.
      if (int status = bic_from_accounts(options.accounts, account.iban, bic)) return status;
      if (bic.empty()) bic = options.bic;
      if (bic.empty()) {
        return set_error_detail_owned(
            kInvalid, row_of(Term::kBic).id,
            " The account " + account.iban +
                " has no BIC, and none is guessed: give it with --einvoice_bic=BIC, or in a "
                "file of IBAN<TAB>BIC lines with --einvoice_accounts=FILE. ");
      }
      bank->BIC = std::move(bic);
    }
    payment->BankAccounts->append(std::move(bank));
  }

  // PaymentOptions holds either kDirectDebit or kPaymentOrder, chosen by the first means' code.
  if (direct_debit) {
    set_int(payment->PaymentOptions, kDirectDebit);
    auto debit = std::make_unique<DirectDebitExt>();
    // 1 and 0 are the scheme and type that the BT-89 row's Pay column describes as SEPA and
    // one-off.
    set_int(debit->DirectDebitScheme, 1);
    set_int(debit->DirectDebitType, 0);
    std::optional<Value> mandate;
    std::optional<Value> creditor;
    // Mandate and creditor are read only now, after the accounts, so an account error is reported
    // before a missing mandate.
    if (int status = reader.read(Term::kMandate, nullptr, mandate)) return status;
    if (int status = reader.read(Term::kCreditor, nullptr, creditor)) return status;
    if (!mandate) return refuse(row_of(Term::kMandate), "is missing: a direct debit needs it.");
    if (!creditor) return refuse(row_of(Term::kCreditor), "is missing: a direct debit needs it.");
    debit->MandateID = mandate->text;
    debit->CreditorID = creditor->text;
    payment->DirectDebitExt = std::move(debit);
    // first_code is present here, because direct_debit can only be true when it was read.
    warnings.add(row_of(Term::kMeansCode).id, first_code->line,
                 "The direct debit is written as a one-off SEPA debit: the invoice does not say "
                 "whether it recurs.");
  } else {
    set_int(payment->PaymentOptions, kPaymentOrder);
  }
  // The Pay always holds exactly one Payment.
  pay->Payments.emplace();
  pay->Payments->append(std::move(payment));
  out = std::move(pay);
  return 0;
}

// ---------------------------------------------------------------- Invoice

// Sets @a target to the value of @a term, when the invoice has it.
int copy_text(const Reader& reader, Term term, StringValue& target, bool date = false) {
  std::optional<Value> value;
  if (int status = reader.read(term, nullptr, value)) return status;
  if (value) target = date ? zarnex_date(value->text) : value->text;
  return 0;
}

int map_parties(const Reader& reader, Invoice& invoice) {
  // The four parts are built first because the target pointers in texts point into them; they are
  // joined together after the loop.
  auto supplier = std::make_unique<SupplierParty>();
  auto address = std::make_unique<PostalAddress>();
  auto contact = std::make_unique<Contact>();
  auto customer = std::make_unique<CustomerParty>();
  const std::pair<Term, StringValue*> texts[] = {
      {Term::kSellerName, &supplier->PartyName},
      {Term::kSellerRegister, &supplier->CompanyRegisterID},
      {Term::kSellerVat, &supplier->CompanyVATID},
      {Term::kSellerTaxRegistration, &supplier->CompanyTaxID},
      {Term::kSellerStreet, &address->StreetName},
      {Term::kSellerCity, &address->CityName},
      {Term::kSellerPostcode, &address->PostalZone},
      {Term::kSellerSubdivision, &address->State},
      {Term::kSellerCountry, &address->Country},
      {Term::kContactName, &contact->Name},
      {Term::kContactPhone, &contact->Telephone},
      {Term::kContactEmail, &contact->EMail},
      {Term::kBuyerName, &customer->PartyName},
      {Term::kBuyerId, &customer->PartyIdentification},
      {Term::kBuyerRegister, &customer->CompanyRegisterID},
      {Term::kBuyerVat, &customer->CompanyVATID},
  };
  // Fills each target from its term; an absent term leaves its field unset.
  for (const auto& [term, target] : texts) {
    if (int status = copy_text(reader, term, *target)) return status;
  }
  // EN 16931 names countries by their two letters, zarnex by three; a
  // code that names no country is kept for the rules to refuse.
  if (address->Country) {
    // A two-letter code the table knows is replaced by its three-letter form. An empty result
    // leaves the code as read.
    if (std::string_view alpha3 = tables::country_alpha3(*address->Country); !alpha3.empty())
      address->Country = std::string(alpha3);
  }
  // The contact is attached only when one of its three fields was found. The postal address and
  // the customer party are attached even when empty.
  if (contact->Name || contact->Telephone || contact->EMail)
    supplier->Contact = std::move(contact);
  supplier->PostalAddress = std::move(address);
  invoice.SupplierParty = std::move(supplier);
  invoice.CustomerParty = std::move(customer);
  return 0;
}

int map_tax(const Reader& reader, Invoice& invoice, Warnings& warnings, double& total) {
  // Each BG-23 element becomes one summary, in order. TaxCategorySummaries is created even when
  // there is none.
  const std::vector<const xmlNode*> breakdowns = reader.all(Term::kTaxBreakdown);
  invoice.TaxCategorySummaries.emplace();
  for (std::size_t i = 0; i < breakdowns.size(); ++i) {
    auto summary = std::make_unique<TaxCategorySummary>();
    std::optional<double> base;
    std::optional<double> tax;
    std::optional<double> percent;
    if (int status = read_amount(reader, Term::kTaxBase, breakdowns[i], base)) return status;
    if (int status = read_amount(reader, Term::kTaxAmount, breakdowns[i], tax)) return status;
    if (int status = read_amount(reader, Term::kTaxRate, breakdowns[i], percent)) return status;
    std::optional<Value> category;
    if (int status = reader.read(Term::kTaxCategory, breakdowns[i], category)) return status;
    // A category code other than S, such as Z or E, gives a warning, because only the rate is
    // kept. An absent code gives no warning.
    if (category && category->text != "S") {
      warnings.add(item_path("BG-23", i + 1, row_of(Term::kTaxCategory).id), category->line,
                   "VAT category " + quoted(category->text) +
                       " is not carried: the summary holds its rate alone.");
    }
    // Base and tax stay absent in the summary when the breakdown lacks them, but they count as 0
    // in the total.
    summary->TaxExclusiveAmount = base;
    summary->TaxAmount = tax;
    // The percentage is stored as a fraction: 19 becomes 0.19, and a missing rate becomes 0.
    set_decimal(summary->ClassifiedTaxCategory, percent.value_or(0) / 100);
    set_decimal(summary->AlreadyClaimedTaxExclusiveAmount, 0);
    set_decimal(summary->AlreadyClaimedTaxAmount, 0);
    // total is the running sum of base plus tax over all breakdowns. With 100 + 19 and 50 + 3.5 it
    // reaches 172.5. It is only added to, so the caller must start it at 0.
    total += base.value_or(0) + tax.value_or(0);
    invoice.TaxCategorySummaries->append(std::move(summary));
  }
  return 0;
}

int map_invoice(const Reader& reader, Warnings& warnings, DocumentPtr& out) {
  auto invoice = new_invoice();
  // Plain texts are copied as read; absent terms leave their fields unset.
  const std::pair<Term, StringValue*> texts[] = {
      {Term::kInvoiceId, &invoice->InvoiceID},
      {Term::kOrderReference, &invoice->OrderID},
      {Term::kDespatchReference, &invoice->DeliveryNoteID},
      {Term::kCurrency, &invoice->LocalCurrencyCode},
  };
  for (const auto& [term, target] : texts) {
    if (int status = copy_text(reader, term, *target)) return status;
  }
  // Both dates go through zarnex_date.
  if (int status = copy_text(reader, Term::kIssueDate, invoice->IssueDate, true)) return status;
  if (int status = copy_text(reader, Term::kTaxPointDate, invoice->TaxPointDate, true))
    return status;

  std::optional<Value> type;
  if (int status = reader.read(Term::kTypeCode, nullptr, type)) return status;
  // The root sets the default kind: a UBL CreditNote root gives a CreditNote, and every other root
  // an Invoice.
  InvoiceKind kind = xml::node_name_is(reader.root(), "CreditNote") ? InvoiceKind::kCreditNote
                                                                    : InvoiceKind::kInvoice;
  // A known type code overrides the root, so an Invoice root with 381 becomes a CreditNote, and a
  // CreditNote root with 380 an Invoice. An unknown code such as 389 keeps the default and gives a
  // warning.
  if (type) {
    const auto* found = std::find_if(std::begin(kSubKinds), std::end(kSubKinds),
                                     [&](const SubKind& s) { return s.code == type->text; });
    if (found != std::end(kSubKinds)) {
      kind = found->kind;
    } else {
      warnings.add(row_of(Term::kTypeCode).id, type->line,
                   "Invoice type code " + quoted(type->text) + " has no sub-kind of its own: it is "
                   "written as " + (kind == InvoiceKind::kCreditNote ? "a CreditNote." : "an Invoice."));
    }
  }
  // The sub-kind is stored as the enum's integer value.
  invoice->header.set_sub_kind(static_cast<int>(kind));

  if (int status = map_parties(reader, *invoice)) return status;
  // Lines are only counted. Only the first alternative path that is found counts, so UBL
  // InvoiceLine and CreditNoteLine elements are never added together.
  set_int(invoice->NumberOfInvoiceLines,
          static_cast<std::int32_t>(reader.all(Term::kLine).size()));
  double total = 0;
  // map_tax must run before the payable check below, because it supplies total.
  if (int status = map_tax(reader, *invoice, warnings, total)) return status;

  std::optional<double> prepaid;
  std::optional<double> rounding;
  std::optional<double> due;
  if (int status = read_amount(reader, Term::kPrepaid, nullptr, prepaid)) return status;
  if (int status = read_amount(reader, Term::kRounding, nullptr, rounding)) return status;
  if (int status = read_amount(reader, Term::kAmountDue, nullptr, due)) return status;
  auto summary = std::make_unique<MonetarySummary>();
  set_decimal(summary->PaidDepositsAmount, prepaid.value_or(0));
  set_decimal(summary->PayableRoundingAmount, rounding.value_or(0));
  invoice->MonetarySummary = std::move(summary);
  // Example: breakdowns totalling 119, prepaid 20 and rounding 0.01 give 99.01. A stated due of 99
  // differs by 0.01 and gives a warning; 99.006 would not, since the tolerance is half a cent.
  const double payable = total - prepaid.value_or(0) + rounding.value_or(0);
  // No comparison is made when the invoice states no amount due.
  if (due && std::fabs(payable - *due) > 0.005) {
    warnings.add(row_of(Term::kAmountDue).id, 0,
                 "Amount due " + code::format_decimal(*due) + " differs from the " +
                     code::format_decimal(payable) +
                     " the Invoice's summaries give (VAT breakdowns less the paid amount plus "
                     "rounding).");
  }

  // Unlike map_pay, this counts every payment means. Codes 30 and 58 give 1, and codes 30 and 10
  // give 3. A means without a code adds nothing.
  int means_bits = 0;
  for (const xmlNode* means : reader.all(Term::kPaymentMeans)) {
    std::optional<Value> code;
    if (int status = reader.read(Term::kMeansCode, means, code)) return status;
    if (code) means_bits |= payment_means_bit(code->text);
  }
  // When no means has a code, PaymentMeans stays unset rather than being set to 0.
  if (means_bits != 0) set_int(invoice->PaymentMeans, means_bits);
  out = std::move(invoice);
  return 0;
}

}  // namespace

// Exposes the whole mapping table, in its written order, to callers outside this file.
std::span<const Row> rows() { return kRows; }

int map_einvoice(std::string_view xml_text, const EInvoiceOptions& options, Mapped& out) {
  // parse owns the document tree. root and the Reader point into it, so they are used only while
  // parse is alive.
  xml::XmlParse parse(xml_text);
  if (int status = parse.status()) return status;
  const xmlNode* root = parse.root();
  // A root element with no namespace matches no kRoots entry, since every entry names a namespace.
  const char* ns = root->ns != nullptr && root->ns->href != nullptr
                       ? xml::as_chars(root->ns->href)
                       : "";
  // The local name and the namespace must both match one entry.
  const auto* known = std::find_if(std::begin(kRoots), std::end(kRoots), [&](const Root& r) {
    return xml::node_name_is(root, r.name) && std::strcmp(ns, r.ns) == 0;
  });
  if (known == std::end(kRoots)) {
    return set_error_detail_owned(
        ErrorCode::kUnknownDocument, "Not an EN 16931 invoice:",
        " the root element is " + quoted(xml::as_chars(root->name)) +
            (*ns != '\0' ? " in the namespace " + quoted(ns) : std::string(" in no namespace")) +
            "; a UBL 2.1 Invoice or CreditNote or a CII CrossIndustryInvoice is read. ");
  }
  Reader reader(parse.lib(), root, known->syntax);
  // Warnings from an earlier call are cleared. On failure, the warnings gathered so far stay in
  // out.warnings, and out.document is left as it was.
  out.warnings.clear();
  Warnings warnings(out.warnings);
  const int status = options.kind == EInvoiceKind::kPay
                         ? map_pay(reader, options, warnings, out.document)
                         : map_invoice(reader, warnings, out.document);
  if (status != 0) return status;
  // Warnings about dropped terms are added only after a successful mapping, so they come after the
  // mapper's own warnings.
  warn_dropped(reader, options.kind, warnings);
  return 0;
}

}  // namespace zarnex::einvoice
