// Writes the service's API description: the hand-written description
// (src/serve/openapi.json) with the JSON Schemas of the three documents and
// their records put in place of its member "@DOCUMENT_SCHEMAS@". The
// schemas are made from the element trees (check/grammar.h), themselves
// made from the element tables that the readers and writers walk, so the
// description names every member the service reads, and no other.
//
//   openapi_schemas <description> <output>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "check/grammar.h"
#include "model/vocabulary.h"
#include "tables/code_tables.h"

namespace {

using zarnex::check::Element;
using zarnex::check::Form;

constexpr std::string_view kPlaceholder = "\"@DOCUMENT_SCHEMAS@\": {}";

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string word_list(zarnex::NameTable words) {
  std::string out = "[";
  for (const char* word : words) {
    if (word == nullptr) continue;
    if (out.size() > 1) out += ", ";
    out += quoted(word);
  }
  return out + "]";
}

// The active currency codes, in the order of the alphabet: the examples of
// a currency member, from which the page offers the nearest to a wrong one.
std::string currency_codes() {
  std::string out = "[";
  char code[4] = {};
  for (code[0] = 'A'; code[0] <= 'Z'; ++code[0])
    for (code[1] = 'A'; code[1] <= 'Z'; ++code[1])
      for (code[2] = 'A'; code[2] <= 'Z'; ++code[2])
        if (zarnex::tables::is_currency_code(code))
          out += (out.size() > 1 ? ", " : "") + quoted(code);
  return out + "]";
}

std::string reference(std::string_view name) {
  return "{\"$ref\": \"#/components/schemas/" + std::string(name) + "\"}";
}

class Schemas {
 public:
  // The schema of a document: its record, and its "type".
  void document(const Element& root, const std::string& types) {
    add(std::string(root.name),
        "{\"type\": \"object\", \"required\": [\"type\"], "
        "\"properties\": {\"type\": " + types + ", " + members(root) + "}}");
  }

  // Fails (false) when two records of one name hold different members.
  bool consistent() const { return consistent_; }

  std::string text() const {
    std::string out;
    for (const auto& [name, schema] : schemas_) {
      if (!out.empty()) out += ",\n    ";
      out += quoted(name) + ": " + schema;
    }
    return out;
  }

 private:
  std::string members(const Element& record) {
    std::string out;
    for (const Element& child : record.children)
      out += (out.empty() ? "" : ", ") + quoted(child.name) + ": " + value(child);
    return out;
  }

  // A record is a schema of its own, named as its element.
  std::string record(const Element& element) {
    add(std::string(element.name),
        "{\"type\": \"object\", \"properties\": {" + members(element) + "}}");
    return reference(element.name);
  }

  std::string value(const Element& element) {
    switch (element.form) {
      case Form::kRecord:
        return record(element);
      case Form::kList:
        return "{\"type\": \"array\", \"items\": " +
               record(element.children.front()) + "}";
      case Form::kInteger:
        return "{\"type\": \"integer\", \"format\": \"int32\"}";
      case Form::kDecimal:
        // A number, or a string holding one as serializers that keep
        // decimals exact write it (refused in strict reading).
        return "{\"type\": [\"number\", \"string\"], \"examples\": [1250.4]}";
      case Form::kEnum:
        return "{\"type\": \"string\", \"enum\": " + word_list(element.words) +
               "}";
      case Form::kFlags:
        return "{\"type\": \"array\", \"uniqueItems\": true, \"items\": "
               "{\"type\": \"string\", \"enum\": " +
               word_list(element.words) + "}}";
      case Form::kDate:
        return "{\"type\": \"string\", \"format\": \"date\"}";
      case Form::kIban:
        return "{\"type\": \"string\", \"pattern\": "
               "\"^[A-Z]{2}[0-9]{2}[A-Za-z0-9]{1,30}$\"}";
      case Form::kBic:
        return "{\"type\": \"string\", \"pattern\": "
               "\"^[A-Z]{6}[A-Z0-9]{2}([A-Z0-9]{3})?$\"}";
      case Form::kCurrency:
        return "{\"type\": \"string\", \"pattern\": \"^[A-Z]{3}$\", "
               "\"examples\": " + currency_codes() + "}";
      case Form::kCountry:
        return "{\"type\": \"string\", \"pattern\": \"^[A-Z]{3}$\"}";
      case Form::kText:
        break;
    }
    return "{\"type\": \"string\"}";
  }

  void add(const std::string& name, const std::string& schema) {
    auto [at, added] = schemas_.emplace(name, schema);
    if (!added && at->second != schema) {
      std::cerr << "openapi_schemas: two records named " << name
                << " hold different members\n";
      consistent_ = false;
    }
  }

  std::map<std::string, std::string> schemas_;
  bool consistent_ = true;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: openapi_schemas <description> <output>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  const std::size_t at = text.find(kPlaceholder);
  if (!in || at == std::string::npos) {
    std::cerr << "openapi_schemas: " << argv[1] << " holds no "
              << kPlaceholder << "\n";
    return 1;
  }

  Schemas schemas;
  schemas.document(*zarnex::check::document_grammar("Pay"),
                   "{\"const\": \"Pay\"}");
  schemas.document(*zarnex::check::document_grammar("Invoice"),
                   "{\"type\": \"string\", \"enum\": " +
                       word_list(zarnex::kInvoiceTypeNames) + "}");
  schemas.document(*zarnex::check::document_grammar("InvoiceItems"),
                   "{\"const\": \"InvoiceItems\"}");
  if (!schemas.consistent()) return 1;
  text.replace(at, kPlaceholder.size(), schemas.text());

  const std::string output = argv[2];
  {
    std::ofstream out(output + ".tmp", std::ios::binary);
    out << text;
    if (!out) return 1;
  }
  return std::rename((output + ".tmp").c_str(), output.c_str()) == 0 ? 0 : 1;
}
