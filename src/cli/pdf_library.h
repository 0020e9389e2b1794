#ifndef ZARNEX_CLI_PDF_LIBRARY_H_
#define ZARNEX_CLI_PDF_LIBRARY_H_

#include <memory>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "zarnex/pdf.h"

namespace zarnex::cli {

/// The calls of the stamping library (zarnex/pdf.h), loaded when --stamp or
/// a PDF symbol first needs them: it brings a PDF writer, a drawing library
/// and fonts, which would slow the start of every other run.
struct PdfCalls {
  void (*options_init)(zarnex_pdf_options*) = nullptr;
  int (*stamp)(const char*, size_t, const char*, size_t, const zarnex_pdf_options*,
               zarnex_pdf_result**) = nullptr;
  int (*slip)(const char*, size_t, const zarnex_pdf_options*, zarnex_pdf_result**) = nullptr;
  void (*free)(zarnex_pdf_result*) = nullptr;
  const char* (*output)(const zarnex_pdf_result*, size_t*) = nullptr;
  void (*error)(const zarnex_pdf_result*, zarnex_pdf_error*) = nullptr;
  int (*einvoice)(const char*, size_t, zarnex_pdf_result**) = nullptr;
};

/// The calls, or nullptr with the reason in @a why when the library cannot
/// be loaded (see open_tool_library); once loaded it stays loaded.
const PdfCalls* pdf_library(std::string& why);

/// The outcome of one call: 0 and the PDF file's bytes, or the status and
/// its error text.
struct PdfOutcome {
  int status = 0;
  std::string pdf;
  std::string error;
};

/// Calls stamp (@a pdf given) or slip (@a pdf null) through the library
/// on @a input, a document or (--decode) a code, as the run's options say;
/// ERROR_PDF when the library cannot be loaded or memory ran out.
PdfOutcome call_pdf(const Options& options, std::string_view input, const std::string* pdf);

/// The XML of the e-invoice attached to @a pdf (zarnex_pdf_einvoice): 0,
/// or the status with its error text in @a error (ERROR_PDF also when the
/// library cannot be loaded).
int attached_einvoice(std::string_view pdf, std::string& xml, std::string& error);

}  // namespace zarnex::cli

#endif  // ZARNEX_CLI_PDF_LIBRARY_H_
