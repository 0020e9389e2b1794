// zarnex::read_einvoice: an EN 16931 invoice read (einvoice/mapping.h) and
// written as the document encode() takes.
#include <string>
#include <utility>

#include "api/failure.h"
#include "einvoice/mapping.h"
#include "error/error.h"
#include "json/json.h"
#include "xml/xml.h"
#include "zarnex/einvoice.hpp"

namespace zarnex {

// The result's output holds the mapped document written as XML or JSON, chosen by options.form.
Result read_einvoice(std::string_view xml_text, const EInvoiceOptions& options) {
  // Only XML and JSON output are accepted; any other form fails with kIllegalArgument naming
  // "Form" before any mapping work is done.
  if (options.form != Form::kXml && options.form != Form::kJson) {
    return api::failure(set_error_detail(ErrorCode::kIllegalArgument, "Form",
                                         " must be Form::kXml or Form::kJson. "));
  }
  einvoice::Mapped mapped;
  // A nonzero mapping status becomes the failure unchanged; mapped.document is dereferenced below
  // only once mapping returned 0.
  if (int status = einvoice::map_einvoice(xml_text, options, mapped)) return api::failure(status);
  Result result;
  const int status = options.form == Form::kJson
                         ? json::document_to_json(*mapped.document, &result.output)
                         : xml::document_to_xml(*mapped.document, &result.output);
  if (status != 0) return api::failure(status);
  // InvoiceID is optional; when it is absent, has_invoice_id keeps its default.
  if (mapped.document->InvoiceID) {
    result.has_invoice_id = true;
    result.invoice_id = *mapped.document->InvoiceID;
  }
  result.header.type = mapped.document->header.type();
  result.header.version = mapped.document->header.version();
  result.header.sub_kind = mapped.document->header.sub_kind();
  // The mapping's warnings are reported as the result's findings.
  result.findings = std::move(mapped.warnings);
  return result;
}

}  // namespace zarnex
