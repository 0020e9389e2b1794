#ifndef ZARNEX_PDF_FREE_SPACE_H_
#define ZARNEX_PDF_FREE_SPACE_H_

#include <cstdint>

#include "zarnex/scan.hpp"

namespace zarnex::pdf {

/// Where a rectangle fits on a page, in pixels of its rendering: the
/// rectangle's top-left corner, when one was found.
struct Place {
  bool found = false;
  int x = 0;
  int y = 0;
};

/// The lowest place (then the leftmost) on the rendered @a page where a
/// rectangle of @a width x @a height pixels holds no mark: no pixel darker
/// than @a white, and none within @a border pixels of the page's edge.
/// Whole rows and columns of the page only; not found when there is none.
Place lowest_free_place(const PageImage& page, int width, int height, std::uint8_t white = 240,
                        int border = 0);

}  // namespace zarnex::pdf

#endif  // ZARNEX_PDF_FREE_SPACE_H_
