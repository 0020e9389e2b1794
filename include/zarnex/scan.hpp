// zarnex scanning: the codes printed in pictures (PNG and JPEG images) and
// PDF files (invoices, every page), found and decoded to their documents.
// The C++ interface of libzarnex_scan, a library of its own beside libzarnex
// (it brings a QR reader and a PDF renderer that decoding does not need).
//
// Calls may run concurrently on different threads.
#ifndef ZARNEX_SCAN_HPP_
#define ZARNEX_SCAN_HPP_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zarnex/zarnex.hpp"

namespace zarnex {

/// The bounds of a scan, against hostile files, and how hard it tries.
struct ScanOptions {
  /// The largest file taken, in bytes (as for the tool's other inputs).
  std::size_t max_file_size = std::size_t{64} << 20;
  /// The most pixels of an image, told from its header before any row is
  /// decoded, and of a rendered PDF page (a larger page is rendered at a
  /// lower resolution).
  std::uint64_t max_pixels = 100'000'000;
  /// The most pages of a PDF file, counted before any page is rendered.
  int max_pages = 1000;
  /// The resolution PDF pages are rendered at, 72 to 1200 dots per inch:
  /// at 300 a module printed at 0.5 mm is about 6 pixels wide. Positions
  /// on PDF pages are given in pixels of this resolution.
  int dpi = 300;
  /// Whether an image or page that gives no symbol is looked at again:
  /// inverted, upscaled twice, with another binarizer, and for PDF pages at
  /// another resolution.
  bool retry = true;
  /// The form the documents are decoded into: Form::kXml or Form::kJson
  /// (one line each, as decode() gives them).
  Form form = Form::kXml;
  /// The threads that read the pages of a PDF file, each with one page at a
  /// time; the result is the same for any number.
  int threads = 1;
  /// Whether PDF pages are rendered smoothed (anti-aliased). Printed
  /// symbols need it: the modules of a few pixels come out whole only so.
  /// A page whose symbol has its modules on whole pixels (a stamp's
  /// read-back renders it so) reads as well without, at a fraction of the
  /// cost; render_page() takes it too.
  bool smooth = true;
};

/// A QR symbol found in the file.
struct ScannedSymbol {
  int page = 1;  // from 1; 1 for an image
  /// The top-left corner of the box around the symbol's four corners, in
  /// pixels of the image or of the page rendered at ScanOptions::dpi.
  int x = 0;
  int y = 0;
  std::string text;      // what the symbol holds
  bool is_code = false;  // whether the text is a Zarnex code (see scan())
  /// The decoded document (status 0, output the document), the error of a
  /// code that does not decode (its own status and text, as decode()), or
  /// for a symbol that is no code ERROR_SCAN "The symbol holds no Zarnex
  /// code. ".
  Result document;
};

/// The outcome of a scan: status 0 and at least one symbol, or the error of
/// the file as a whole, ERROR_SCAN with one line of error text naming the
/// page where one is at fault:
///   "ERROR_SCAN: Not a PNG, JPEG or PDF file. "
///   "ERROR_SCAN: Not a readable PNG image: <libpng's reason>. " (JPEG, PDF)
///   "ERROR_SCAN: File of N bytes, more than the M that are read. "
///   "ERROR_SCAN: Image of W x H pixels, more than the M that are read. "
///   "ERROR_SCAN: PDF file of N pages, more than the M that are read. "
///   "ERROR_SCAN: No QR symbol found. " (in no page of a PDF file)
struct ScanResult {
  int status = 0;
  std::string error;
  std::string error_name;  // "ERROR_SCAN"; empty on success
  /// The error's parts as Result gives them: its first sentence ("No QR
  /// symbol found.") and the whole text after the name.
  std::string subject;
  std::string message;
  int pages = 0;           // pages looked at: 1 for an image
  std::vector<ScannedSymbol> symbols;  // by page, then rows top to bottom,
                                       // left to right within a row

  bool ok() const { return status == 0; }
  explicit operator bool() const { return ok(); }
};

/// Scans the bytes of a PNG, JPEG or PDF file (told by its content) for QR
/// symbols and decodes those that hold Zarnex codes. A symbol holds a code
/// when its text is of the code's alphabet and begins with a header that
/// header() reads; such a symbol is decoded, any other is listed as
/// no code.
ZARNEX_API ScanResult scan(std::string_view file, const ScanOptions& options = {});

/// One page of a PDF file in 8-bit gray pixels (0 black, 255 white), rows
/// top to bottom, as a reader shows it: within its CropBox and turned by its
/// rotation.
struct PageImage {
  int status = 0;          // 0, or ERROR_SCAN with one line of error text
  std::string error;
  std::string error_name;
  int pages = 0;           // the pages of the file
  int width = 0;
  int height = 0;
  double dpi = 0;          // the resolution used (see render_page)
  std::vector<std::uint8_t> pixels;  // width * height

  bool ok() const { return status == 0; }
  explicit operator bool() const { return ok(); }
};

/// Renders page @a page (from 1) of the PDF file @a pdf at options.dpi (1 to
/// 1200 here: a low resolution serves to see where a page has marks), or,
/// when that would take more than options.max_pixels, at the highest
/// resolution that stays within them. Fails with the errors of scan() for
/// the file as a whole (not a readable PDF, bytes or pages beyond the
/// bounds) and with "ERROR_SCAN: PDF file of N pages has no page P. " or
/// "ERROR_SCAN: Page P cannot be rendered. ".
ZARNEX_API PageImage render_page(std::string_view pdf, int page,
                                 const ScanOptions& options = {});

}  // namespace zarnex

#endif  // ZARNEX_SCAN_HPP_
