// Amounts that do not add up: warnings of check mode that leave its status
// alone, problems with strict reading, and nothing to encoding.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tool_runner.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::testing {
namespace {

// An invoice with two tax rates: 23 % of 100 and 10 % of 50. @a extra goes
// into the MonetarySummary (amounts a document may give although decoding
// computes them).
std::string invoice(const std::string& tax_23, const std::string& tax_10,
                    const std::string& extra = "") {
  return "<?xml version=\"1.0\"?>\n"
         "<Invoice xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:type=\"Invoice\" xmlns=\"urn:zarnex:document:1\">\n"
         "<InvoiceID>T-1</InvoiceID>\n<IssueDate>2026-12-07</IssueDate>\n"
         "<LocalCurrencyCode>EUR</LocalCurrencyCode>\n"
         "<SupplierParty><PartyName>A</PartyName><PostalAddress><StreetName>S"
         "</StreetName><BuildingNumber>1</BuildingNumber><CityName>C</CityName>"
         "<PostalZone>1</PostalZone><Country>SVK</Country></PostalAddress>"
         "</SupplierParty>\n"
         "<CustomerParty><PartyName>B</PartyName></CustomerParty>\n"
         "<NumberOfInvoiceLines>2</NumberOfInvoiceLines>\n"
         "<TaxCategorySummaries>\n"
         "<TaxCategorySummary><ClassifiedTaxCategory>0.23</ClassifiedTaxCategory>"
         "<TaxExclusiveAmount>100</TaxExclusiveAmount>\n<TaxAmount>" + tax_23 +
         "</TaxAmount><AlreadyClaimedTaxExclusiveAmount>0"
         "</AlreadyClaimedTaxExclusiveAmount><AlreadyClaimedTaxAmount>0"
         "</AlreadyClaimedTaxAmount></TaxCategorySummary>\n"
         "<TaxCategorySummary><ClassifiedTaxCategory>0.1</ClassifiedTaxCategory>"
         "<TaxExclusiveAmount>50</TaxExclusiveAmount><TaxAmount>" + tax_10 +
         "</TaxAmount><AlreadyClaimedTaxExclusiveAmount>0"
         "</AlreadyClaimedTaxExclusiveAmount><AlreadyClaimedTaxAmount>0"
         "</AlreadyClaimedTaxAmount></TaxCategorySummary>\n"
         "</TaxCategorySummaries>\n"
         "<MonetarySummary><PayableRoundingAmount>0</PayableRoundingAmount>"
         "<PaidDepositsAmount>0</PaidDepositsAmount>" + extra +
         "</MonetarySummary>\n"
         "<PaymentMeans>moneyTransfer</PaymentMeans>\n</Invoice>\n";
}

// One invoice line: 3 units at 10 plus @a unit_tax, and what else is given.
std::string items(const std::string& unit_tax, const std::string& extra = "") {
  // The line adds up when the unit tax is 0.23 * 10 = 2.3, the line's exclusive total is 3 * 10 =
  // 30 and its tax is 3 * 2.3 = 6.9. Extra lands inside the InvoiceLine, after its
  // ClassifiedTaxCategory.
  return "<InvoiceItems xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:type=\"InvoiceItems\" xmlns=\"urn:zarnex:document:1\">"
         "<InvoiceID>T-1</InvoiceID><InvoiceLines><InvoiceLine>"
         "<ItemName>Pen</ItemName><InvoicedQuantity>3</InvoicedQuantity>"
         "<UnitPriceTaxExclusiveAmount>10</UnitPriceTaxExclusiveAmount>"
         "<UnitPriceTaxAmount>" + unit_tax + "</UnitPriceTaxAmount>"
         "<ClassifiedTaxCategory>0.23</ClassifiedTaxCategory>" + extra +
         "</InvoiceLine></InvoiceLines></InvoiceItems>";
}

// Keeps the findings of one severity in the order the result lists them, which is the order that
// the path strings below compare against.
std::vector<Finding> of_severity(const Result& result, Severity severity) {
  std::vector<Finding> found;
  for (const Finding& f : result.findings)
    if (f.severity == severity) found.push_back(f);
  return found;
}
std::vector<Finding> problems(const Result& result) {
  return of_severity(result, Severity::kProblem);
}
std::vector<Finding> warnings(const Result& result) {
  return of_severity(result, Severity::kWarning);
}

// Each path is followed by a space, so two findings give "a b " with a trailing space and none
// give an empty string; the expected strings end with that space.
std::string paths_of(const std::vector<Finding>& list) {
  std::string all;
  for (const Finding& f : list) all += f.path + " ";
  return all;
}

TEST(SumWarnings, ExactAndACentOffGiveNone) {
  const std::string totals =
      "<TaxExclusiveAmount>150</TaxExclusiveAmount><TaxAmount>28</TaxAmount>"
      "<TaxInclusiveAmount>178</TaxInclusiveAmount><PayableAmount>178</PayableAmount>";
  for (const std::string& xml :
       {invoice("23", "5"), invoice("23", "5", totals), invoice("23.01", "4.99"),
        // A cent per summary for the totals of two summaries.
        invoice("23", "5", "<TaxAmount>28.02</TaxAmount><PayableAmount>177.98</PayableAmount>")}) {
    Result result = check(xml);
    EXPECT_TRUE(result.ok()) << result.error;
    // The message after << is only built when the expectation fails, and then findings holds at
    // least one element for front().
    EXPECT_TRUE(result.findings.empty()) << result.findings.front().message;
  }
  // The invoice lines lack FirstInvoiceLineID: a problem, but no warning.
  EXPECT_TRUE(warnings(check(items("2.3", "<LineTaxExclusiveAmount>30</LineTaxExclusiveAmount>"
                                          "<LineTaxAmount>6.9</LineTaxAmount>")))
                  .empty());
  // A unit tax of 2.31 is one cent from 2.3, within the single cent allowed on a line.
  EXPECT_TRUE(warnings(check(items("2.31"))).empty());
}

TEST(SumWarnings, AEuroOffIsNamedAtItsAmount) {
  Result tax = check(invoice("24", "5"));
  EXPECT_TRUE(tax.ok());
  // A warning does not make the check fail: the status stays 0 and no error text is set.
  EXPECT_EQ(tax.status, 0);
  EXPECT_EQ(tax.error, "");
  // Only the 23 % summary is off, with 24 against 0.23 * 100 = 23; the 10 % summary's 5 matches.
  ASSERT_EQ(tax.findings.size(), 1u);
  const Finding& w = tax.findings.front();
  EXPECT_EQ(w.severity, Severity::kWarning);
  // Summaries are counted from 1 in the path.
  EXPECT_EQ(w.path, "TaxCategorySummaries/TaxCategorySummary[1]/TaxAmount");
  EXPECT_EQ(w.line, 11);
  EXPECT_EQ(w.status, 0);
  EXPECT_EQ(w.error_name, "warning");
  EXPECT_EQ(w.message,
            "TaxAmount 24 does not add up: ClassifiedTaxCategory * "
            "TaxExclusiveAmount = 0.23 * 100 = 23 (off by 1, more than 0.01).");

  // Totals that decoding computes, given wrong: each one named.
  Result totals = check(invoice(
      "23", "5",
      "<TaxExclusiveAmount>151</TaxExclusiveAmount><TaxAmount>28.03</TaxAmount>"
      "<PayableAmount>179</PayableAmount>"));
  // Each wrong total is measured against what decoding computes: 151 against 150, 28.03 against 28
  // (three cents, past the two allowed) and 179 against 178. They are named in the order they
  // stand in the document. TaxInclusiveAmount is not given, so it is not named.
  EXPECT_EQ(paths_of(warnings(totals)),
            "MonetarySummary/TaxExclusiveAmount MonetarySummary/TaxAmount "
            "MonetarySummary/PayableAmount ");
  // The payable amount is measured against 178, the computed inclusive amount, not against the 151
  // and 28.03 given beside it.
  EXPECT_EQ(totals.findings.back().message,
            "PayableAmount 179 does not add up: DifferenceTaxInclusiveAmount - "
            "PaidDepositsAmount + PayableRoundingAmount = 178 - 0 + 0 = 178 (off "
            "by 1, more than 0.02). The code does not carry it: decoding writes 178.");

  // Invoice lines: the unit's tax against the rate, a line total against
  // quantity times unit price.
  Result lines = check(items("3.3", "<LineTaxExclusiveAmount>31</LineTaxExclusiveAmount>"));
  // A unit tax of 3.3 is a euro from 0.23 * 10 = 2.3, and a line total of 31 is one from 3 * 10 =
  // 30, so both are named.
  EXPECT_EQ(paths_of(warnings(lines)),
            "InvoiceLines/InvoiceLine[1]/UnitPriceTaxAmount "
            "InvoiceLines/InvoiceLine[1]/LineTaxExclusiveAmount ");
  // Two cents on one line are more than its cent.
  EXPECT_EQ(warnings(check(items("2.32"))).size(), 1u);
}

// A single line's unit price is the total over its quantity (150 / 3).
TEST(SumWarnings, SingleLineUnitPrice) {
  // Swaps the NumberOfInvoiceLines element for a SingleInvoiceLine of 3 chairs at the given price;
  // find cannot miss, since invoice() always writes that element.
  auto single_line = [](const std::string& price) {
    std::string xml = invoice("23", "5");
    const std::string lines = "<NumberOfInvoiceLines>2</NumberOfInvoiceLines>";
    xml.replace(xml.find(lines), lines.size(),
                "<SingleInvoiceLine><ItemName>Chair</ItemName><InvoicedQuantity>3"
                "</InvoicedQuantity><UnitPriceTaxExclusiveAmount>" + price +
                "</UnitPriceTaxExclusiveAmount></SingleInvoiceLine>");
    return check(xml);
  };
  // 50 is 150 / 3 exactly and 50.01 is a cent off, within the tolerance; 51 is a euro off.
  EXPECT_TRUE(single_line("50").findings.empty());
  EXPECT_TRUE(single_line("50.01").findings.empty());
  Result off = single_line("51");
  ASSERT_EQ(warnings(off).size(), 1u);
  EXPECT_EQ(warnings(off).front().path, "SingleInvoiceLine/UnitPriceTaxExclusiveAmount");
  EXPECT_EQ(warnings(off).front().message,
            "UnitPriceTaxExclusiveAmount 51 does not add up: the invoice's "
            "TaxExclusiveAmount / InvoicedQuantity = 150 / 3 = 50 (off by 1, more "
            "than 0.01). The code does not carry it: decoding writes 50.");
}

TEST(SumWarnings, JsonNamesTheMemberByItsPath) {
  const Options json{.form = Form::kJson};
  // The invoice is encoded, decoded into JSON and then checked as JSON, so the wrong TaxAmount 24
  // has to survive encoding for its warning to be found again.
  Result document = decode(encode(invoice("24", "5")).output, json);
  ASSERT_TRUE(document.ok()) << document.error;
  Result result = check(document.output, json);
  ASSERT_EQ(warnings(result).size(), 1u) << paths_of(result.findings);
  EXPECT_EQ(warnings(result).front().path, "TaxCategorySummaries[1].TaxAmount");
  EXPECT_EQ(warnings(result).front().line, 0);
}

TEST(SumWarnings, StrictCountsThemAsProblemsAndEncodingIgnoresThem) {
  const std::string off = invoice("24", "5", "<PayableAmount>1</PayableAmount>");
  // The two findings are TaxAmount 24 against 23 and PayableAmount 1 against its computed value.
  Result strict = check(off, {.strict = true});
  EXPECT_TRUE(warnings(strict).empty());
  ASSERT_EQ(strict.findings.size(), 2u);
  // Under strict reading each warning becomes a problem with status 4 and ERROR_INVALID_VALUE, and
  // none is left as a warning.
  EXPECT_EQ(strict.status, 4);
  for (const Finding& f : strict.findings) {
    EXPECT_EQ(f.severity, Severity::kProblem);
    EXPECT_EQ(f.status, 4);
    EXPECT_EQ(f.error_name, "ERROR_INVALID_VALUE");
  }
  // The result's error is its first problem's.
  const Finding& first = strict.findings.front();
  EXPECT_EQ(strict.error_name, first.error_name);
  EXPECT_EQ(strict.subject, first.subject);
  EXPECT_EQ(strict.message, first.message);
  EXPECT_EQ(strict.error, first.error_name + ": " + first.message);
  // In default reading the same two are warnings and the status stays 0.
  Result plain = check(off);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.error, "");
  // Comparing the path strings shows the same two findings, in the same order, in both readings.
  EXPECT_EQ(paths_of(warnings(plain)), paths_of(strict.findings));
  EXPECT_TRUE(problems(plain).empty());
  // The code is the one of the same document with its amounts as given.
  EXPECT_TRUE(encode(off).ok());
  EXPECT_TRUE(encode(off, {.strict = true}).ok());
  // Encoding accepts the wrong amounts in both readings, and the given PayableAmount leaves no
  // trace: the output equals that of the invoice without it, while both carry the TaxAmount 24 as
  // given.
  EXPECT_EQ(encode(off).output, encode(invoice("24", "5")).output);
}

TEST(SumWarnings, CheckModeListsThemAfterTheProblems) {
  ToolResult run = run_tool({"--check"}, invoice("24", "5"));
  // A warning alone keeps the exit status at 0. Each finding is printed as path:line: name:
  // message, followed by a count line that names warnings only when there are some.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "TaxCategorySummaries/TaxCategorySummary[1]/TaxAmount:11: warning: "
            "TaxAmount 24 does not add up: ClassifiedTaxCategory * TaxExclusiveAmount "
            "= 0.23 * 100 = 23 (off by 1, more than 0.01).\n"
            "0 problems, 1 warning\n");
  ToolResult strict = run_tool({"--check", "--strict"}, invoice("24", "5"));
  // With --strict the same finding is printed as ERROR_INVALID_VALUE, the exit status is 4 and the
  // count line has no warnings part.
  EXPECT_EQ(strict.status, 4);
  EXPECT_EQ(strict.out,
            "TaxCategorySummaries/TaxCategorySummary[1]/TaxAmount:11: ERROR_INVALID_VALUE: "
            "TaxAmount 24 does not add up: ClassifiedTaxCategory * TaxExclusiveAmount "
            "= 0.23 * 100 = 23 (off by 1, more than 0.01).\n"
            "1 problem\n");
  // Without warnings the count line is as it always was.
  EXPECT_EQ(run_tool({"--check"}, invoice("23", "5")).out, "0 problems\n");
  // Bulk mode puts the line's number in front, as for problems.
  std::string one_line = invoice("24", "5");
  // Turning each newline into a space makes the document a single input line for -l, so its inner
  // line number becomes 1. rfind at position 0 checks that the output starts with the given
  // prefix.
  for (char& c : one_line)
    if (c == '\n') c = ' ';
  ToolResult bulk = run_tool({"--check", "-l"}, one_line + "\n");
  EXPECT_EQ(bulk.out.rfind("1: TaxCategorySummaries/TaxCategorySummary[1]/TaxAmount:1: warning: ", 0),
            0u)
      << bulk.out;
}

}  // namespace
}  // namespace zarnex::testing
