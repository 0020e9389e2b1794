// Strict reading and check mode are bounded as default reading is: entity
// expansion, external entities, long lists of failing items, long lines,
// and a check of lines fed one at a time.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

const std::vector<std::vector<std::string>> kReadingModes = {
    {"-e"}, {"-e", "--strict"}, {"--check"}, {"--check", "--strict"}};

// The one-off payment example with @a doctype after its XML declaration
// and @a note at the start of its PaymentNote.
std::string pay_with(const std::string& doctype, const std::string& note) {
  std::string xml = read_source_file("examples/pay-one-off.xml");
  const std::string declaration = "?>";
  xml.insert(xml.find(declaration) + declaration.size(), doctype);
  const std::string tag = "<PaymentNote>";
  xml.insert(xml.find(tag) + tag.size(), note);
  return xml;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

TEST(BoundedReading, ExternalEntityIsRefusedAndNeverLoaded) {
  TempFolder folder;
  const std::string secret = (folder.path() / "secret.txt").string();
  std::ofstream(secret) << "SECRET-TEXT";
  const std::string xml =
      pay_with("<!DOCTYPE Pay [<!ENTITY x SYSTEM \"file://" + secret + "\">]>",
               "before&x;after ");
  const std::string says =
      "ERROR_XML: PaymentNote refers to the external entity 'x', which is "
      "not read: give its text in the document.";
  for (const std::vector<std::string>& mode : kReadingModes) {
    ToolResult r = run_tool(mode, xml);
    EXPECT_EQ(r.status, 9) << mode.back();
    EXPECT_EQ(r.out.find("SECRET"), std::string::npos);
    EXPECT_EQ(r.err.find("SECRET"), std::string::npos);
    EXPECT_NE((r.err + r.out).find(says), std::string::npos)
        << mode.back() << ": " << r.err << r.out;
  }
  // An internal entity is still replaced.
  ToolResult internal = run_tool(
      {"-e"}, pay_with("<!DOCTYPE Pay [<!ENTITY x \"inside\">]>", "&x; "));
  ASSERT_EQ(internal.status, 0) << internal.err;
  EXPECT_NE(run_tool({"-d"}, internal.out).out.find("inside Invoice"),
            std::string::npos);
}

TEST(BoundedReading, EntityBombIsRefusedAtOnceInEveryMode) {
  // 10,000 references to a 10 KB entity: 100 MB once expanded.
  std::string references;
  for (int i = 0; i < 10000; ++i) references += "&e;";
  const std::string xml = pay_with(
      "<!DOCTYPE Pay [<!ENTITY e \"" + std::string(10240, 'A') + "\">]>",
      references);
  for (const std::vector<std::string>& mode : kReadingModes) {
    const auto start = std::chrono::steady_clock::now();
    ToolResult r = run_tool(mode, xml);
    EXPECT_LT(seconds_since(start), 5.0) << mode.back();
    EXPECT_EQ(r.status, 9) << mode.back();
    EXPECT_NE((r.err + r.out).find("PaymentNote Text too long"),
              std::string::npos)
        << r.err << r.out;
  }
}

TEST(BoundedReading, CheckTimeIsLinearInFailingItems) {
  const std::string payment =
      "<Payment><PaymentOptions>paymentorder</PaymentOptions>"
      "<Amount>-1</Amount><CurrencyCode>EUR</CurrencyCode><BankAccounts>"
      "<BankAccount><IBAN>SK3112000000198742637541</IBAN></BankAccount>"
      "</BankAccounts></Payment>";
  std::string xml =
      "<Pay xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:type=\"Pay\" xmlns=\"urn:zarnex:document:1\"><Payments>";
  for (int i = 0; i < 32000; ++i) xml += payment;
  xml += "</Payments></Pay>";
  const auto start = std::chrono::steady_clock::now();
  ToolResult r = run_tool({"--check"}, xml);
  // Quadratic placing took half a minute here; linear takes well under one
  // second (the bound leaves room for a sanitizer build).
  EXPECT_LT(seconds_since(start), 8.0);
  EXPECT_EQ(r.status, 4);
  ASSERT_GE(r.out.size(), 20u);
  // Each payment's bank account, and the document, far longer than a code
  // holds.
  EXPECT_EQ(r.out.substr(r.out.size() - 15), "32001 problems\n");
  const std::size_t last = r.out.rfind('\n', r.out.size() - 16) + 1;
  const std::size_t limit = r.out.rfind('\n', last - 2) + 1;
  EXPECT_EQ(r.out.substr(limit, last - limit).rfind(
                "Pay:1: ERROR_SEQUENCE_LIMIT_EXCEEDED", 0),
            0u)
      << r.out.substr(limit);
  const std::size_t before = r.out.rfind('\n', limit - 2) + 1;
  EXPECT_EQ(r.out.substr(before, limit - before).rfind(
                "Payments/Payment[32000]/BankAccounts/BankAccount[1]/BIC:1: "
                "ERROR_INVALID_VALUE", 0),
            0u)
      << r.out.substr(before);
}

TEST(BoundedReading, CheckAnswersEachLineBeforeTheNextArrives) {
  Coprocess tool({"--check", "-l"});
  for (int i = 1; i <= 3; ++i) {
    tool.write_line("<Pay>");  // one problem per line
    const std::string answer = read_line_within_10s(tool.from());
    EXPECT_EQ(answer.rfind(std::to_string(i) + ": (document)", 0), 0u)
        << i << ": " << answer;
  }
  // The count comes once the input has ended.
  tool.close_input();
  EXPECT_EQ(read_line_within_10s(tool.from()), "3 problems\n");
  EXPECT_EQ(tool.finish(), 9);
}

TEST(BoundedReading, LongLinesAreProblemsAlikeInSingleAndBulkCheck) {
  const std::size_t kBound = std::size_t{64} << 20;
  // Past the bound, in bulk mode among other lines.
  const std::string good = read_source_file("examples/json/pay-one-off.json");
  std::string input = std::string(kBound + 1, 'A') + "\n" + good;
  ToolResult bulk = run_tool({"--check", "-l", "--json"}, input);
  EXPECT_EQ(bulk.status, 12);
  EXPECT_EQ(bulk.out,
            "1: (document): ERROR_STREAM: Line is longer than 64 MiB "
            "(67108864 bytes).\n1 problem\n");
  // Exactly at the bound: read and judged, in single and in bulk mode.
  const std::string at_bound = "<Pay/>" + std::string(kBound - 6, ' ');
  ToolResult single = run_tool({"--check"}, at_bound);
  ToolResult line = run_tool({"--check", "-l"}, at_bound);
  EXPECT_NE(single.status, 12) << single.out << single.err;
  EXPECT_EQ(line.status, single.status) << line.out << line.err;
  EXPECT_EQ(line.out, "1: " + single.out.substr(0, single.out.find('\n') + 1) +
                          "1 problem\n");
}

}  // namespace
}  // namespace zarnex::testing
