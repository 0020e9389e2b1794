#include "scan/gray_image.h"

#include <algorithm>

namespace zarnex::scanning {

GrayImage inverted(const GrayImage& image) {
  GrayImage out = image;
  for (std::uint8_t& pixel : out.pixels) pixel = static_cast<std::uint8_t>(255 - pixel);
  return out;
}

GrayImage upscaled(const GrayImage& image) {
  GrayImage out;
  if (image.width == 0 || image.height == 0) return out;
  out.width = image.width * 2;
  out.height = image.height * 2;
  out.pixels.resize(out.size());
  const auto at = [&image](int x, int y) -> int {
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                        static_cast<std::size_t>(x)];
  };
  // The centre of new pixel (X, Y) lies at ((X + 0.5) / 2 - 0.5) in the
  // source: a quarter pixel before or after a source pixel's centre, so the
  // weights are 3/4 and 1/4 in each direction (sums of 16ths, rounded).
  for (int y = 0; y < out.height; ++y) {
    const int sy = (y - 1) >> 1;          // the source row above the centre
    const int wy = (y & 1) != 0 ? 1 : 3;  // weight of row sy + 1, in quarters
    for (int x = 0; x < out.width; ++x) {
      const int sx = (x - 1) >> 1;
      const int wx = (x & 1) != 0 ? 1 : 3;
      const int sum = (4 - wx) * (4 - wy) * at(sx, sy) + wx * (4 - wy) * at(sx + 1, sy) +
                      (4 - wx) * wy * at(sx, sy + 1) + wx * wy * at(sx + 1, sy + 1);
      out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                 static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((sum + 8) / 16);
    }
  }
  return out;
}

GrayImage enlarged(const GrayImage& image, int factor) {
  GrayImage out;
  if (image.width == 0 || image.height == 0 || factor < 1) return out;
  out.width = image.width * factor;
  out.height = image.height * factor;
  out.pixels.resize(out.size());
  std::uint8_t* to = out.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    std::uint8_t* first = to;
    for (int x = 0; x < image.width; ++x, to += factor) std::fill(to, to + factor, row[x]);
    for (int copy = 1; copy < factor; ++copy, to += out.width) std::copy(first, first + out.width, to);
  }
  return out;
}

}  // namespace zarnex::scanning
