#ifndef ZARNEX_PDF_PAGE_MARKS_H_
#define ZARNEX_PDF_PAGE_MARKS_H_

#include <cstdint>
#include <string>

#include "zarnex/scan.hpp"

class QPDFPageObjectHelper;

namespace zarnex::pdf {

/// Where a page has marks, seen from what its content draws rather than
/// from a rendering of it.
struct PageMarks {
  /// Whether the page was made out; when not, @a reason says what it draws
  /// that this look cannot judge (a shading, a picture over much of the
  /// page, a font of drawn glyphs, more content than is read ...).
  bool seen = false;
  std::string reason;
  /// When seen: the marks in the geometry render_page gives the page at the
  /// same resolution (within its CropBox, turned by its /Rotate, rows from
  /// the top), 0 ink to 255 paper. Every pixel a renderer would make darker
  /// is at least as dark here; text is its lines' boxes, paths their
  /// segments' boxes, pictures their whole place.
  PageImage image;
};

/// The marks of @a page at @a dpi, or at the lower resolution that keeps
/// them within @a max_pixels, as render_page chooses it.
PageMarks page_marks(QPDFPageObjectHelper& page, int dpi, std::uint64_t max_pixels);

}  // namespace zarnex::pdf

#endif  // ZARNEX_PDF_PAGE_MARKS_H_
