#ifndef ZARNEX_CLI_EINVOICE_INPUT_H_
#define ZARNEX_CLI_EINVOICE_INPUT_H_

#include <string>
#include <string_view>

#include "cli/options.h"
#include "zarnex/einvoice.hpp"

namespace zarnex::cli {

/// The library's options of the run's --einvoice options, the accounts
/// file read whole; 0, or ERROR_STREAM with its error text in @a error.
int einvoice_options(const Options& options, zarnex::EInvoiceOptions& out, std::string& error);

/// Reads the e-invoice @a input: XML, or a PDF file (told by its first
/// bytes) whose attached invoice the stamping library finds, loaded for
/// it. The Result of zarnex::read_einvoice, or of the PDF's refusal.
Result read_einvoice_input(std::string_view input, const zarnex::EInvoiceOptions& options);

}  // namespace zarnex::cli

#endif  // ZARNEX_CLI_EINVOICE_INPUT_H_
