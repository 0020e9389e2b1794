#include "xml/strict_xml.h"

#include <algorithm>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "base/format_text.h"
#include "base/number.h"
#include "check/grammar.h"
#include "check/values.h"
#include "error/error.h"
#include "model/element_tables.h"
#include "model/vocabulary.h"
#include "xml/libxml.h"
#include "xml/read_all_xml.h"
#include "xml/xml_reader.h"

namespace zarnex::xml {
namespace {

using checking::Element;
using checking::Finding;
using checking::Form;

constexpr int kXml = static_cast<int>(ErrorCode::kXml);

class Walker {
 public:
  Walker(const LibXml2& lib, bool strict, checking::Scan& scan)
      : lib_(lib), strict_(strict), scan_(scan) {}

  void root(const xmlNode* node, const Element& grammar) {
    scan_.root = as_chars(node->name);
    scan_.root_line = line_of(node);
    check_namespace(node, scan_.root, grammar.name);
    record(node, grammar, "");
  }

 private:
  int line_of(const xmlNode* node) const {
    return static_cast<int>(lib_.xmlGetLineNo(node));
  }

  // A problem of strict reading. With @a dropped, default reading skips or
  // changes what it is about without refusing it: a warning in default
  // mode, with @a warning as its detail when one is given.
  void report(const xmlNode* node, std::string path, int code,
              std::string_view subject, std::string detail,
              bool dropped = false, std::string warning = {}) {
    checking::add_strict_finding(scan_, strict_, std::move(path), line_of(node), code,
                                 subject, std::move(detail), dropped, std::move(warning));
  }

  // Default reading: the words of a flag set that are no name are skipped,
  // and a decimal is carried rounded to eight places.
  void default_changes(const xmlNode* node, const Element& element,
                       const std::string& path, std::string_view text) {
    if (element.form == Form::kFlags) {
      std::size_t start = 0;
      while ((start = text.find_first_not_of(' ', start)) !=
             std::string_view::npos) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        if (checking::check_flag_word(element, word))
          report(node, path, 0, element.name, {}, true,
                 " holds the unknown word \"" + escape_controls(word) +
                     "\", which is skipped. ");
        start = end;
      }
    } else if (element.form == Form::kDecimal) {
      double value = 0;
      if (code::parse_decimal(text, &value) != code::kNumberOk ||
          !code::decimal_text_kept(text, value) || checking::decimal_fits(value))
        return;
      report(node, path, 0, element.name, {}, true,
             " has more than the eight decimal places that a code carries; "
             "it is carried as " +
                 code::format_decimal(value) + ". ");
    }
  }

  void check_namespace(const xmlNode* node, const std::string& path,
                       std::string_view name) {
    if (node->ns != nullptr && node->ns->href != nullptr &&
        as_chars(node->ns->href) == checking::kDocumentNamespace)
      return;
    report(node, path, kXml, name,
           " is not in the document namespace " +
               std::string(checking::kDocumentNamespace) + ". ");
  }

  // Non-blank character data (or an entity reference) among elements.
  static bool is_stray_text(const xmlNode* node) {
    if (node->type == XML_ENTITY_REF_NODE) return true;
    if (node->type != XML_TEXT_NODE && node->type != XML_CDATA_SECTION_NODE)
      return false;
    for (const char* c = as_chars(node->content); c && *c; ++c) {
      if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return true;
    }
    return false;
  }

  static std::string child_path(const std::string& parent,
                                std::string_view name) {
    std::string path = parent;
    if (!path.empty()) path.push_back('/');
    path.append(name);
    return path;
  }

  void place(const xmlNode* node, const std::string& path,
             std::string_view name) {
    scan_.places.push_back(checking::Place{path, std::string(name),
                                        line_of(node), std::string()});
  }

  // Reports text among the elements of a record or list, once per parent.
  // At the line of the element that holds the text: libxml2 puts a text
  // node at the line where it ends.
  void stray_text(const xmlNode* node, const xmlNode* child,
                  const Element& grammar, const std::string& path,
                  bool& text_reported) {
    if (text_reported || !is_stray_text(child)) return;
    report(node, path, kXml, grammar.name, " holds text where elements belong. ");
    text_reported = true;
  }

  void record(const xmlNode* node, const Element& grammar,
              const std::string& path) {
    std::set<std::string_view> seen;
    bool text_reported = false;
    for (const xmlNode* child = node->children; child != nullptr;
         child = child->next) {
      if (child->type != XML_ELEMENT_NODE) {
        stray_text(node, child, grammar, path, text_reported);
        continue;
      }
      const std::string_view name = as_chars(child->name);
      const std::string path_here = child_path(path, name);
      const Element* element = checking::find_child(grammar, name);
      if (element == nullptr) {
        report(child, path_here, kXml, name,
               " is not an element of " + std::string(grammar.name) + ". ",
               true,
               " is not an element of " + std::string(grammar.name) +
                   "; it is skipped. ");
        continue;
      }
      check_namespace(child, path_here, name);
      if (!seen.insert(element->name).second) {
        report(child, path_here, kXml, name,
               " is given more than once in " + std::string(grammar.name) +
                   "; only the first is read. ",
               true);
        continue;
      }
      place(child, path_here, name);
      member(child, *element, path_here);
    }
  }

  void list(const xmlNode* node, const Element& grammar,
            const std::string& path) {
    const Element& item = grammar.children.front();
    int index = 0;
    bool text_reported = false;
    for (const xmlNode* child = node->children; child != nullptr;
         child = child->next) {
      if (child->type != XML_ELEMENT_NODE) {
        stray_text(node, child, grammar, path, text_reported);
        continue;
      }
      const std::string_view name = as_chars(child->name);
      if (name != item.name) {
        report(child, child_path(path, name), kXml, name,
               " is not an element of " + std::string(grammar.name) + ". ",
               true,
               " is not an element of " + std::string(grammar.name) +
                   "; it is skipped. ");
        continue;
      }
      const std::string path_here = child_path(path, name) + "[" +
                                    std::to_string(++index) + "]";
      check_namespace(child, path_here, name);
      place(child, path_here, name);
      record(child, item, path_here);
    }
  }

  void member(const xmlNode* node, const Element& element,
              const std::string& path) {
    if (element.form == Form::kRecord) return record(node, element, path);
    if (element.form == Form::kList) return list(node, element, path);
    for (const xmlNode* child = node->children; child != nullptr;
         child = child->next) {
      if (child->type == XML_ELEMENT_NODE) {
        return report(child, path, kXml, element.name,
                      " holds elements where text belongs. ");
      }
    }
    // Bounded as default reading bounds it: a text that it refuses (too
    // long, entities beyond the budget, an external entity) is left to the
    // default reading, which runs next and refuses it with its own error.
    ElementText text;
    if (xml_element_text(node, element.name, text) != 0) return;
    if (text.chars == nullptr || *text.chars == '\0') return;  // absent
    // The amounts are added up later from these texts (check/sums.h).
    if (!scan_.places.empty() && scan_.places.back().path == path)
      scan_.places.back().text = text.chars;
    // Only strict reading judges values; default reading's changes are
    // warnings.
    if (!strict_) return default_changes(node, element, path, text.chars);
    if (auto problem = checking::check_value(element, text.chars))
      report(node, path, problem->code, element.name,
             std::move(problem->detail));
  }

  const LibXml2& lib_;
  bool strict_;
  checking::Scan& scan_;
};

// The type names that the root of each kind accepts.
constexpr const char* kPayTypes[] = {"Pay"};
constexpr const char* kInvoiceItemsTypes[] = {"InvoiceItems"};

// Reads the document of @a root's kind as check mode reads it: the root's
// type attribute first (a refused one ends the reading, as it ends the
// default reader), then every element.
template <class Kind>
DocumentPtr read_kind(const xmlNode* root, std::unique_ptr<Kind> document,
                      NameTable types, ReadTrail& trail,
                      checking::Scan& scan) {
  int sub_kind = 0;
  if (xml_check_root_type(root, types, &sub_kind) != 0) {
    scan.reading.push_back(
        checking::recorded_finding(scan.root, trail.line(root)));
    return nullptr;
  }
  if constexpr (std::is_same_v<Kind, Invoice>)
    document->header.set_sub_kind(sub_kind);
  read_all_elements(root, *document, trail);
  return document;
}

}  // namespace

int scan_xml(std::string_view text, bool strict, checking::Scan& scan) {
  // The tree the default reader reads: none for a parse that stopped at a
  // fatal error, whose partial tree is not the document.
  const XmlParse parse(text);
  if (parse.status() != 0) return parse.status();
  if (const Element* grammar =
          checking::document_grammar(as_chars(parse.root()->name)))
    Walker(parse.lib(), strict, scan).root(parse.root(), *grammar);
  return 0;
}

int check_read_xml(std::string_view text, bool strict, checking::Scan& scan,
                   DocumentPtr* out) {
  const XmlParse parse(text);
  if (parse.status() != 0) return parse.status();
  const LibXml2* lib = &parse.lib();
  const xmlNode* root = parse.root();
  const Element* grammar = checking::document_grammar(as_chars(root->name));
  if (grammar == nullptr) return 0;  // a root of no kind: no document
  Walker(*lib, strict, scan).root(root, *grammar);
  // The walk read every text once; the reading reads them again from the
  // same tree, under the same entity budget as a reading of its own.
  xml_begin_document();
  ReadTrail trail(*lib, scan.reading);
  DocumentPtr document;
  if (node_name_is(root, "Pay")) {
    document = read_kind(root, new_pay(), kPayTypes, trail, scan);
  } else if (node_name_is(root, "Invoice")) {
    document = read_kind(root, new_invoice(), kInvoiceTypeNames, trail, scan);
  } else {
    document = read_kind(root, new_invoice_items(), kInvoiceItemsTypes, trail,
                         scan);
  }
  if (out != nullptr) *out = std::move(document);
  return 0;
}

}  // namespace zarnex::xml
