#ifndef ZARNEX_SCAN_GRAY_IMAGE_H_
#define ZARNEX_SCAN_GRAY_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarnex::scanning {

/// An image of 8-bit gray pixels (0 black, 255 white), rows top to bottom
/// without padding: what the symbol reader looks at, whatever the file was.
struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  std::size_t size() const {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
  /// Gives the image its size, every pixel white.
  void reset(int w, int h) {
    width = w;
    height = h;
    pixels.assign(size(), 255);
  }
};

/// The image with every pixel's gray value turned around (light symbols on
/// a dark ground become dark on light).
GrayImage inverted(const GrayImage& image);

/// The image at twice its width and height, each new pixel interpolated
/// from its four nearest ones (bilinear): a symbol of two or three pixels
/// per module, or a blurred one, reads far better so than with pixels
/// merely repeated.
GrayImage upscaled(const GrayImage& image);

/// The image at @a factor times its width and height, each pixel repeated
/// as a square: the modules of a symbol stored at a pixel or two each keep
/// their sharp edges, as a renderer draws such an image without smoothing.
GrayImage enlarged(const GrayImage& image, int factor);

}  // namespace zarnex::scanning

#endif  // ZARNEX_SCAN_GRAY_IMAGE_H_
