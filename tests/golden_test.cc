// Stored codes decode the same in every later version. tests/golden/ holds
// codes made by an earlier build (scripts/golden.sh) with the XML and JSON
// each decoded to: every code must still decode to those bytes, and each
// document must still encode to the same field sequence and header. The
// sequence is positional, so a field moved in a kind's order would decode old
// codes wrongly under a valid checksum: this is where that shows. The
// compressed text itself is not compared, since another liblzma may compress
// the same sequence differently.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code/envelope.h"
#include "tests/tool_runner.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::testing {
namespace {

std::vector<std::string> lines_of(const std::string& name) {
  const std::string text = read_source_file("tests/golden/" + name);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The header and the field sequence (with its CRC) that @a code carries.
std::string unpacked(const std::string& code) {
  code::UnpackedCode out;
  if (code::unpack_code(code, &out) != 0) return "(does not unpack)";
  return std::to_string(out.header.byte0) + "/" + std::to_string(out.header.byte1) + ":" +
         out.payload;
}

TEST(Golden, StoredCodesDecodeAndEncodeAsTheyDid) {
  const std::vector<std::string> codes = lines_of("codes.txt");
  const std::vector<std::string> xml = lines_of("decoded-xml.txt");
  const std::vector<std::string> json = lines_of("decoded-json.txt");
  ASSERT_GE(codes.size(), 200u);
  ASSERT_EQ(xml.size(), codes.size());
  ASSERT_EQ(json.size(), codes.size());
  Context context;
  Options as_xml;
  Options as_json;
  as_json.form = Form::kJson;
  int failures = 0;
  for (std::size_t i = 0; i < codes.size() && failures < 10; ++i) {
    const std::string where = "golden line " + std::to_string(i + 1);
    const Result decoded_xml = context.decode(codes[i], as_xml);
    const Result decoded_json = context.decode(codes[i], as_json);
    const std::string sequence = unpacked(codes[i]);
    const Result from_xml = context.encode(xml[i], as_xml);
    const Result from_json = context.encode(json[i], as_json);
    const bool same = decoded_xml.output == xml[i] && decoded_json.output == json[i] &&
                      unpacked(from_xml.output) == sequence &&
                      unpacked(from_json.output) == sequence;
    if (same) continue;
    ++failures;
    EXPECT_EQ(decoded_xml.output, xml[i]) << where << decoded_xml.error;
    EXPECT_EQ(decoded_json.output, json[i]) << where << decoded_json.error;
    EXPECT_EQ(unpacked(from_xml.output), sequence) << where << from_xml.error;
    EXPECT_EQ(unpacked(from_json.output), sequence) << where << from_json.error;
  }
}

}  // namespace
}  // namespace zarnex::testing
