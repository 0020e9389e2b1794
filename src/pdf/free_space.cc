// Free space on a page, looked for from the bottom row up: each column's
// count of free pixels from the current row down tells at once whether a
// rectangle whose top edge is that row fits there, so the look ends at the
// lowest row that has room, having read only the rows below it.
#include "pdf/free_space.h"

#include <cstddef>
#include <vector>

namespace zarnex::pdf {

Place lowest_free_place(const PageImage& page, int width, int height, std::uint8_t white,
                        int border) {
  Place place;
  if (border < 0) border = 0;
  const int left = border;
  const int right = page.width - border;    // columns [left, right)
  const int bottom = page.height - border;  // rows [border, bottom)
  if (width <= 0 || height <= 0 || width > right - left || height > bottom - border) return place;
  // free_below[x]: the free pixels of column x from row y down (to the
  // border).
  std::vector<int> free_below(static_cast<std::size_t>(page.width), 0);
  for (int y = bottom - 1; y >= border; --y) {
    const std::uint8_t* row =
        page.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(page.width);
    for (int x = left; x < right; ++x) {
      int& run = free_below[static_cast<std::size_t>(x)];
      run = row[x] < white ? 0 : run + 1;
    }
    if (y > bottom - height) continue;
    // The leftmost run of width columns each free for height rows down.
    int columns = 0;
    for (int x = left; x < right; ++x) {
      columns = free_below[static_cast<std::size_t>(x)] >= height ? columns + 1 : 0;
      if (columns == width) {
        place.found = true;
        place.x = x - width + 1;
        place.y = y;
        return place;
      }
    }
  }
  return place;
}

}  // namespace zarnex::pdf
