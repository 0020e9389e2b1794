// Check mode names the exact element of every finding: the item of a list
// it is in, its line, every problem of a document at once, and as warnings
// what default reading drops or changes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/tool_runner.h"
#include "zarnex/zarnex.hpp"

namespace zarnex {
namespace {

// One finding of a check, as these tests look at it.
struct Finding {
  std::string path;
  int line = 0;
  int status = 0;
  std::string message;
};

struct Findings {
  int status = 0;  // the check's status
  std::vector<Finding> problems;
  std::vector<Finding> warnings;
};

// The one call of the library these tests make.
Findings findings_of(std::string_view text, bool json, bool strict) {
  Options options;
  options.form = json ? Form::kJson : Form::kXml;
  options.strict = strict;
  const Result result = check(text, options);
  Findings findings;
  findings.status = result.status;
  for (const zarnex::Finding& f : result.findings)
    (f.severity == Severity::kProblem ? findings.problems : findings.warnings)
        .push_back({f.path, f.line, f.status, f.message});
  return findings;
}

Options json_form() {
  Options options;
  options.form = Form::kJson;
  return options;
}

Findings xml_findings(std::string_view text, bool strict = false) {
  return findings_of(text, false, strict);
}
Findings json_findings(std::string_view text, bool strict = false) {
  return findings_of(text, true, strict);
}

std::string example(const std::string& name) {
  return testing::read_source_file("examples/" + name);
}

// @a text with the @a nth (from 0) occurrence of @a from replaced.
std::string replaced(std::string text, std::string_view from,
                     std::string_view to, int nth = 0) {
  std::size_t at = text.find(from);
  while (at != std::string::npos && nth-- > 0) at = text.find(from, at + 1);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// "path:line status" of each finding, for compact comparisons.
std::vector<std::string> places(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings)
    out.push_back(f.path + ":" + std::to_string(f.line) + " " +
                  std::to_string(f.status));
  return out;
}

using Places = std::vector<std::string>;

TEST(CheckPositions, BadDecimalInTheSecondPayment) {
  const Findings f = xml_findings(replaced(
      example("pay-several.xml"), "<Amount>18.5<", "<Amount>12,50<"));
  EXPECT_EQ(places(f.problems), Places{"Payments/Payment[2]/Amount:24 9"});
  EXPECT_EQ(f.problems[0].message,
            "Amount Invalid decimal format. Use dot '.' as a decimal mark.");
  EXPECT_EQ(f.status, 9);
}

// A root of no kind is a problem of the document as a whole, as a parse
// error is: every problem has a place (the fuzz target holds checking to
// that; it found this one without).
TEST(CheckPositions, RootOfNoKind) {
  const Findings f = xml_findings("\n<VariableSymbol>7700312</VariableSymbol>");
  EXPECT_EQ(places(f.problems), Places{"(document):0 -2"});
  EXPECT_EQ(f.status, -2);
}

TEST(CheckPositions, RulesOfRepeatedRecordsNameTheirItem) {
  // A bank account of the second payment, a symbol that conflicts with the
  // reference of the same payment, and the day of the third's standing
  // order.
  std::string xml = example("pay-several.xml");
  xml = replaced(xml, "SK3112000000198742637541", "3112");
  xml = replaced(xml, "<PaymentNote>", "<VariableSymbol>1</VariableSymbol><PaymentNote>");
  xml = replaced(xml, "<Day>3</Day>", "<Day>9</Day>");
  const Findings f = xml_findings(xml);
  EXPECT_EQ(places(f.problems),
            (Places{"Payments/Payment[2]/VariableSymbol:27 4",
                    "Payments/Payment[2]/BankAccounts/BankAccount[1]/IBAN:30 4",
                    "Payments/Payment[3]/StandingOrderExt/Day:46 4"}));
}

TEST(CheckPositions, SecondInvoiceLine) {
  // Line 29 is the second line's UnitPriceTaxAmount, line 30 its category.
  std::string xml = example("invoice-items.xml");
  xml = replaced(xml, "<UnitPriceTaxAmount>27.28<",
                 "<UnitPriceTaxAmount>27,28<");
  xml = replaced(xml, "<ClassifiedTaxCategory>0.23<",
                 "<ClassifiedTaxCategory>1.5<", 1);
  const Findings f = xml_findings(xml);
  EXPECT_EQ(places(f.problems),
            (Places{"InvoiceLines/InvoiceLine[2]/UnitPriceTaxAmount:29 9",
                    "InvoiceLines/InvoiceLine[2]/ClassifiedTaxCategory:30 4"}));
}

TEST(CheckPositions, PeriodOfTheSecondLineTiesTwoDates) {
  const Findings f = xml_findings(replaced(example("invoice-items-periods.xml"),
                                           "<PeriodToDate>2026-12-15<",
                                           "<PeriodToDate>2026-11-15<"));
  EXPECT_EQ(places(f.problems),
            Places{"InvoiceLines/InvoiceLine[2]/PeriodFromDate:17 4"});
  // The sentence is the subject; the error text adds its blank.
  EXPECT_EQ(f.problems[0].message, "PeriodFromDate is after PeriodToDate.  ");
}

TEST(CheckPositions, SecondAndThirdTaxCategorySummary) {
  std::string xml = example("invoice-foreign-currency.xml");
  xml = replaced(xml, "<ClassifiedTaxCategory>0.1<",
                 "<ClassifiedTaxCategory>2<");
  xml = replaced(xml, "<TaxAmount>0</TaxAmount>", "");
  const Findings f = xml_findings(xml);
  EXPECT_EQ(places(f.problems),
            (Places{"TaxCategorySummaries/TaxCategorySummary[2]/"
                    "ClassifiedTaxCategory:36 4",
                    "TaxCategorySummaries/TaxCategorySummary[3]/TaxAmount:42 4"}));
  // An absent element is named where it belongs, at its record's line.
  EXPECT_EQ(f.problems[1].message, "TaxAmount cannot be NULL. ");
}

TEST(CheckPositions, NestedRecordsOfAnInvoice) {
  std::string xml = example("invoice.xml");
  const std::size_t street = xml.find("<StreetName>");
  ASSERT_NE(street, std::string::npos);
  xml.erase(street, xml.find("</StreetName>") + 13 - street);
  xml = replaced(xml, "<PaidDepositsAmount>", "<Foo>");
  xml = replaced(xml, "</PaidDepositsAmount>", "</Foo>");
  const Findings f = xml_findings(xml);
  ASSERT_EQ(f.problems.size(), 2u);
  EXPECT_EQ(f.problems[0].path, "SupplierParty/PostalAddress/StreetName");
  EXPECT_EQ(f.problems[1].path, "MonetarySummary/PaidDepositsAmount");
  EXPECT_GT(f.problems[0].line, 2);
  EXPECT_GT(f.problems[1].line, f.problems[0].line);
}

TEST(CheckPositions, OneBadValueHidesNothingElse) {
  // A bad decimal, a bad date, a bad currency and an enum: four elements
  // of three payments, all reported in one run, in reading order.
  std::string xml = example("pay-several.xml");
  xml = replaced(xml, "<Amount>310<", "<Amount>3,10<");
  xml = replaced(xml, "<PaymentDueDate>2026-12-10<",
                 "<PaymentDueDate>2026-12-40<");
  xml = replaced(xml, "<CurrencyCode>EUR<", "<CurrencyCode>eur<");
  xml = replaced(xml, "<Periodicity>Weekly<", "<Periodicity>Yearly<");
  const Findings f = xml_findings(xml);
  EXPECT_EQ(places(f.problems),
            (Places{"Payments/Payment[1]/Amount:7 9",
                    "Payments/Payment[3]/StandingOrderExt/Periodicity:47 9",
                    "Payments/Payment[1]/PaymentDueDate:9 9",
                    "Payments/Payment[2]/CurrencyCode:25 4"}));
  EXPECT_EQ(f.status, encode(xml).status);
}

TEST(CheckPositions, JsonTypeErrorsOfEveryItem) {
  std::string json = example("json/pay-several.json");
  json = replaced(json, "\"Amount\":18.5", "\"Amount\":true");
  json = replaced(json, "\"CurrencyCode\":\"EUR\"", "\"CurrencyCode\":7");
  json = replaced(json, "\"PaymentNote\":\"Membership fee <2027>\"",
                  "\"PaymentNote\":[]");
  json = replaced(json, "\"Day\":3", "\"Day\":\"3\"");
  const Findings f = json_findings(json);
  // Items are counted from 1, and JSON has no lines.
  EXPECT_EQ(places(f.problems),
            (Places{"Payments[2].Amount:0 13", "Payments[2].CurrencyCode:0 13",
                    "Payments[2].PaymentNote:0 13",
                    "Payments[3].StandingOrderExt.Day:0 13"}));
  EXPECT_EQ(f.problems[0].message, "Amount must be a JSON number.");
  EXPECT_EQ(f.status, encode(json, json_form()).status);
}

TEST(CheckPositions, JsonItemThatIsNoObject) {
  std::string json = example("json/pay-several.json");
  json = replaced(json, "\"Payments\":[", "\"Payments\":[7,");
  json = replaced(json, "\"IBAN\":\"SK3112000000198742637541\"",
                  "\"IBAN\":\"3112\"");
  const Findings f = json_findings(json);
  // The first item is refused on its own (and the rules say nothing of
  // it); the rest are read and keep their numbers.
  EXPECT_EQ(places(f.problems),
            (Places{"Payments[1]:0 13",
                    "Payments[3].BankAccounts[1].IBAN:0 4"}));
}

TEST(CheckPositions, WarningsForWhatReadingDropsOrChanges) {
  std::string xml = example("pay-one-off.xml");
  xml = replaced(xml, "<PaymentOptions>paymentorder<",
                 "<PaymentOptions>banktransfer<");
  xml = replaced(xml, "<Amount>1250.40<", "<Amount>1250.123456789<");
  xml = replaced(xml, "<CurrencyCode>", "<Ammount>1</Ammount><CurrencyCode>");
  xml = replaced(xml, "</PaymentNote>", "</PaymentNote><PaymentNote>x</PaymentNote>");
  const Findings f = xml_findings(xml);
  EXPECT_EQ(f.status, 0);
  EXPECT_TRUE(f.problems.empty());
  EXPECT_EQ(places(f.warnings),
            (Places{"Payments/Payment[1]/PaymentOptions:6 0",
                    "Payments/Payment[1]/Amount:7 0",
                    "Payments/Payment[1]/Ammount:8 0",
                    "Payments/Payment[1]/PaymentNote:12 0"}));
  EXPECT_EQ(f.warnings[0].message,
            "PaymentOptions holds the unknown word \"banktransfer\", which is "
            "skipped. ");
  EXPECT_EQ(f.warnings[1].message,
            "Amount has more than the eight decimal places that a code "
            "carries; it is carried as 1250.12345679. ");
  EXPECT_EQ(encode(xml).status, 0);
  // Strict reading refuses the same four, and warns of none.
  const Findings strict = xml_findings(xml, true);
  EXPECT_EQ(strict.problems.size(), 4u);
  EXPECT_TRUE(strict.warnings.empty());
}

TEST(CheckPositions, JsonWarnings) {
  std::string json = example("json/pay-one-off.json");
  json = replaced(json, "[\"paymentorder\"]", "[\"paymentorder\",\"cash\"]");
  json = replaced(json, "\"Amount\":1250.4", "\"Amount\":1250.123456789,\"X\":1");
  const Findings f = json_findings(json);
  EXPECT_TRUE(f.problems.empty());
  EXPECT_EQ(places(f.warnings),
            (Places{"Payments[1].PaymentOptions:0 0", "Payments[1].Amount:0 0",
                    "Payments[1].X:0 0"}));
}

// A member spelt with other letter case is refused by the reader and, with
// strict reading, by the strict walk as well: either way it is one problem.
TEST(CheckPositions, JsonMemberSpeltWithOtherCaseIsOneProblem) {
  std::string json = example("json/pay-one-off.json");
  json = replaced(json, "\"InvoiceID\"", "\"invoiceId\"");
  json = replaced(json, "\"PaymentNote\"", "\"paymentNote\"");
  const struct {
    bool strict;
    Places problems;
  } kCases[] = {
      {false, {"InvoiceID:0 13", "Payments[1].PaymentNote:0 13"}},
      {true, {"invoiceId:0 13", "Payments[1].paymentNote:0 13"}},
  };
  for (const auto& c : kCases) {
    const Findings f = json_findings(json, c.strict);
    EXPECT_EQ(places(f.problems), c.problems) << c.strict;
    EXPECT_EQ(f.status, 13) << c.strict;
  }
}

TEST(CheckPositions, DocumentLongerThanACodeHolds) {
  std::string xml = example("pay-one-off.xml");
  xml = replaced(xml, "</PaymentNote>",
                 std::string(600, 'n') + "</PaymentNote>");
  const Findings f = xml_findings(xml);
  ASSERT_EQ(f.problems.size(), 1u);
  EXPECT_EQ(f.problems[0].path, "Pay");
  EXPECT_EQ(f.problems[0].line, 2);
  EXPECT_EQ(f.problems[0].status, 7);
  EXPECT_NE(f.problems[0].message.find("a code holds 550"), std::string::npos)
      << f.problems[0].message;
  EXPECT_EQ(f.status, encode(xml).status);
}

TEST(CheckPositions, TextWithoutATree) {
  const Findings xml = xml_findings("<Pay><Payments></Pay>");
  ASSERT_EQ(xml.problems.size(), 1u);
  EXPECT_EQ(xml.problems[0].path, "(document)");
  EXPECT_EQ(xml.problems[0].line, 1);
  const Findings json = json_findings("{\"type\":\"Pay\",");
  ASSERT_EQ(json.problems.size(), 1u);
  EXPECT_EQ(json.problems[0].path, "(document)");
  EXPECT_EQ(json.status, 13);
  const Findings type = json_findings("{\"type\":\"Bill\"}");
  ASSERT_EQ(type.problems.size(), 1u);
  EXPECT_EQ(type.problems[0].path, "type");
}

// The command line prints the same positions.
TEST(CheckPositions, CommandLine) {
  const std::string xml = replaced(example("pay-several.xml"), "<Amount>18.5<",
                                   "<Amount>12,50<");
  const auto run = testing::run_tool({"--check"}, xml);
  EXPECT_EQ(run.status, 9);
  EXPECT_EQ(run.out,
            "Payments/Payment[2]/Amount:24: ERROR_XML: Amount Invalid decimal "
            "format. Use dot '.' as a decimal mark.\n1 problem\n");
}

}  // namespace
}  // namespace zarnex
