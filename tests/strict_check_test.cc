// The tool's --strict and --check options: strict reading refuses what the
// default reading skips, and check mode reports every problem at once.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/generator.h"
#include "tests/tool_runner.h"
#include "zarnex/zarnex.hpp"

namespace zarnex {
namespace {

using testing::run_tool;
using testing::tool_binary;

// Replaces the one occurrence of @a from in @a text.
std::string replaced(std::string text, const std::string& from,
                     const std::string& to) {
  // Only the first match is replaced. If there is no match, a test failure is recorded naming the
  // searched text, and the text comes back unchanged, so the caller then runs on the unaltered
  // example.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// One refusal case: an example file, a fragment replaced once in it, the status expected under
// --strict, and two fragments that must both appear in the error text.
struct StrictCase {
  const char* name;
  const char* example;
  const char* from;
  const char* to;
  int status;
  const char* where;  // path and line in the error line
  const char* says;
};

// A parameterized fixture with no state of its own; each test instance reads one StrictCase
// through GetParam().
class StrictRefuses : public ::testing::TestWithParam<StrictCase> {};

// Every change leaves a document that the default reading encodes, and
// strict reading refuses, naming the element's path and line.
TEST_P(StrictRefuses, WhatDefaultReadingLetsThrough) {
  const StrictCase& c = GetParam();
  const std::string xml = replaced(
      testing::read_source_file(std::string("examples/") + c.example), c.from,
      c.to);
  // The default reading must still accept the altered document. This shows that strict reading
  // alone catches the change.
  const auto plain = run_tool({"--encode"}, xml);
  EXPECT_EQ(plain.status, 0) << plain.err;
  const auto strict = run_tool({"--strict", "--encode"}, xml);
  // The expected status is 9 for structural, text and namespace cases and 4 for value cases such
  // as dates, IBAN, BIC, currency, country and decimal places, as the table lists.
  EXPECT_EQ(strict.status, c.status) << strict.err;
  // A refused document yields no code at all on standard output.
  EXPECT_EQ(strict.out, "");
  EXPECT_NE(strict.err.find(c.where), std::string::npos) << strict.err;
  EXPECT_NE(strict.err.find(c.says), std::string::npos) << strict.err;
  // The first newline must be the last character, so the error is exactly one line.
  EXPECT_EQ(strict.err.find('\n'), strict.err.size() - 1) << strict.err;
}

constexpr const char* kPay = "pay-one-off.xml";
constexpr const char* kInvoice = "invoice.xml";
constexpr const char* kBankAccount =
    "Payments/Payment[1]/BankAccounts/BankAccount[1]";

// Each row changes one spot of an example. For instance, IbanCheckDigits turns SK31… into SK32…,
// which keeps the length but breaks the check digits. IbanLength drops the last digit, leaving 23
// characters where 24 are expected.
const StrictCase kStrictCases[] = {
    {"UnknownElement", kPay, "<Amount>1250.40</Amount>",
     "<Ammount>1250.40</Ammount>", 9, "Payments/Payment[1]/Ammount (line 7)",
     "is not an element of Payment"},
    {"SecondElement", kPay, "<Amount>1250.40</Amount>",
     "<Amount>1250.40</Amount><Amount>12</Amount>", 9,
     "Payments/Payment[1]/Amount (line 7)", "more than once"},
    {"UnknownFlagWord", kPay, "<PaymentOptions>paymentorder<",
     "<PaymentOptions>paymentorder banktransfer<", 9,
     "Payments/Payment[1]/PaymentOptions (line 6)", "\"banktransfer\""},
    {"FlagSeparator", kPay, "<PaymentOptions>paymentorder<",
     "<PaymentOptions> paymentorder<", 9,
     "Payments/Payment[1]/PaymentOptions (line 6)", "single blanks"},
    {"TextWhereElementsBelong", kPay, "<Payments>", "<Payments>stray", 9,
     "Payments (line 4)", "text where elements belong"},
    {"OtherNamespace", kPay, "<PaymentNote>",
     "<PaymentNote xmlns=\"urn:other\">", 9,
     "Payments/Payment[1]/PaymentNote (line 12)", "namespace"},
    {"NoNamespace", kPay, " xmlns=\"urn:zarnex:document:1\"", "", 9,
     "Pay (line 2)", "not in the document namespace"},
    {"DateNotInCalendar", kPay, "2026-12-21", "2024-02-30", 4,
     "Payments/Payment[1]/PaymentDueDate (line 9)", "day of the calendar"},
    {"NoLeapYear", kPay, "2026-12-21", "2023-02-29", 4,
     "Payments/Payment[1]/PaymentDueDate (line 9)", "day of the calendar"},
    {"IbanCheckDigits", kPay, "SK3112000000198742637541",
     "SK3212000000198742637541", 4, "/IBAN (line 15)", "check digits"},
    {"IbanLength", kPay, "SK3112000000198742637541", "SK311200000019874263754",
     4, "/IBAN (line 15)", "an IBAN of its country has 24"},
    {"Bic", kPay, "TATRSKBX", "TATRQQBX", 4, "/BIC (line 16)", "ISO 9362"},
    {"Currency", kPay, "<CurrencyCode>EUR", "<CurrencyCode>EUX", 4,
     "Payments/Payment[1]/CurrencyCode (line 8)", "ISO 4217"},
    {"Country", kInvoice, "<Country>SVK", "<Country>SVX", 4,
     "SupplierParty/PostalAddress/Country (line 18)", "ISO 3166-1 alpha-3"},
    {"AmountPlaces", kPay, "1250.40", "1250.401234567", 4,
     "Payments/Payment[1]/Amount (line 7)", "eight decimal places"},
};

// The suffix of each test name is the case's name field, e.g.
// Kinds/StrictRefuses.WhatDefaultReadingLetsThrough/UnknownElement.
INSTANTIATE_TEST_SUITE_P(Kinds, StrictRefuses, ::testing::ValuesIn(kStrictCases),
                         [](const auto& info) { return info.param.name; });

// Changing the first "SK31" breaks the IBAN's check digits. The error must name the whole account
// path up to the BankAccount index, not just the trailing /IBAN.
TEST(Strict, IbanPathNamesTheAccount) {
  const std::string xml = replaced(testing::read_source_file(
                                       "examples/pay-one-off.xml"),
                                   "SK31", "SK32");
  const auto strict = run_tool({"--strict", "--encode"}, xml);
  EXPECT_NE(strict.err.find(kBankAccount), std::string::npos) << strict.err;
}

// For every example, strict encoding must give byte-identical code, and strict check must give no
// findings. The decoded JSON form must also encode strictly to the same code.
TEST(Strict, AcceptsEveryExampleWithTheSameCode) {
  for (const std::string& example : testing::example_documents()) {
    SCOPED_TRACE(example);
    const std::string xml = testing::read_source_file(example);
    const Result plain = encode(xml);
    ASSERT_TRUE(plain.ok()) << plain.error;
    const Result strict = encode(xml, {.strict = true});
    EXPECT_TRUE(strict.ok()) << strict.error;
    EXPECT_EQ(strict.output, plain.output);
    const Result checked = check(xml, {.strict = true});
    EXPECT_TRUE(checked.ok()) << checked.error;
    EXPECT_TRUE(checked.findings.empty());
    // The JSON form of the example, as decoding writes it.
    const Result json = decode(plain.output, {.form = Form::kJson});
    ASSERT_TRUE(json.ok());
    const Result strict_json = encode(json.output, {.form = Form::kJson, .strict = true});
    EXPECT_TRUE(strict_json.ok()) << strict_json.error;
    EXPECT_EQ(strict_json.output, plain.output);
  }
}

// Strict reading accepts the generator's documents of every kind as they
// come and gives the same code as the default reading.
TEST(Strict, AcceptsGeneratedDocuments) {
  // All seven generated kinds are covered, each for 150 documents.
  for (const generated::Kind kind :
       {generated::Kind::kPay, generated::Kind::kInvoice, generated::Kind::kProformaInvoice,
        generated::Kind::kCreditNote, generated::Kind::kDebitNote, generated::Kind::kAdvanceInvoice,
        generated::Kind::kInvoiceItems}) {
    // The generator is rebuilt with a fixed seed for each kind, so every run sees the same 150
    // documents per kind.
    generated::DocumentGenerator generator(20261211);
    for (int i = 0; i < 150; ++i) {
      const std::string xml = generator.next(kind);
      const Result plain = encode(xml);
      ASSERT_TRUE(plain.ok()) << plain.error;
      const Result strict = encode(xml, {.strict = true});
      // On a refusal, the generated XML is printed so that the failing document can be reproduced.
      ASSERT_TRUE(strict.ok()) << strict.error << "\n" << xml;
      EXPECT_EQ(strict.output, plain.output);
    }
  }
}

// A payment order with five different problems: three that only strict
// reading sees and two that the rules refuse.
constexpr char kFiveProblems[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Pay xmlns="urn:zarnex:document:1">
  <Payments>
    <Payment>
      <PaymentOptions>paymentorder banktransfer</PaymentOptions>
      <Ammount>12.50</Ammount>
      <CurrencyCode>EUR</CurrencyCode>
      <PaymentDueDate>2024-02-30</PaymentDueDate>
      <BankAccounts><BankAccount><IBAN>SK3112000000198742637541</IBAN><BIC>TATRSKBX</BIC></BankAccount></BankAccounts>
    </Payment>
    <Payment>
      <PaymentOptions>paymentorder</PaymentOptions>
      <CurrencyCode>EUR</CurrencyCode>
      <VariableSymbol>12A</VariableSymbol>
      <BankAccounts>
        <BankAccount><IBAN>SK3112000000198742637541</IBAN></BankAccount>
      </BankAccounts>
    </Payment>
  </Payments>
</Pay>
)";

TEST(Check, ReportsEveryProblemWithPathAndLine) {
  const auto run = run_tool({"--check", "--strict"}, kFiveProblems);
  EXPECT_EQ(run.status, 9);  // the first problem's code
  EXPECT_EQ(run.out,
            "Payments/Payment[1]/PaymentOptions:5: ERROR_XML: PaymentOptions "
            "holds the unknown word \"banktransfer\".\n"
            "Payments/Payment[1]/Ammount:6: ERROR_XML: Ammount is not an "
            "element of Payment.\n"
            "Payments/Payment[1]/PaymentDueDate:8: ERROR_INVALID_VALUE: "
            "PaymentDueDate is not a day of the calendar (YYYY-MM-DD).\n"
            "Payments/Payment[2]/VariableSymbol:14: ERROR_INVALID_VALUE: "
            "VariableSymbol is invalid. Can contain only digits.\n"
            "Payments/Payment[2]/BankAccounts/BankAccount[1]/BIC:16: "
            "ERROR_INVALID_VALUE: BIC cannot be NULL.\n"
            "5 problems\n");
  // Check mode writes its report to standard output and leaves standard error empty.
  EXPECT_EQ(run.err, "");
  // Without --strict only the rules speak; both of their findings remain,
  // and what reading skips is a warning.
  const auto basic = run_tool({"--check"}, kFiveProblems);
  // Without --strict, the two rule failures set the status to 4.
  EXPECT_EQ(basic.status, 4);
  // Searching back for a newline from size()-2 skips the final one, so this takes only the summary
  // line.
  EXPECT_EQ(basic.out.substr(basic.out.rfind('\n', basic.out.size() - 2) + 1),
            "2 problems, 2 warnings\n");
  // Encoding stops at the first rule, as it always did.
  const auto encode = run_tool({"--encode"}, kFiveProblems);
  // Encoding refuses with status 4 and reports the VariableSymbol rule on standard error.
  EXPECT_EQ(encode.status, 4);
  EXPECT_NE(encode.err.find("VariableSymbol is invalid."),
            std::string::npos);
}

// The library's check gives what --check prints: each finding with its
// severity and status, the result's status and error those of the first
// problem, which is what encoding would refuse with.
TEST(Check, ResultCarriesTheFirstProblem) {
  // The library's check with strict reading should match what --check --strict printed above.
  const Result strict = check(kFiveProblems, {.strict = true});
  std::vector<int> statuses;
  for (const Finding& f : strict.findings) {
    EXPECT_EQ(f.severity, Severity::kProblem) << f.path;
    EXPECT_EQ(f.error_name, error_name(f.status)) << f.path;
    statuses.push_back(f.status);
  }
  // The codes must come in document order: two ERROR_XML findings, then three ERROR_INVALID_VALUE
  // findings.
  EXPECT_EQ(statuses, (std::vector<int>{9, 9, 4, 4, 4}));
  ASSERT_FALSE(strict.findings.empty());
  const Finding& first = strict.findings.front();
  EXPECT_EQ(first.path, "Payments/Payment[1]/PaymentOptions");
  EXPECT_EQ(first.line, 5);
  EXPECT_EQ(strict.status, 9);
  EXPECT_EQ(strict.error_name, "ERROR_XML");
  // The result's subject and message are copied from the first finding.
  EXPECT_EQ(strict.subject, first.subject);
  EXPECT_EQ(strict.message, first.message);
  EXPECT_EQ(strict.output, "");
  // Strict encoding refuses with the same status that check reports first.
  EXPECT_EQ(encode(kFiveProblems, {.strict = true}).status, strict.status);

  // Default reading: the rules' two problems; what it skips is no problem.
  const Result plain = check(kFiveProblems);
  std::vector<std::string> problems;
  // Only findings of problem severity are kept here; warnings are dropped.
  for (const Finding& f : plain.findings)
    if (f.severity == Severity::kProblem) problems.push_back(f.path);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "Payments/Payment[2]/VariableSymbol",
                          "Payments/Payment[2]/BankAccounts/BankAccount[1]/BIC"}));
  EXPECT_EQ(plain.status, 4);
  // Default check and default encoding agree on status 4.
  EXPECT_EQ(plain.status, encode(kFiveProblems).status);
}

// A valid document produces only the summary line, with a zero count.
TEST(Check, ValidDocumentHasNoProblems) {
  const auto run =
      run_tool({"--check", "--strict"},
               testing::read_source_file("examples/invoice-items-full.xml"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "0 problems\n");
}

// An unclosed root gives a single problem with path "(document)". The rfind at position 0 tests
// that the output starts with that prefix.
TEST(Check, MalformedXmlIsOneProblem) {
  const auto run = run_tool({"--check"}, "<Pay>\n<Payments>\n");
  EXPECT_EQ(run.status, 9);
  EXPECT_EQ(run.out.rfind("(document):", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\n1 problem\n"), std::string::npos) << run.out;
}

// The input lines are 1 good, 2 empty, 3 bad and 4 good. The "3: " prefix counts the empty line
// too, while the ":1" after the path is the line within that one-line document.
TEST(Check, BulkLinesArePrefixedWithTheirNumber) {
  const std::string good =
      "<Pay xmlns=\"urn:zarnex:document:1\"><Payments><Payment>"
      "<PaymentOptions>paymentorder</PaymentOptions><CurrencyCode>EUR"
      "</CurrencyCode><BankAccounts><BankAccount><IBAN>"
      "SK3112000000198742637541</IBAN><BIC>TATRSKBX</BIC></BankAccount>"
      "</BankAccounts></Payment></Payments></Pay>";
  // The first "EUR" is the CurrencyCode value, which becomes EUX, a currency code that is not in
  // use.
  const std::string bad = replaced(good, "EUR", "EUX");
  const auto run = run_tool({"--check", "--strict", "--lines"},
                            good + "\n\n" + bad + "\n" + good + "\n");
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out,
            "3: Payments/Payment[1]/CurrencyCode:1: ERROR_INVALID_VALUE: "
            "CurrencyCode is not an active ISO 4217 currency code.\n"
            "1 problem\n");
}

// JSON findings carry dotted paths with 1-based indexes. Under strict reading, the second payment
// yields four problems: an unknown flag word, nine decimal places, an unknown member and a missing
// BIC.
TEST(Check, JsonPaths) {
  const std::string json =
      R"({"type":"Pay","Payments":[{"PaymentOptions":["paymentorder"],)"
      R"("CurrencyCode":"EUR","BankAccounts":[{"IBAN":"SK3112000000198742637541",)"
      R"("BIC":"TATRSKBX"}]},{"PaymentOptions":["paymentorder","wire"],)"
      R"("Amount":1.123456789,"CurrencyCode":"EUR","Colour":"red",)"
      R"("BankAccounts":[{"IBAN":"SK3112000000198742637541"}]}]})";
  const Result result = check(json, {.form = Form::kJson, .strict = true});
  std::vector<std::string> paths;
  for (const Finding& finding : result.findings) {
    if (finding.severity != Severity::kProblem) continue;
    paths.push_back(finding.path);
    EXPECT_EQ(finding.line, 0);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "Payments[2].PaymentOptions", "Payments[2].Amount",
                       "Payments[2].Colour", "Payments[2].BankAccounts[1].BIC"}));
  // Without --strict, only the missing BIC remains a problem. The other three become warnings, and
  // the expected report lists the problem first.
  const auto run = run_tool({"--check", "--json"}, json);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.out,
            "Payments[2].BankAccounts[1].BIC: ERROR_INVALID_VALUE: BIC cannot "
            "be NULL.\n"
            "Payments[2].PaymentOptions: warning: PaymentOptions holds the "
            "unknown word \"wire\", which is skipped.\n"
            "Payments[2].Amount: warning: Amount has more than the eight "
            "decimal places that a code carries; it is carried as "
            "1.12345679.\n"
            "Payments[2].Colour: warning: Colour is not a member of Payment; "
            "it is skipped.\n"
            "1 problem, 3 warnings\n");
}

// Check mode takes its input and output through the tool's streams: a file
// with --input and --output, and an input that cannot be read is an error
// line and ERROR_STREAM, in bulk mode too.
TEST(Check, UsesTheToolsStreams) {
  // With --input and --output, the report goes to the named file and standard output stays empty.
  const std::string example = std::string(ZARNEX_SOURCE_DIR) + "/examples/invoice.xml";
  char name[] = "/tmp/zarnex-check-XXXXXX";
  // mkdtemp creates the directory and fills in the X's, so name becomes its path.
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string report = std::string(name) + "/report.txt";
  testing::ToolResult filed = testing::run_tool({"--check", "--input=" + example, "--output=" + report});
  EXPECT_EQ(filed.status, 0) << filed.err;
  EXPECT_EQ(filed.out, "");
  int status = 0;
  EXPECT_EQ(testing::run_shell("cat '" + report + "'", &status), "0 problems\n");
  // The whole temporary directory is removed, together with the report.
  testing::run_shell("rm -rf '" + std::string(name) + "'", &status);
  // The shell points standard input at the root directory. 2>&1 captures the error line, and the
  // echo appends the exit status, so the expected text ends with " 12".
  for (const char* bulk : {"", " --lines"}) {
    const std::string err = testing::run_shell(
        "'" + tool_binary() + "' --check" + bulk + " < / 2>&1; echo \" $?\"",
        &status);
    EXPECT_EQ(err, "ERROR_STREAM: Cannot read standard input: Is a directory. \n 12\n") << bulk;
  }
}

}  // namespace
}  // namespace zarnex
