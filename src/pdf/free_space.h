#ifndef ZARNEX_PDF_FREE_SPACE_H_
#define ZARNEX_PDF_FREE_SPACE_H_

#include <cstdint>
#include <vector>

namespace zarnex::pdf {

/// A page seen in gray pixels, rows from the top.
struct Sight {
  int width = 0;
  int height = 0;
  const std::vector<std::uint8_t>* pixels = nullptr;
};

/// A place found, in pixels: the top-left corner of the rectangle.
struct Place {
  bool found = false;
  int x = 0;
  int y = 0;
};

/// The lowest place (then the leftmost) where a rectangle of @a width x
/// @a height pixels holds no mark: no pixel darker than @a white. Whole
/// rows and columns of the page only; not found when there is none.
Place lowest_free_place(const Sight& page, int width, int height, std::uint8_t white = 240);

}  // namespace zarnex::pdf

#endif  // ZARNEX_PDF_FREE_SPACE_H_
