#ifndef ZARNEX_MODEL_ELEMENT_TABLES_H_
#define ZARNEX_MODEL_ELEMENT_TABLES_H_

// The elements of every record of the three documents, once: names,
// members and kinds of value, in the order the writers write them (which is
// the order of the XML schemas, not always the record's field order). The
// XML form (xml/*_xml.cc), the JSON form (json/*_json.cc, member for member
// the XML tree) and strict checking's element trees (check/grammar.cc) are
// all made from these tables.

#include "model/elements.h"
#include "model/invoice.h"
#include "model/invoice_items.h"
#include "model/pay.h"
#include "model/vocabulary.h"

namespace zarnex {

// Pay.

template <>
struct ElementsOf<BankAccount>
    : ElementList<TextElement<"IBAN", &BankAccount::IBAN, TextForm::kIban>,
                  TextElement<"BIC", &BankAccount::BIC, TextForm::kBic>> {};

template <>
struct ElementsOf<StandingOrderExt>
    : ElementList<
          IntegerElement<"Day", &StandingOrderExt::Day>,
          FlagsElement<"Month", &StandingOrderExt::Month, kMonthNames>,
          CodeElement<"Periodicity", &StandingOrderExt::Periodicity,
                      kPeriodicityNames, kPeriodicityCodes>,
          DateElement<"LastDate", &StandingOrderExt::LastDate>> {};

// OriginatorsReferenceInformation comes after ContractID here, unlike in
// the record.
template <>
struct ElementsOf<DirectDebitExt>
    : ElementList<
          EnumElement<"DirectDebitScheme", &DirectDebitExt::DirectDebitScheme,
                      kDirectDebitSchemeNames>,
          EnumElement<"DirectDebitType", &DirectDebitExt::DirectDebitType,
                      kDirectDebitTypeNames>,
          TextElement<"VariableSymbol", &DirectDebitExt::VariableSymbol>,
          TextElement<"SpecificSymbol", &DirectDebitExt::SpecificSymbol>,
          TextElement<"MandateID", &DirectDebitExt::MandateID>,
          TextElement<"CreditorID", &DirectDebitExt::CreditorID>,
          TextElement<"ContractID", &DirectDebitExt::ContractID>,
          TextElement<"OriginatorsReferenceInformation",
                      &DirectDebitExt::OriginatorsReferenceInformation>,
          DecimalElement<"MaxAmount", &DirectDebitExt::MaxAmount>,
          DateElement<"ValidTillDate", &DirectDebitExt::ValidTillDate>> {};

template <>
struct ElementsOf<Payment>
    : ElementList<
          FlagsElement<"PaymentOptions", &Payment::PaymentOptions,
                       kPaymentOptionsNames>,
          DecimalElement<"Amount", &Payment::Amount>,
          TextElement<"CurrencyCode", &Payment::CurrencyCode,
                      TextForm::kCurrency>,
          DateElement<"PaymentDueDate", &Payment::PaymentDueDate>,
          TextElement<"VariableSymbol", &Payment::VariableSymbol>,
          TextElement<"ConstantSymbol", &Payment::ConstantSymbol>,
          TextElement<"SpecificSymbol", &Payment::SpecificSymbol>,
          TextElement<"OriginatorsReferenceInformation",
                      &Payment::OriginatorsReferenceInformation>,
          TextElement<"PaymentNote", &Payment::PaymentNote>,
          ListElement<"BankAccounts", "BankAccount", &Payment::BankAccounts>,
          RecordElement<"StandingOrderExt", &Payment::StandingOrderExt>,
          RecordElement<"DirectDebitExt", &Payment::DirectDebitExt>> {};

template <>
struct ElementsOf<Pay>
    : ElementList<TextElement<"InvoiceID", &Pay::InvoiceID>,
                  ListElement<"Payments", "Payment", &Pay::Payments>> {};

// Invoice. The derived amounts are written (decoding computes them) but
// never read.

template <>
struct ElementsOf<PostalAddress>
    : ElementList<
          TextElement<"StreetName", &PostalAddress::StreetName>,
          TextElement<"BuildingNumber", &PostalAddress::BuildingNumber>,
          TextElement<"CityName", &PostalAddress::CityName>,
          TextElement<"PostalZone", &PostalAddress::PostalZone>,
          TextElement<"State", &PostalAddress::State>,
          TextElement<"Country", &PostalAddress::Country,
                      TextForm::kCountry>> {};

template <>
struct ElementsOf<Contact>
    : ElementList<TextElement<"Name", &Contact::Name>,
                  TextElement<"Telephone", &Contact::Telephone>,
                  TextElement<"EMail", &Contact::EMail>> {};

template <>
struct ElementsOf<SupplierParty>
    : ElementList<
          TextElement<"PartyName", &SupplierParty::PartyName>,
          TextElement<"CompanyTaxID", &SupplierParty::CompanyTaxID>,
          TextElement<"CompanyVATID", &SupplierParty::CompanyVATID>,
          TextElement<"CompanyRegisterID", &SupplierParty::CompanyRegisterID>,
          RecordElement<"PostalAddress", &SupplierParty::PostalAddress>,
          RecordElement<"Contact", &SupplierParty::Contact>> {};

template <>
struct ElementsOf<CustomerParty>
    : ElementList<
          TextElement<"PartyName", &CustomerParty::PartyName>,
          TextElement<"CompanyTaxID", &CustomerParty::CompanyTaxID>,
          TextElement<"CompanyVATID", &CustomerParty::CompanyVATID>,
          TextElement<"CompanyRegisterID", &CustomerParty::CompanyRegisterID>,
          TextElement<"PartyIdentification",
                      &CustomerParty::PartyIdentification>> {};

template <>
struct ElementsOf<SingleInvoiceLine>
    : ElementList<
          TextElement<"OrderLineID", &SingleInvoiceLine::OrderLineID>,
          TextElement<"DeliveryNoteLineID",
                      &SingleInvoiceLine::DeliveryNoteLineID>,
          TextElement<"ItemName", &SingleInvoiceLine::ItemName>,
          TextElement<"ItemEANCode", &SingleInvoiceLine::ItemEANCode>,
          DateElement<"PeriodFromDate", &SingleInvoiceLine::PeriodFromDate>,
          DateElement<"PeriodToDate", &SingleInvoiceLine::PeriodToDate>,
          DecimalElement<"InvoicedQuantity",
                         &SingleInvoiceLine::InvoicedQuantity>,
          DerivedElement<"UnitPriceTaxExclusiveAmount",
                         &SingleInvoiceLine::UnitPriceTaxExclusiveAmount>,
          DerivedElement<"UnitPriceTaxInclusiveAmount",
                         &SingleInvoiceLine::UnitPriceTaxInclusiveAmount>,
          DerivedElement<"UnitPriceTaxAmount",
                         &SingleInvoiceLine::UnitPriceTaxAmount>> {};

template <>
struct ElementsOf<TaxCategorySummary>
    : ElementList<
          DecimalElement<"ClassifiedTaxCategory",
                         &TaxCategorySummary::ClassifiedTaxCategory>,
          DecimalElement<"TaxExclusiveAmount",
                         &TaxCategorySummary::TaxExclusiveAmount>,
          DerivedElement<"TaxInclusiveAmount",
                         &TaxCategorySummary::TaxInclusiveAmount>,
          DecimalElement<"TaxAmount", &TaxCategorySummary::TaxAmount>,
          DecimalElement<"AlreadyClaimedTaxExclusiveAmount",
                         &TaxCategorySummary::AlreadyClaimedTaxExclusiveAmount>,
          DerivedElement<"AlreadyClaimedTaxInclusiveAmount",
                         &TaxCategorySummary::AlreadyClaimedTaxInclusiveAmount>,
          DecimalElement<"AlreadyClaimedTaxAmount",
                         &TaxCategorySummary::AlreadyClaimedTaxAmount>,
          DerivedElement<"DifferenceTaxExclusiveAmount",
                         &TaxCategorySummary::DifferenceTaxExclusiveAmount>,
          DerivedElement<"DifferenceTaxInclusiveAmount",
                         &TaxCategorySummary::DifferenceTaxInclusiveAmount>,
          DerivedElement<"DifferenceTaxAmount",
                         &TaxCategorySummary::DifferenceTaxAmount>> {};

template <>
struct ElementsOf<MonetarySummary>
    : ElementList<
          DerivedElement<"TaxExclusiveAmount",
                         &MonetarySummary::TaxExclusiveAmount>,
          DerivedElement<"TaxInclusiveAmount",
                         &MonetarySummary::TaxInclusiveAmount>,
          DerivedElement<"TaxAmount", &MonetarySummary::TaxAmount>,
          DerivedElement<"AlreadyClaimedTaxExclusiveAmount",
                         &MonetarySummary::AlreadyClaimedTaxExclusiveAmount>,
          DerivedElement<"AlreadyClaimedTaxInclusiveAmount",
                         &MonetarySummary::AlreadyClaimedTaxInclusiveAmount>,
          DerivedElement<"AlreadyClaimedTaxAmount",
                         &MonetarySummary::AlreadyClaimedTaxAmount>,
          DerivedElement<"DifferenceTaxExclusiveAmount",
                         &MonetarySummary::DifferenceTaxExclusiveAmount>,
          DerivedElement<"DifferenceTaxInclusiveAmount",
                         &MonetarySummary::DifferenceTaxInclusiveAmount>,
          DerivedElement<"DifferenceTaxAmount",
                         &MonetarySummary::DifferenceTaxAmount>,
          DecimalElement<"PayableRoundingAmount",
                         &MonetarySummary::PayableRoundingAmount>,
          DecimalElement<"PaidDepositsAmount",
                         &MonetarySummary::PaidDepositsAmount>,
          DerivedElement<"PayableAmount", &MonetarySummary::PayableAmount>> {};

template <>
struct ElementsOf<Invoice>
    : ElementList<
          TextElement<"InvoiceID", &Invoice::InvoiceID>,
          DateElement<"IssueDate", &Invoice::IssueDate>,
          DateElement<"TaxPointDate", &Invoice::TaxPointDate>,
          TextElement<"OrderID", &Invoice::OrderID>,
          TextElement<"DeliveryNoteID", &Invoice::DeliveryNoteID>,
          TextElement<"LocalCurrencyCode", &Invoice::LocalCurrencyCode,
                      TextForm::kCurrency>,
          TextElement<"ForeignCurrencyCode", &Invoice::ForeignCurrencyCode,
                      TextForm::kCurrency>,
          DecimalElement<"CurrRate", &Invoice::CurrRate>,
          DecimalElement<"ReferenceCurrRate", &Invoice::ReferenceCurrRate>,
          RecordElement<"SupplierParty", &Invoice::SupplierParty>,
          RecordElement<"CustomerParty", &Invoice::CustomerParty>,
          IntegerElement<"NumberOfInvoiceLines",
                         &Invoice::NumberOfInvoiceLines>,
          TextElement<"InvoiceDescription", &Invoice::InvoiceDescription>,
          RecordElement<"SingleInvoiceLine", &Invoice::SingleInvoiceLine>,
          ListElement<"TaxCategorySummaries", "TaxCategorySummary",
                      &Invoice::TaxCategorySummaries>,
          RecordElement<"MonetarySummary", &Invoice::MonetarySummary>,
          FlagsElement<"PaymentMeans", &Invoice::PaymentMeans,
                       kPaymentMeansNames>> {};

// InvoiceItems. The tax-inclusive unit price and the line totals are
// derived.

template <>
struct ElementsOf<OrderReference>
    : ElementList<TextElement<"OrderID", &OrderReference::OrderID>,
                  TextElement<"OrderLineID", &OrderReference::OrderLineID>> {};

template <>
struct ElementsOf<DeliveryNoteReference>
    : ElementList<
          TextElement<"DeliveryNoteID", &DeliveryNoteReference::DeliveryNoteID>,
          TextElement<"DeliveryNoteLineID",
                      &DeliveryNoteReference::DeliveryNoteLineID>> {};

template <>
struct ElementsOf<InvoiceLine>
    : ElementList<
          RecordElement<"OrderReference", &InvoiceLine::OrderReference>,
          RecordElement<"DeliveryNoteReference",
                        &InvoiceLine::DeliveryNoteReference>,
          TextElement<"ItemName", &InvoiceLine::ItemName>,
          TextElement<"ItemEANCode", &InvoiceLine::ItemEANCode>,
          DateElement<"PeriodFromDate", &InvoiceLine::PeriodFromDate>,
          DateElement<"PeriodToDate", &InvoiceLine::PeriodToDate>,
          DecimalElement<"InvoicedQuantity", &InvoiceLine::InvoicedQuantity>,
          DecimalElement<"UnitPriceTaxExclusiveAmount",
                         &InvoiceLine::UnitPriceTaxExclusiveAmount>,
          DerivedElement<"UnitPriceTaxInclusiveAmount",
                         &InvoiceLine::UnitPriceTaxInclusiveAmount>,
          DecimalElement<"UnitPriceTaxAmount",
                         &InvoiceLine::UnitPriceTaxAmount>,
          DerivedElement<"LineTaxExclusiveAmount",
                         &InvoiceLine::LineTaxExclusiveAmount>,
          DerivedElement<"LineTaxInclusiveAmount",
                         &InvoiceLine::LineTaxInclusiveAmount>,
          DerivedElement<"LineTaxAmount", &InvoiceLine::LineTaxAmount>,
          DecimalElement<"ClassifiedTaxCategory",
                         &InvoiceLine::ClassifiedTaxCategory>> {};

template <>
struct ElementsOf<InvoiceItems>
    : ElementList<
          TextElement<"InvoiceID", &InvoiceItems::InvoiceID>,
          TextElement<"FirstInvoiceLineID", &InvoiceItems::FirstInvoiceLineID>,
          ListElement<"InvoiceLines", "InvoiceLine",
                      &InvoiceItems::InvoiceLines>> {};

}  // namespace zarnex

#endif  // ZARNEX_MODEL_ELEMENT_TABLES_H_
