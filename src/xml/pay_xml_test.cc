/*
 * Tests reading a Pay document from XML and writing it back, through the XmlTest helpers.
 * Documents are read from text and checked field by field, and written text is compared with
 * Written's expected text for a given Pay body. The cases cover every element, the fixed order in
 * which elements, flags and months are written, enumeration names, bad values and the error text
 * they give, and how empty, absent, duplicate and unknown parts are handled.
 */
#include <string>

#include "error/error.h"
#include "model/pay.h"
#include "xml/xml.h"
#include "xml/xml_test_util.h"

namespace zarnex::xml {
namespace {

using testing::Written;

// Each helper wraps a fragment in the Pay and Payments elements, so a case states only the part it
// tests.
class PayXmlTest : public testing::XmlTest {
 protected:
  // Reads a Pay whose Payments hold @a payments (the inner XML).
  static const Pay* ReadPay(DocumentPtr& holder, const std::string& payments) {
    // holder owns the document and the returned pointer lives only as long as it does; if the read
    // fails the cast gives nullptr, which callers assert against.
    holder = Read("<Pay><Payments>" + payments + "</Payments></Pay>");
    return static_cast<const Pay*>(holder.get());
  }

  // Reads one payment from @a payment_body; the error text on failure.
  static std::string PaymentError(const std::string& payment_body) {
    // The read is expected to fail; the result is the error text, not a document.
    return ReadError("<Pay><Payments><Payment>" + payment_body +
                     "</Payment></Payments></Pay>");
  }

  // Writes a Pay whose only payment has the given body, and gives the
  // written text inside <Payments>.
  static std::string PaymentRoundTrip(const std::string& payment_body) {
    return RoundTrip("<Pay><Payments><Payment>" + payment_body +
                     "</Payment></Payments></Pay>");
  }
};

// Every element of a Pay, indented, with the payment options out of order.
constexpr char kFullPay[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Pay xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="Pay" xmlns="urn:zarnex:document:1">
  <InvoiceID>INV-1</InvoiceID>
  <Payments>
    <Payment>
      <PaymentOptions>standingorder paymentorder directdebit</PaymentOptions>
      <Amount>100.25</Amount>
      <CurrencyCode>EUR</CurrencyCode>
      <PaymentDueDate>2015-01-31</PaymentDueDate>
      <VariableSymbol>123</VariableSymbol>
      <ConstantSymbol>0308</ConstantSymbol>
      <SpecificSymbol>9</SpecificSymbol>
      <OriginatorsReferenceInformation>ORI</OriginatorsReferenceInformation>
      <PaymentNote>rent &amp; heating</PaymentNote>
      <BankAccounts>
        <BankAccount><IBAN>SK3112000000198742637541</IBAN><BIC>XXXXSKBX</BIC></BankAccount>
        <BankAccount><IBAN>CZ6508000000192000145399</IBAN></BankAccount>
      </BankAccounts>
      <StandingOrderExt>
        <Day>15</Day>
        <Month>December January</Month>
        <Periodicity>Bimonthly</Periodicity>
        <LastDate>2016-12-31</LastDate>
      </StandingOrderExt>
      <DirectDebitExt>
        <DirectDebitScheme>SEPA</DirectDebitScheme>
        <DirectDebitType>recurrent</DirectDebitType>
        <VariableSymbol>456</VariableSymbol>
        <SpecificSymbol>7</SpecificSymbol>
        <MandateID>M1</MandateID>
        <CreditorID>C1</CreditorID>
        <ContractID>K1</ContractID>
        <OriginatorsReferenceInformation>ORI2</OriginatorsReferenceInformation>
        <MaxAmount>250.5</MaxAmount>
        <ValidTillDate>2017-06-30</ValidTillDate>
      </DirectDebitExt>
    </Payment>
  </Payments>
</Pay>
)";

// Expected written body of kFullPay: options and months come out in a fixed order unlike the
// input's, indentation is gone and the ampersand is escaped again.
constexpr char kFullPayBody[] =
    "<InvoiceID>INV-1</InvoiceID><Payments><Payment>"
    "<PaymentOptions>paymentorder standingorder directdebit</PaymentOptions>"
    "<Amount>100.25</Amount><CurrencyCode>EUR</CurrencyCode>"
    "<PaymentDueDate>2015-01-31</PaymentDueDate>"
    "<VariableSymbol>123</VariableSymbol><ConstantSymbol>0308</ConstantSymbol>"
    "<SpecificSymbol>9</SpecificSymbol>"
    "<OriginatorsReferenceInformation>ORI</OriginatorsReferenceInformation>"
    "<PaymentNote>rent &amp; heating</PaymentNote><BankAccounts>"
    "<BankAccount><IBAN>SK3112000000198742637541</IBAN><BIC>XXXXSKBX</BIC>"
    "</BankAccount><BankAccount><IBAN>CZ6508000000192000145399</IBAN>"
    "</BankAccount></BankAccounts>"
    "<StandingOrderExt><Day>15</Day><Month>January December</Month>"
    "<Periodicity>Bimonthly</Periodicity><LastDate>2016-12-31</LastDate>"
    "</StandingOrderExt>"
    "<DirectDebitExt><DirectDebitScheme>SEPA</DirectDebitScheme>"
    "<DirectDebitType>recurrent</DirectDebitType>"
    "<VariableSymbol>456</VariableSymbol><SpecificSymbol>7</SpecificSymbol>"
    "<MandateID>M1</MandateID><CreditorID>C1</CreditorID>"
    "<ContractID>K1</ContractID>"
    "<OriginatorsReferenceInformation>ORI2</OriginatorsReferenceInformation>"
    "<MaxAmount>250.5</MaxAmount><ValidTillDate>2017-06-30</ValidTillDate>"
    "</DirectDebitExt></Payment></Payments>";

TEST_F(PayXmlTest, ReadsEveryElement) {
  DocumentPtr document = Read(kFullPay);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->header, (DocumentHeader{0x00, 0x00}));
  const auto& pay = static_cast<const Pay&>(*document);
  EXPECT_EQ(pay.InvoiceID, "INV-1");
  ASSERT_EQ(count(pay.Payments), 1u);
  const Payment& p = *pay.Payments->get(0);
  // Three named options set three bits, 1 + 2 + 4 = 7, whatever their order in the text.
  EXPECT_EQ(p.PaymentOptions, 7);
  EXPECT_EQ(p.Amount, 100.25);
  EXPECT_EQ(p.CurrencyCode, "EUR");
  EXPECT_EQ(p.PaymentDueDate, "2015-01-31");
  EXPECT_EQ(p.ConstantSymbol, "0308");
  EXPECT_EQ(p.PaymentNote, "rent & heating");
  ASSERT_EQ(count(p.BankAccounts), 2u);
  EXPECT_EQ(p.BankAccounts->get(0)->BIC, "XXXXSKBX");
  EXPECT_EQ(p.BankAccounts->get(1)->IBAN, "CZ6508000000192000145399");
  // A BankAccount without BIC leaves it absent, not an empty string.
  EXPECT_EQ(p.BankAccounts->get(1)->BIC, std::nullopt);

  ASSERT_NE(p.StandingOrderExt, nullptr);
  EXPECT_EQ(p.StandingOrderExt->Day, 15);
  // December and January set two bits: 2049 = 1 + 2048.
  EXPECT_EQ(p.StandingOrderExt->Month, 2049);
  // Periodicity is kept as a one-character code: Bimonthly reads as "B".
  EXPECT_EQ(p.StandingOrderExt->Periodicity, "B");
  EXPECT_EQ(p.StandingOrderExt->LastDate, "2016-12-31");

  ASSERT_NE(p.DirectDebitExt, nullptr);
  const DirectDebitExt& d = *p.DirectDebitExt;
  // SEPA reads as 1 and recurrent as 1; the names other and one-off, in the next test, read as 0.
  EXPECT_EQ(d.DirectDebitScheme, 1);
  EXPECT_EQ(d.DirectDebitType, 1);
  EXPECT_EQ(d.VariableSymbol, "456");
  EXPECT_EQ(d.SpecificSymbol, "7");
  EXPECT_EQ(d.OriginatorsReferenceInformation, "ORI2");
  EXPECT_EQ(d.MandateID, "M1");
  EXPECT_EQ(d.CreditorID, "C1");
  EXPECT_EQ(d.ContractID, "K1");
  EXPECT_EQ(d.MaxAmount, 250.5);
  EXPECT_EQ(d.ValidTillDate, "2017-06-30");
}

TEST_F(PayXmlTest, WritesEveryElementInTableOrder) {
  // The round trip does not keep kFullPay's order of options and months; kFullPayBody holds the
  // order the writer uses.
  EXPECT_EQ(RoundTrip(kFullPay), Written("Pay", "Pay", kFullPayBody));
}

TEST_F(PayXmlTest, EnumerationsReadExactNamesAndWriteThemBack) {
  DocumentPtr holder;
  // The second payment has no DirectDebitExt, so only its Periodicity is checked.
  const Pay* pay = ReadPay(
      holder,
      "<Payment><StandingOrderExt><Periodicity>Monthly</Periodicity>"
      "</StandingOrderExt><DirectDebitExt><DirectDebitScheme>other"
      "</DirectDebitScheme><DirectDebitType>one-off</DirectDebitType>"
      "</DirectDebitExt></Payment>"
      "<Payment><StandingOrderExt><Periodicity>Biweekly</Periodicity>"
      "</StandingOrderExt></Payment>");
  ASSERT_NE(pay, nullptr);
  ASSERT_EQ(count(pay->Payments), 2u);
  // Case matters in the codes: Monthly reads as "m", Biweekly as "b", while Bimonthly above is
  // "B".
  EXPECT_EQ(pay->Payments->get(0)->StandingOrderExt->Periodicity, "m");
  EXPECT_EQ(pay->Payments->get(0)->DirectDebitExt->DirectDebitScheme, 0);
  EXPECT_EQ(pay->Payments->get(0)->DirectDebitExt->DirectDebitType, 0);
  EXPECT_EQ(pay->Payments->get(1)->StandingOrderExt->Periodicity, "b");
  // Writing maps each code back to the exact name it was read from.
  std::string written = Write(*pay);
  EXPECT_NE(written.find("<Periodicity>Monthly</Periodicity>"),
            std::string::npos);
  EXPECT_NE(written.find("<Periodicity>Biweekly</Periodicity>"),
            std::string::npos);
  EXPECT_NE(written.find("<DirectDebitScheme>other</DirectDebitScheme>"
                         "<DirectDebitType>one-off</DirectDebitType>"),
            std::string::npos);
}

TEST_F(PayXmlTest, BadValuesNameTheirElement) {
  struct Case {
    const char* payment_body;
    const char* error;
  };
  // Names must match exactly in case, so monthly, sepa and Recurrent are refused. A number too
  // large for the integer, or one with a trailing space, fails as a format error; a comma decimal
  // mark, inf and nan are refused as decimals. Each message names only the element, not its
  // parents. The last two cases show PaymentOptions read before Amount and StandingOrderExt before
  // DirectDebitExt, so only the earlier element's error is given.
  const Case kCases[] = {
      {"<StandingOrderExt><Periodicity>monthly</Periodicity>"
       "</StandingOrderExt>",
       "ERROR_XML: Periodicity Invalid enum value."},
      {"<DirectDebitExt><DirectDebitScheme>sepa</DirectDebitScheme>"
       "</DirectDebitExt>",
       "ERROR_XML: DirectDebitScheme Invalid enum value."},
      {"<DirectDebitExt><DirectDebitType>Recurrent</DirectDebitType>"
       "</DirectDebitExt>",
       "ERROR_XML: DirectDebitType Invalid enum value."},
      {"<PaymentOptions>paymentorder paymentorder</PaymentOptions>",
       "ERROR_XML: PaymentOptions Contains duplicate value."},
      {"<StandingOrderExt><Month>May June May</Month></StandingOrderExt>",
       "ERROR_XML: Month Contains duplicate value."},
      {"<StandingOrderExt><Day>99999999999</Day></StandingOrderExt>",
       "ERROR_XML: Day Invalid integer format."},
      {"<StandingOrderExt><Day>7 </Day></StandingOrderExt>",
       "ERROR_XML: Day Invalid integer format."},
      {"<Amount>12,5</Amount>",
       "ERROR_XML: Amount Invalid decimal format. Use dot '.' as a decimal "
       "mark."},
      {"<DirectDebitExt><MaxAmount>inf</MaxAmount></DirectDebitExt>",
       "ERROR_XML: MaxAmount Invalid decimal format. Use dot '.' as a decimal "
       "mark."},
      // Elements are read in table order, whatever their order in the text.
      {"<Amount>x</Amount><PaymentOptions>directdebit directdebit"
       "</PaymentOptions>",
       "ERROR_XML: PaymentOptions Contains duplicate value."},
      {"<DirectDebitExt><MaxAmount>x</MaxAmount></DirectDebitExt>"
       "<StandingOrderExt><Day>x</Day></StandingOrderExt>",
       "ERROR_XML: Day Invalid integer format."},
  };
  for (const Case& c : kCases) {
    // Starts each case with no error recorded, so the text compared is that case's alone.
    reset_error();
    // The fragment is streamed on failure so the failing case can be told apart.
    EXPECT_EQ(PaymentError(c.payment_body), c.error) << c.payment_body;
  }
  // A failure in a later payment leaves no document at all.
  EXPECT_EQ(ReadError("<Pay><InvoiceID>A</InvoiceID><Payments>"
                      "<Payment><Amount>1</Amount></Payment>"
                      "<Payment><Amount>nan</Amount></Payment>"
                      "</Payments></Pay>"),
            "ERROR_XML: Amount Invalid decimal format. Use dot '.' as a "
            "decimal mark.");
}

TEST_F(PayXmlTest, EmptyRecordsAndListsAreReadButNotWritten) {
  DocumentPtr holder;
  // Each part is present but holds nothing: an empty list, two records with no fields and a flag
  // set of one space.
  const Pay* pay = ReadPay(
      holder,
      "<Payment><BankAccounts/><StandingOrderExt/><DirectDebitExt>"
      "</DirectDebitExt><PaymentOptions> </PaymentOptions></Payment>");
  ASSERT_NE(pay, nullptr);
  ASSERT_EQ(count(pay->Payments), 1u);
  const Payment& p = *pay->Payments->get(0);
  ASSERT_TRUE(p.BankAccounts.has_value());
  // An empty element still makes the list present, with zero entries, unlike a missing one.
  EXPECT_EQ(p.BankAccounts->count(), 0u);
  ASSERT_NE(p.StandingOrderExt, nullptr);
  EXPECT_EQ(p.StandingOrderExt->Day, std::nullopt);
  ASSERT_NE(p.DirectDebitExt, nullptr);
  EXPECT_EQ(p.PaymentOptions, 0);
  // The empty records and lists are left out; the flag set, present with no
  // name, is written as it was read.
  EXPECT_EQ(Write(*pay),
            Written("Pay", "Pay",
                    "<Payments><Payment><PaymentOptions> </PaymentOptions>"
                    "</Payment></Payments>"));

  // Payments with no Payment inside is a present, empty list.
  DocumentPtr empty = Read("<Pay><Payments/></Pay>");
  ASSERT_NE(empty, nullptr);
  const auto& payments = static_cast<const Pay&>(*empty).Payments;
  ASSERT_TRUE(payments.has_value());
  EXPECT_EQ(payments->count(), 0u);

  // With no children, InvoiceID and Payments stay absent rather than empty.
  DocumentPtr bare = Read("<Pay/>");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->InvoiceID, std::nullopt);
  EXPECT_FALSE(static_cast<const Pay&>(*bare).Payments.has_value());
}

TEST_F(PayXmlTest, OnlyPresentValuesAreWritten) {
  // A record holding one value is written with just that value.
  EXPECT_EQ(PaymentRoundTrip("<StandingOrderExt><Day>15</Day>"
                             "</StandingOrderExt>"),
            Written("Pay", "Pay",
                    "<Payments><Payment><StandingOrderExt><Day>15</Day>"
                    "</StandingOrderExt></Payment></Payments>"));
  // Zero is a value, not absence: both zeros are written, and Amount comes before StandingOrderExt
  // in table order though it follows it in the text.
  EXPECT_EQ(PaymentRoundTrip("<StandingOrderExt><Day>0</Day>"
                             "</StandingOrderExt><Amount>0</Amount>"),
            Written("Pay", "Pay",
                    "<Payments><Payment><Amount>0</Amount><StandingOrderExt>"
                    "<Day>0</Day></StandingOrderExt></Payment></Payments>"));
  // Flags come out in the writer's fixed order, not the text's.
  EXPECT_EQ(PaymentRoundTrip("<PaymentOptions>standingorder paymentorder"
                             "</PaymentOptions>"),
            Written("Pay", "Pay",
                    "<Payments><Payment><PaymentOptions>paymentorder "
                    "standingorder</PaymentOptions></Payment></Payments>"));

  // Values that only a code can bring in have no name and are dropped.
  auto pay = new_pay();
  // emplace makes Payments present and empty before payments are added.
  pay->Payments.emplace();
  auto payment = std::make_unique<Payment>();
  payment->StandingOrderExt = std::make_unique<StandingOrderExt>();
  payment->StandingOrderExt->Periodicity = "x";
  payment->DirectDebitExt = std::make_unique<DirectDebitExt>();
  payment->DirectDebitExt->DirectDebitScheme = 2;
  payment->DirectDebitExt->DirectDebitType = -1;
  pay->Payments->append(std::move(payment));
  // A null entry in the list writes nothing.
  pay->Payments->append(nullptr);
  // With nothing left to write, even the Payments and Payment elements are left out, giving an
  // empty body.
  EXPECT_EQ(Write(*pay), Written("Pay", "Pay", ""));
}

TEST_F(PayXmlTest, InputOrderAndDuplicatesAreNotKept) {
  DocumentPtr holder;
  // The first payment repeats Amount and adds an unknown element; a Note sits beside the payments.
  const Pay* pay = ReadPay(
      holder,
      "<Payment><Amount>1</Amount><Amount>2</Amount><Extra>3</Extra></Payment>"
      "<Note><Amount>9</Amount></Note>"
      "<Payment><CurrencyCode>CZK</CurrencyCode><Amount>3.5</Amount>"
      "</Payment>");
  ASSERT_NE(pay, nullptr);
  ASSERT_EQ(count(pay->Payments), 2u);
  // Of the two Amounts the first, 1, is kept, and the Note's 9 is not read as a payment.
  EXPECT_EQ(pay->Payments->get(0)->Amount, 1.0);
  EXPECT_EQ(pay->Payments->get(1)->Amount, 3.5);
  // Extra and Note are not written, and the second payment's Amount comes before CurrencyCode,
  // against the text's order.
  EXPECT_EQ(Write(*pay),
            Written("Pay", "Pay",
                    "<Payments><Payment><Amount>1</Amount></Payment>"
                    "<Payment><Amount>3.5</Amount><CurrencyCode>CZK"
                    "</CurrencyCode></Payment></Payments>"));
}

}  // namespace
}  // namespace zarnex::xml
