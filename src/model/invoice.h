/*
 * Declares the invoice document and the records nested in it. Invoice extends the Document frame,
 * whose first field, InvoiceID, comes before the invoice's own members. The parties, the single
 * line, the tax summaries and the monetary summary hang off the invoice through RecordValue and
 * ListValue holders. Each record derives from PooledRecord, so creating one with new takes its
 * block from the calling thread's record pool. Members marked derived are computed after decoding,
 * and they are written but never read.
 */
#ifndef ZARNEX_MODEL_INVOICE_H_
#define ZARNEX_MODEL_INVOICE_H_

#include <memory>

#include "model/document.h"
#include "model/value.h"

namespace zarnex {

// Holds only value holders. The element tables test expects each member to appear in the record's
// table exactly once, so a member added here without a table entry fails that test.
struct PostalAddress : PooledRecord {
  StringValue StreetName;
  StringValue BuildingNumber;
  StringValue CityName;
  StringValue PostalZone;
  StringValue State;
  StringValue Country;
};

struct Contact : PooledRecord {
  StringValue Name;
  StringValue Telephone;
  StringValue EMail;
};

// The address and contact are nested records, each with its own element table, rather than inline
// strings.
struct SupplierParty : PooledRecord {
  StringValue PartyName;
  StringValue CompanyTaxID;
  StringValue CompanyVATID;
  StringValue CompanyRegisterID;
  RecordValue<zarnex::PostalAddress> PostalAddress;
  RecordValue<zarnex::Contact> Contact;
};

struct CustomerParty : PooledRecord {
  StringValue PartyName;
  StringValue CompanyTaxID;
  StringValue CompanyVATID;
  StringValue CompanyRegisterID;
  StringValue PartyIdentification;
};

struct SingleInvoiceLine : PooledRecord {
  StringValue OrderLineID;
  StringValue DeliveryNoteLineID;
  StringValue ItemName;
  StringValue ItemEANCode;
  StringValue PeriodFromDate;  // YYYY-MM-DD
  StringValue PeriodToDate;    // YYYY-MM-DD
  DecimalValue InvoicedQuantity;
  // The readers skip derived elements, so these three prices get values only from the computation
  // after decoding.
  DecimalValue UnitPriceTaxExclusiveAmount;  // derived
  DecimalValue UnitPriceTaxInclusiveAmount;  // derived
  DecimalValue UnitPriceTaxAmount;           // derived
};

struct TaxCategorySummary : PooledRecord {
  // A rate rather than a percentage: 20 percent is stored as 0.2.
  DecimalValue ClassifiedTaxCategory;             // a rate from 0 to 1
  DecimalValue TaxExclusiveAmount;
  DecimalValue TaxInclusiveAmount;                // derived
  DecimalValue TaxAmount;
  DecimalValue AlreadyClaimedTaxExclusiveAmount;
  DecimalValue AlreadyClaimedTaxInclusiveAmount;  // derived
  DecimalValue AlreadyClaimedTaxAmount;
  DecimalValue DifferenceTaxExclusiveAmount;      // derived
  DecimalValue DifferenceTaxInclusiveAmount;      // derived
  DecimalValue DifferenceTaxAmount;               // derived
};

struct MonetarySummary : PooledRecord {
  DecimalValue TaxExclusiveAmount;                // derived
  DecimalValue TaxInclusiveAmount;                // derived
  DecimalValue TaxAmount;                         // derived
  DecimalValue AlreadyClaimedTaxExclusiveAmount;  // derived
  DecimalValue AlreadyClaimedTaxInclusiveAmount;  // derived
  DecimalValue AlreadyClaimedTaxAmount;           // derived
  DecimalValue DifferenceTaxExclusiveAmount;      // derived
  DecimalValue DifferenceTaxInclusiveAmount;      // derived
  DecimalValue DifferenceTaxAmount;               // derived
  DecimalValue PayableRoundingAmount;
  DecimalValue PaidDepositsAmount;
  DecimalValue PayableAmount;                     // derived
};

/// PaymentMeans bits.
inline constexpr int kPaymentMeansCount = 7;

/// An invoice of one of the five sub-kinds (header byte 1).
class Invoice : public Document {
 public:
  // Tags the frame with the invoice type; new_invoice() gives one with every field absent.
  Invoice() : Document(DocumentType::kInvoice) {}

  // InvoiceID is the frame's first field.
  StringValue IssueDate;     // YYYY-MM-DD
  StringValue TaxPointDate;  // YYYY-MM-DD
  StringValue OrderID;
  StringValue DeliveryNoteID;
  StringValue LocalCurrencyCode;
  StringValue ForeignCurrencyCode;
  DecimalValue CurrRate;
  DecimalValue ReferenceCurrRate;
  RecordValue<zarnex::SupplierParty> SupplierParty;
  RecordValue<zarnex::CustomerParty> CustomerParty;
  IntValue NumberOfInvoiceLines;
  StringValue InvoiceDescription;
  RecordValue<zarnex::SingleInvoiceLine> SingleInvoiceLine;
  ListValue<TaxCategorySummary> TaxCategorySummaries;
  RecordValue<zarnex::MonetarySummary> MonetarySummary;
  // Uses kPaymentMeansCount bits. For example, moneyTransfer together with other is 1 + 64 = 65,
  // and all seven bits set give 127.
  IntValue PaymentMeans;  // bit set, moneyTransfer = 1 ... other = 64
};

/// A new, empty Invoice (header 0x10 0x00, every field absent).
std::unique_ptr<Invoice> new_invoice();

}  // namespace zarnex

#endif  // ZARNEX_MODEL_INVOICE_H_
