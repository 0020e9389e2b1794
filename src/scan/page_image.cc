// zarnex::render_page: one page of a PDF file in gray pixels, for callers
// that look at a page themselves (where it has marks, what it shows).
#include <algorithm>
#include <string>
#include <utility>

#include "scan/gray_image.h"
#include "scan/pdf_file.h"
#include "zarnex/scan.hpp"

namespace zarnex {
namespace {

// The status given by every failure from render_page: Error::kScan as an int.
constexpr int kScan = static_cast<int>(Error::kScan);
constexpr int kMaxDpi = 1200;

// Takes the image by value so that fields already set, such as pages, stay in the failed result;
// width, height and pixels are emptied, so a failure never carries an image.
PageImage failed(PageImage image, const std::string& sentence) {
  image.status = kScan;
  image.error = error_text(kScan, sentence);
  image.error_name = error_name(kScan);
  image.width = image.height = 0;
  image.pixels.clear();
  return image;
}

}  // namespace

PageImage render_page(std::string_view pdf, int page, const ScanOptions& options) {
  PageImage image;
  // Checked before any parsing, so an oversized file never reaches the PDF reader.
  if (pdf.size() > options.max_file_size) {
    return failed(std::move(image), "File of " + std::to_string(pdf.size()) +
                                        " bytes, more than the " +
                                        std::to_string(options.max_file_size) +
                                        " that are read.");
  }
  scanning::PdfFile file;
  std::string reason;
  if (!file.open(pdf, reason)) return failed(std::move(image), reason);
  image.pages = file.pages();
  // image.pages is set before this check, so failures from here on still report the page count.
  if (image.pages > options.max_pages) {
    return failed(std::move(image), "PDF file of " + std::to_string(image.pages) +
                                        " pages, more than the " +
                                        std::to_string(options.max_pages) +
                                        " that are read.");
  }
  // page counts from 1; 0 and any number past the last page get the same kind of message.
  if (page < 1 || page > image.pages) {
    return failed(std::move(image), "PDF file of " + std::to_string(image.pages) +
                                        " pages has no page " + std::to_string(page) +
                                        ".");
  }
  // The dpi is clamped to 1..1200 (5000 becomes 1200, 0 becomes 1). render gets used both as the
  // request and as the output, and lowers it when the page would pass max_pixels.
  double used = std::clamp(options.dpi, 1, kMaxDpi);
  scanning::GrayImage gray =
      file.render(page - 1, used, options.max_pixels, used, options.smooth, options.smooth);
  // render reports a failure by returning no pixels.
  if (gray.pixels.empty())
    return failed(std::move(image), "Page " + std::to_string(page) + " cannot be rendered.");
  image.width = gray.width;
  image.height = gray.height;
  // Reports the dpi actually rendered, which can be below the one asked for.
  image.dpi = used;
  image.pixels = std::move(gray.pixels);
  return image;
}

}  // namespace zarnex
