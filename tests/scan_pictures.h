#ifndef ZARNEX_TESTS_SCAN_PICTURES_H_
#define ZARNEX_TESTS_SCAN_PICTURES_H_

// Pictures of the project's own QR symbols for the scanning tests: drawn
// from render_qr, distorted as a camera, a printer or a scanner would, and
// written as PNG, JPEG and PDF files in memory.

#include <cstdint>
#include <string>
#include <vector>

#include "zarnex/zarnex.hpp"

namespace zarnex::testing {

/// 8-bit gray pixels, rows top to bottom (0 black, 255 white).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  Picture() = default;
  Picture(int w, int h, std::uint8_t fill = 255);
  std::uint8_t& at(int x, int y) {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  std::uint8_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  /// Bilinear sample at (x, y) in pixel centres; white outside.
  double sample(double x, double y) const;
};

/// The code of an example document of the source tree ("pay-one-off.xml").
std::string example_code(const std::string& example);

/// The modules of @a code's symbol (true: dark), without quiet zone.
std::vector<std::vector<bool>> symbol_modules(const std::string& code, QrLevel level);

/// The symbol as the tool's --qr draws it.
Picture symbol_picture(const std::string& code, QrLevel level, int module_size,
                       int margin = 4);

/// Distortions. Each returns a new picture on a white ground.
Picture scaled(const Picture& picture, double factor);     // bilinear
Picture rotated(const Picture& picture, double degrees);   // canvas grows
Picture blurred(const Picture& picture, int radius);       // box blur, twice
Picture noisy(const Picture& picture, int amplitude, std::uint32_t seed);
Picture low_contrast(const Picture& picture, int dark, int light);
Picture inverted(const Picture& picture);
/// Seen at a slant: the top edge shrunk by @a amount of the width (0..0.5).
Picture skewed(const Picture& picture, double amount);
/// @a picture pasted onto @a page with its top-left corner at (x, y).
void paste(Picture& page, const Picture& picture, int x, int y);

/// Files in memory.
std::string png_file(const Picture& picture);
/// How jpeg_file stores the gray: as gray, or as black ink of a CMYK file,
/// plain or inverted as Adobe's programs write it (with their marker).
enum class JpegInk { kGray, kCmyk, kAdobeCmyk };
std::string jpeg_file(const Picture& picture, int quality, JpegInk ink = JpegInk::kGray);

/// A PDF file with one page per entry: each page of A4 size holds the
/// given content stream (PDF drawing operators, points from the bottom-left
/// corner; the font /F1 is Helvetica) and, when @a images has a picture for it, that picture as an
/// image drawn by the content's "/Im Do". @a media_box gives another page
/// size, in points.
std::string pdf_file(const std::vector<std::string>& contents,
                     const std::vector<Picture>& images = {},
                     const std::string& media_box = "0 0 595 842");

/// Drawing operators for @a modules as filled squares of @a module_mm
/// millimetres, the top-left corner at (@a x_mm, @a y_mm) from the page's
/// top-left corner (A4).
std::string pdf_symbol(const std::vector<std::vector<bool>>& modules, double x_mm,
                       double y_mm, double module_mm);

/// Hostile files: a small PNG whose header (with a valid CRC) claims
/// @a width x @a height pixels, a small JPEG whose frame header does.
std::string png_claiming(std::uint32_t width, std::uint32_t height);
std::string jpeg_claiming(std::uint16_t width, std::uint16_t height);

/// Drawing operators for @a lines lines of small print (9 points, 12 apart)
/// down an A4 page.
std::string pdf_text(int lines);

/// A small PDF file whose one page draws an image (from a form XObject)
/// that claims @a width x @a height pixels.
std::string pdf_image_claiming(std::uint32_t width, std::uint32_t height);

/// @a picture as a JPEG file whose entropy-coded data is damaged (libjpeg
/// decodes it with warnings), and a PDF file whose one page draws a JPEG
/// image of @a width x @a height pixels.
std::string jpeg_corrupted(const Picture& picture);
std::string pdf_of_jpeg(const std::string& jpeg, int width, int height);

/// A PDF file of one A4 page that draws an image XObject /Im of @a width x
/// @a height pixels as a program may store it: @a entries are the image
/// dictionary's entries beside its type and size (colour space, bits per
/// component, filter, decode array), @a data its stream data. @a content
/// holds the drawing operators: the page's own, or, with a @a form_matrix,
/// those of a form XObject /Fm of that /Matrix which the page draws (and
/// which may draw /Im and itself). The page
/// dictionary takes @a page_entries besides ("/Rotate 90"), the page's
/// content stream @a content_entries ("/Filter/RunLengthDecode").
std::string pdf_with_image(int width, int height, const std::string& entries,
                           const std::string& data, const std::string& content,
                           const std::string& page_entries = "",
                           const std::string& form_matrix = "",
                           const std::string& content_entries = "");

/// A PDF file of @a pages empty pages (each a real page object).
std::string pdf_of_pages(int pages);

}  // namespace zarnex::testing

#endif  // ZARNEX_TESTS_SCAN_PICTURES_H_
