// Amounts keep their digits: a decimal text that a code cannot carry as
// written (beyond rounding to eight places) is refused in every input form,
// and an amount that decoding would derive is a finite number or the
// document is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

// Replaces only the first match. A missing match records a nonfatal failure naming the text and
// returns the input unchanged, so an edited example file shows up as a failure and is not silently
// left untested.
std::string replaced(std::string text, const std::string& from,
                     const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A tab-separated payment line in the field-sequence form; the tests swap each amount into its
// "\t100\t" field.
constexpr char kPaySequence[] =
    "0\t0\tINV-1\t1\t1\t100\tEUR\t20150131\t123\t\t\t\ttest\t1\t"
    "SK3112000000198742637541\tTATRSKBX\t0\t0";

// The whole stderr line, trailing blank and newline included, that every refused form must print.
const char kNotKept[] =
    "ERROR_INVALID_VALUE: Amount has more significant digits than a code "
    "keeps. \n";

// The decoded Amount of a code, or the error line.
std::string decoded_amount(const std::string& code) {
  // A failed decode returns its stderr, so a mismatch shows the tool's error in place of an
  // amount.
  ToolResult r = run_tool({"-d"}, code);
  if (r.status != 0) return r.err;
  // 8 is the length of "<Amount>"; the value runs to the next '<', so "<Amount>1250.4</Amount>"
  // yields "1250.4".
  const std::size_t start = r.out.find("<Amount>") + 8;
  return r.out.substr(start, r.out.find('<', start) - start);
}

TEST(AmountDigits, TextsBeyondADoubleAreRefusedInEveryForm) {
  const std::string xml = read_source_file("examples/pay-one-off.xml");
  const std::string json = read_source_file("examples/json/pay-one-off.json");
  // Each text carries more significant digits than a double holds; for example, 9007199254740993
  // is 2^53 + 1, which a double cannot represent exactly.
  for (const std::string text :
       {"90071992547409.93", "99999999999999999999.99", "1e23",
        "12345678901234567", "-9007199254740993"}) {
    ToolResult from_xml = run_tool(
        {"-e"}, replaced(xml, "<Amount>1250.40<", "<Amount>" + text + "<"));
    // XML, JSON and the sequence line must all refuse with status 4 and the identical error line.
    EXPECT_EQ(from_xml.status, 4) << text;
    EXPECT_EQ(from_xml.err, kNotKept) << text;
    ToolResult from_json = run_tool(
        {"-e", "--json"}, replaced(json, "\"Amount\":1250.4", "\"Amount\":" + text));
    EXPECT_EQ(from_json.status, 4) << text;
    EXPECT_EQ(from_json.err, kNotKept) << text;
    ToolResult from_sequence =
        run_tool({"-s"}, replaced(kPaySequence, "\t100\t", "\t" + text + "\t"));
    EXPECT_EQ(from_sequence.status, 4) << text;
    EXPECT_EQ(from_sequence.err, kNotKept) << text;
    // Check mode keeps status 4 but reports on stdout, prefixing the element name and its line in
    // the example, here "Amount:7:".
    ToolResult checked = run_tool(
        {"--check"}, replaced(xml, "<Amount>1250.40<", "<Amount>" + text + "<"));
    EXPECT_EQ(checked.status, 4);
    EXPECT_NE(checked.out.find("Amount:7: ERROR_INVALID_VALUE: Amount has more "
                               "significant digits"),
              std::string::npos)
        << checked.out;
  }
}

TEST(AmountDigits, TextsThatAreKeptDecodeAsWrittenOrRoundedToEightPlaces) {
  const std::string xml = read_source_file("examples/pay-one-off.xml");
  // Each pair is a written text and its decoded text. For example, "0.123456789" rounds at the
  // eighth place to 0.12345679, and "0.000000005" rounds up to 0.00000001. Exponents and a plus
  // sign are normalized, and the trailing zero of "1250.40" is dropped.
  const std::vector<std::pair<std::string, std::string>> kept = {
      {"1250.40", "1250.4"},
      {"90071992547409.9", "90071992547409.9"},
      {"9007199254740992", "9007199254740992"},
      {"100000000000000000000", "100000000000000000000"},
      {"1e20", "100000000000000000000"},
      {"1.5e3", "1500"},
      {"0.123456789", "0.12345679"},
      {"12345678.123456789", "12345678.12345679"},
      {"0.000000005", "0.00000001"},
      {"+7.25", "7.25"},
      {"0.10000000000000000000000000000000000001", "0.1"},
  };
  // Each kept text must round-trip the same through XML and through the sequence line.
  for (const auto& [text, decoded] : kept) {
    ToolResult r = run_tool(
        {"-e"}, replaced(xml, "<Amount>1250.40<", "<Amount>" + text + "<"));
    ASSERT_EQ(r.status, 0) << text << ": " << r.err;
    EXPECT_EQ(decoded_amount(r.out), decoded) << text;
    ToolResult sequence =
        run_tool({"-s"}, replaced(kPaySequence, "\t100\t", "\t" + text + "\t"));
    ASSERT_EQ(sequence.status, 0) << text << ": " << sequence.err;
    EXPECT_EQ(decoded_amount(sequence.out), decoded) << text;
  }
  // Rounded to eight places is kept by default but refused by --strict.
  ToolResult strict = run_tool(
      {"-e", "--strict"},
      replaced(xml, "<Amount>1250.40<", "<Amount>0.123456789<"));
  // The same rounded text that passes by default is refused with status 4 under --strict.
  EXPECT_EQ(strict.status, 4);
  EXPECT_NE(strict.err.find("more than the eight decimal places"),
            std::string::npos);
}

TEST(AmountDigits, DerivedAmountsThatOverflowAreRefused) {
  // 2^1000 and 2^100 are kept exactly; their product passes the largest
  // double.
  const std::string big =
      "107150860718626732094842504906000181056140481170553360744375038837035"
      "105112493612249319837881569585812759467291755314682518714528569231404"
      "359845775746985748039345677748242309854210746050623711418779541821530"
      "464749835819412673987675591655439460770629145711964776865421676604298"
      "31652624386837205668069376";
  const std::string quantity = "1267650600228229401496703205376";
  std::string xml = read_source_file("examples/invoice-items.xml");
  // The quantity is 2^100, about 1.27e30. Times the unit price 2^1000, about 1.07e301, the product
  // is about 1.36e331, well past the largest double, about 1.80e308.
  xml = replaced(xml, "<InvoicedQuantity>6<", "<InvoicedQuantity>" + quantity + "<");
  ToolResult exclusive = run_tool(
      {"-e"}, replaced(xml, "<UnitPriceTaxExclusiveAmount>129.9<",
                       "<UnitPriceTaxExclusiveAmount>" + big + "<"));
  // The refusal comes before anything is written, so stdout stays empty.
  EXPECT_EQ(exclusive.status, 4);
  EXPECT_EQ(exclusive.out, "");
  EXPECT_EQ(exclusive.err,
            "ERROR_INVALID_VALUE: LineTaxExclusiveAmount would not be a finite "
            "number: the amounts it is computed from are too large. \n");
  // The same overflowing product, reached through the unit tax amount in the JSON form, is
  // reported for LineTaxInclusiveAmount.
  ToolResult tax = run_tool(
      {"-e", "--json"},
      replaced(replaced(read_source_file("examples/json/invoice-items.json"),
                        "\"InvoicedQuantity\":6", "\"InvoicedQuantity\":" + quantity),
               "\"UnitPriceTaxAmount\":29.88", "\"UnitPriceTaxAmount\":" + big));
  EXPECT_EQ(tax.status, 4);
  EXPECT_NE(tax.err.find("ERROR_INVALID_VALUE: LineTaxInclusiveAmount would "
                         "not be a finite number"),
            std::string::npos)
      << tax.err;

  // An invoice whose summary adds up past the largest double.
  std::string invoice = read_source_file("examples/invoice.xml");
  const std::string near_max =
      "17976931348623157081452742373170435679807056752584499659891747680315726"
      "07800285387605895586327668781715404589535143824642343213268894641827684"
      "67546703537516986049910576551282076245490090389328944075868508455133942"
      "30458323690322294816580855933212334827479782620414472316873817718091929"
      "9881250404026184124858368";
  // The largest double, kept exactly, as both amounts of a summary.
  invoice = replaced(invoice, "<TaxExclusiveAmount>1016.59<",
                     "<TaxExclusiveAmount>" + near_max + "<");
  // With both summary amounts at the largest double, their total is about 3.6e308, twice the
  // range, so the derived TaxInclusiveAmount cannot be finite.
  invoice = replaced(invoice, "<TaxAmount>233.81<",
                     "<TaxAmount>" + near_max + "<");
  ToolResult sum = run_tool({"-e"}, invoice);
  EXPECT_EQ(sum.status, 4) << sum.err;
  // The error names the derived field, not either input amount that was written.
  EXPECT_EQ(sum.err,
            "ERROR_INVALID_VALUE: TaxInclusiveAmount would not be a finite "
            "number: the amounts it is computed from are too large. \n");
}

}  // namespace
}  // namespace zarnex::testing
