#include "model/document.h"

#include "error/error.h"

namespace zarnex {

void document_destroy(DocumentPtr& document) { document.reset(); }

int check_header(const DocumentHeader& header) {
  switch (header.type()) {
    case static_cast<int>(DocumentType::kPay):
    case static_cast<int>(DocumentType::kInvoiceItems):
      if (header.sub_kind() != 0)
        return set_error(ErrorCode::kXml, "Error in getting root and type");
      break;
    case static_cast<int>(DocumentType::kInvoice):
      if (header.sub_kind() >= kInvoiceKinds)
        return set_error(ErrorCode::kXml, "Error wrong invoice document type");
      break;
    default:
      return set_error(ErrorCode::kNullPointer, kNoDocument);
  }
  // Only version 0 has a known layout; nothing else is read as if it were.
  // A stored code decodes the same in every later release (the golden
  // files of tests/golden hold each kind's field order to it): a later
  // document version gets a field order of its own, chosen here by the
  // header's version and read beside version 0's, never in its place.
  if (header.version() != 0)
    return set_error(ErrorCode::kXml, "Unsupported document version. ");
  return 0;
}

int check_writable(const Document& document) {
  const DocumentHeader& header = document.header;
  const int type = header.type();
  if (type != static_cast<int>(DocumentType::kPay) &&
      type != static_cast<int>(DocumentType::kInvoice) &&
      type != static_cast<int>(DocumentType::kInvoiceItems))
    return set_error(ErrorCode::kXml, "Error in getting root and type");
  if (int status = check_header(header); status != 0) return status;
  if (document.kind() != static_cast<DocumentType>(type))
    return set_error(ErrorCode::kXml, "Error in getting root and type");
  return 0;
}

}  // namespace zarnex
