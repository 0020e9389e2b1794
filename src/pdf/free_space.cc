// Free space on a page: a table of marks summed over every rectangle from
// the top-left corner answers "is this rectangle empty" in four look-ups.
#include "pdf/free_space.h"

#include <cstddef>
#include <vector>

namespace zarnex::pdf {

Place lowest_free_place(const PageImage& page, int width, int height, std::uint8_t white) {
  Place place;
  if (width <= 0 || height <= 0 || width > page.width || height > page.height) return place;
  const auto columns = static_cast<std::size_t>(page.width) + 1;
  // sums[(y) * columns + x]: the marks above row y and left of column x.
  std::vector<std::uint32_t> sums(columns * (static_cast<std::size_t>(page.height) + 1), 0);
  for (int y = 0; y < page.height; ++y) {
    std::uint32_t row = 0;
    for (int x = 0; x < page.width; ++x) {
      const std::size_t pixel = static_cast<std::size_t>(y) * static_cast<std::size_t>(page.width) +
                                static_cast<std::size_t>(x);
      row += page.pixels[pixel] < white ? 1 : 0;
      sums[(static_cast<std::size_t>(y) + 1) * columns + static_cast<std::size_t>(x) + 1] =
          sums[static_cast<std::size_t>(y) * columns + static_cast<std::size_t>(x) + 1] + row;
    }
  }
  auto at = [&](int x, int y) {
    return sums[static_cast<std::size_t>(y) * columns + static_cast<std::size_t>(x)];
  };
  for (int y = page.height - height; y >= 0; --y) {
    for (int x = 0; x + width <= page.width; ++x) {
      if (at(x + width, y + height) + at(x, y) == at(x, y + height) + at(x + width, y)) {
        place.found = true;
        place.x = x;
        place.y = y;
        return place;
      }
    }
  }
  return place;
}

}  // namespace zarnex::pdf
