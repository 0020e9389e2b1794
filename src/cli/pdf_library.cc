/*
 * Loads the PDF stamping library the first time it is needed and calls it on the run's input.
 * pdf_library looks the library's functions up once, in a function-local static Loaded, so every
 * later call shares that outcome, whether success or failure. call_pdf and attached_einvoice each
 * fetch the calls and pass in the input. Each hands the result the library allocates to a
 * unique_ptr that frees it with the library's own free call. A non-zero status takes its text from
 * that result, while zero copies the output bytes out before the result is freed.
 */
#include "cli/pdf_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "cli/tool_library.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::cli {
namespace {

constexpr int kPdf = static_cast<int>(Error::kPdf);

// Looks @a name up in @a handle as a function of its type.
template <typename Function>
bool find(void* handle, const char* name, Function& function) {
  // POSIX guarantees that a symbol's address converts to a function pointer
  // of its type.
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  // A name the library lacks leaves the pointer null and gives false.
  return function != nullptr;
}

// The library's calls, looked up once, or the reason they cannot be had.
struct Loaded {
  PdfCalls calls;
  std::string error;

  Loaded() {
    void* handle = open_tool_library(ZARNEX_PDF_SONAME, error);
    if (handle == nullptr) return;
    // Every name is looked up even after one fails, since the whole array is filled before all_of
    // reads it. The message then names the library, not the call that is missing.
    const bool looked_up[] = {
        find(handle, "zarnex_pdf_options_init", calls.options_init),
        find(handle, "zarnex_stamp", calls.stamp),
        find(handle, "zarnex_slip", calls.slip),
        find(handle, "zarnex_pdf_result_free", calls.free),
        find(handle, "zarnex_pdf_result_output", calls.output),
        find(handle, "zarnex_pdf_result_error", calls.error),
        find(handle, "zarnex_pdf_einvoice", calls.einvoice)};
    const bool found = std::all_of(std::begin(looked_up), std::end(looked_up),
                                   [](bool one) { return one; });
    if (!found) error = std::string(ZARNEX_PDF_SONAME) + " lacks the stamping calls";
  }
};

}  // namespace

const PdfCalls* pdf_library(std::string& why) {
  // Initialised once, by the language's rule for local statics. A load that failed is not tried
  // again, and its reason is given to each later caller.
  static const Loaded loaded;
  if (!loaded.error.empty()) why = loaded.error;
  return loaded.error.empty() ? &loaded.calls : nullptr;
}

PdfOutcome call_pdf(const Options& run, std::string_view input, const std::string* pdf) {
  PdfOutcome outcome;
  std::string why;
  const PdfCalls* calls = pdf_library(why);
  if (calls == nullptr) {
    outcome.status = kPdf;
    outcome.error = error_text(kPdf, "The PDF library cannot be loaded:", " " + why + ". ");
    return outcome;
  }
  zarnex_pdf_options options;
  // options_init sets the library's defaults first, so any field not set below keeps its default.
  calls->options_init(&options);
  // In decode mode the input is a code to be drawn, not a document.
  options.input_is_code = run.mode == Mode::kDecodeToXml ? 1 : 0;
  options.form = run.json ? ZARNEX_FORM_JSON : ZARNEX_FORM_XML;
  options.strict = run.strict ? 1 : 0;
  options.page = run.stamp.page;
  options.auto_place = run.stamp.auto_place ? 1 : 0;
  options.x_mm = run.stamp.x_mm;
  options.y_mm = run.stamp.y_mm;
  options.size_mm = run.stamp.size_mm;
  options.read_back = run.stamp.read_back ? 1 : 0;
  zarnex_pdf_result* raw = nullptr;
  // With a PDF given, the code is stamped onto it; without one, the library makes a slip from the
  // input alone.
  outcome.status = pdf != nullptr
                       ? calls->stamp(pdf->data(), pdf->size(), input.data(), input.size(),
                                      &options, &raw)
                       : calls->slip(input.data(), input.size(), &options, &raw);
  // From here on, the result is freed with the library's own call on every return, the error
  // returns included.
  const std::unique_ptr<zarnex_pdf_result, void (*)(zarnex_pdf_result*)> result(raw, calls->free);
  // No result at all is taken for an allocation failure, and the library's status is replaced by
  // ERROR_PDF.
  if (!result) {
    outcome.status = kPdf;
    outcome.error = error_text(kPdf, "Out of memory while stamping.");
    return outcome;
  }
  if (outcome.status != 0) {
    zarnex_pdf_error error;
    calls->error(result.get(), &error);
    // The text is copied into the outcome before the result is freed on return.
    outcome.error = error.text;
    return outcome;
  }
  std::size_t length = 0;
  const char* bytes = calls->output(result.get(), &length);
  outcome.pdf.assign(bytes, length);
  return outcome;
}

int attached_einvoice(std::string_view pdf, std::string& xml, std::string& error) {
  std::string why;
  const PdfCalls* calls = pdf_library(why);
  if (calls == nullptr) {
    error = error_text(kPdf, "The PDF library cannot be loaded:", " " + why + ". ");
    return kPdf;
  }
  zarnex_pdf_result* raw = nullptr;
  const int status = calls->einvoice(pdf.data(), pdf.size(), &raw);
  const std::unique_ptr<zarnex_pdf_result, void (*)(zarnex_pdf_result*)> result(raw, calls->free);
  if (!result) {
    error = error_text(kPdf, "Out of memory while reading the PDF file.");
    return kPdf;
  }
  if (status != 0) {
    zarnex_pdf_error failure;
    calls->error(result.get(), &failure);
    error = failure.text;
    // Here the library's own status is passed back, not ERROR_PDF.
    return status;
  }
  std::size_t length = 0;
  const char* bytes = calls->output(result.get(), &length);
  xml.assign(bytes, length);
  return 0;
}

}  // namespace zarnex::cli
