#include <gtest/gtest.h>

#include <string>

#include "tests/scan_pictures.h"
#include "zarnex/scan.hpp"

namespace zarnex {
namespace {

// A black square of 1 inch, 1 inch from the lower-left corner of the second
// page, seen at 72 dpi where the page shows it: on a rotated page it moves.
TEST(RenderPage, PageAsTheReaderSeesIt) {
  const std::string square = "0 g 72 72 72 72 re f\n";
  const std::string pdf = testing::pdf_file({"", square}, {}, "0 0 288 432");
  ScanOptions options;
  options.dpi = 72;
  const PageImage image = render_page(pdf, 2, options);
  ASSERT_TRUE(image.ok()) << image.error;
  EXPECT_EQ(image.pages, 2);
  EXPECT_EQ(image.width, 288);
  EXPECT_EQ(image.height, 432);
  EXPECT_EQ(image.dpi, 72);
  auto at = [&](int x, int y) { return image.pixels[static_cast<std::size_t>(y * image.width + x)]; };
  EXPECT_LT(at(100, 432 - 100), 32);  // inside the square (rows top down)
  EXPECT_GT(at(200, 432 - 100), 224);
  EXPECT_GT(render_page(pdf, 1, options).pixels[static_cast<std::size_t>((432 - 100) * 288 + 100)],
            224);

  // The pixel bound lowers the resolution instead of failing.
  options.max_pixels = 288 * 432 / 4;
  const PageImage smaller = render_page(pdf, 2, options);
  ASSERT_TRUE(smaller.ok());
  EXPECT_LE(static_cast<std::uint64_t>(smaller.width) * static_cast<std::uint64_t>(smaller.height),
            options.max_pixels);
  EXPECT_LT(smaller.dpi, 72);
}

TEST(RenderPage, EachFailureOnOneLine) {
  const std::string pdf = testing::pdf_of_pages(3);
  // The error of a render that must fail, which gives no pixels.
  auto refused = [](const std::string& file, int page, const ScanOptions& options) {
    const PageImage image = render_page(file, page, options);
    EXPECT_EQ(image.status, static_cast<int>(Error::kScan)) << image.error;
    EXPECT_TRUE(image.pixels.empty());
    return image.error;
  };
  ScanOptions few;
  few.max_pages = 2;
  EXPECT_EQ(refused("hello", 1, {}), "ERROR_SCAN: Not a readable PDF file. ");
  EXPECT_EQ(refused(pdf, 0, {}), "ERROR_SCAN: PDF file of 3 pages has no page 0. ");
  EXPECT_EQ(refused(pdf, 4, {}), "ERROR_SCAN: PDF file of 3 pages has no page 4. ");
  EXPECT_EQ(refused(pdf, 1, few),
            "ERROR_SCAN: PDF file of 3 pages, more than the 2 that are read. ");
}

}  // namespace
}  // namespace zarnex
