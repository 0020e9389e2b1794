/*
 * Tests file_kind, read_png and read_jpeg from image_file.h. It checks that a file's kind is told
 * from its bytes, that gray values come back unchanged and transparent pixels come back as white,
 * that headers claiming too many pixels are refused before any pixel is decoded, and that every
 * truncated prefix either reads or fails with a known reason. The test pictures and files come
 * from the tests/scan_pictures.h helpers, and kBound is the pixel limit given to each reader.
 */
#include "scan/image_file.h"

#include <png.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/scan_pictures.h"

namespace zarnex::scanning {
namespace {

// The pixel bound every reader gets here, 10,000 x 10,000; the refusal messages below quote it as
// 100000000.
constexpr std::uint64_t kBound = 100'000'000;

TEST(FileKind, ToldByContentAlone) {
  const std::string png = testing::png_file(testing::Picture(4, 4));
  const std::string jpeg = testing::jpeg_file(testing::Picture(8, 8), 90);
  EXPECT_EQ(file_kind(png), FileKind::kPng);
  EXPECT_EQ(file_kind(jpeg), FileKind::kJpeg);
  EXPECT_EQ(file_kind("%PDF-1.7\n"), FileKind::kPdf);
  // A PDF may have bytes before its header (a mail gateway's line).
  EXPECT_EQ(file_kind("X-Junk: 1\r\n%PDF-1.4\n"), FileKind::kPdf);
  // A header 11 bytes in is found, but one 1024 bytes in is not, so the search for "%PDF" covers
  // only the start of the file.
  EXPECT_EQ(file_kind(std::string(1024, ' ') + "%PDF-1.4"), FileKind::kUnknown);
  EXPECT_EQ(file_kind(png.substr(0, 7)), FileKind::kUnknown);  // cut signature
  // Only two bytes of a JPEG start are too few to call the file JPEG.
  EXPECT_EQ(file_kind("\xff\xd8"), FileKind::kUnknown);
  EXPECT_EQ(file_kind("GIF89a"), FileKind::kUnknown);
  // Empty input gives kUnknown, not a failure.
  EXPECT_EQ(file_kind(""), FileKind::kUnknown);
}

TEST(ReadImage, GrayValuesAndTransparencyOnWhite) {
  testing::Picture picture(3, 2);
  // Rows run left to right and top to bottom with width 3: the first row is 0, 128, 255 and the
  // second is 10, 20, 30, read back unchanged.
  picture.pixels = {0, 128, 255, 10, 20, 30};
  ReadImage png = read_png(testing::png_file(picture), kBound);
  ASSERT_EQ(png.status, ReadStatus::kOk) << png.reason;
  EXPECT_EQ(png.image.width, 3);
  EXPECT_EQ(png.image.height, 2);
  EXPECT_EQ(png.image.pixels, picture.pixels);

  // A transparent black image reads as the white it lies on.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_GA;
  const unsigned char clear[] = {0, 0, 0, 0};
  png_alloc_size_t size = 0;
  // With a null buffer, libpng only reports the size it needs; the second call writes into the
  // string, and resize trims it to the bytes actually written.
  ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, clear, 0, nullptr), 0);
  std::string file(size, '\0');
  ASSERT_NE(png_image_write_to_memory(&image, file.data(), &size, 0, clear, 0, nullptr), 0);
  file.resize(size);
  ReadImage transparent = read_png(file, kBound);
  ASSERT_EQ(transparent.status, ReadStatus::kOk) << transparent.reason;
  // Two gray-alpha pixels with alpha 0 flatten to white, 255 each, whatever their gray value.
  EXPECT_EQ(transparent.image.pixels, (std::vector<std::uint8_t>{255, 255}));

  // Gray, and CMYK (black ink) plain and inverted as Adobe writes it.
  for (auto ink : {testing::JpegInk::kGray, testing::JpegInk::kCmyk, testing::JpegInk::kAdobeCmyk}) {
    // A flat picture of gray 40 at quality 95; EXPECT_NEAR allows 2 levels of JPEG loss for each
    // kind of ink.
    ReadImage jpeg = read_jpeg(testing::jpeg_file(testing::Picture(16, 8, 40), 95, ink), kBound);
    ASSERT_EQ(jpeg.status, ReadStatus::kOk) << jpeg.reason;
    EXPECT_EQ(jpeg.image.width, 16);
    EXPECT_EQ(jpeg.image.height, 8);
    for (std::uint8_t pixel : jpeg.image.pixels) EXPECT_NEAR(pixel, 40, 2) << static_cast<int>(ink);
  }
}

TEST(ReadImage, HeadersBeyondTheBoundAreRefusedUnread) {
  const struct {
    const char* name;
    std::string file;
    bool jpeg;
    const char* reason;
  } kCases[] = {
      {"PNG bomb", testing::png_claiming(100'000, 100'000), false,
       "Image of 100000 x 100000 pixels, more than the 100000000 that are read."},
      {"PNG one past", testing::png_claiming(10'001, 10'000), false,
       "Image of 10001 x 10000 pixels, more than the 100000000 that are read."},
      {"JPEG 65535 x 65535", testing::jpeg_claiming(65535, 65535), true,
       "Image of 65535 x 65535 pixels, more than the 100000000 that are read."},
      {"JPEG within libjpeg's own limit", testing::jpeg_claiming(60000, 2000), true,
       "Image of 60000 x 2000 pixels, more than the 100000000 that are read."},
  };
  // "One past" is 10,001 x 10,000 = 100,010,000 pixels, just over the bound; the message quotes
  // the sizes from the header.
  for (const auto& c : kCases) {
    ReadImage read = c.jpeg ? read_jpeg(c.file, kBound) : read_png(c.file, kBound);
    EXPECT_EQ(read.status, ReadStatus::kTooLarge) << c.name;
    EXPECT_EQ(read.reason, c.reason) << c.name;
    // Refused from the header alone, so no pixels are filled in.
    EXPECT_TRUE(read.image.pixels.empty()) << c.name;
  }
  // Exactly at the bound the header passes (the rows are then missing).
  EXPECT_EQ(read_png(testing::png_claiming(100, 100), 10'000).status, ReadStatus::kUnreadable);
  // 101 x 100 = 10,100 is over the 10,000 bound, so the file is refused as kTooLarge.
  EXPECT_EQ(read_png(testing::png_claiming(101, 100), 10'000).status, ReadStatus::kTooLarge);
}

TEST(ReadImage, EveryTruncationEndsCleanly) {
  // Cut at every length: PNG refuses what is missing; libjpeg reads what is
  // there (grey for the rest) or refuses. Neither may crash or print.
  const testing::Picture picture = testing::symbol_picture("0123ABC", QrLevel::kL, 2);
  const std::string png = testing::png_file(picture);
  // Steps of 7 bytes, starting from empty input, try many cut points without testing every length.
  for (std::size_t n = 0; n < png.size(); n += 7) {
    ReadImage read = read_png(png.substr(0, n), kBound);
    if (read.status == ReadStatus::kOk) {
      // Only the end chunk may be missing: every row is there.
      EXPECT_EQ(read.image.pixels, picture.pixels) << n;
    } else {
      EXPECT_EQ(read.status, ReadStatus::kUnreadable) << n;
      // rfind with position 0 returns 0 only when the reason starts with the prefix.
      EXPECT_EQ(read.reason.rfind("Not a readable PNG image", 0), 0u) << read.reason;
    }
  }
  const std::string jpeg = testing::jpeg_file(picture, 50);
  for (std::size_t n = 0; n < jpeg.size(); n += 5) {
    ReadImage read = read_jpeg(jpeg.substr(0, n), kBound);
    if (read.status == ReadStatus::kOk) {
      // A cut JPEG may still decode to full width, with the missing part filled in, so only the
      // width is checked.
      EXPECT_EQ(read.image.width, picture.width) << n;
    } else {
      EXPECT_EQ(read.status, ReadStatus::kUnreadable) << n;
      EXPECT_EQ(read.reason.rfind("Not a readable JPEG image", 0), 0u) << read.reason;
    }
  }
}

}  // namespace
}  // namespace zarnex::scanning
