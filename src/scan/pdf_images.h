#ifndef ZARNEX_SCAN_PDF_IMAGES_H_
#define ZARNEX_SCAN_PDF_IMAGES_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "scan/gray_image.h"
#include "scan/pdf_budget.h"

namespace zarnex::scanning {

/// The image XObjects of a PDF file read at their own resolution, without
/// rendering the page: a symbol placed on a page as a picture reads from
/// its own pixels. The bytes are borrowed and must outlive the object; one
/// object serves one thread.
class PdfImages {
 public:
  PdfImages();
  ~PdfImages();
  PdfImages(const PdfImages&) = delete;
  PdfImages& operator=(const PdfImages&) = delete;

  /// Opens the file; false when it cannot be read.
  bool open(std::string_view bytes);

  /// The pixels of @a image in gray, rows top to bottom as the image stores
  /// them. Read are JPEG images (DCTDecode alone, gray, RGB and CMYK) and
  /// images under the other standard filters (Flate, LZW, RunLength, the
  /// ASCII ones) of 1, 2, 4, 8 or 16 bits per component in DeviceGray,
  /// DeviceRGB, DeviceCMYK, CalGray, CalRGB, ICCBased of 1, 3 or 4
  /// components, and Indexed over these; stencil masks (dark where they
  /// paint). An image whose decoded data passes @a max_pixels pixels or
  /// falls short of its size, or of another filter or colour space, gives
  /// an empty image: its page is rendered instead.
  GrayImage gray(const PlacedImage& image, std::uint64_t max_pixels) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zarnex::scanning

#endif  // ZARNEX_SCAN_PDF_IMAGES_H_
