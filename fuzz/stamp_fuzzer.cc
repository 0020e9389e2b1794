// Fuzz target: any bytes as the PDF file a payment box is stamped onto
// (damaged, cut and hostile files through qpdf's reader and repair, the
// placement and the writer). The first byte picks the page and the
// placement; the read-back renders the page with poppler.
//
// Every input must end in a stamped file or in one ERROR_PDF line without
// output; a stamped file must open again where the input did.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zarnex/pdf.hpp"
#include "zarnex/scan.hpp"

namespace {

// The code of a small payment order, stamped onto every input.
constexpr char kCode[] =
    "00092000AGERVBD2R9E52CQLO5HSUF37AP14RJUH3M9OG92OL51LP2HPJ1IM04D761C4PFMFGBV3AT41EN5J61F5LMCMO6R1QM8P9VFUR6PLCQAFQ4N4MI5DFMABG8FQ67IOT4VJQP2OMTGKRJIVP9UMFA1717N4E489TQQK38J732H4O385824BQ3CT3670VVCJHM00";

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "stamp: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  zarnex::StampOptions options;
  options.input_is_code = true;
  const unsigned choice = data[0];
  options.page = choice % 4 == 0 ? zarnex::kLastPage : choice % 4 == 1 ? zarnex::kNewPage : 1;
  options.auto_place = (choice & 4) != 0;
  options.x_mm = 10;
  options.y_mm = 10;
  options.read_back = (choice & 8) != 0;
  // Small bounds keep each run short: a hostile page is refused sooner.
  options.max_pages = 50;
  options.max_pixels = 4'000'000;
  const std::string_view pdf(reinterpret_cast<const char*>(data) + 1, size - 1);
  const zarnex::Result result = zarnex::stamp(pdf, kCode, options);
  if (result.ok()) {
    if (result.output.rfind("%PDF-", 0) != 0) broken("a stamped file that is no PDF");
    zarnex::ScanOptions scanning;
    scanning.dpi = 36;
    scanning.max_pages = 60;
    // A page the renderer opened before stamping opens after it. (A page
    // beyond rendering's work budget, stamped at a given place without the
    // read-back, stays beyond it.)
    if (options.page == 1 && !zarnex::render_page(result.output, 1, scanning).ok() &&
        zarnex::render_page(pdf, 1, scanning).ok())
      broken("a stamped file that does not open again");
    return 0;
  }
  if (result.status != static_cast<int>(zarnex::Error::kPdf)) broken("status " + std::to_string(result.status));
  if (!result.output.empty()) broken("output beside an error");
  if (result.error.find('\n') != std::string::npos) broken("an error of two lines");
  if (result.error.rfind("ERROR_PDF: ", 0) != 0) broken("error text " + result.error);
  return 0;
}
