// Writes the service's API description: the hand-written description
// (src/serve/openapi.json) with the JSON Schemas of the three documents and
// their records put in place of its member "@DOCUMENT_SCHEMAS@". The
// schemas are made from the element trees (check/grammar.h), themselves
// made from the element tables that the readers and writers walk, so the
// description names every member the service reads, and no other.
//
// Each member carries its name in people's words as its title and their
// short help (docs/fields.md), then the element reference's words about it
// (docs/documents.md: its form, whether it is required, notes); the amounts
// that decoding computes and reading ignores are readOnly. An element
// without a row in docs/fields.md fails the run: the page labels every
// field from these titles.
//
//   openapi_schemas <description> <reference> <fields> <output>

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check/grammar.h"
#include "model/vocabulary.h"
#include "tables/code_tables.h"

namespace {

using zarnex::checking::Element;
using zarnex::checking::Form;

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

// The labels of words, as "x-labels": {"word": "label", ...} (empty when
// no word has one).
std::string word_labels(zarnex::NameTable names,
                        const std::map<std::string, std::string>& labels) {
  std::string out;
  for (const char* word : names) {
    if (word == nullptr) continue;
    const auto label = labels.find(word);
    if (label == labels.end()) continue;
    out += (out.empty() ? "" : ", ") + quoted(word) + ": " + quoted(label->second);
  }
  return out.empty() ? "" : ", \"x-labels\": {" + out + "}";
}

std::string reference(std::string_view name) {
  return "{\"$ref\": \"#/components/schemas/" + std::string(name) + "\"}";
}

// The rows of the element reference, by kind ("Pay", "Invoice",
// "InvoiceItems") and path below the root ("Payments/Payment/Amount"):
// form, required, notes.
struct Reference {
  std::map<std::string, std::array<std::string, 3>> rows;

  void read(std::istream& in) {
    std::string line, kind;
    while (std::getline(in, line)) {
      if (line.rfind("## ", 0) == 0) kind = line.substr(3);
      if (line.rfind("| `", 0) != 0 || kind.empty()) continue;
      std::vector<std::string> cells;
      std::stringstream row(line.substr(1));
      for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
      if (cells.size() < 4) continue;
      rows[kind + "/" + cells[0]] = {cells[1], cells[2], cells[3]};
    }
  }

  static std::string trimmed(std::string text) {
    std::string out;
    for (char c : text)
      if (c != '`') out.push_back(c);
    const auto first = out.find_first_not_of(' ');
    const auto last = out.find_last_not_of(' ');
    return first == std::string::npos ? "" : out.substr(first, last - first + 1);
  }
};

// The rows of docs/fields.md: by element name, label and help; by word of
// an enumeration or flag set, its label.
struct Fields {
  std::map<std::string, std::array<std::string, 2>> rows;
  std::map<std::string, std::string> words;

  void read(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("| `", 0) != 0) continue;
      std::vector<std::string> cells;
      std::stringstream row(line.substr(1));
      for (std::string cell; std::getline(row, cell, '|');)
        cells.push_back(Reference::trimmed(cell));
      if (cells.size() >= 3) rows[cells[0]] = {cells[1], cells[2]};
      if (cells.size() == 2) words[cells[0]] = cells[1];
    }
  }
};

class Schemas {
 public:
  Schemas(const Reference& reference, const Fields& fields)
      : reference_(reference), fields_(fields) {}

  // The schema of a document: its record, and its "type".
  void document(const Element& root, const std::string& types) {
    path_ = std::string(root.name);
    // Only an invoice's type is a choice, with a label of its own.
    std::string type = types;
    if (types.find("\"enum\"") != std::string::npos) {
      type.pop_back();
      type += title("type", "") + "}";
    }
    add(std::string(root.name),
        "{\"type\": \"object\", \"required\": [\"type\"], "
        "\"properties\": {\"type\": " + type + ", " + members(root) + "}}");
  }

  // Fails (false) when two records of one name hold different members, or
  // an element has no label.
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
    for (const Element& child : record.children) {
      const std::string parent = path_;
      path_ += "/" + std::string(child.name);
      std::string schema = value(child);
      schema.pop_back();
      const std::string reference = words();
      const bool computed = reference.find("required: computed") != std::string::npos;
      out += (out.empty() ? "" : ", ") + quoted(child.name) + ": " + schema +
             title(std::string(child.name), reference) +
             (computed ? ", \"readOnly\": true" : "") + "}";
      path_ = parent;
    }
    return out;
  }

  // The label and help of an element, the reference's words after the
  // help and apart: ", \"title\": ..., \"description\": ...,
  // \"x-reference\": ...".
  std::string title(const std::string& name, const std::string& reference) {
    const auto row = fields_.rows.find(name);
    if (row == fields_.rows.end()) {
      std::cerr << "openapi_schemas: " << name << " (" << path_
                << ") has no row in docs/fields.md\n";
      consistent_ = false;
      return {};
    }
    const auto& [label, help] = row->second;
    if (reference.empty())
      return ", \"title\": " + quoted(label) + ", \"description\": " + quoted(help);
    return ", \"title\": " + quoted(label) + ", \"description\": " +
           quoted(help + " (" + reference + ")") + ", \"x-reference\": " + quoted(reference);
  }

  // The reference's words on the member at path_.
  std::string words() const {
    const std::size_t root = path_.find('/');
    const auto row = reference_.rows.find(path_.substr(0, root) == "Pay" ||
                                                  path_.substr(0, root) == "InvoiceItems"
                                              ? path_
                                              : "Invoice" + path_.substr(root));
    if (row == reference_.rows.end()) return {};
    const auto& [form, required, notes] = row->second;
    return form + "; required: " + required + (notes.empty() ? "" : "; " + notes);
  }

  // A record is a schema of its own, named as its element.
  std::string record(const Element& element) {
    const std::string words = title(std::string(element.name), "");
    add(std::string(element.name), "{\"type\": \"object\"" + words +
                                       ", \"properties\": {" + members(element) + "}}");
    return reference(element.name);
  }

  std::string value(const Element& element) {
    switch (element.form) {
      case Form::kRecord:
        return record(element);
      case Form::kList: {
        const std::string parent = path_;
        path_ += "/" + std::string(element.children.front().name);
        std::string items = record(element.children.front());
        path_ = parent;
        return "{\"type\": \"array\", \"items\": " + items + "}";
      }
      case Form::kInteger:
        return "{\"type\": \"integer\", \"format\": \"int32\"}";
      case Form::kDecimal:
        // A number, or a string holding one as serializers that keep
        // decimals exact write it (refused in strict reading).
        return "{\"type\": [\"number\", \"string\"], \"examples\": [1250.4]}";
      case Form::kEnum:
        return "{\"type\": \"string\", \"enum\": " + word_list(element.words) +
               word_labels(element.words, fields_.words) + "}";
      case Form::kFlags:
        return "{\"type\": \"array\", \"uniqueItems\": true, \"items\": "
               "{\"type\": \"string\", \"enum\": " +
               word_list(element.words) + word_labels(element.words, fields_.words) + "}}";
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

  const Reference& reference_;
  const Fields& fields_;
  std::string path_;  // the kind and the path of the member being written
  std::map<std::string, std::string> schemas_;
  bool consistent_ = true;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: openapi_schemas <description> <reference> <fields> <output>\n";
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

  Reference reference;
  std::ifstream reference_text(argv[2]);
  reference.read(reference_text);
  if (reference.rows.empty()) {
    std::cerr << "openapi_schemas: no element rows in " << argv[2] << "\n";
    return 1;
  }
  Fields fields;
  std::ifstream fields_text(argv[3]);
  fields.read(fields_text);
  Schemas schemas(reference, fields);
  schemas.document(*zarnex::checking::document_grammar("Pay"),
                   "{\"const\": \"Pay\"}");
  schemas.document(*zarnex::checking::document_grammar("Invoice"),
                   "{\"type\": \"string\", \"enum\": " +
                       word_list(zarnex::kInvoiceTypeNames) +
                       word_labels(zarnex::kInvoiceTypeNames, fields.words) + "}");
  schemas.document(*zarnex::checking::document_grammar("InvoiceItems"),
                   "{\"const\": \"InvoiceItems\"}");
  if (!schemas.consistent()) return 1;
  text.replace(at, kPlaceholder.size(), schemas.text());

  const std::string output = argv[4];
  {
    std::ofstream out(output + ".tmp", std::ios::binary);
    out << text;
    if (!out) return 1;
  }
  return std::rename((output + ".tmp").c_str(), output.c_str()) == 0 ? 0 : 1;
}
