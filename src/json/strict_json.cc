/*
 * Walks a parsed JSON document against the element tree of the kind its "type" member names, and
 * records in a checking::Scan the path of each member it accepts and each problem that strict
 * reading refuses or default reading skips or changes. scan_json() only walks. check_read_json()
 * parses once and turns a root that is not an object, or a "type" with no kind, into one finding.
 * It then walks the tree and builds a Pay, Invoice or InvoiceItems from that same tree through a
 * ReadTrail. Walker holds the tree, the strict flag and the scan by reference. Its record(),
 * value() and rounded() recurse through records and lists, appending to scan.places in document
 * order.
 */
#include "json/strict_json.h"

#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "base/format_text.h"
#include "base/number.h"
#include "check/grammar.h"
#include "check/values.h"
#include "error/error.h"
#include "json/json_reader.h"
#include "json/read_all_json.h"
#include "model/element_tables.h"
#include "model/vocabulary.h"

namespace zarnex::json {
namespace {

using checking::Element;
using checking::Form;

// The int form of ErrorCode::kJson, as report() takes it; the structural findings about members
// use it.
constexpr int kJson = static_cast<int>(ErrorCode::kJson);

// The default reader's refusal of a "type" that names no kind.
constexpr char kBadType[] =
    " must name the document kind: Pay, Invoice, ProformaInvoice, "
    "CreditNote, DebitNote, AdvanceInvoice or InvoiceItems. ";

// The kind a "type" value names.
std::string_view root_name(std::string_view type) {
  // Pay and InvoiceItems name themselves, and all five invoice kinds share the Invoice tree, so
  // "CreditNote" gives "Invoice". Any other text, including an empty one, gives an empty view,
  // which callers take as no kind.
  if (type == "Pay") return "Pay";
  if (type == "InvoiceItems") return "InvoiceItems";
  if (type == "Invoice" || type == "ProformaInvoice" || type == "CreditNote" ||
      type == "DebitNote" || type == "AdvanceInvoice")
    return "Invoice";
  return {};
}

class Walker {
 public:
  Walker(const JsonTree& tree, bool strict, checking::Scan& scan)
      : tree_(tree), strict_(strict), scan_(scan) {}

  // The walk starts at an empty path, so top-level members get bare paths such as "InvoiceID".
  // is_root lets record() handle the "type" member itself instead of looking it up in the grammar.
  void root(const JsonValue& object, const Element& grammar) {
    scan_.root = grammar.name;
    record(object, grammar, "", true);
  }

 private:
  // A problem of strict reading. With @a dropped, default reading skips or
  // changes what it is about without refusing it: a warning in default
  // mode, with @a warning as its detail when one is given.
  void report(std::string path, int code, std::string_view subject,
              std::string detail, bool dropped = false,
              std::string warning = {}) {
    // The line is 0 because JSON places are told by path alone.
    checking::add_strict_finding(scan_, strict_, std::move(path), 0, code, subject,
                                 std::move(detail), dropped, std::move(warning));
  }

  void given_twice(const std::string& path, std::string_view name,
                   const Element& grammar) {
    // A repeated "type" and a repeated grammar member both come here. The path is the repeat's own
    // path, e.g. "Payments/Payment[1]/Amount" for a second Amount.
    report(path, kJson, name,
           " is given more than once in " + std::string(grammar.name) +
               "; only the first is read. ",
           true);
  }

  // The child of @a grammar whose name differs from @a name only in case.
  static const Element* spelt_otherwise(const Element& grammar,
                                        std::string_view name) {
    // This searches in grammar order, so when several children match apart from case, the first
    // one listed wins. A null result sends record() on to treat the name as unknown.
    for (const Element& child : grammar.children)
      if (same_but_case(child.name, name)) return &child;
    return nullptr;
  }

  static std::string child_path(const std::string& parent,
                                std::string_view name) {
    // An empty parent is the root, so no slash leads: ("", "Pay") gives "Pay", and
    // ("Payments/Payment[2]", "Amount") gives "Payments/Payment[2]/Amount".
    return parent.empty() ? std::string(name)
                          : parent + "/" + std::string(name);
  }

  void record(const JsonValue& object, const Element& grammar,
              const std::string& path, bool is_root) {
    // A value of the wrong JSON type is left to the default reader, and the walk just stops here.
    if (object.type != JsonType::kObject) return;
    // Keyed by the matched element's name, so the first occurrence of a member is walked and later
    // ones are reported.
    std::set<std::string_view> seen;
    bool type_seen = false;
    for (const JsonValue* member = tree_.first_child(object);
         member != nullptr; member = tree_.next_sibling(*member)) {
      const std::string_view name = member->key;
      const std::string path_here = child_path(path, name);
      // Only at the root; a nested "type" is looked up like any other name. std::exchange returns
      // the old flag, so the first "type" passes without a finding and every later one is
      // reported.
      if (is_root && name == "type") {
        // The first "type" names the kind; default reading ignores a
        // second one, which strict reading refuses.
        if (std::exchange(type_seen, true)) given_twice(path_here, name, grammar);
        continue;
      }
      const Element* element = checking::find_child(grammar, name);
      if (element == nullptr) {
        if (const Element* meant = spelt_otherwise(grammar, name)) {
          // Default reading refuses it (json_reader.h); strict reading
          // says which member was meant.
          const std::string quoted = escape_controls(name);
          // Not marked dropped, so this is a finding in both modes.
          report(child_path(path, quoted), kJson, quoted,
                 " is not a member of " + std::string(grammar.name) +
                     "; member names are case-sensitive: write \"" +
                     std::string(meant->name) + "\". ");
          // For a key "amount" inside the first payment, this keeps "Payments/Payment[1]/Amount",
          // the path of the member that was meant.
          if (strict_) scan_.misspelt.push_back(child_path(path, meant->name));
          continue;
        }
        // A name that is not one of ours is quoted with its control
        // characters escaped, so the problem stays on one line.
        const std::string quoted = escape_controls(name);
        report(child_path(path, quoted), kJson, quoted,
               " is not a member of " + std::string(grammar.name) + ". ",
               true,
               " is not a member of " + std::string(grammar.name) +
                   "; it is skipped. ");
        continue;
      }
      // A repeat gets no Place, so scan.places holds only the members that are read.
      if (!seen.insert(element->name).second) {
        given_twice(path_here, name, grammar);
        continue;
      }
      // The text starts empty; value() fills it in for a non-empty number or string at this same
      // path.
      scan_.places.push_back(
          checking::Place{path_here, std::string(name), 0, std::string()});
      value(*member, *element, path_here);
    }
  }

  void value(const JsonValue& member, const Element& element,
             const std::string& path) {
    switch (element.form) {
      case Form::kRecord:
        return record(member, element, path, false);
      case Form::kList: {
        // The item grammar is the list element's first child, e.g. Payment under Payments.
        if (member.type != JsonType::kArray) return;
        const Element& item = element.children.front();
        int index = 0;
        for (const JsonValue* entry = tree_.first_child(member);
             entry != nullptr; entry = tree_.next_sibling(*entry)) {
          // Indices count from 1, so the second entry of Payments gets "Payments/Payment[2]". An
          // entry that is not an object gets its Place but no walk, because record() returns at
          // once.
          const std::string path_here = child_path(path, item.name) + "[" +
                                        std::to_string(++index) + "]";
          scan_.places.push_back(
              checking::Place{path_here, std::string(item.name), 0, std::string()});
          record(*entry, item, path_here, false);
        }
        return;
      }
      case Form::kFlags: {
        if (member.type != JsonType::kArray) return;
        std::set<std::string_view> words;
        for (const JsonValue* entry = tree_.first_child(member);
             entry != nullptr; entry = tree_.next_sibling(*entry)) {
          // A non-string entry ends the check of the whole set and leaves it to the default
          // reader.
          if (entry->type != JsonType::kString) return;
          // In default mode an unknown word gives only a warning with code 0, and the loop goes on
          // to the next word; repeated words are not checked here.
          if (!strict_) {
            // Default reading skips a word that is no name.
            if (checking::check_flag_word(element, entry->text))
              report(path, 0, element.name, {}, true,
                     " holds the unknown word \"" +
                         escape_controls(entry->text) +
                         "\", which is skipped. ");
            continue;
          }
          // In strict mode the first bad word, or the first repeat such as ["Jan","Jan"], gives
          // one finding and ends the set.
          if (auto problem = checking::check_flag_word(element, entry->text))
            return report(path, problem->code, element.name,
                          std::move(problem->detail));
          if (!words.insert(entry->text).second)
            return report(path, static_cast<int>(ErrorCode::kXml),
                          element.name, " Contains duplicate value.");
        }
        return;
      }
      default:
        break;
    }
    // Numbers and strings; a string "" is absent, as is null.
    if (member.type != JsonType::kString && member.type != JsonType::kNumber)
      return;
    // Reaching here, the element is neither a record, a list nor a flag set.
    if (member.text.empty()) return;
    // The amounts are added up later from these texts (check/sums.h).
    if (!scan_.places.empty() && scan_.places.back().path == path)
      scan_.places.back().text = std::string(member.text);
    // Default mode only warns about rounding; it does not run check_value().
    if (!strict_) return rounded(element, path, member);
    // Only strict mode refuses a decimal written as a string such as "12.5". The default path
    // passes it to rounded().
    if (element.form == Form::kDecimal && member.type == JsonType::kString)
      return report(path, kJson, element.name,
                    " must be a JSON number: strict reading does not take a "
                    "decimal written as a JSON string. ");
    if (auto problem = checking::check_value(element, member.text))
      report(path, problem->code, element.name, std::move(problem->detail));
  }

  // Default reading carries a decimal of more places rounded to eight.
  void rounded(const Element& element, const std::string& path,
               const JsonValue& member) {
    // No finding comes when the text is not a decimal, when decimal_text_kept() says no, or when
    // the value fits.
    if (element.form != Form::kDecimal) return;
    double value = 0;
    if (code::parse_decimal(member.text, &value) != code::kNumberOk ||
        !code::decimal_text_kept(member.text, value) ||
        checking::decimal_fits(value))
      return;
    report(path, 0, element.name, {}, true,
           " has more than the eight decimal places that a code carries; "
           "it is carried as " +
               code::format_decimal(value) + ". ");
  }

  // All three fields are references, so a Walker must not outlive the tree or the scan it was
  // given.
  const JsonTree& tree_;
  bool strict_;
  checking::Scan& scan_;
};

}  // namespace

// A parse failure returns the parser's status. A root that is not an object, a missing or
// non-string "type", or a kind with no grammar returns 0 and walks nothing.
int scan_json(std::string_view text, bool strict, checking::Scan& scan) {
  JsonTree tree;
  if (int status = tree.parse(text)) return status;
  const JsonValue& root = tree.root();
  if (root.type != JsonType::kObject) return 0;
  const JsonValue* type = tree.member(root, "type");
  if (type == nullptr || type->type != JsonType::kString) return 0;
  if (const Element* grammar = checking::document_grammar(root_name(type->text)))
    Walker(tree, strict, scan).root(root, *grammar);
  return 0;
}

int check_read_json(std::string_view text, bool strict, checking::Scan& scan,
                    DocumentPtr* out) {
  // Only a null data pointer is refused here; an empty text with non-null data goes on to the
  // parser.
  if (text.data() == nullptr)
    return set_error(ErrorCode::kNullPointer, "JSON cannot be NULL.");
  // A tree of its own: check mode keeps nothing from one call to the next.
  JsonTree tree;
  if (int status = tree.parse(text)) return status;
  const JsonObject root{tree, tree.root()};
  // The root and its "type" as the default reader judges them; a refusal
  // ends the reading.
  if (root.value.type != JsonType::kObject) {
    set_error(ErrorCode::kJson, "The document must be a JSON object.");
    scan.reading.push_back(checking::recorded_finding("(document)", 0));
    return 0;
  }
  const JsonValue* type = root.find("type");
  std::string_view kind;
  int sub_kind = 0;
  if (type != nullptr && type->type == JsonType::kString) {
    kind = root_name(type->text);
    // sub_kind becomes the index of the matching name in kInvoiceTypeNames, and stays 0 when no
    // name matches.
    for (std::size_t i = 0; i < std::size(kInvoiceTypeNames); ++i) {
      if (type->text == kInvoiceTypeNames[i]) sub_kind = static_cast<int>(i);
    }
  }
  const Element* grammar = checking::document_grammar(kind);
  // Reached for a missing "type", a "type" that is not a string, or a string root_name() does not
  // know.
  if (grammar == nullptr) {
    set_error_detail(ErrorCode::kJson, "type", kBadType);
    scan.reading.push_back(checking::recorded_finding("type", 0));
    return 0;
  }
  // The walk runs before the read, and both use the same tree, so the text is parsed only once.
  Walker(tree, strict, scan).root(root.value, *grammar);
  ReadTrail trail(scan.reading);
  DocumentPtr document;
  // root_name() yields only "Pay", "Invoice", "InvoiceItems" or an empty view, so the else branch
  // takes every other kind that has a grammar.
  if (kind == "Pay") {
    auto pay = new_pay();
    read_all_members(root, *pay, trail);
    document = std::move(pay);
  } else if (kind == "Invoice") {
    auto invoice = new_invoice();
    // The sub-kind goes into the high half of header byte 1 before the members are read.
    invoice->header.set_sub_kind(sub_kind);
    read_all_members(root, *invoice, trail);
    document = std::move(invoice);
  } else {
    auto items = new_invoice_items();
    read_all_members(root, *items, trail);
    document = std::move(items);
  }
  // With a null out, the document that was read is released when this returns.
  if (out != nullptr) *out = std::move(document);
  return 0;
}

}  // namespace zarnex::json
