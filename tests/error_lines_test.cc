// Error lines and check findings stay one line each, whatever names the
// input holds; options without a value refuse one; --strict is refused
// where it has nothing to read.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

// Counts newline bytes only, so one error line that ends in "\n" gives 1, while text whose last
// line lacks "\n" counts one less.
std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// True for any byte below 0x20 other than the newline (tab included) or for DEL 0x7F; bytes from
// 0x80 up pass, so UTF-8 text is not flagged.
bool has_control_but_newline(const std::string& text) {
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
  }
  return false;
}

std::string pay_json_with(const std::string& member) {
  std::string json = read_source_file("examples/json/pay-one-off.json");
  while (!json.empty() && json.back() == '\n') json.pop_back();
  // The trailing newlines are dropped first so that the last character is the object's closing
  // brace; the member goes just before it, e.g. {"a":1} with "b":2 gives {"a":1,"b":2}.
  json.insert(json.size() - 1, "," + member);
  return json;
}

// A JSON member name holding a line break that forges an error line, ESC,
// BEL and DEL.
constexpr char kForgedName[] =
    "\"Fo\\u001b[31mo\\nERROR_CHECKSUM: forged\\u0007\\u007f\":1";

// Strict encoding and strict checking must both refuse the forged member with status 13, and each
// must print the name escaped rather than decoded, so no raw ESC, BEL, DEL or line break reaches
// the output.
TEST(ErrorLines, UnknownJsonMemberIsQuotedEscaped) {
  const std::string json = pay_json_with(kForgedName);
  ToolResult strict = run_tool({"-e", "--json", "--strict"}, json);
  EXPECT_EQ(strict.status, 13);
  EXPECT_EQ(line_count(strict.err), 1u) << strict.err;
  EXPECT_FALSE(has_control_but_newline(strict.err)) << strict.err;
  // The expected text holds backslashes literally: the message repeats the name with its escapes,
  // so the line break stays as the two characters backslash and n.
  EXPECT_NE(strict.err.find("Fo\\u001b[31mo\\nERROR_CHECKSUM: forged\\u0007\\u007f"
                            " is not a member of Pay."),
            std::string::npos)
      << strict.err;

  // Check mode reports on standard output instead of standard error.
  ToolResult check = run_tool({"--check", "--json", "--strict"}, json);
  EXPECT_EQ(check.status, 13);
  // The finding and the count, nothing more.
  EXPECT_EQ(line_count(check.out), 2u) << check.out;
  EXPECT_FALSE(has_control_but_newline(check.out)) << check.out;
  EXPECT_NE(check.out.find("\\nERROR_CHECKSUM: forged"), std::string::npos);

  // Default reading skips unknown members as before.
  ToolResult plain = run_tool({"-e", "--json"}, json);
  EXPECT_EQ(plain.status, 0) << plain.err;
}

TEST(ErrorLines, UnknownFlagWordIsQuotedEscaped) {
  std::string json = read_source_file("examples/json/pay-one-off.json");
  const std::string from = "[\"paymentorder\"]";
  json.replace(json.find(from), from.size(),
               "[\"payment\\norder\\u001b\"]");
  ToolResult strict = run_tool({"-e", "--json", "--strict"}, json);
  EXPECT_EQ(strict.status, 9);
  EXPECT_EQ(line_count(strict.err), 1u) << strict.err;
  EXPECT_NE(strict.err.find("holds the unknown word \"payment\\norder\\u001b\""),
            std::string::npos)
      << strict.err;

  // In XML a word may hold a tab or a line break.
  std::string xml = read_source_file("examples/pay-one-off.xml");
  const std::string word = ">paymentorder<";
  // &#10; and &#9; are XML character references, so the parsed word holds a real line break and
  // tab; the finding must show them as \n and \t inside quotes.
  xml.replace(xml.find(word), word.size(), ">payment&#10;ERROR_JSON:&#9;x<");
  ToolResult check = run_tool({"--check", "--strict"}, xml);
  EXPECT_EQ(check.status, 9);
  EXPECT_EQ(line_count(check.out), 2u) << check.out;
  EXPECT_NE(check.out.find("\"payment\\nERROR_JSON:\\tx\""), std::string::npos)
      << check.out;
}

TEST(ErrorLines, StrictRefusesASecondType) {
  // Without --strict a second "type" member is accepted and only the first is read; with --strict
  // the same input fails with status 13.
  const std::string json = pay_json_with("\"type\":\"Invoice\"");
  EXPECT_EQ(run_tool({"-e", "--json"}, json).status, 0);
  ToolResult strict = run_tool({"-e", "--json", "--strict"}, json);
  EXPECT_EQ(strict.status, 13);
  // The message is matched exactly, including the space before the final newline.
  EXPECT_EQ(strict.err,
            "ERROR_JSON: type: type is given more than once in Pay; only the "
            "first is read. \n");
  ToolResult check = run_tool({"--check", "--json", "--strict"}, json);
  EXPECT_EQ(check.status, 13);
  EXPECT_NE(check.out.find("type is given more than once"), std::string::npos);
}

TEST(ErrorLines, OptionsWithoutValueRefuseOne) {
  const std::string xml = read_source_file("examples/pay-one-off.xml");
  // Each argument is paired with the name the error gives; short and upper-case spellings report
  // the long name, e.g. -l=x reports --lines and --HELP=x reports --help.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--json=no", "--json"},
      {"--strict=yes", "--strict"},
      {"--progress=1", "--progress"},
      {"--fail_on_error=0", "--fail_on_error"},
      {"--lines=", "--lines"},
      {"-l=x", "--lines"},
      {"--invoice_id=1", "--invoice_id"},
      {"-F=1", "--format_stderr"},
      {"--HELP=x", "--help"},
      {"-v=1", "--version"},
  };
  for (const auto& [argument, name] : cases) {
    ToolResult r = run_tool({"-e", argument}, xml);
    EXPECT_EQ(r.status, 1) << argument;
    EXPECT_EQ(r.out, "") << argument;
    EXPECT_EQ(r.err, "The option " + name + " takes no value: give it as " +
                         name + ". \n")
        << argument;
  }
  // The options that take a value still do.
  EXPECT_EQ(run_tool({"--check=" + xml}).status, 0);
  // The same options given as separate arguments, without "=", must still be accepted.
  EXPECT_EQ(run_tool({"--json", "-l", "-i", "-f", "-e"}, "").status, 0);
}

TEST(ErrorLines, StrictIsRefusedWithDecodeAndSequence) {
  const std::string expected =
      "The option --strict reads documents strictly for --encode and --check: "
      "it cannot be used with --decode, --sequence or --scan. \n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-d", "--strict"},
        std::vector<std::string>{"--strict", "-d", "-l", "--json"},
        std::vector<std::string>{"--strict", "-s"},
        std::vector<std::string>{"-s", "-i", "-l", "--strict"},
        std::vector<std::string>{"--scan", "--strict"}}) {
    ToolResult r = run_tool(args, "");
    // The message names the first two arguments so that a failing case can be told apart.
    EXPECT_EQ(r.status, 1) << args[0] << args[1];
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(r.out, "");
  }
  // The mode given last counts, as before.
  const std::string xml = read_source_file("examples/pay-one-off.xml");
  // The later -e makes the mode encoding, so --strict is accepted even though -d came before it.
  EXPECT_EQ(run_tool({"-d", "--strict", "-e"}, xml).status, 0);
}

}  // namespace
}  // namespace zarnex::testing
