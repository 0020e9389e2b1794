// EN 16931 invoices read into documents (zarnex/einvoice.hpp, and from
// hybrid PDFs zarnex/pdf.hpp): the public examples of the shared folder as
// they are, and invoices made here, through the library and the tool.

#include "zarnex/einvoice.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "einvoice/mapping.h"
#include "tests/tool_runner.h"
#include "zarnex/pdf.hpp"

namespace zarnex {
namespace {

namespace fs = std::filesystem;

// The path is taken under ZARNEX_EINVOICE_EXAMPLES. A missing example is only a non-fatal failure,
// so a table loop goes on to its other rows, and the read is still attempted on the absent path.
std::string example(const std::string& name) {
  const fs::path path = fs::path(ZARNEX_EINVOICE_EXAMPLES) / name;
  if (!fs::exists(path)) ADD_FAILURE() << "missing example e-invoice " << path;
  return testing::read_file(path.string());
}

// The texts of every element @a name of a one-line document, in order.
std::vector<std::string> elements(const std::string& xml, const std::string& name) {
  std::vector<std::string> found;
  // Matches only an element written with no attributes and no child elements, its text free of
  // '<'. A tag such as <Amount currencyID="EUR"> or an element with children is never found, so
  // this only suits the flat XML that decoding gives.
  const std::regex element("<" + name + ">([^<]*)</" + name + ">");
  for (std::sregex_iterator it(xml.begin(), xml.end(), element), end; it != end; ++it)
    found.push_back((*it)[1]);
  return found;
}
// An absent element and an element with empty text both give "", and the callers treat the two
// alike.
std::string element(const std::string& xml, const std::string& name) {
  const std::vector<std::string> found = elements(xml, name);
  return found.empty() ? "" : found.front();
}

// What a payer gets: the values of the code, decoded again, or the error.
struct Payment {
  // A refusal gives its error alone, a code its values.
  Payment(std::string error_line = "", std::string ibans_ = "", std::string amount_ = "",
          std::string currency_ = "", std::string due_ = "", std::string reference_ = "")
      : error(std::move(error_line)), ibans(std::move(ibans_)), amount(std::move(amount_)),
        currency(std::move(currency_)), due(std::move(due_)),
        reference(std::move(reference_)) {}

  std::string error;  // the whole error line; empty for a code
  std::string ibans;  // the accounts' IBAN/BIC pairs, joined by blanks
  std::string amount;
  std::string currency;
  std::string due;
  std::string reference;  // VariableSymbol, or "ORI:" and the text
};

// The fields come back from the decoded XML. Each IBAN is paired by position with the BIC at the
// same index, so two IBANs and one BIC give "A/X B/". The reference takes VariableSymbol first and
// falls back to "ORI:" plus the originator's text only when VariableSymbol is empty.
Payment payment_of_code(const std::string& code) {
  Payment got;
  const Result back = decode(code);
  // A failed decode gives a Payment with the error alone, all value fields empty, which is what
  // the table rows for refusals expect.
  if (!back) return Payment{back.error};
  const std::string& xml = back.output;
  const std::vector<std::string> ibans = elements(xml, "IBAN");
  const std::vector<std::string> bics = elements(xml, "BIC");
  // The BIC index is bounds-checked because a decoded document may hold fewer BIC elements than
  // IBAN elements.
  for (std::size_t i = 0; i < ibans.size(); ++i) {
    if (!got.ibans.empty()) got.ibans += ' ';
    got.ibans += ibans[i] + "/" + (i < bics.size() ? bics[i] : "");
  }
  got.amount = element(xml, "Amount");
  got.currency = element(xml, "CurrencyCode");
  got.due = element(xml, "PaymentDueDate");
  got.reference = element(xml, "VariableSymbol");
  if (got.reference.empty() && !element(xml, "OriginatorsReferenceInformation").empty())
    got.reference = "ORI:" + element(xml, "OriginatorsReferenceInformation");
  return got;
}

// The library's way: the document read, then encoded.
Payment payment_of(const Result& read) {
  // The full library path: a read failure, an encode failure and the decoded values all end up in
  // one Payment, so one comparison covers every stage. A code that decodes to other values than
  // were read shows up as a value mismatch.
  if (!read) return Payment{read.error};
  const Result code = encode(read.output);
  if (!code) return Payment{code.error};
  return payment_of_code(code.output);
}

// All six fields are compared. An expected error therefore also requires the value fields to be
// empty, which holds because failures build their Payment from the error alone.
bool operator==(const Payment& a, const Payment& b) {
  return a.error == b.error && a.ibans == b.ibans && a.amount == b.amount &&
         a.currency == b.currency && a.due == b.due && a.reference == b.reference;
}
// Used by gtest to print both sides when an EXPECT_EQ on two Payments fails. Only the error is
// shown when there is one, otherwise the values are separated by " | ".
std::ostream& operator<<(std::ostream& out, const Payment& p) {
  if (!p.error.empty()) return out << p.error;
  return out << p.ibans << " | " << p.amount << " " << p.currency << " | " << p.due << " | "
             << p.reference;
}

// The tail of the BT-86 refusal. Rows put it after "BT-86 The account" and the compacted IBAN, and
// it ends with the trailing blank of every error message here.
constexpr char kNoBic[] =
    " has no BIC, and none is guessed: give it with --einvoice_bic=BIC, or in a file of "
    "IBAN<TAB>BIC lines with --einvoice_accounts=FILE. ";
// The whole error line for an invoice with no IBAN to credit. Several shared and made rows expect
// it word for word.
constexpr char kNoAccount[] =
    "ERROR_INVALID_VALUE: BG-17 No account to pay to: the invoice names no IBAN for a credit "
    "transfer (BT-84). ";

// Each example of the shared folder, with the options given, and what it
// gives: a code of these values, or this one error line.
struct SharedCase {
  // Relative to ZARNEX_EINVOICE_EXAMPLES. A ".pdf" ending selects the PDF reader.
  const char* file;
  // An empty string means no BIC option is given at all, in the library call and in the tool call
  // alike.
  const char* bic;
  // Empty means no accounts file. Otherwise the text is written to a file for the tool, or passed
  // as is to the library.
  const char* accounts;  // the accounts file's text
  bool allow_credit;
  Payment expected;
};

// Rows for the same file differ only in their options, e.g. CII_business_example_Z is refused
// without a BIC and read with BELADEBEXXX. In the ubl-tc434-example1 row with INGBNL2A, the spaced
// IBAN in the accounts file matches NL57RABO0107307510 and gives it RABONL2U. The second account,
// absent from the file, takes the option's BIC, and the "# ours" line does not make the file fail.
const SharedCase kShared[] = {
    {"CII_business_example_Z.xml", "", "", false,
     {std::string("ERROR_INVALID_VALUE: BT-86 The account DE12500105170648489890") + kNoBic}},
    {"CII_business_example_Z.xml", "BELADEBEXXX", "", false,
     {"", "DE12500105170648489890/BELADEBEXXX", "11693.87", "EUR", "2015-01-09", "2016166"}},
    {"CII_example1.xml", "RABONL2U", "", false,
     {"", "NL57RABO0107307510/RABONL2U", "250.33", "EUR", "2015-01-09",
      "ORI:Deb. 10202 / Fact. 12115118"}},
    {"CII_example3.xml", "", "", false,
     {"ERROR_INVALID_VALUE: BT-84 IBAN 'DK1212341234123412' has wrong check digits (ISO 13616 "
      "modulo 97). "}},
    {"CII_example6.xml", "", "", false, {kNoAccount}},
    {"XRechnung-O.xml", "", "", false, {kNoAccount}},
    {"ubl-negative-amount.xml", "", "", false,
     {"ERROR_INVALID_VALUE: BT-115 Amount due for payment -782179.43 is not above zero: nothing "
      "to pay (--einvoice_allow_credit reads it all the same). "}},
    // Read all the same, its one account is a local number, no IBAN.
    {"ubl-negative-amount.xml", "", "", true, {kNoAccount}},
    {"ubl-tc434-creditnote1.xml", "", "", false,
     {"ERROR_INVALID_VALUE: BT-3 Invoice type code 381 is a credit note: nothing to pay "
      "(--einvoice_allow_credit reads it all the same). "}},
    {"ubl-tc434-creditnote1.xml", "", "", true,
     {"", "BE91000000143476/BPOTBEB1", "100.11", "EUR", "", "ORI:010676609538"}},
    {"ubl-tc434-example1.xml", "", "", false,
     {std::string("ERROR_INVALID_VALUE: BT-86 The account NL57RABO0107307510") + kNoBic}},
    // The accounts file gives each account its own BIC; the option the rest.
    {"ubl-tc434-example1.xml", "INGBNL2A", "# ours\nNL57 RABO 0107 3075 10\tRABONL2U\n", false,
     {"", "NL57RABO0107307510/RABONL2U NL03INGB0004489902/INGBNL2A", "250.33", "EUR",
      "2015-01-09", "ORI:Deb. 10202 / Fact. 12115118"}},
    {"ubl-tc434-example2.xml", "", "", false,
     {"", "NO9386011117947/DNBANOKK", "801.78", "NOK", "2013-07-20", "ORI:0003434323213231"}},
    {"ubl-tc434-example7.xml", "", "", false,
     {"ERROR_INVALID_VALUE: BT-84 IBAN 'SE1212341234123412' has 18 characters; an IBAN of its "
      "country has 24. "}},
    {"pdf/en16931-einfach.pdf", "", "", false, {kNoAccount}},
    {"pdf/facture-ue-basicwl.pdf", "", "", false,
     {std::string("ERROR_INVALID_VALUE: BT-86 The account FR2012421242124212421242124") + kNoBic}},
    {"pdf/facture-ue-basicwl.pdf", "AGRIFRPP", "", false,
     {"", "FR2012421242124212421242124/AGRIFRPP", "1453.76", "EUR", "2017-12-03",
      "ORI:FA-2017-0008"}},
    {"pdf/zugferd-1p0-example.pdf", "", "", false,
     {"ERROR_INVALID_VALUE: BT-5 Invoice currency code is missing. "}},
    {"pdf/zugferd-2p0-basic-taxi.pdf", "", "", false, {kNoAccount}},
};

// The suffix test is case-sensitive, so a name ending in ".PDF" would be read as XML.
bool is_pdf(const std::string& file) { return file.ends_with(".pdf"); }

// Only these three fields are set, so every other option, such as the kind, keeps its default.
EInvoiceOptions options_of(const char* bic, const char* accounts, bool allow_credit) {
  EInvoiceOptions options;
  options.bic = bic;
  options.accounts = accounts;
  options.allow_credit = allow_credit;
  return options;
}

// Each row is read, encoded and decoded again in-process, and the row's file and BIC are attached
// to any failure.
TEST(EInvoice, SharedExamplesThroughTheLibrary) {
  for (const SharedCase& c : kShared) {
    const std::string bytes = example(c.file);
    const EInvoiceOptions options = options_of(c.bic, c.accounts, c.allow_credit);
    const Result read = is_pdf(c.file) ? read_einvoice_pdf(bytes, options)
                                       : read_einvoice(bytes, options);
    EXPECT_EQ(payment_of(read), c.expected) << c.file << " bic " << c.bic;
  }
}

// The same table through the tool, from the example's file: the code it
// prints decodes to the same payment, or its one error line is the same.
TEST(EInvoice, SharedExamplesThroughTheTool) {
  // One accounts file per process, named by its pid, so test processes running at once do not
  // share it. It is rewritten for each row that has accounts text.
  const fs::path accounts = fs::temp_directory_path() /
                            ("zarnex-einvoice-accounts-" + std::to_string(::getpid()));
  for (const SharedCase& c : kShared) {
    std::vector<std::string> args = {
        "--encode", "--einvoice",
        "--input=" + (fs::path(ZARNEX_EINVOICE_EXAMPLES) / c.file).string()};
    // The options mirror the table: an empty C string leaves its option out, and so does a false
    // allow_credit.
    if (*c.bic != '\0') args.push_back(std::string("--einvoice_bic=") + c.bic);
    if (*c.accounts != '\0') {
      // The unnamed stream is closed at the end of this statement, so the text is on disk before
      // the tool starts.
      std::ofstream(accounts) << c.accounts;
      args.push_back("--einvoice_accounts=" + accounts.string());
    }
    if (c.allow_credit) args.push_back("--einvoice_allow_credit");
    // No standard input is given here; the tool reads the example through --input.
    const testing::ToolResult run = testing::run_tool(args);
    // A successful row is checked by decoding the printed code, not by comparing its text. A
    // refusal needs a nonzero status, empty stdout and exactly the row's error line plus a newline
    // on stderr.
    if (c.expected.error.empty()) {
      EXPECT_EQ(run.status, 0) << c.file << ": " << run.err;
      EXPECT_EQ(payment_of_code(run.out), c.expected) << c.file;
    } else {
      EXPECT_NE(run.status, 0) << c.file;
      EXPECT_EQ(run.out, "") << c.file;
      EXPECT_EQ(run.err, c.expected.error + "\n") << c.file;
    }
  }
  // Only the last accounts file written is removed. The path is the same for every row, so nothing
  // else is left behind.
  fs::remove(accounts);
}

// Every example is an Invoice too, of the sub-kind its type code names; the
// payment's refusals are no concern of it.
TEST(EInvoice, SharedExamplesAsInvoices) {
  // The sub-kind and invoice_id that reading with the kind option set to invoice must give for
  // each file.
  struct Kind {
    const char* file;
    int sub_kind;
    const char* invoice_id;
  };
  // Only the credit note, type code 381, expects sub-kind 2, and it is read here without
  // allow_credit, unlike the payment rows. The negative-amount invoice is read too, so the Invoice
  // kind carries no payment refusal.
  const Kind kinds[] = {
      {"CII_example1.xml", 0, "12115118"},
      {"ubl-tc434-creditnote1.xml", 2, "018304 / 28865"},
      {"ubl-negative-amount.xml", 0, "12345"},
      {"ubl-tc434-example2.xml", 0, "TOSL108"},
      {"pdf/zugferd-2p0-basic-taxi.pdf", 0, "TX-471102"},
  };
  EInvoiceOptions options;
  options.kind = EInvoiceKind::kInvoice;
  for (const Kind& k : kinds) {
    const std::string bytes = example(k.file);
    const Result read =
        is_pdf(k.file) ? read_einvoice_pdf(bytes, options) : read_einvoice(bytes, options);
    ASSERT_TRUE(read) << k.file << ": " << read.error;
    // Every row must give header type 1, whatever its sub-kind.
    EXPECT_EQ(read.header.type, 1) << k.file;
    EXPECT_EQ(read.header.sub_kind, k.sub_kind) << k.file;
    EXPECT_EQ(read.invoice_id, k.invoice_id) << k.file;
    const Result code = encode(read.output);
    ASSERT_TRUE(code) << k.file << ": " << code.error;
    // The sub-kind must survive encoding: header() reads it back from the code alone.
    EXPECT_EQ(header(code.output).header.sub_kind, k.sub_kind);
  }
  // The Norwegian invoice's sums: its three VAT breakdowns, the paid
  // amount, and the payable amount the decoder computes equal to BT-115.
  const Result read = read_einvoice(example("ubl-tc434-example2.xml"), options);
  ASSERT_TRUE(read) << read.error;
  // The three VAT breakdowns come out in document order as rates: 0.25, 0.15 and 0.
  EXPECT_EQ(elements(read.output, "ClassifiedTaxCategory"),
            (std::vector<std::string>{"0.25", "0.15", "0"}));
  EXPECT_EQ(element(read.output, "PaidDepositsAmount"), "1000");
  EXPECT_EQ(element(read.output, "Country"), "NOR");
  // Round trip: the payable amount is taken from the decoded code, not from the read document.
  const Result back = decode(encode(read.output).output);
  EXPECT_EQ(element(back.output, "PayableAmount"), "801.78");
  // No finding of any severity may point at BT-115 after the sums are read.
  for (const Finding& f : read.findings) EXPECT_NE(f.path, "BT-115") << f.message;
}

// An invoice made here: a UBL Invoice (or CreditNote) with these parts.
struct Made {
  // The defaults are one credit transfer (code 30) to a Slovak IBAN written with blanks, and a
  // 10-digit PaymentID. With them, rows expect the compacted IBAN and the reference 2026014201 as
  // VariableSymbol, while the 12-digit and lettered IDs of other rows come back as ORI.
  std::string means = "<cac:PaymentMeans><cbc:PaymentMeansCode>30</cbc:PaymentMeansCode>"
                      "<cbc:PaymentID>2026014201</cbc:PaymentID><cac:PayeeFinancialAccount>"
                      "<cbc:ID>SK31 1200 0000 1987 4263 7541</cbc:ID></cac:PayeeFinancialAccount>"
                      "</cac:PaymentMeans>";
  // Written with a trailing zero; rows expect "1250.4" back, so the amount is not compared as
  // text.
  std::string payable = "1250.40";
  // Changing the root also changes the namespace and the type code element, e.g.
  // cbc:CreditNoteTypeCode.
  std::string root = "Invoice";
  std::string type = "380";
  // Inserted on the same output line as the payment means, directly after it, so findings about
  // either part report the same line.
  std::string extra;  // after the supplier, before the payment means
};

// The XML declaration plus its newline is exactly 22 characters, which RefusedInputs strips off to
// put a DOCTYPE first. The due date is fixed at 2026-12-21, the due value that every successful
// made row expects.
std::string ubl(const Made& m) {
  const std::string ns = "urn:oasis:names:specification:ubl:schema:xsd:" + m.root + "-2";
  return "<?xml version=\"1.0\"?>\n<" + m.root + " xmlns=\"" + ns +
         "\" xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:"
         "CommonAggregateComponents-2\" xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:"
         "xsd:CommonBasicComponents-2\">\n<cbc:ID>FV-2026-0142</cbc:ID>\n"
         "<cbc:IssueDate>2026-12-07</cbc:IssueDate>\n<cbc:DueDate>2026-12-21</cbc:DueDate>\n<cbc:" +
         m.root + "TypeCode>" + m.type + "</cbc:" + m.root + "TypeCode>\n"
         "<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>\n" + m.extra + m.means +
         "\n<cac:LegalMonetaryTotal><cbc:PayableAmount currencyID=\"EUR\">" + m.payable +
         "</cbc:PayableAmount></cac:LegalMonetaryTotal>\n</" + m.root + ">\n";
}

// The supplier identification with schemeID SEPA, which DirectDebit adds and then removes to show
// a missing BT-90.
constexpr char kSepa[] =
    "<cac:AccountingSupplierParty><cac:Party><cac:PartyIdentification>"
    "<cbc:ID schemeID=\"SEPA\">SK12ZZZ70000000042</cbc:ID></cac:PartyIdentification>"
    "</cac:Party></cac:AccountingSupplierParty>\n";

// The IBAN is written exactly as given, blanks and lowercase included, to test normalising. An
// empty BIC or ID leaves its element out.
std::string means(const std::string& code, const std::string& iban, const std::string& bic = "",
                  const std::string& id = "") {
  std::string m = "<cac:PaymentMeans><cbc:PaymentMeansCode>" + code + "</cbc:PaymentMeansCode>";
  if (!id.empty()) m += "<cbc:PaymentID>" + id + "</cbc:PaymentID>";
  m += "<cac:PayeeFinancialAccount><cbc:ID>" + iban + "</cbc:ID>";
  if (!bic.empty())
    m += "<cac:FinancialInstitutionBranch><cbc:ID>" + bic + "</cbc:ID></cac:FinancialInstitutionBranch>";
  return m + "</cac:PayeeFinancialAccount></cac:PaymentMeans>";
}

// Like SharedCase, with the invoice built by ubl() instead of read from a file, and a name for
// failure messages.
struct MadeCase {
  const char* name;
  Made made;
  const char* bic;
  const char* accounts;
  bool allow_credit;
  Payment expected;
};

// Designated initializers set only the named Made fields, the rest keep the defaults above. For
// example, "no9386011117947" in lowercase is expected back as NO9386011117947, the first account
// takes the option's BIC while the second keeps its own, and 0.00 is reported as 0.
const MadeCase kMade[] = {
    {"blanks in the IBAN", {}, "TATRSKBX", "", false,
     {"", "SK3112000000198742637541/TATRSKBX", "1250.4", "EUR", "2026-12-21", "2026014201"}},
    {"several accounts, in order, the second's BIC its own",
     {.means = means("30", "NL57 RABO 0107307510") + means("58", "no9386011117947", "DNBANOKK")},
     "RABONL2U", "", false,
     {"", "NL57RABO0107307510/RABONL2U NO9386011117947/DNBANOKK", "1250.4", "EUR", "2026-12-21",
      ""}},
    {"remittance of 12 digits", {.means = means("30", "NO9386011117947", "DNBANOKK", "202601420100")},
     "", "", false,
     {"", "NO9386011117947/DNBANOKK", "1250.4", "EUR", "2026-12-21", "ORI:202601420100"}},
    {"remittance of 10 digits with a letter",
     {.means = means("30", "NO9386011117947", "DNBANOKK", "202601420X")}, "", "", false,
     {"", "NO9386011117947/DNBANOKK", "1250.4", "EUR", "2026-12-21", "ORI:202601420X"}},
    {"credit note allowed", {.root = "CreditNote", .type = "381"}, "TATRSKBX", "", true,
     {"", "SK3112000000198742637541/TATRSKBX", "1250.4", "EUR", "2026-12-21", "2026014201"}},
    {"credit note refused", {.root = "CreditNote", .type = "381"}, "TATRSKBX", "", false,
     {"ERROR_INVALID_VALUE: BT-3 Invoice type code 381 is a credit note: nothing to pay "
      "(--einvoice_allow_credit reads it all the same). "}},
    {"zero to pay", {.payable = "0.00"}, "TATRSKBX", "", false,
     {"ERROR_INVALID_VALUE: BT-115 Amount due for payment 0 is not above zero: nothing to pay "
      "(--einvoice_allow_credit reads it all the same). "}},
    {"no BIC anywhere", {}, "", "", false,
     {std::string("ERROR_INVALID_VALUE: BT-86 The account SK3112000000198742637541") + kNoBic}},
    {"BIC from the accounts file", {}, "", "SK3112000000198742637541\tTATRSKBX\n", false,
     {"", "SK3112000000198742637541/TATRSKBX", "1250.4", "EUR", "2026-12-21", "2026014201"}},
    {"accounts file of another account only", {}, "", "NO9386011117947\tDNBANOKK\n", false,
     {std::string("ERROR_INVALID_VALUE: BT-86 The account SK3112000000198742637541") + kNoBic}},
    {"accounts file with a malformed line", {}, "", "SK3112000000198742637541 TATRSKBX\n", false,
     {"ERROR_INVALID_VALUE: Accounts line 1 is not IBAN<TAB>BIC: 'SK3112000000198742637541 "
      "TATRSKBX'. "}},
    {"a BIC option that is no BIC", {}, "TATRA", "", false,
     {"ERROR_INVALID_VALUE: BIC 'TATRA' given for the accounts is not a BIC (ISO 9362). "}},
    {"wrong check digits", {.means = means("30", "SK3212000000198742637541", "TATRSKBX")}, "", "",
     false,
     {"ERROR_INVALID_VALUE: BT-84 IBAN 'SK3212000000198742637541' has wrong check digits (ISO "
      "13616 modulo 97). "}},
    {"no payment means", {.means = ""}, "TATRSKBX", "", false, {kNoAccount}},
};

TEST(EInvoice, MadeInvoicesThroughTheLibrary) {
  for (const MadeCase& c : kMade) {
    // Made invoices only go through the library; the tool is covered by the shared table.
    const Result read = read_einvoice(ubl(c.made), options_of(c.bic, c.accounts, c.allow_credit));
    EXPECT_EQ(payment_of(read), c.expected) << c.name;
  }
}

TEST(EInvoice, DirectDebit) {
  // Code 59 with a mandate and the payer's account, plus the SEPA creditor from kSepa. The decoded
  // code must carry all of them and a directdebit payment option.
  Made made{.means = "<cac:PaymentMeans><cbc:PaymentMeansCode>59</cbc:PaymentMeansCode>"
                     "<cac:PaymentMandate><cbc:ID>MANDATE-7</cbc:ID><cac:PayerFinancialAccount>"
                     "<cbc:ID>SK3112000000198742637541</cbc:ID></cac:PayerFinancialAccount>"
                     "</cac:PaymentMandate></cac:PaymentMeans>",
            .extra = kSepa};
  const Result read = read_einvoice(ubl(made), options_of("TATRSKBX", "", false));
  ASSERT_TRUE(read) << read.error;
  const Result code = encode(read.output);
  ASSERT_TRUE(code) << code.error;
  const std::string back = decode(code.output).output;
  EXPECT_EQ(element(back, "PaymentOptions"), "directdebit");
  EXPECT_EQ(element(back, "DirectDebitScheme"), "SEPA");
  EXPECT_EQ(element(back, "MandateID"), "MANDATE-7");
  EXPECT_EQ(element(back, "CreditorID"), "SK12ZZZ70000000042");
  EXPECT_EQ(element(back, "IBAN"), "SK3112000000198742637541");
  // Without the creditor it cannot be a SEPA debit.
  made.extra.clear();
  EXPECT_EQ(read_einvoice(ubl(made), options_of("TATRSKBX", "", false)).error,
            "ERROR_INVALID_VALUE: BT-90 Bank assigned creditor identifier is missing: a direct "
            "debit needs it. ");
}

// What is not an invoice, or not XML to read, is one error.
TEST(EInvoice, RefusedInputs) {
  // Only the start of each error is compared, so longer parser wording after it does not matter;
  // the output must still be empty.
  struct Refused {
    std::string input;
    std::string error_start;
  };
  // The entity row strips the 22-character XML declaration from a made invoice, so the DOCTYPE can
  // come first, and puts &x; where the IBAN goes. The error names BT-84 and the entity instead of
  // any file content.
  const Refused refused[] = {
      {testing::read_source_file("examples/pay-one-off.xml"),
       "ERROR_UNKNOWN_DOCUMENT: Not an EN 16931 invoice: the root element is 'Pay' in the "
       "namespace 'urn:zarnex:document:1'; a UBL 2.1 Invoice or CreditNote or a CII "
       "CrossIndustryInvoice is read. "},
      // The right name in no namespace is no invoice either.
      {"<Invoice><ID>1</ID></Invoice>",
       "ERROR_UNKNOWN_DOCUMENT: Not an EN 16931 invoice: the root element is 'Invoice' in no "
       "namespace"},
      {"not xml", "ERROR_XML: Getting root element error"},
      // An entity that is never loaded, as in any XML the library reads.
      {"<!DOCTYPE Invoice [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
           ubl(Made{.means = means("30", "&x;")}).substr(22),
       "ERROR_XML: BT-84 refers to the external entity 'x', which is not read"},
  };
  for (const Refused& r : refused) {
    // Read with default options, so no BIC, accounts or credit option plays a part in these
    // refusals.
    const Result read = read_einvoice(r.input);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.error.substr(0, r.error_start.size()), r.error_start) << read.error;
    EXPECT_EQ(read.output, "");
  }
  EXPECT_EQ(read_einvoice_pdf(testing::read_source_file("examples/invoice.pdf")).error,
            "ERROR_PDF: The PDF file carries no e-invoice: no attached file related to it by "
            "/AF or named factur-x.xml, zugferd-invoice.xml, xrechnung.xml or "
            "ZUGFeRD-invoice.xml holds an Invoice, CreditNote, CrossIndustryInvoice or "
            "CrossIndustryDocument. ");
  // Here 100 bytes is the read limit for the attachment, below the size of factur-x.xml, so the
  // search stops with that limit in the message.
  EXPECT_EQ(einvoice_attachment(example("pdf/facture-ue-basicwl.pdf"), 64 << 20, 100).error,
            "ERROR_PDF: The attached file 'factur-x.xml' is longer than the 100 bytes that are "
            "read. ");
}

// What the invoice holds and the document cannot carry is said, each at its
// business term and line.
TEST(EInvoice, Warnings) {
  Made made{.means = means("31", "SK3112000000198742637541", "TATRSKBX") +
                     means("30", "SK3112000000198742637541", "TATRSKBX"),
            .extra = "<cac:PaymentTerms><cbc:Note>2 % within 8 days</cbc:Note></cac:PaymentTerms>"};
  const Result read = read_einvoice(ubl(made));
  ASSERT_TRUE(read) << read.error;
  std::vector<std::string> said;
  for (const Finding& f : read.findings) {
    // Every finding must be a warning; an error here would fail even if the messages matched.
    EXPECT_EQ(f.severity, Severity::kWarning);
    said.push_back(f.path + ":" + std::to_string(f.line) + ": " + f.message);
  }
  // The duplicate is named by its position, BG-16[2], and only the first occurrence of the account
  // is kept.
  EXPECT_EQ(said, (std::vector<std::string>{
                      "BG-16[2]/BT-84:8: Account SK3112000000198742637541 is given twice: it is "
                      "kept once.",
                      "BT-20:8: Payment terms '2 % within 8 days' is not carried by a Pay "
                      "document."}));
  EXPECT_EQ(read.findings.empty(), false);
}

// The table's rows are all in the guide, each term with its number.
TEST(EInvoice, GuideListsEveryRow) {
  // Each row id must appear as a whole table cell, "| id |", so an id that only occurs as part of
  // another id's cell does not count.
  const std::string guide = testing::read_source_file("docs/einvoice.md");
  for (const einvoice::Row& row : einvoice::rows())
    EXPECT_NE(guide.find(std::string("| ") + row.id + " |"), std::string::npos) << row.id;
}

}  // namespace
}  // namespace zarnex
