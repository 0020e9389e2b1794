// Reading and writing whole documents: the root object, its "type" and the
// choice of the kind's reader or body writer.

#include <iterator>
#include <string_view>

#include "error/error.h"
#include "json/json.h"
#include "json/kinds.h"
#include "model/vocabulary.h"

namespace zarnex::json {
namespace {

constexpr char kBadType[] =
    " must name the document kind: Pay, Invoice, ProformaInvoice, "
    "CreditNote, DebitNote, AdvanceInvoice or InvoiceItems. ";

constexpr std::size_t kInitialCapacity = 4096;

int read_document(JsonObject root, DocumentPtr* out) {
  if (root.value.type != JsonType::kObject)
    return set_error(ErrorCode::kJson, "The document must be a JSON object.");
  const JsonValue* type = root.find("type");
  if (type == nullptr || type->type != JsonType::kString)
    return set_error_detail(ErrorCode::kJson, "type", kBadType);
  if (type->text == "Pay") return pay_from_json(root, out);
  if (type->text == "InvoiceItems") return invoice_items_from_json(root, out);
  // The values of "type" for invoices are the XML root's xsi:type names of
  // the sub-kinds, in the order of their numbers.
  for (std::size_t i = 0; i < std::size(kInvoiceTypeNames); ++i) {
    if (type->text == kInvoiceTypeNames[i])
      return invoice_from_json(root, static_cast<int>(i), out);
  }
  return set_error_detail(ErrorCode::kJson, "type", kBadType);
}

}  // namespace

namespace {

Workspace& current_workspace() { return WorkspaceScope::current_or_own(); }

}  // namespace

int document_from_json(std::string_view text, DocumentPtr* out) {
  if (text.data() == nullptr)
    return set_error(ErrorCode::kNullPointer, "JSON cannot be NULL.");
  // One tree per workspace, kept: parsing the next document reuses its
  // storage.
  JsonTree& tree = current_workspace().tree;
  if (int status = tree.parse(text)) return status;
  DocumentPtr document;
  if (int status = read_document(JsonObject{tree, tree.root()}, &document))
    return status;
  if (out != nullptr) *out = std::move(document);
  return 0;
}

int document_to_json(const Document& document, TextBuffer& out) {
  // The same check, with the same messages, as the XML writer makes, so
  // that a code fails alike in both forms.
  if (int status = check_writable(document); status != 0) return status;
  std::string_view type_name;
  const Pay* pay = nullptr;
  const Invoice* invoice = nullptr;
  const InvoiceItems* items = nullptr;
  switch (document.kind()) {
    case DocumentType::kPay:
      pay = static_cast<const Pay*>(&document);
      type_name = "Pay";
      break;
    case DocumentType::kInvoice:
      invoice = static_cast<const Invoice*>(&document);
      type_name = kInvoiceTypeNames[document.header.sub_kind()];
      break;
    default:
      items = static_cast<const InvoiceItems*>(&document);
      type_name = "InvoiceItems";
      break;
  }

  const std::size_t start = out.size();
  JsonOut json(out);
  json.append("{\"type\":");
  json_append_string(json, type_name);
  if (pay != nullptr) {
    pay_to_json(json, *pay);
  } else if (invoice != nullptr) {
    invoice_to_json(json, *invoice);
  } else {
    invoice_items_to_json(json, *items);
  }
  json.append('}');
  if (json.status() != 0) {
    out.truncate(start);
    return json.status();
  }
  return 0;
}

int document_to_json(const Document& document, std::string* out) {
  TextBuffer& text = current_workspace().text;
  text.clear();
  text.reserve(kInitialCapacity);
  if (int status = document_to_json(document, text); status != 0) return status;
  if (out != nullptr) out->assign(text.data(), text.size());
  return 0;
}

}  // namespace zarnex::json
