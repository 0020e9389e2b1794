// Every decoded document reads back as the same code: decoding a code to XML
// or to JSON and encoding the result gives that code again, also for flag
// sets that are present but name nothing; and the schemas accept the
// decoded XML.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/generator.h"
#include "code/field_sequence.h"
#include "model/document.h"
#include "tests/sealed_code.h"
#include "tests/tool_runner.h"
#include "xml/xml.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::testing {
namespace {

namespace fs = std::filesystem;

// The text between <name> and </name> replaced by @a with, each time it
// occurs; the number of replacements.
int replace_elements(std::string& xml, std::string_view name,
                     std::string_view with) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  int count = 0;
  for (std::size_t at = xml.find(open); at != std::string::npos;
       at = xml.find(open, at + 1)) {
    const std::size_t start = at + open.size();
    const std::size_t end = xml.find(close, start);
    if (end == std::string::npos) break;
    xml.replace(start, end - start, with);
    ++count;
  }
  return count;
}

// The field-sequence line of an XML document ("0\t0\t..."), or "".
std::string sequence_line(const std::string& xml) {
  DocumentPtr document;
  if (xml::document_from_xml(xml, &document) != 0 || document == nullptr)
    return {};
  code::FieldSequence sequence;
  if (code::write_document(sequence, document.get()) != 0) return {};
  std::string line;
  line.push_back(static_cast<char>('0' + sequence.header.type()));
  line.push_back('\t');
  line.push_back(static_cast<char>('0' + sequence.header.sub_kind()));
  line.push_back('\t');
  return line + code::join(sequence);
}

class ReadBack : public ::testing::Test {
 protected:
  // Decodes @a code to XML and to JSON, encodes both again and expects the
  // code; keeps the decoded XML for the schemas when @a lint.
  void expect_same_code(const std::string& code, bool lint = true) {
    std::string xml;
    for (const Form form : {Form::kXml, Form::kJson}) {
      const Result document = decode(code, {.form = form});
      ASSERT_EQ(document.status, 0) << code << ": " << document.error;
      const Result again = encode(document.output, {.form = form});
      EXPECT_EQ(again.output, code) << document.output << "\n" << again.error;
      if (form == Form::kXml) xml = document.output;
    }
    if (!lint) return;
    const std::string schema =
        xml.find("?><Pay ") != std::string::npos ? "pay"
        : xml.find("?><InvoiceItems ") != std::string::npos
            ? "invoice-items"
            : "invoice";
    const fs::path dir = folder_.path() / schema;
    fs::create_directories(dir);
    std::ofstream(dir / (std::to_string(++written_) + ".xml")) << xml;
  }

  // Every decoded document so far against its schema, one xmllint process
  // per few thousand files.
  void expect_schemas_accept() {
    int status = 0;
    run_shell("command -v xmllint >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "xmllint (libxml2-utils) is missing";
    for (const char* schema : {"pay", "invoice", "invoice-items"}) {
      const fs::path dir = folder_.path() / schema;
      if (!fs::exists(dir)) continue;
      const std::string out = run_shell(
          "cd '" + dir.string() +
              "' && find . -name '*.xml' -print0 | xargs -0 xmllint --noout "
              "--schema '" + std::string(ZARNEX_SOURCE_DIR) + "/schema/" +
              schema + ".xsd' 2>&1 | grep -v ' validates$'",
          &status);
      EXPECT_EQ(out, "") << schema;
    }
  }

  TempFolder folder_;
  int written_ = 0;
};

TEST_F(ReadBack, EveryExample) {
  for (const auto& entry :
       fs::directory_iterator(std::string(ZARNEX_SOURCE_DIR) + "/examples")) {
    if (entry.path().extension() != ".xml") continue;
    const Result code = encode(read_file(entry.path().string()));
    ASSERT_EQ(code.status, 0) << entry.path();
    expect_same_code(code.output);
  }
  expect_schemas_accept();
}

// 20,000 generated documents; in every third one the flag sets are present
// but name nothing (a word that is no name), and their field sequences
// are encoded too.
TEST_F(ReadBack, GeneratedDocumentsWithEmptyFlagSets) {
  generated::DocumentGenerator generator(26);
  int empty_sets = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string xml = generator.next();
    if (i % 3 == 0) {
      int replaced = 0;
      for (const char* name : {"PaymentOptions", "Month", "PaymentMeans"})
        replaced += replace_elements(xml, name, "bogus");
      if (replaced > 0) {
        const Result code = encode(xml);
        // A rule may want a flag that is gone (a standing order's terms).
        if (code.status != 0) continue;
        ++empty_sets;
      }
    }
    const Result code = encode(xml);
    ASSERT_EQ(code.status, 0) << xml << "\n" << code.error;
    // The schemas see the documents with empty sets and a sample of the rest.
    expect_same_code(code.output, i % 3 == 0 || i % 10 == 1);
    if (i % 10 == 0) {
      const Result from_sequence = encode(sequence_line(xml), {.form = Form::kSequence});
      ASSERT_EQ(from_sequence.status, 0) << from_sequence.error;
      EXPECT_EQ(from_sequence.output, code.output);
    }
  }
  EXPECT_GT(empty_sets, 3000);
  expect_schemas_accept();
}

// Codes sealed from field sequences, as another program could make them,
// with flag sets that are present and empty.
TEST_F(ReadBack, CodesMadeFromFieldSequences) {
  // A payment order; the field after the two counts is its PaymentOptions.
  const std::string pay =
      "INV-1\t1\t1\t100\tEUR\t20150131\t123\t\t\t\ttest\t1\t"
      "SK3112000000198742637541\tTATRSKBX\t0\t0";
  for (const std::string options : {"0", "1"}) {
    std::string values = pay;
    values.replace(values.find("\t1\t100\t") + 1, 1, options);
    expect_same_code(seal_code(0x00, 0x00, values));
  }
  // The tool agrees: the decoded forms of an empty set, and the same code.
  const std::string code = seal_code(
      0x00, 0x00, "INV-1\t1\t0\t100\tEUR\t20150131\t123\t\t\t\ttest\t1\t"
                  "SK3112000000198742637541\tTATRSKBX\t0\t0");
  ToolResult xml = run_tool({"-d"}, code);
  EXPECT_NE(xml.out.find("<Payment><PaymentOptions> </PaymentOptions>"),
            std::string::npos)
      << xml.out;
  ToolResult json = run_tool({"-d", "--json"}, code);
  EXPECT_NE(json.out.find("\"PaymentOptions\":[]"), std::string::npos)
      << json.out;
  EXPECT_EQ(run_tool({"-e"}, xml.out).out, code);
  EXPECT_EQ(run_tool({"-e", "--json"}, json.out).out, code);
  EXPECT_EQ(run_tool({"-e", "--strict"}, xml.out).out, code);
  expect_schemas_accept();
}

}  // namespace
}  // namespace zarnex::testing
