/*
 * Turns the run's e-invoice options into the library's EInvoiceOptions, and reads an e-invoice
 * either as XML or from the invoice attached to a PDF.
 */
#include "cli/einvoice_input.h"

#include <algorithm>
#include <utility>

#include "cli/document_files.h"
#include "cli/pdf_library.h"

namespace zarnex::cli {

int einvoice_options(const Options& options, zarnex::EInvoiceOptions& out, std::string& error) {
  out.kind = options.einvoice.invoice ? EInvoiceKind::kInvoice : EInvoiceKind::kPay;
  out.form = options.json ? Form::kJson : Form::kXml;
  out.bic = options.einvoice.bic;
  out.allow_credit = options.einvoice.allow_credit;
  if (options.einvoice.accounts_path.empty()) return 0;
  return read_document_file(options.einvoice.accounts_path, out.accounts, error);
}

Result read_einvoice_input(std::string_view input, const zarnex::EInvoiceOptions& options) {
  // Only the first 1024 bytes are searched for "%PDF-"; substr clamps for a shorter input.
  if (input.substr(0, 1024).find("%PDF-") == std::string_view::npos)
    return zarnex::read_einvoice(input, options);
  std::string xml;
  Result attached;
  if (int status = attached_einvoice(input, xml, attached.error); status != 0) {
    attached.status = status;
    attached.error_name = error_name(status);
    // The message is the error text without its "NAME: " prefix; min keeps substr in range when
    // the text is shorter than that prefix.
    attached.message = attached.error.substr(std::min(attached.error.size(),
                                                      attached.error_name.size() + 2));
    return attached;
  }
  return zarnex::read_einvoice(xml, options);
}

}  // namespace zarnex::cli
