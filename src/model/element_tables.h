/*
 * Specialises ElementsOf for each record of Pay, Invoice and InvoiceItems. Each entry is an
 * ElementList item: a kind template such as TextElement, DecimalElement or ListElement, given the
 * element name and a member pointer, plus kind-specific arguments such as a TextForm, a table of
 * names or a list item's name. RecordElement entries point at a nested record, and that record's
 * own specialisation supplies its children. The Pay, Invoice and InvoiceItems tables are therefore
 * the roots of three trees. The macro is undefined at the end, so it does not reach files that
 * include this one.
 */
#ifndef ZARNEX_MODEL_ELEMENT_TABLES_H_
#define ZARNEX_MODEL_ELEMENT_TABLES_H_

// The elements of every record of the three documents, once: names,
// members and kinds of value, in the order the writers write them (which is
// the order of the XML schemas, not always the record's field order). The
// XML form (xml/*_xml.cc), the JSON form (json/*_json.cc, member for member
// the XML tree) and strict checking's element trees (check/grammar.cc) are
// all made from these tables.
//
// Every member bears the name of its element, so an entry names the member
// once and takes the element's name from it: a name and a member cannot
// come apart.

#include "model/elements.h"
#include "model/invoice.h"
#include "model/invoice_items.h"
#include "model/pay.h"
#include "model/vocabulary.h"

// Kind<"Member", &Record::Member, more...>.
#define ZARNEX_ELEMENT(Kind, Record, Member, ...) \
  Kind<#Member, &Record::Member __VA_OPT__(, ) __VA_ARGS__>

namespace zarnex {

// Pay.

template <>
struct ElementsOf<BankAccount>
    : ElementList<
          ZARNEX_ELEMENT(TextElement, BankAccount, IBAN, TextForm::kIban),
          ZARNEX_ELEMENT(TextElement, BankAccount, BIC, TextForm::kBic)> {};

// With no extra argument, __VA_OPT__ drops the comma, so the Day entry expands to
// IntegerElement<"Day", &StandingOrderExt::Day>. Month is a FlagsElement over kMonthNames.
// Periodicity is a CodeElement and takes a second table, kPeriodicityCodes, beside its names.
template <>
struct ElementsOf<StandingOrderExt>
    : ElementList<ZARNEX_ELEMENT(IntegerElement, StandingOrderExt, Day),
                  ZARNEX_ELEMENT(FlagsElement, StandingOrderExt, Month,
                                 kMonthNames),
                  ZARNEX_ELEMENT(CodeElement, StandingOrderExt, Periodicity,
                                 kPeriodicityNames, kPeriodicityCodes),
                  ZARNEX_ELEMENT(DateElement, StandingOrderExt, LastDate)> {};

// OriginatorsReferenceInformation comes after ContractID here, unlike in
// the record.
template <>
struct ElementsOf<DirectDebitExt>
    : ElementList<ZARNEX_ELEMENT(EnumElement, DirectDebitExt, DirectDebitScheme,
                                 kDirectDebitSchemeNames),
                  ZARNEX_ELEMENT(EnumElement, DirectDebitExt, DirectDebitType,
                                 kDirectDebitTypeNames),
                  ZARNEX_ELEMENT(TextElement, DirectDebitExt, VariableSymbol),
                  ZARNEX_ELEMENT(TextElement, DirectDebitExt, SpecificSymbol),
                  ZARNEX_ELEMENT(TextElement, DirectDebitExt, MandateID),
                  ZARNEX_ELEMENT(TextElement, DirectDebitExt, CreditorID),
                  ZARNEX_ELEMENT(TextElement, DirectDebitExt, ContractID),
                  ZARNEX_ELEMENT(TextElement, DirectDebitExt,
                                 OriginatorsReferenceInformation),
                  ZARNEX_ELEMENT(DecimalElement, DirectDebitExt, MaxAmount),
                  ZARNEX_ELEMENT(DateElement, DirectDebitExt, ValidTillDate)> {
};

// Entry order is the order the writers emit, so PaymentOptions comes before Amount. BankAccounts
// names its items "BankAccount", so the JSON walk gives the second account of the first payment
// the path "Payments/Payment[1]/BankAccounts/BankAccount[2]". StandingOrderExt and DirectDebitExt
// are nested records whose children come from the specialisations above.
template <>
struct ElementsOf<Payment>
    : ElementList<
          ZARNEX_ELEMENT(FlagsElement, Payment, PaymentOptions,
                         kPaymentOptionsNames),
          ZARNEX_ELEMENT(DecimalElement, Payment, Amount),
          ZARNEX_ELEMENT(TextElement, Payment, CurrencyCode,
                         TextForm::kCurrency),
          ZARNEX_ELEMENT(DateElement, Payment, PaymentDueDate),
          ZARNEX_ELEMENT(TextElement, Payment, VariableSymbol),
          ZARNEX_ELEMENT(TextElement, Payment, ConstantSymbol),
          ZARNEX_ELEMENT(TextElement, Payment, SpecificSymbol),
          ZARNEX_ELEMENT(TextElement, Payment, OriginatorsReferenceInformation),
          ZARNEX_ELEMENT(TextElement, Payment, PaymentNote),
          ZARNEX_ELEMENT(ListElement, Payment, BankAccounts, "BankAccount"),
          ZARNEX_ELEMENT(RecordElement, Payment, StandingOrderExt),
          ZARNEX_ELEMENT(RecordElement, Payment, DirectDebitExt)> {};

// The top of the Pay tree holds only two members, with InvoiceID first as in every kind. The JSON
// "type" member has no entry here because the strict walker handles it at the root. Payments names
// its items "Payment", giving paths such as "Payments/Payment[3]/VariableSymbol".
template <>
struct ElementsOf<Pay>
    : ElementList<ZARNEX_ELEMENT(TextElement, Pay, InvoiceID),
                  ZARNEX_ELEMENT(ListElement, Pay, Payments, "Payment")> {};

// Invoice. The derived amounts are written (decoding computes them) but
// never read.

template <>
struct ElementsOf<PostalAddress>
    : ElementList<ZARNEX_ELEMENT(TextElement, PostalAddress, StreetName),
                  ZARNEX_ELEMENT(TextElement, PostalAddress, BuildingNumber),
                  ZARNEX_ELEMENT(TextElement, PostalAddress, CityName),
                  ZARNEX_ELEMENT(TextElement, PostalAddress, PostalZone),
                  ZARNEX_ELEMENT(TextElement, PostalAddress, State),
                  ZARNEX_ELEMENT(TextElement, PostalAddress, Country,
                                 TextForm::kCountry)> {};

// Three plain text members; unlike BankAccount and PostalAddress, none of them carries a TextForm.
template <>
struct ElementsOf<Contact>
    : ElementList<ZARNEX_ELEMENT(TextElement, Contact, Name),
                  ZARNEX_ELEMENT(TextElement, Contact, Telephone),
                  ZARNEX_ELEMENT(TextElement, Contact, EMail)> {};

// The supplier carries a nested PostalAddress and Contact, each a RecordElement whose children
// come from the two tables above. Its first four text members have the same names as the
// customer's.
template <>
struct ElementsOf<SupplierParty>
    : ElementList<ZARNEX_ELEMENT(TextElement, SupplierParty, PartyName),
                  ZARNEX_ELEMENT(TextElement, SupplierParty, CompanyTaxID),
                  ZARNEX_ELEMENT(TextElement, SupplierParty, CompanyVATID),
                  ZARNEX_ELEMENT(TextElement, SupplierParty, CompanyRegisterID),
                  ZARNEX_ELEMENT(RecordElement, SupplierParty, PostalAddress),
                  ZARNEX_ELEMENT(RecordElement, SupplierParty, Contact)> {};

// The customer shares the supplier's first four text members and adds PartyIdentification. It has
// no address or contact record.
template <>
struct ElementsOf<CustomerParty>
    : ElementList<ZARNEX_ELEMENT(TextElement, CustomerParty, PartyName),
                  ZARNEX_ELEMENT(TextElement, CustomerParty, CompanyTaxID),
                  ZARNEX_ELEMENT(TextElement, CustomerParty, CompanyVATID),
                  ZARNEX_ELEMENT(TextElement, CustomerParty, CompanyRegisterID),
                  ZARNEX_ELEMENT(TextElement, CustomerParty,
                                 PartyIdentification)> {};

// Invoice holds this as one RecordElement, not a list. All three unit prices are derived here,
// whereas InvoiceLine takes its tax-exclusive price and its tax amount as decimals. The line is
// referenced through the plain text members OrderLineID and DeliveryNoteLineID rather than through
// nested reference records.
template <>
struct ElementsOf<SingleInvoiceLine>
    : ElementList<
          ZARNEX_ELEMENT(TextElement, SingleInvoiceLine, OrderLineID),
          ZARNEX_ELEMENT(TextElement, SingleInvoiceLine, DeliveryNoteLineID),
          ZARNEX_ELEMENT(TextElement, SingleInvoiceLine, ItemName),
          ZARNEX_ELEMENT(TextElement, SingleInvoiceLine, ItemEANCode),
          ZARNEX_ELEMENT(DateElement, SingleInvoiceLine, PeriodFromDate),
          ZARNEX_ELEMENT(DateElement, SingleInvoiceLine, PeriodToDate),
          ZARNEX_ELEMENT(DecimalElement, SingleInvoiceLine, InvoicedQuantity),
          ZARNEX_ELEMENT(DerivedElement, SingleInvoiceLine,
                         UnitPriceTaxExclusiveAmount),
          ZARNEX_ELEMENT(DerivedElement, SingleInvoiceLine,
                         UnitPriceTaxInclusiveAmount),
          ZARNEX_ELEMENT(DerivedElement, SingleInvoiceLine,
                         UnitPriceTaxAmount)> {};

// Four amounts are decimals given in the input: TaxExclusiveAmount, TaxAmount,
// AlreadyClaimedTaxExclusiveAmount and AlreadyClaimedTaxAmount. The two tax-inclusive amounts and
// all three Difference amounts are derived. ClassifiedTaxCategory, listed first, is a decimal as
// well.
template <>
struct ElementsOf<TaxCategorySummary>
    : ElementList<ZARNEX_ELEMENT(DecimalElement, TaxCategorySummary,
                                 ClassifiedTaxCategory),
                  ZARNEX_ELEMENT(DecimalElement, TaxCategorySummary,
                                 TaxExclusiveAmount),
                  ZARNEX_ELEMENT(DerivedElement, TaxCategorySummary,
                                 TaxInclusiveAmount),
                  ZARNEX_ELEMENT(DecimalElement, TaxCategorySummary, TaxAmount),
                  ZARNEX_ELEMENT(DecimalElement, TaxCategorySummary,
                                 AlreadyClaimedTaxExclusiveAmount),
                  ZARNEX_ELEMENT(DerivedElement, TaxCategorySummary,
                                 AlreadyClaimedTaxInclusiveAmount),
                  ZARNEX_ELEMENT(DecimalElement, TaxCategorySummary,
                                 AlreadyClaimedTaxAmount),
                  ZARNEX_ELEMENT(DerivedElement, TaxCategorySummary,
                                 DifferenceTaxExclusiveAmount),
                  ZARNEX_ELEMENT(DerivedElement, TaxCategorySummary,
                                 DifferenceTaxInclusiveAmount),
                  ZARNEX_ELEMENT(DerivedElement, TaxCategorySummary,
                                 DifferenceTaxAmount)> {};

// Of these twelve entries, only PayableRoundingAmount and PaidDepositsAmount are decimals given in
// the input. The other ten are derived: the nine tax, already-claimed and difference totals, and
// PayableAmount last.
template <>
struct ElementsOf<MonetarySummary>
    : ElementList<
          ZARNEX_ELEMENT(DerivedElement, MonetarySummary, TaxExclusiveAmount),
          ZARNEX_ELEMENT(DerivedElement, MonetarySummary, TaxInclusiveAmount),
          ZARNEX_ELEMENT(DerivedElement, MonetarySummary, TaxAmount),
          ZARNEX_ELEMENT(DerivedElement, MonetarySummary,
                         AlreadyClaimedTaxExclusiveAmount),
          ZARNEX_ELEMENT(DerivedElement, MonetarySummary,
                         AlreadyClaimedTaxInclusiveAmount),
          ZARNEX_ELEMENT(DerivedElement, MonetarySummary,
                         AlreadyClaimedTaxAmount),
          ZARNEX_ELEMENT(DerivedElement, MonetarySummary,
                         DifferenceTaxExclusiveAmount),
          ZARNEX_ELEMENT(DerivedElement, MonetarySummary,
                         DifferenceTaxInclusiveAmount),
          ZARNEX_ELEMENT(DerivedElement, MonetarySummary, DifferenceTaxAmount),
          ZARNEX_ELEMENT(DecimalElement, MonetarySummary,
                         PayableRoundingAmount),
          ZARNEX_ELEMENT(DecimalElement, MonetarySummary, PaidDepositsAmount),
          ZARNEX_ELEMENT(DerivedElement, MonetarySummary, PayableAmount)> {};

// All five invoice kinds use this one table; the kind is told only by the header's sub-kind, not
// by any entry here. CurrRate and ReferenceCurrRate are decimals, and the two currency codes use
// TextForm::kCurrency. TaxCategorySummaries names its items "TaxCategorySummary". PaymentMeans, a
// flag set over kPaymentMeansNames, is written last.
template <>
struct ElementsOf<Invoice>
    : ElementList<ZARNEX_ELEMENT(TextElement, Invoice, InvoiceID),
                  ZARNEX_ELEMENT(DateElement, Invoice, IssueDate),
                  ZARNEX_ELEMENT(DateElement, Invoice, TaxPointDate),
                  ZARNEX_ELEMENT(TextElement, Invoice, OrderID),
                  ZARNEX_ELEMENT(TextElement, Invoice, DeliveryNoteID),
                  ZARNEX_ELEMENT(TextElement, Invoice, LocalCurrencyCode,
                                 TextForm::kCurrency),
                  ZARNEX_ELEMENT(TextElement, Invoice, ForeignCurrencyCode,
                                 TextForm::kCurrency),
                  ZARNEX_ELEMENT(DecimalElement, Invoice, CurrRate),
                  ZARNEX_ELEMENT(DecimalElement, Invoice, ReferenceCurrRate),
                  ZARNEX_ELEMENT(RecordElement, Invoice, SupplierParty),
                  ZARNEX_ELEMENT(RecordElement, Invoice, CustomerParty),
                  ZARNEX_ELEMENT(IntegerElement, Invoice, NumberOfInvoiceLines),
                  ZARNEX_ELEMENT(TextElement, Invoice, InvoiceDescription),
                  ZARNEX_ELEMENT(RecordElement, Invoice, SingleInvoiceLine),
                  ZARNEX_ELEMENT(ListElement, Invoice, TaxCategorySummaries,
                                 "TaxCategorySummary"),
                  ZARNEX_ELEMENT(RecordElement, Invoice, MonetarySummary),
                  ZARNEX_ELEMENT(FlagsElement, Invoice, PaymentMeans,
                                 kPaymentMeansNames)> {};

// InvoiceItems. The tax-inclusive unit price and the line totals are
// derived.

template <>
struct ElementsOf<OrderReference>
    : ElementList<ZARNEX_ELEMENT(TextElement, OrderReference, OrderID),
                  ZARNEX_ELEMENT(TextElement, OrderReference, OrderLineID)> {};

// Built like OrderReference: a document ID and a line ID, both plain text.
template <>
struct ElementsOf<DeliveryNoteReference>
    : ElementList<ZARNEX_ELEMENT(TextElement, DeliveryNoteReference,
                                 DeliveryNoteID),
                  ZARNEX_ELEMENT(TextElement, DeliveryNoteReference,
                                 DeliveryNoteLineID)> {};

// The line refers to its order and delivery note through the two nested records above, and lists
// them first. The tax-inclusive unit price and the three line totals are derived. The quantity,
// tax-exclusive unit price, unit tax amount and ClassifiedTaxCategory are decimals given in the
// input.
template <>
struct ElementsOf<InvoiceLine>
    : ElementList<
          ZARNEX_ELEMENT(RecordElement, InvoiceLine, OrderReference),
          ZARNEX_ELEMENT(RecordElement, InvoiceLine, DeliveryNoteReference),
          ZARNEX_ELEMENT(TextElement, InvoiceLine, ItemName),
          ZARNEX_ELEMENT(TextElement, InvoiceLine, ItemEANCode),
          ZARNEX_ELEMENT(DateElement, InvoiceLine, PeriodFromDate),
          ZARNEX_ELEMENT(DateElement, InvoiceLine, PeriodToDate),
          ZARNEX_ELEMENT(DecimalElement, InvoiceLine, InvoicedQuantity),
          ZARNEX_ELEMENT(DecimalElement, InvoiceLine,
                         UnitPriceTaxExclusiveAmount),
          ZARNEX_ELEMENT(DerivedElement, InvoiceLine,
                         UnitPriceTaxInclusiveAmount),
          ZARNEX_ELEMENT(DecimalElement, InvoiceLine, UnitPriceTaxAmount),
          ZARNEX_ELEMENT(DerivedElement, InvoiceLine, LineTaxExclusiveAmount),
          ZARNEX_ELEMENT(DerivedElement, InvoiceLine, LineTaxInclusiveAmount),
          ZARNEX_ELEMENT(DerivedElement, InvoiceLine, LineTaxAmount),
          ZARNEX_ELEMENT(DecimalElement, InvoiceLine, ClassifiedTaxCategory)> {
};

// The top of the InvoiceItems tree. InvoiceLines names its items "InvoiceLine", so the walker
// gives the first line's name the path "InvoiceLines/InvoiceLine[1]/ItemName". FirstInvoiceLineID
// is plain text.
template <>
struct ElementsOf<InvoiceItems>
    : ElementList<ZARNEX_ELEMENT(TextElement, InvoiceItems, InvoiceID),
                  ZARNEX_ELEMENT(TextElement, InvoiceItems, FirstInvoiceLineID),
                  ZARNEX_ELEMENT(ListElement, InvoiceItems, InvoiceLines,
                                 "InvoiceLine")> {};

}  // namespace zarnex

#undef ZARNEX_ELEMENT

#endif  // ZARNEX_MODEL_ELEMENT_TABLES_H_
