// The status of a check is the status of encoding the same document: on
// every example, and on generated documents of every kind with one value
// spoiled at a time, in XML and in JSON, with default and strict reading.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/generator.h"
#include "tests/tool_runner.h"
#include "zarnex/zarnex.hpp"

namespace zarnex {
namespace {

// The statuses these tests compare, and the one place they call the
// library.
struct Statuses {
  int check = 0;
  int encode = 0;
  std::string error;  // encoding's error text
  std::size_t problems = 0;
  bool only_sums = false;  // every problem is of amounts that do not add up
};

Statuses statuses_of(std::string_view text, bool json, bool strict) {
  Options options;
  options.form = json ? Form::kJson : Form::kXml;
  options.strict = strict;
  const Result checked = check(text, options);
  const Result encoded = encode(text, options);
  std::size_t problems = 0;
  bool only_sums = true;
  for (const Finding& finding : checked.findings) {
    if (finding.severity != Severity::kProblem) continue;
    ++problems;
    only_sums &= finding.message.find(" does not add up") != std::string::npos;
  }
  return {checked.status, encoded.status, encoded.error, problems,
          problems != 0 && only_sums};
}

// Whether the check's status is the one encoding gives. Strict checking
// turns amounts that do not add up into problems, which encoding, strict
// or not, does not refuse: the one documented difference.
bool agree(const Statuses& s, bool strict) {
  if (s.check == s.encode) return true;
  return strict && s.encode == 0 && s.only_sums;
}

// The JSON form of a document that encodes.
std::string json_of(const std::string& xml) {
  const Result code = encode(xml);
  EXPECT_TRUE(code.ok()) << code.error;
  Options to_json;
  to_json.form = Form::kJson;
  const Result json = decode(code.output, to_json);
  EXPECT_TRUE(json.ok()) << json.error;
  return json.output;
}

std::vector<std::filesystem::path> files_in(const char* folder,
                                            const char* extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(ZARNEX_SOURCE_DIR) / folder)) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  EXPECT_FALSE(files.empty()) << folder;
  return files;
}

TEST(CheckStatus, EveryExample) {
  for (const char* folder : {"examples", "examples/json"}) {
    const bool json = std::string_view(folder) == "examples/json";
    for (const auto& file : files_in(folder, json ? ".json" : ".xml")) {
      const std::string text = testing::read_source_file(
          std::string(folder) + "/" + file.filename().string());
      for (const bool strict : {false, true}) {
        const Statuses s = statuses_of(text, json, strict);
        EXPECT_TRUE(agree(s, strict))
            << file << " strict " << strict << ": check " << s.check
            << ", encoding " << s.encode;
        EXPECT_EQ(s.check, 0) << file << " strict " << strict;
      }
    }
  }
}

// One value of a document made wrong: the element names it may hit (one
// occurrence is drawn), its new XML text and its new JSON value. With
// @a rename, the element is renamed to the text instead (an unknown
// element, and the value gone); with @a repeat, a second element of the
// name follows the first with the new value.
struct Spoiler {
  const char* what;
  std::vector<const char*> elements;
  const char* xml;
  const char* json;
  bool rename = false;
  bool repeat = false;
};

const std::vector<Spoiler>& spoilers() {
  static const std::vector<Spoiler> table = {
      {"decimal comma", {"Amount", "TaxExclusiveAmount", "UnitPriceTaxAmount",
                         "InvoicedQuantity", "PaidDepositsAmount"},
       "12,50", "\"12,50\""},
      {"decimal too large", {"Amount", "TaxAmount", "CurrRate"}, "1e999",
       "1e999"},
      {"digits not kept", {"Amount", "UnitPriceTaxExclusiveAmount"},
       "12345678901234567890.5", "12345678901234567890.5"},
      {"rounded decimal", {"Amount", "TaxAmount", "InvoicedQuantity"},
       "1.123456789", "1.123456789"},
      {"day out of range", {"PaymentDueDate", "IssueDate", "TaxPointDate",
                            "LastDate", "PeriodFromDate", "ValidTillDate"},
       "2026-13-45", "\"2026-13-45\""},
      {"date form", {"PaymentDueDate", "IssueDate", "PeriodToDate"},
       "20261201", "\"20261201\""},
      {"empty required", {"InvoiceID", "CurrencyCode", "LocalCurrencyCode",
                          "IBAN", "CityName", "FirstInvoiceLineID"},
       "", "\"\""},
      {"blank required", {"InvoiceID", "FirstInvoiceLineID"}, "  ", "\"  \""},
      {"unknown flag word", {"PaymentOptions", "PaymentMeans", "Month"},
       "nosuchword", "[\"nosuchword\"]"},
      {"flag word twice", {"PaymentOptions"}, "paymentorder paymentorder",
       "[\"paymentorder\",\"paymentorder\"]"},
      {"overlong text", {"PaymentNote", "ItemName", "InvoiceID",
                         "OriginatorsReferenceInformation"},
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
       nullptr},
      {"unknown enum word", {"Periodicity", "DirectDebitScheme",
                             "DirectDebitType"},
       "Yearly", "\"Yearly\""},
      {"integer form", {"Day", "NumberOfInvoiceLines"}, "x", "1.5"},
      {"negative count", {"NumberOfInvoiceLines"}, "-3", "-3"},
      {"out of range", {"ClassifiedTaxCategory"}, "1.5", "1.5"},
      {"negative amount", {"MaxAmount"}, "-1", "-1"},
      {"malformed account", {"IBAN", "BIC"}, "12ab", "\"12ab\""},
      {"symbol letters", {"VariableSymbol", "SpecificSymbol", "ConstantSymbol"},
       "12a", "\"12a\""},
      {"currency form", {"CurrencyCode", "ForeignCurrencyCode"}, "eur",
       "\"eur\""},
      {"country form", {"Country"}, "SK", "\"SK\""},
      {"wrong JSON type", {"PaymentNote", "Amount", "IssueDate"}, "&bogus;",
       "{}"},
      {"unknown element", {"Amount", "TaxAmount", "ItemName", "PartyName"},
       "Ammount", "Ammount", true},
      {"repeated element", {"Amount", "IssueDate", "ItemName"}, "9",
       "9", false, true},
  };
  return table;
}

// The positions of every element named @a name: XML "<Name>text</Name>",
// JSON "Name":value; each match's whole, and the span of its value.
struct Match {
  std::size_t start, length;
  std::size_t value_start, value_length;
};

std::vector<Match> matches(const std::string& text, const std::string& name,
                           bool json) {
  const std::regex pattern =
      json ? std::regex("\"" + name +
                        "\":(\"(?:[^\"\\\\]|\\\\.)*\"|\\[[^\\]]*\\]|"
                        "[-0-9.eE+]+)")
           : std::regex("<" + name + ">([^<]*)</" + name + ">");
  std::vector<Match> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back({static_cast<std::size_t>(it->position(0)),
                     static_cast<std::size_t>(it->length(0)),
                     static_cast<std::size_t>(it->position(1)),
                     static_cast<std::size_t>(it->length(1))});
  }
  return found;
}

// @a text with one value spoiled, or "" when no element of the spoiler is
// there (or the spoiler has no JSON form).
std::string spoiled(const std::string& text, const Spoiler& spoiler,
                    bool json, generated::Random& random) {
  const char* value = json ? spoiler.json : spoiler.xml;
  if (value == nullptr) return {};
  std::vector<std::pair<const char*, Match>> all;
  for (const char* element : spoiler.elements) {
    for (const Match& m : matches(text, element, json))
      all.emplace_back(element, m);
  }
  if (all.empty()) return {};
  const auto& [name, m] =
      all[random.below(static_cast<std::uint32_t>(all.size()))];
  std::string out = text;
  const std::string element(name);
  if (spoiler.rename) {
    const std::string original = text.substr(m.start, m.length);
    std::string renamed =
        json ? "\"" + std::string(value) + "\":" +
                   text.substr(m.value_start, m.value_length)
             : "<" + std::string(value) + ">" +
                   text.substr(m.value_start, m.value_length) + "</" +
                   std::string(value) + ">";
    out.replace(m.start, m.length, renamed);
  } else if (spoiler.repeat) {
    const std::string second =
        json ? ",\"" + element + "\":" + value
             : "<" + element + ">" + value + "</" + element + ">";
    out.insert(m.start + m.length, second);
  } else {
    out.replace(m.value_start, m.value_length, value);
  }
  return out;
}

// A few hundred documents of every kind, each spoiled once by every
// spoiler that finds its element, in both forms and both readings.
TEST(CheckStatus, GeneratedDocumentsWithOneValueSpoiled) {
  constexpr int kDocuments = 360;
  generated::DocumentGenerator generator(20251213);
  generated::Random random(7);
  int checked = 0;
  int refused = 0;
  int mismatches = 0;
  for (int i = 0; i < kDocuments && mismatches < 10; ++i) {
    const std::string xml = generator.next();
    const std::string json = json_of(xml);
    for (const Spoiler& spoiler : spoilers()) {
      for (const bool in_json : {false, true}) {
        const std::string text =
            spoiled(in_json ? json : xml, spoiler, in_json, random);
        if (text.empty()) continue;
        for (const bool strict : {false, true}) {
          const Statuses s = statuses_of(text, in_json, strict);
          ++checked;
          if (s.check != 0) ++refused;
          // A refusing check reports at least one problem, and a passing
          // one none.
          EXPECT_EQ(s.check != 0, s.problems != 0);
          if (!agree(s, strict)) {
            ++mismatches;
            ADD_FAILURE() << spoiler.what << (in_json ? " JSON" : " XML")
                          << (strict ? " strict" : "") << ": check "
                          << s.check << ", encoding " << s.encode << " "
                          << s.error << "\n"
                          << text;
          }
        }
      }
    }
  }
  // Thousands of checks, most of them of documents that fail.
  EXPECT_GT(checked, 5000);
  EXPECT_GT(refused, checked / 2);
}

}  // namespace
}  // namespace zarnex
