// End-to-end runs of the built binary with real standard streams.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

// The fixed start of every decoded Pay document: the XML declaration, then the root element with
// the schema-instance namespace, xsi:type "Pay" and the document namespace. Tests append the
// InvoiceID and kPayXml to it and compare the decoder's whole output against the result.
constexpr char kXmlHead[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Pay xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:type=\"Pay\" xmlns=\"urn:zarnex:document:1\">";

// A payment order of 100 EUR as a typed field-sequence line.
constexpr char kPaySequence[] =
    "0\t0\tINV-1\t1\t1\t100\tEUR\t20150131\t123\t\t\t\ttest\t1\t"
    "SK3112000000198742637541\tTATRSKBX\t0\t0";

// The part of the decoded Pay document that follows the InvoiceID element for kPaySequence. The
// sequence's empty fields produce no elements, and the date 20150131 comes back as 2015-01-31, so
// this string must change whenever kPaySequence does.
constexpr char kPayXml[] =
    "<Payments><Payment><PaymentOptions>paymentorder</PaymentOptions>"
    "<Amount>100</Amount><CurrencyCode>EUR</CurrencyCode>"
    "<PaymentDueDate>2015-01-31</PaymentDueDate>"
    "<VariableSymbol>123</VariableSymbol><PaymentNote>test</PaymentNote>"
    "<BankAccounts><BankAccount><IBAN>SK3112000000198742637541</IBAN>"
    "<BIC>TATRSKBX</BIC></BankAccount></BankAccounts></Payment></Payments></Pay>";

// Runs the tool in sequence mode with the line on standard input. A failure is only a non-fatal
// expectation, so the output is still returned and callers carry on with it, even if it is empty.
std::string EncodeSequence(const std::string& line) {
  ToolResult r = run_tool({"--sequence"}, line);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// The XML of an example document on one line, as bulk input wants it.
std::string OneLine(std::string xml) {
  // Carriage returns are replaced along with line feeds; otherwise a CRLF example would leave a
  // stray carriage return on its bulk line.
  for (char& c : xml)
    if (c == '\n' || c == '\r') c = ' ';
  return xml;
}

// Passes only if xmllint accepts the text as well-formed XML. The test is skipped where xmllint is
// not installed.
void ExpectWellFormed(const std::string& xml) {
  int status = 0;
  run_shell("command -v xmllint >/dev/null", &status);
  // GTEST_SKIP returns only from this helper. The calling test is marked as skipped, but its
  // remaining statements still run.
  if (status != 0) GTEST_SKIP() << "xmllint is not installed";
  // A file of its own: ctest runs the tests of this file in parallel.
  char name[] = "/tmp/zarnex-wellformed-XXXXXX";
  // mkstemp replaces the XXXXXX with a unique suffix and opens the file, so tests running in
  // parallel never share a file. It returns -1 on failure.
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::string path = name;
  // fdopen wraps the descriptor for stdio, and the fclose below also closes the descriptor.
  FILE* f = fdopen(fd, "wb");
  ASSERT_NE(f, nullptr);
  fwrite(xml.data(), 1, xml.size(), f);
  fclose(f);
  // The diagnostics are merged into the captured text, but only xmllint's exit status decides the
  // result; the XML is printed only when the check fails.
  run_shell("xmllint --noout " + path + " 2>&1", &status);
  EXPECT_EQ(status, 0) << xml;
  std::remove(path.c_str());
}

// With no arguments the tool prints its usage on standard output and exits with 0. It does not
// read the given input.
TEST(CommandLine, UsageWithoutArguments) {
  ToolResult r = run_tool({}, "never read");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // This is compared byte for byte, including the space before several newlines and the escaped \t
  // sequences in the last line, so any change to the help text must be copied here exactly.
  const std::string kUsage =
      "Zarnex encoder tool. Version: 1.0.10\n"
      "\nReads standard input and writes result to standard output. \n"
      "\nIf any error occur, error message will be written to standard error output. \n"
      "\nNOTE: Without closing the standard input, the tool will hang waiting. A "
      "workaround for this, is to write a EOT (byte with value 4) and EOL (new "
      "line) to the end of the input stream. \n"
      "\nUsage win32: zarnex.exe [optoins] > output\n"
      "\nUsage linux: ./zarnex [optoins] > output\n"
      "\n--encode\tshort: -e\n"
      "\tEncodes XML to base32hex string. Reads standard input.\n"
      "\n--encode=\"<Pay xsi:type='Pay'>...</Pay>\tshort: -e=\"<Pay xsi:type='Pay'>...</Pay>\n"
      "\tEncodes XML to base32hex string. Make sure all special chars are properly escaped.\n"
      "\n--decode\tshort: -d\n"
      "\tDecodes base32hex string to XML. Reads standard input.\n"
      "\n--decode=\"<BASE32HEXSTRING>\"\tshort: -d=\"<BASE32HEXSTRING>\"\n"
      "\tDecodes base32hex string to XML. Make sure all special chars are properly escaped.\n"
      "\n--sequence\tshort: -s\n"
      "\tEncode sequence to base32hex. Reads standard input, sequences are "
      "separate by new line. Use with parameter --lines.\n"
      "\n--sequence=\"<SEQUENCE>\"\tshort: -s=\"<SEQUENCE>\"\n"
      "\tEncodes sequence to base32hex. Make sure all special chars are properly escaped.\n"
      "\n--lines\tshort: -l\n"
      "\tFor bulk processing, reads data from standard input separated by newline.\n"
      "\n--invoice_id\tshort: -i\n"
      "\tPrint invoice id before base32hex separated by tab. Can be used with "
      "parameters --sequence and --lines.\n"
      "\n--format_stderr\tshort: -f\n"
      "\tPrint errors as: <timestamp>\\t<input>\\t<error>\\n\n";
  EXPECT_EQ(r.out, kUsage);
}

TEST(CommandLine, HelpAndVersion) {
  ToolResult usage = run_tool(std::vector<std::string>{});
  ToolResult help = run_tool({"--help"});
  EXPECT_EQ(help.status, 0);
  ASSERT_GT(help.out.size(), usage.out.size());
  // --help must begin with exactly the no-argument usage text and then add more, such as the
  // --version line checked next.
  EXPECT_EQ(help.out.substr(0, usage.out.size()), usage.out);
  EXPECT_NE(help.out.find("\n--version\tshort: -v\n"), std::string::npos);
  ToolResult version = run_tool({"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zarnex 1.0.10\n");
  int status = 0;
  // The manual page check runs only where man exists. The page is rendered from the source tree at
  // a fixed width of 80, and every option and both named sections must appear in it.
  run_shell("command -v man >/dev/null", &status);
  if (status == 0) {
    std::string page = run_shell("MANWIDTH=80 man -l " + std::string(ZARNEX_SOURCE_DIR) +
                                     "/zarnex.1 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << page;
    for (const char* name : {"--encode", "--decode", "--sequence", "--lines",
                             "--invoice_id", "--format_stderr", "--help", "--version",
                             "ERROR_XML", "EXIT STATUS"})
      EXPECT_NE(page.find(name), std::string::npos) << name;
  }
}

TEST(CommandLine, OptionErrors) {
  // An unknown option stops the run with status 1 and nothing on standard output. The message
  // names only the text before the '='.
  ToolResult unknown = run_tool({"--foo=bar"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "Unknown argument --foo. \n");
  // Modifier flags alone, without a mode, are rejected with the same status 1.
  ToolResult missing = run_tool({"-i", "-f"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Missing argument --encode or --decode. \n");
}

TEST(CommandLine, SequenceToCodeAndBack) {
  // The first character of a code is the document kind, '0' for a Pay, as KindsAndSubKinds also
  // checks. Every character must come from the base32hex alphabet 0-9 and A-V.
  std::string code = EncodeSequence(kPaySequence);
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code[0], '0');
  EXPECT_EQ(code.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUV"),
            std::string::npos);
  ToolResult decoded = run_tool({"--decode=" + code});
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(decoded.out,
            std::string(kXmlHead) + "<InvoiceID>INV-1</InvoiceID>" + kPayXml);
  // The same code from standard input, cut by an EOT.
  ToolRun run;
  run.args = {"-D"};
  // The stream stays open, so only the EOT byte and newline end the input, as the usage text
  // describes. The timeout turns a hang into a failure instead of a blocked test.
  run.input = code + "\x04\n";
  run.keep_stdin_open = true;
  run.timeout_seconds = 20;
  ToolResult eot = run_tool(run);
  EXPECT_EQ(eot.status, 0) << eot.err;
  EXPECT_EQ(eot.out, decoded.out);
  // The sequence given as the option's value.
  ToolResult value = run_tool({std::string("--sequence=") + kPaySequence});
  EXPECT_EQ(value.status, 0) << value.err;
  EXPECT_EQ(value.out, code);
}

TEST(CommandLine, CodeFollowedByNewlineFails) {
  std::string code = EncodeSequence(kPaySequence);
  // In single, non-bulk mode the trailing newline counts as part of the code. The code is rejected
  // with status 1 and nothing on standard output; compare the EOT-terminated run above.
  ToolResult r = run_tool({"-d"}, code + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ERROR_BASE32HEX: Invalid base32hex string.  \n");
}

TEST(CommandLine, ErrorLineFormats) {
  // "ABC" gets past the base32hex step but carries no valid header, so the run exits with status
  // 8.
  ToolResult plain = run_tool({"-d=ABC"});
  EXPECT_EQ(plain.status, 8);
  EXPECT_EQ(plain.err, "ERROR_UNKNOWN_DOCUMENT: Header not found.  \n");
  ToolResult stamped = run_tool({"-f", "-d"}, "AB\nC");
  EXPECT_EQ(stamped.status, 1);
  // With -f, each error line is a timestamp whose milliseconds print as .000, then a tab, then the
  // raw input including its embedded newline, then a tab, then the error.
  std::regex line(
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.000\tAB\nC\t"
      "ERROR_BASE32HEX: Invalid base32hex string.  \n");
  EXPECT_TRUE(std::regex_match(stamped.err, line)) << stamped.err;
}

// Each case breaks the type/sub-kind prefix, and the tool exits with status 5. For example,
// "0\t1\tX" has a valid type 0, but a Pay takes only sub-kind 0, so the error shows "1\tX". The
// empty input fails as well, showing nothing.
TEST(CommandLine, MalformedSequencePrefix) {
  const struct {
    std::string input;
    std::string shown;  // the text from where the prefix went wrong
  } kCases[] = {
      {"3\t0\tX", "0\tX"},
      {"0\t5\tX", "5\tX"},
      {"0\t\tX", "X"},
      {"01\tX", "X"},
      {"0\t1\tX", "1\tX"},  // a Pay has no sub-kinds
      {"2\t3\tX", "3\tX"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    ToolResult r = run_tool({"-s"}, c.input);
    EXPECT_EQ(r.status, 5) << c.input;
    EXPECT_EQ(r.out, "");
    // The expected message is two texts joined together: an unstamped "bad input format" block
    // that quotes the shown text, then the ERROR_BAD_FORMAT line.
    EXPECT_EQ(r.err,
              "bad input format \n " + c.shown +
                  " \n\nBad format input dataERROR_BAD_FORMAT: Malformed line "
                  "prefix: expected a type digit 0 to 2, a tab, a sub-kind "
                  "digit 0 to 4 and a tab.  \n")
        << c.input;
  }
}

TEST(CommandLine, EmptyAndGarbageInput) {
  // Empty input fails differently in each mode: as a missing header (status 8) when decoding, and
  // as a missing XML root (status 9) when encoding.
  ToolResult empty_code = run_tool({"-d"}, "");
  EXPECT_EQ(empty_code.status, 8);
  EXPECT_EQ(empty_code.err, "ERROR_UNKNOWN_DOCUMENT: Header not found.  \n");
  ToolResult empty_xml = run_tool({"-e"}, "");
  EXPECT_EQ(empty_xml.status, 9);
  EXPECT_EQ(empty_xml.err, "ERROR_XML: Getting root element error \n");
  std::string garbage;
  // This builds 100,000 deterministic bytes with the same content on every run. They include NUL
  // and newline bytes, and each mode must reject them with an error and no output.
  for (int i = 0; i < 100000; ++i) garbage.push_back(static_cast<char>((i * 7919) >> 3));
  for (const char* mode : {"-d", "-e", "-s"}) {
    ToolResult r = run_tool({mode}, garbage);
    EXPECT_NE(r.status, 0) << mode;
    EXPECT_EQ(r.out, "") << mode;
    EXPECT_FALSE(r.err.empty()) << mode;
  }
}

TEST(CommandLine, SequenceNumbersMustBeWellFormed) {
  std::string line = kPaySequence;
  // Replaces the Amount field "100" with "12x". The tabs are included in the search and the
  // replacement, so the 5 replaced bytes keep the field boundaries intact.
  line.replace(line.find("\t100\t"), 5, "\t12x\t");
  ToolResult r = run_tool({"-s"}, line);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "ERROR_INVALID_VALUE: Amount is a malformed number. \n");
  EXPECT_EQ(r.out, "");
}

// A sequence line must hold text that the decoded XML can carry; otherwise
// the code would decode to XML that no parser accepts.
TEST(CommandLine, SequenceTextsMustBeUtf8) {
  // The field numbers count from 1 after the type and sub-kind prefix. In kPaySequence, "INV-1" is
  // field 1, which makes the note "test" field 11.
  const struct {
    std::string note;
    int field;
  } cases[] = {
      {"Caf\xE9", 11},        // Latin-1
      {"bell\x07", 11},       // a control character
      {"\xEF\xBF\xBF", 11},    // U+FFFF
  };
  for (const auto& c : cases) {
    std::string line = kPaySequence;
    // The +1 skips the leading tab, so exactly the 4 bytes of "test" are replaced.
    line.replace(line.find("\ttest\t") + 1, 4, c.note);
    ToolResult r = run_tool({"-s"}, line);
    EXPECT_EQ(r.status, 4) << c.note;
    EXPECT_EQ(r.err, "ERROR_INVALID_VALUE: Field " + std::to_string(c.field) +
                         " is not UTF-8 text without control characters. \n");
    EXPECT_EQ(r.out, "");
  }
  // Well-formed non-ASCII text and a carriage return are carried and come
  // back unchanged.
  std::string line = kPaySequence;
  // The note is valid multi-byte UTF-8 with a carriage return in the middle. The decoder has to
  // write the carriage return as &#13;, because an XML parser would turn a raw CR into a line feed
  // and the text would not come back unchanged.
  line.replace(line.find("\ttest\t") + 1, 4, "\xC5\xBDiga\r\xE2\x82\xAC");
  std::string code = EncodeSequence(line);
  ToolResult decoded = run_tool({"-d"}, code);
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_NE(decoded.out.find("<PaymentNote>\xC5\xBDiga&#13;\xE2\x82\xAC</PaymentNote>"),
            std::string::npos) << decoded.out;
  ExpectWellFormed(decoded.out);
}

TEST(CommandLine, InvoiceIdInFront) {
  // With -i the output is the InvoiceID, then a tab, then the same code as without the flag.
  ToolResult with_id = run_tool({"-s", "-i"}, kPaySequence);
  EXPECT_EQ(with_id.status, 0) << with_id.err;
  EXPECT_EQ(with_id.out, "INV-1\t" + EncodeSequence(kPaySequence));
  // Without an InvoiceID the code is not printed and the error names it.
  std::string no_id = kPaySequence;
  // Deleting "INV-1" leaves the field empty but keeps its tabs. With -i the run then fails with
  // status 254 and prints no code.
  no_id.replace(no_id.find("INV-1"), 5, "");
  ToolResult missing = run_tool({"-i", "-s"}, no_id);
  EXPECT_EQ(missing.status, 254);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "ERROR_NULL_POINTER: InvoiceID cannot be NULL. \n");
}

// Each example is encoded and then decoded. The decoded text must be a single line and
// well-formed, and a second encode and decode of it must reproduce the same text, so one round
// reaches a fixed point.
TEST(CommandLine, ExamplesRoundTrip) {
  for (const std::string& path : example_documents()) {
    std::string xml = read_source_file(path);
    ASSERT_FALSE(xml.empty()) << path;
    ToolResult encoded = run_tool({"--encode"}, xml);
    ASSERT_EQ(encoded.status, 0) << path << ": " << encoded.err;
    // The EOT byte and newline after the code are accepted even when the input is closed normally.
    ToolResult decoded = run_tool({"--decode"}, encoded.out + "\x04\n");
    ASSERT_EQ(decoded.status, 0) << path << ": " << decoded.err;
    EXPECT_EQ(decoded.out.find('\n'), std::string::npos) << path;
    ExpectWellFormed(decoded.out);
    // The decoded text is canonical: encoding it again gives a code that
    // decodes to the same text.
    ToolResult again = run_tool({"-e"}, decoded.out);
    ASSERT_EQ(again.status, 0) << path << ": " << again.err;
    ToolResult twice = run_tool({"-d=" + again.out});
    EXPECT_EQ(twice.out, decoded.out) << path;
  }
}

// The first character of a code gives the kind: '0' for a Pay, '2' for every invoice variant, and
// '4' for invoice items. Decoding restores the root type, which tells the invoice variants apart.
TEST(CommandLine, KindsAndSubKinds) {
  const struct {
    const char* path;
    char first;
    const char* root;
  } kCases[] = {
      {"examples/pay-one-off.xml", '0', "<Pay xmlns:xsi="},
      {"examples/invoice.xml", '2', "xsi:type=\"Invoice\""},
      {"examples/proforma-invoice.xml", '2', "xsi:type=\"ProformaInvoice\""},
      {"examples/credit-note.xml", '2', "xsi:type=\"CreditNote\""},
      {"examples/debit-note.xml", '2', "xsi:type=\"DebitNote\""},
      {"examples/advance-invoice.xml", '2', "xsi:type=\"AdvanceInvoice\""},
      {"examples/invoice-items.xml", '4', "xsi:type=\"InvoiceItems\""},
  };
  for (const auto& c : kCases) {
    ToolResult encoded = run_tool({"-e"}, read_source_file(c.path));
    ASSERT_EQ(encoded.status, 0) << c.path << ": " << encoded.err;
    EXPECT_EQ(encoded.out[0], c.first) << c.path;
    ToolResult decoded = run_tool({"-d=" + encoded.out});
    EXPECT_NE(decoded.out.find(c.root), std::string::npos) << decoded.out;
  }
}

TEST(CommandLine, DecodedInvoiceCarriesDerivedAmounts) {
  std::string xml = read_source_file("examples/invoice-foreign-currency.xml");
  // A supplied derived amount is not read; decoding computes it.
  std::string tampered = xml;
  // A replace of length 0 inserts text, so a PayableAmount of 1 goes in just before
  // PayableRoundingAmount. The encoder must ignore it and produce the same code as for the
  // untouched file.
  tampered.replace(tampered.find("<PayableRoundingAmount>"), 0,
                   "<PayableAmount>1</PayableAmount>");
  ToolResult encoded = run_tool({"-e"}, tampered);
  ASSERT_EQ(encoded.status, 0) << encoded.err;
  EXPECT_EQ(encoded.out, run_tool({"-e"}, xml).out);
  ToolResult decoded = run_tool({"-d=" + encoded.out});
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  // 8200 + 1886 + 540.5 + 54.05 + 75 - (2000 + 460) - 500 - 0.05
  EXPECT_NE(decoded.out.find("<PayableAmount>7795.5</PayableAmount>"),
            std::string::npos)
      << decoded.out;
  EXPECT_NE(decoded.out.find("<TaxInclusiveAmount>10086</TaxInclusiveAmount>"),
            std::string::npos);
  EXPECT_NE(decoded.out.find("<DifferenceTaxInclusiveAmount>7626</DifferenceTaxInclusiveAmount>"),
            std::string::npos);

  // The item-level amounts are also derived on decoding and must appear in this order, one right
  // after another.
  ToolResult items = run_tool({"-e"}, read_source_file("examples/invoice-items.xml"));
  ToolResult items_xml = run_tool({"-d=" + items.out});
  EXPECT_NE(items_xml.out.find("<UnitPriceTaxInclusiveAmount>159.78</UnitPriceTaxInclusiveAmount>"
                               "<UnitPriceTaxAmount>29.88</UnitPriceTaxAmount>"
                               "<LineTaxExclusiveAmount>779.4</LineTaxExclusiveAmount>"
                               "<LineTaxInclusiveAmount>958.68</LineTaxInclusiveAmount>"
                               "<LineTaxAmount>179.28</LineTaxAmount>"),
            std::string::npos)
      << items_xml.out;
}

TEST(CommandLine, SequenceLimit) {
  // The example's field sequence is exactly 550 bytes long.
  std::string xml = read_source_file("examples/invoice-items-full.xml");
  EXPECT_EQ(run_tool({"-e"}, xml).status, 0);
  // The replacement adds one byte to a field sequence that is exactly 550 bytes long. At 551 bytes
  // it exceeds the limit, and encoding fails with status 7 and no code.
  xml.replace(xml.find("30.5 cm"), 7, "30.55 cm");
  ToolResult r = run_tool({"-e"}, xml);
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ERROR_SEQUENCE_LIMIT_EXCEEDED: Sequence limit exceeded. \n");
}

TEST(CommandLine, XmlErrors) {
  ToolResult broken = run_tool({"-e"}, "<Pay>\n<InvoiceID>1</InvoiceID>\n");
  EXPECT_EQ(broken.status, 9);
  EXPECT_EQ(broken.out, "");
  EXPECT_EQ(broken.err.rfind("ERROR_XML: Getting root element error\n ", 0), 0u)
      << broken.err;
  EXPECT_NE(broken.err.find(" line:3,\n"), std::string::npos) << broken.err;
  // A root named "pay" in lower case is not recognised, and this is reported as a null document
  // with status 254.
  ToolResult unknown_root = run_tool({"-e"}, "<pay/>");
  EXPECT_EQ(unknown_root.status, 254);
  EXPECT_EQ(unknown_root.err, "ERROR_NULL_POINTER: Document cannot be null.  \n");
  // A Pay root whose xsi:type says Invoice is rejected as an XML error with status 9.
  ToolResult wrong_type = run_tool(
      {"-e"},
      "<Pay xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:type=\"Invoice\"/>");
  EXPECT_EQ(wrong_type.status, 9);
  EXPECT_EQ(wrong_type.err,
            "ERROR_XML: Attribute 'type' in root element has invalid value. \n");
  // The standing-order example yields no InvoiceID, so asking for it with -i fails with status 254
  // and prints no code.
  ToolResult no_id = run_tool({"-e", "-i"},
                              read_source_file("examples/pay-standing-order.xml"));
  EXPECT_EQ(no_id.status, 254);
  EXPECT_EQ(no_id.out, "");
  EXPECT_EQ(no_id.err, "ERROR_NULL_POINTER: InvoiceID cannot be NULL. \n");
}

TEST(CommandLine, HostileXmlIsHarmless) {
  // Each entity repeats the one before it ten times over eight levels above a 40-byte string, so
  // &i; would expand to 40 × 10^8 bytes. The run must fail within 20 seconds (status -1 is
  // reported as "did not finish") and print nothing.
  const std::string kBomb =
      "<?xml version=\"1.0\"?><!DOCTYPE Pay ["
      "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
      "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
      "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
      "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">"
      "]><Pay><InvoiceID>&i;</InvoiceID></Pay>";
  ToolRun bomb;
  bomb.args = {"-e"};
  bomb.input = kBomb;
  bomb.timeout_seconds = 20;
  ToolResult r = run_tool(bomb);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.status, -1) << "did not finish";
  EXPECT_EQ(r.out, "");

  // An external entity pointing at a system file. Whatever the status, neither output stream, nor
  // the code decoded back when encoding succeeds, may contain "root:".
  const std::string kExternal =
      "<?xml version=\"1.0\"?><!DOCTYPE Pay ["
      "<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<Pay><InvoiceID>&x;</InvoiceID><Payments><Payment>"
      "<PaymentOptions>paymentorder</PaymentOptions><CurrencyCode>EUR</CurrencyCode>"
      "<BankAccounts><BankAccount><IBAN>SK3112000000198742637541</IBAN>"
      "<BIC>TATRSKBX</BIC></BankAccount></BankAccounts></Payment></Payments></Pay>";
  ToolResult ext = run_tool({"-e", "-i"}, kExternal);
  EXPECT_EQ(ext.out.find("root:"), std::string::npos);
  EXPECT_EQ(ext.err.find("root:"), std::string::npos);
  if (ext.status == 0) {
    // With -i the output is the InvoiceID and a tab, so the code is the text after the first tab.
    ToolResult back = run_tool({"-d=" + ext.out.substr(ext.out.find('\t') + 1)});
    EXPECT_EQ(back.out.find("root:"), std::string::npos);
  }
}

TEST(BulkMode, OneResultPerLine) {
  std::string code = EncodeSequence(kPaySequence);
  // Blank and space-only lines are skipped silently, a CRLF ending is accepted, and the final code
  // is decoded even though no newline follows it.
  std::string input = code + "\n\n   \n" + code + "\r\nNOT-A-CODE\n" + code;
  ToolResult r = run_tool({"--decode", "--lines"}, input);
  EXPECT_EQ(r.status, 0);
  std::string xml = std::string(kXmlHead) + "<InvoiceID>INV-1</InvoiceID>" + kPayXml;
  EXPECT_EQ(r.out, xml + "\n" + xml + "\n" + xml + "\n");
  // The bad line produces one error line, but the bulk run still exits with 0, and each decoded
  // document ends with its own newline.
  EXPECT_EQ(r.err, "ERROR_BASE32HEX: Invalid base32hex string.  \n");
}

TEST(BulkMode, SequencesWithIdsAndStampedErrors) {
  // The middle line has type 9, outside 0 to 2. Only that line fails: both good lines print "id,
  // tab, code" and the exit status stays 0.
  std::string input = std::string(kPaySequence) + "\n9\t0\tX\n" + kPaySequence + "\n";
  ToolResult r = run_tool({"-s", "-l", "-i", "-f"}, input);
  EXPECT_EQ(r.status, 0);
  std::string line = "INV-1\t" + EncodeSequence(kPaySequence) + "\n";
  EXPECT_EQ(r.out, line + line);
  // In bulk mode with -f, the unstamped "bad input format" block comes first, then the stamped
  // line with the timestamp, the input and the error.
  std::regex err(
      "bad input format \n 9\t0\tX \n\nBad format input data"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.000\t9\t0\tX\tERROR_BAD_FORMAT: "
      "Malformed line prefix: [^\n]*\n");
  EXPECT_TRUE(std::regex_match(r.err, err)) << r.err;
}

TEST(BulkMode, ExamplesAsLines) {
  std::string input;
  // OneLine flattens each example to a single line, so the number of output lines must equal the
  // number of examples.
  for (const std::string& path : example_documents()) input += OneLine(read_source_file(path)) + "\n";
  ToolResult codes = run_tool({"-e", "-l"}, input);
  ASSERT_EQ(codes.status, 0);
  EXPECT_EQ(codes.err, "");
  ToolResult xml = run_tool({"-d", "-l"}, codes.out);
  EXPECT_EQ(xml.err, "");
  std::size_t lines = 0;
  for (char c : xml.out) lines += c == '\n';
  EXPECT_EQ(lines, example_documents().size());
  // Encoding the decoded documents again must give exactly the first codes, line for line.
  ToolResult again = run_tool({"-e", "-l"}, xml.out);
  EXPECT_EQ(again.out, codes.out);
}

TEST(BulkMode, HostileLinesDoNotStopTheRun) {
  std::string code = EncodeSequence(kPaySequence);
  std::string binary;
  // These are deterministic bytes, with any newline turned into 'x' below so the whole block stays
  // one bulk line.
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>(i * 37 + 1));
  for (char& c : binary)
    if (c == '\n') c = 'x';
  // The input is one line of 1 << 20 = 1,048,576 'A's, the binary line, and then one valid code.
  std::string input = std::string(1 << 20, 'A') + "\n" + binary + "\n" + code + "\n";
  for (const char* mode : {"-d", "-e", "-s"}) {
    ToolResult r = run_tool({mode, "-l"}, input);
    EXPECT_EQ(r.status, 0) << mode;
    std::size_t errors = 0;
    for (char c : r.err) errors += c == '\n';
    if (std::string(mode) == "-d") {
      EXPECT_EQ(errors, 2u);
      // The only newline being the last character means exactly one decoded document. The two
      // hostile lines each add one error line instead.
      EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);  // the one good code
    }
  }
  // Lines holding only whitespace or the EOT byte yield no output and no error.
  ToolResult blank = run_tool({"-d", "-l"}, "\n  \n\t\n\x04\n");
  EXPECT_EQ(blank.status, 0);
  EXPECT_EQ(blank.out, "");
  EXPECT_EQ(blank.err, "");
}

TEST(BulkMode, AnswersEachLineBeforeTheNextArrives) {
  std::string code = EncodeSequence(kPaySequence);
  // The tool runs as a coprocess whose input stays open. Each code must be answered, starting with
  // "<?xml", before the next line is written, so the tool cannot wait for more input or for end of
  // file before writing.
  Coprocess tool({"-d", "-l"});
  // Like a caller that keeps the tool running as a coprocess: each answer
  // must come while the input stays open.
  for (int i = 0; i < 3; ++i) {
    tool.write_line(code);
    std::string answer = read_line_within_10s(tool.from());
    EXPECT_EQ(answer.rfind("<?xml", 0), 0u) << i << ": " << answer;
  }
  EXPECT_EQ(tool.finish(), 0);
}

TEST(BulkMode, TenThousandLinesInOrder) {
  std::string input;
  for (int i = 0; i < 10000; ++i) {
    input += "0\t0\tID-" + std::to_string(i) +
             "\t1\t1\t" + std::to_string(i) + ".5\tEUR\t\t\t\t\t\t\t1\t"
             "SK3112000000198742637541\tTATRSKBX\t0\t0\n";
  }
  ToolResult r = run_tool({"-s", "-i", "-l"}, input);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::size_t start = 0;
  // Each output line must start with the ID of the input line at the same position, and the final
  // offset must equal the output size, so no extra lines follow.
  for (int i = 0; i < 10000; ++i) {
    std::size_t end = r.out.find('\n', start);
    ASSERT_NE(end, std::string::npos) << i;
    std::string id = "ID-" + std::to_string(i) + "\t";
    ASSERT_EQ(r.out.compare(start, id.size(), id), 0) << i;
    start = end + 1;
  }
  EXPECT_EQ(start, r.out.size());
}

}  // namespace
}  // namespace zarnex::testing
