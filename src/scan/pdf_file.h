#ifndef ZARNEX_SCAN_PDF_FILE_H_
#define ZARNEX_SCAN_PDF_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "scan/gray_image.h"

namespace zarnex::scanning {

/// A PDF file opened with poppler for rendering its pages one at a time.
/// The bytes are borrowed and must outlive the object.
class PdfFile {
 public:
  PdfFile();
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  /// Opens the file: false when it is no readable PDF (or locked with a
  /// password), with the reason ("Not a readable PDF file.").
  bool open(std::string_view bytes, std::string& reason);

  /// The number of pages, as the file's page tree gives it.
  int pages() const;

  /// The area page @a index (from 0) shows (its CropBox), in square
  /// inches; 0 when it has none or cannot be read.
  double square_inches(int index) const;
  /// Renders page @a index (from 0) in gray at @a dpi, or, when that would
  /// take more than @a max_pixels, at the highest resolution that stays
  /// within them. The resolution used goes to @a used_dpi. An empty image
  /// when the page cannot be rendered. With @a smooth_text false, text is
  /// drawn without anti-aliasing: quicker, and enough to tell where a
  /// symbol may be; with @a smooth_shapes false, shapes too (see
  /// ScanOptions::smooth).
  GrayImage render(int index, double dpi, std::uint64_t max_pixels, double& used_dpi,
                   bool smooth_text = true, bool smooth_shapes = true) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zarnex::scanning

#endif  // ZARNEX_SCAN_PDF_FILE_H_
