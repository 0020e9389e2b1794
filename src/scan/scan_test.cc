// zarnex::scan on the project's own symbols: every kind of distortion read
// back to the exact code and document, PDF pages, and every error a file
// can give, with the bounds against hostile files.
#include "zarnex/scan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scan_pictures.h"
#include "zarnex/scan.h"

namespace zarnex {
namespace {

using testing::Picture;

const std::string& pay_code() {
  static const std::string code = testing::example_code("pay-one-off.xml");
  return code;
}
const std::string& invoice_code() {
  static const std::string code = testing::example_code("invoice.xml");
  return code;
}
const std::string& items_code() {
  static const std::string code = testing::example_code("invoice-items-full.xml");
  return code;
}

// Expects exactly one symbol, holding @a code, decoded as decode() does.
void expect_code(const ScanResult& result, const std::string& code, const std::string& what) {
  ASSERT_TRUE(result.ok()) << what << ": " << result.error;
  ASSERT_EQ(result.symbols.size(), 1u) << what;
  const ScannedSymbol& symbol = result.symbols[0];
  EXPECT_EQ(symbol.text, code) << what;
  EXPECT_TRUE(symbol.is_code) << what;
  ASSERT_TRUE(symbol.document.ok()) << what << ": " << symbol.document.error;
  EXPECT_EQ(symbol.document.output, decode(code).output) << what;
}

TEST(ScanImage, EveryDistortionReadsToItsDocument) {
  const Picture pay = testing::symbol_picture(pay_code(), QrLevel::kM, 4);
  const Picture items_h = testing::symbol_picture(items_code(), QrLevel::kH, 3);
  const struct {
    const char* name;
    std::function<Picture()> make;
    const std::string& code;
    bool jpeg;
  } kCases[] = {
      {"clean, level L, 2 px/module",
       [] { return testing::symbol_picture(invoice_code(), QrLevel::kL, 2); }, invoice_code(), false},
      {"clean, level Q, 1 px/module doubled",
       [] { return testing::scaled(testing::symbol_picture(pay_code(), QrLevel::kQ, 1), 2.0); },
       pay_code(), false},
      {"longest code, level H", [&] { return items_h; }, items_code(), false},
      {"scaled to 2.4 px/module", [&] { return testing::scaled(pay, 0.6); }, pay_code(), false},
      {"scaled to 1.6 px/module", [&] { return testing::scaled(pay, 0.4); }, pay_code(), false},
      {"rotated 90", [&] { return testing::rotated(pay, 90); }, pay_code(), false},
      {"rotated 17", [&] { return testing::rotated(pay, 17); }, pay_code(), false},
      {"rotated 225", [&] { return testing::rotated(pay, 225); }, pay_code(), false},
      {"blurred", [] { return testing::blurred(testing::symbol_picture(pay_code(), QrLevel::kM, 3), 1); },
       pay_code(), false},
      {"noise", [&] { return testing::noisy(pay, 70, 7); }, pay_code(), false},
      {"low contrast", [&] { return testing::low_contrast(pay, 110, 150); }, pay_code(), false},
      {"inverted", [&] { return testing::inverted(pay); }, pay_code(), false},
      {"perspective", [&] { return testing::skewed(pay, 0.2); }, pay_code(), false},
      {"JPEG quality 20", [&] { return pay; }, pay_code(), true},
      {"JPEG, rotated, blurred",
       [&] { return testing::blurred(testing::rotated(items_h, 30), 1); }, items_code(), true},
  };
  for (const auto& c : kCases) {
    const Picture picture = c.make();
    const std::string file = c.jpeg ? testing::jpeg_file(picture, 20) : testing::png_file(picture);
    expect_code(scan(file), c.code, c.name);
  }
}

TEST(ScanImage, SeveralSymbolsInReadingOrder) {
  Picture page(900, 700);
  // A row of two whose tops differ a little, then one below on the left.
  testing::paste(page, testing::symbol_picture(invoice_code(), QrLevel::kM, 3), 480, 20);
  testing::paste(page, testing::symbol_picture(pay_code(), QrLevel::kM, 3), 40, 40);
  testing::paste(page, testing::symbol_picture(items_code(), QrLevel::kL, 2), 60, 380);
  const ScanResult result = scan(testing::png_file(page));
  ASSERT_TRUE(result.ok()) << result.error;
  ASSERT_EQ(result.symbols.size(), 3u);
  EXPECT_EQ(result.symbols[0].text, pay_code());
  EXPECT_EQ(result.symbols[1].text, invoice_code());
  EXPECT_EQ(result.symbols[2].text, items_code());
  // Positions are the symbols' own top-left corners, inside the quiet zone.
  const int margin3 = 4 * 3, margin2 = 4 * 2;
  EXPECT_NEAR(result.symbols[0].x, 40 + margin3, 2);
  EXPECT_NEAR(result.symbols[0].y, 40 + margin3, 2);
  EXPECT_NEAR(result.symbols[1].x, 480 + margin3, 2);
  EXPECT_NEAR(result.symbols[2].y, 380 + margin2, 2);
  for (const ScannedSymbol& symbol : result.symbols) {
    EXPECT_EQ(symbol.page, 1);
    EXPECT_TRUE(symbol.document.ok()) << symbol.document.error;
  }
}

TEST(ScanImage, EverySymbolOfAGrid) {
  // The tool's own symbols side by side, each with its 4-module margin, or
  // with gaps between them, upright or the whole grid turned: the reader's
  // search alone pairs up the finder patterns of a grid wrongly and misses
  // some, and the box around a turned symbol takes in its neighbours'
  // corners.
  const Picture symbol = testing::symbol_picture(pay_code(), QrLevel::kM, 2);
  const struct {
    int side;
    int gap;
    double degrees = 0;
  } kCases[] = {{2, 0}, {3, 0}, {10, 0}, {3, 50}, {3, 200}, {1, 0},
                {3, 0, 10}, {3, 0, 20}, {3, 50, 30}, {2, 0, 15}};
  for (const auto& c : kCases) {
    const int step = symbol.width + c.gap;
    Picture page(step * c.side, step * c.side);
    for (int row = 0; row < c.side; ++row)
      for (int column = 0; column < c.side; ++column)
        testing::paste(page, symbol, column * step, row * step);
    if (c.degrees != 0) page = testing::rotated(page, c.degrees);
    const ScanResult result = scan(testing::png_file(page));
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.symbols.size(), static_cast<std::size_t>(c.side * c.side))
        << c.side << " x " << c.side << ", gap " << c.gap << ", turned " << c.degrees;
    for (std::size_t i = 0; i < result.symbols.size(); ++i) {
      EXPECT_EQ(result.symbols[i].text, pay_code());
      // Each symbol once: no two at one place.
      for (std::size_t j = 0; j < i; ++j) {
        EXPECT_GT(std::abs(result.symbols[i].x - result.symbols[j].x) +
                      std::abs(result.symbols[i].y - result.symbols[j].y),
                  symbol.width / 2)
            << i << " and " << j;
      }
      if (c.degrees != 0) continue;
      // In reading order.
      EXPECT_NEAR(result.symbols[i].x, static_cast<int>(i) % c.side * step + 8, 2) << i;
      EXPECT_NEAR(result.symbols[i].y, static_cast<int>(i) / c.side * step + 8, 2) << i;
    }
  }
}

TEST(ScanPdf, PagesOfVectorAndPictureSymbols) {
  const auto pay = testing::symbol_modules(pay_code(), QrLevel::kM);
  // Page 1: a printed symbol of 0.5 mm modules 20 mm from the left, 30 mm
  // from the top; page 2: nothing; page 3: a picture of a symbol (a scan
  // placed in the file) and a printed one below it.
  const std::vector<std::string> contents = {
      testing::pdf_symbol(pay, 20, 30, 0.5),
      "",
      "q 150 0 0 150 100 600 cm /Im Do Q\n" +
          testing::pdf_symbol(testing::symbol_modules(items_code(), QrLevel::kQ), 40, 150, 0.6),
  };
  const std::vector<Picture> images = {
      Picture(), Picture(), testing::symbol_picture(invoice_code(), QrLevel::kM, 1, 2)};
  const std::string pdf = testing::pdf_file(contents, images);

  for (int dpi : {300, 72}) {
    ScanOptions options;
    options.dpi = dpi;
    const ScanResult result = scan(pdf, options);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.pages, 3);
    ASSERT_EQ(result.symbols.size(), 3u) << dpi;
    EXPECT_EQ(result.symbols[0].page, 1);
    EXPECT_EQ(result.symbols[0].text, pay_code());
    // At the page's resolution: 20 mm and 30 mm.
    EXPECT_NEAR(result.symbols[0].x, 20 / 25.4 * dpi, 2);
    EXPECT_NEAR(result.symbols[0].y, 30 / 25.4 * dpi, 2);
    EXPECT_EQ(result.symbols[1].page, 3);
    EXPECT_EQ(result.symbols[1].text, invoice_code());
    EXPECT_EQ(result.symbols[2].page, 3);
    EXPECT_EQ(result.symbols[2].text, items_code());
    for (const ScannedSymbol& symbol : result.symbols)
      EXPECT_EQ(symbol.document.output, decode(symbol.text).output);
  }
}

// Pages rendered without smoothing when asked: no pixel between black and
// white, and a symbol whose modules lie on whole pixels reads as smoothed.
TEST(ScanPdf, RenderedSharpWhenAsked) {
  const auto pay = testing::symbol_modules(pay_code(), QrLevel::kM);
  const double pixel = 25.4 / 72;  // millimetres, at 72 dpi
  // Modules of two whole pixels, from a whole pixel; of 0.5 mm (1.4 pixels)
  // from a fraction of one.
  const std::string whole =
      testing::pdf_file({testing::pdf_symbol(pay, 57 * pixel, 85 * pixel, 2 * pixel)});
  const std::string fractional = testing::pdf_file({testing::pdf_symbol(pay, 20.1, 30.1, 0.5)});
  for (bool smooth : {true, false}) {
    ScanOptions options;
    options.dpi = 72;
    options.smooth = smooth;
    const PageImage page = render_page(fractional, 1, options);
    ASSERT_TRUE(page.ok()) << page.error;
    const bool grays = std::any_of(page.pixels.begin(), page.pixels.end(),
                                   [](std::uint8_t v) { return v != 0 && v != 255; });
    EXPECT_EQ(grays, smooth);
    const ScanResult result = scan(whole, options);
    ASSERT_TRUE(result.ok()) << smooth << ": " << result.error;
    ASSERT_EQ(result.symbols.size(), 1u) << smooth;
    EXPECT_EQ(result.symbols[0].text, pay_code()) << smooth;
    EXPECT_NEAR(result.symbols[0].x, 57, 2) << smooth;
    EXPECT_NEAR(result.symbols[0].y, 85, 2) << smooth;
  }
}

// The samples of @a picture as an image XObject stores them: 8-bit gray,
// RGB, 16-bit gray, or one bit a pixel (set for a dark pixel when
// @a dark_bit, else for a light one), rows padded to whole bytes.
enum class Samples { kGray, kRgb, kGray16, kBits };
std::string samples(const Picture& picture, Samples kind, bool dark_bit = true) {
  std::string out;
  for (int y = 0; y < picture.height; ++y) {
    unsigned bits = 0, count = 0;
    for (int x = 0; x < picture.width; ++x) {
      const auto gray = static_cast<char>(picture.at(x, y));
      switch (kind) {
        case Samples::kGray: out += gray; break;
        case Samples::kRgb: out.append(3, gray); break;
        case Samples::kGray16: out.append(2, gray); break;
        case Samples::kBits:
          bits = bits << 1 | ((picture.at(x, y) < 128) == dark_bit ? 1u : 0u);
          if (++count == 8) {
            out += static_cast<char>(bits);
            bits = count = 0;
          }
      }
    }
    if (count > 0) out += static_cast<char>(bits << (8 - count));
  }
  return out;
}

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) out += {kDigits[c >> 4], kDigits[c & 15]};
  return out + ">";
}

// A symbol placed on a page as a picture, in every way an image is stored
// and placed, drawn so small (modules of half a point, one pixel at 144
// dpi) that only its own pixels can give it: each must give the code, at
// the place a rendering of the page shows the symbol.
TEST(ScanPdf, ImagesReadFromTheirOwnPixels) {
  const Picture two = testing::symbol_picture(pay_code(), QrLevel::kM, 2);
  const Picture one = testing::symbol_picture(pay_code(), QrLevel::kM, 1);
  const double module = 0.5;                         // points
  const double side = one.width * module;            // the image, drawn
  const double margin = 4 * module;                  // its quiet zone
  const double x = 100, y = 500;                     // its lower left corner
  char placing[64];
  std::snprintf(placing, sizeof placing, "q %g 0 0 %g %g %g cm /Im Do Q", side, side, x, y);
  // Where the symbol's top-left corner lies on the page as shown.
  const double left = x + margin, top = 842 - (y + side - margin);
  const struct {
    const char* name;
    const Picture& picture;
    std::string entries;
    std::string data;
    std::string page_entries = "";
    std::string form_matrix = "";
    double left, top;
  } kCases[] = {
      {"gray, 8 bits", two, "/ColorSpace/DeviceGray/BitsPerComponent 8",
       samples(two, Samples::kGray), "", "", left, top},
      {"gray, a pixel a module", one, "/ColorSpace/DeviceGray/BitsPerComponent 8",
       samples(one, Samples::kGray), "", "", left, top},
      {"gray, 16 bits", two, "/ColorSpace/DeviceGray/BitsPerComponent 16",
       samples(two, Samples::kGray16), "", "", left, top},
      {"RGB in hexadecimal", two, "/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/ASCIIHexDecode",
       hex(samples(two, Samples::kRgb)), "", "", left, top},
      {"indexed, 1 bit", one, "/ColorSpace[/Indexed/DeviceRGB 1<FFFFFF000000>]/BitsPerComponent 1",
       samples(one, Samples::kBits), "", "", left, top},
      {"1 bit, decode turned around", one,
       "/ColorSpace/DeviceGray/BitsPerComponent 1/Decode[1 0]", samples(one, Samples::kBits),
       "", "", left, top},
      {"1 bit as stored by a scanner", one, "/ColorSpace/DeviceGray/BitsPerComponent 1",
       samples(one, Samples::kBits, false), "", "", left, top},
      {"stencil mask", one, "/ImageMask true", samples(one, Samples::kBits, false), "", "", left,
       top},
      {"JPEG, gray", two, "/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/DCTDecode",
       testing::jpeg_file(two, 95), "", "", left, top},
      {"JPEG, CMYK as Adobe stores it", two,
       "/ColorSpace/DeviceCMYK/BitsPerComponent 8/Filter[/DCTDecode]/Decode[1 0 1 0 1 0 1 0]",
       testing::jpeg_file(two, 95, testing::JpegInk::kAdobeCmyk), "", "", left, top},
      // The page turned a quarter clockwise: (x, y) shows at (y, x).
      {"rotated page", two, "/ColorSpace/DeviceGray/BitsPerComponent 8",
       samples(two, Samples::kGray), "/Rotate 90", "", y + margin, x + margin},
      {"CropBox offset", two, "/ColorSpace/DeviceGray/BitsPerComponent 8",
       samples(two, Samples::kGray), "/CropBox[50 100 545 742]", "", left - 50, top - 100},
      {"in a moved form XObject", two, "/ColorSpace/DeviceGray/BitsPerComponent 8",
       samples(two, Samples::kGray), "", "1 0 0 1 30 -40", left + 30, top + 40},
  };
  ScanOptions options;
  options.dpi = 72;  // positions in points
  for (const auto& c : kCases) {
    const Picture& picture = c.picture;
    const std::string pdf = testing::pdf_with_image(picture.width, picture.height, c.entries,
                                                    c.data, placing, c.page_entries,
                                                    c.form_matrix);
    const ScanResult result = scan(pdf, options);
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error;
    ASSERT_EQ(result.symbols.size(), 1u) << c.name;
    EXPECT_EQ(result.symbols[0].text, pay_code()) << c.name;
    EXPECT_EQ(result.symbols[0].document.output, decode(pay_code()).output) << c.name;
    EXPECT_NEAR(result.symbols[0].x, c.left, 2) << c.name;
    EXPECT_NEAR(result.symbols[0].y, c.top, 2) << c.name;
  }

  // Images not read here (a filter of its own, data short of the image's
  // size, a colour space of no colours) and an image drawn mirrored (which
  // no reader takes) leave the page to the renderer, which finds nothing
  // that small.
  const std::string upright = placing;
  std::snprintf(placing, sizeof placing, "q %g 0 0 %g %g %g cm /Im Do Q", -side, side, x + side, y);
  const std::string mirrored = placing;
  const std::string gray = "/ColorSpace/DeviceGray/BitsPerComponent 8";
  const struct {
    std::string entries, data, content;
  } kUnread[] = {
      {gray + "/Filter/JBIG2Decode", samples(two, Samples::kGray), upright},
      {gray, samples(two, Samples::kGray).substr(0, 99), upright},
      {"/ColorSpace/Pattern/BitsPerComponent 8", samples(two, Samples::kGray), upright},
      {gray, samples(two, Samples::kGray), mirrored},
  };
  for (const auto& c : kUnread) {
    const ScanResult result =
        scan(testing::pdf_with_image(two.width, two.height, c.entries, c.data, c.content), options);
    EXPECT_EQ(result.error, "ERROR_SCAN: No QR symbol found. ") << c.entries << " " << c.content;
  }
}

TEST(ScanPdf, SymbolsOnlyOnTheirPagesOfText) {
  // Pages of small print, symbols on chosen pages: printed, placed as a
  // picture, and two on one page; every other page gives nothing.
  const auto pay = testing::symbol_modules(pay_code(), QrLevel::kM);
  const struct {
    int pages;
    std::vector<int> with_symbol;
  } kCases[] = {{20, {13}}, {6, {}}, {12, {1, 7, 12}}};
  for (const auto& c : kCases) {
    // The print fills the upper half of each page; the symbols lie below it.
    std::vector<std::string> contents(static_cast<std::size_t>(c.pages), testing::pdf_text(30));
    std::vector<Picture> images(contents.size());
    std::vector<int> want;
    for (int page : c.with_symbol) {
      std::string& content = contents[static_cast<std::size_t>(page - 1)];
      if (page % 2 == 1) {
        content += testing::pdf_symbol(pay, 140, 200, 0.5);
        want.push_back(page);
      } else {
        content += "q 110 0 0 110 420 100 cm /Im Do Q\n" + testing::pdf_symbol(pay, 20, 250, 0.6);
        images[static_cast<std::size_t>(page - 1)] =
            testing::symbol_picture(invoice_code(), QrLevel::kM, 1);
        want.insert(want.end(), {page, page});
      }
    }
    const ScanResult result = scan(testing::pdf_file(contents, images));
    EXPECT_EQ(result.pages, c.pages);
    std::vector<int> got;
    for (const ScannedSymbol& symbol : result.symbols) {
      got.push_back(symbol.page);
      EXPECT_TRUE(symbol.document.ok()) << symbol.document.error;
    }
    EXPECT_EQ(got, want) << c.pages;
    if (want.empty()) {
      EXPECT_EQ(result.error, "ERROR_SCAN: No QR symbol found. ");
    }
  }
}

TEST(ScanPdf, AThousandPagesOnOneOrThreeThreads) {
  // The most pages a file may have, every one looked at: a page at a time
  // per thread, the same outcome on any number of threads.
  std::vector<std::string> contents(1000);
  // Small pages, the symbol on the last (moved down from where pdf_symbol
  // puts it on an A4 page).
  contents[999] = "q 1 0 0 1 0 -700 cm\n" +
                  testing::pdf_symbol(testing::symbol_modules(pay_code(), QrLevel::kM), 20, 20, 0.5) +
                  "Q\n";
  const std::string pdf = testing::pdf_file(contents, {}, "0 0 200 200");
  ScanOptions three_threads;
  three_threads.threads = 3;
  const ScanResult one = scan(pdf), three = scan(pdf, three_threads);
  ASSERT_TRUE(one.ok()) << one.error;
  EXPECT_EQ(one.pages, 1000);
  ASSERT_EQ(one.symbols.size(), 1u);
  EXPECT_EQ(one.symbols[0].page, 1000);
  ASSERT_TRUE(three.ok()) << three.error;
  EXPECT_EQ(three.pages, 1000);
  ASSERT_EQ(three.symbols.size(), 1u);
  EXPECT_EQ(three.symbols[0].page, 1000);
  EXPECT_EQ(three.symbols[0].x, one.symbols[0].x);
  EXPECT_EQ(three.symbols[0].y, one.symbols[0].y);
}

TEST(ScanDocuments, JsonOnRequest) {
  ScanOptions options;
  options.form = Form::kJson;
  const ScanResult result =
      scan(testing::png_file(testing::symbol_picture(invoice_code(), QrLevel::kM, 3)), options);
  ASSERT_TRUE(result.ok()) << result.error;
  ASSERT_EQ(result.symbols.size(), 1u);
  EXPECT_EQ(result.symbols[0].document.output,
            decode(invoice_code(), {.form = Form::kJson}).output);
}

TEST(ScanSymbols, OtherTextsAndBrokenCodes) {
  // A symbol of the code's alphabet that is no code; a code whose middle
  // is altered (the header still reads, the checksum fails).
  std::string altered = pay_code();
  altered[altered.size() / 2] = altered[altered.size() / 2] == '0' ? '1' : '0';
  Picture page(700, 300);
  testing::paste(page, testing::symbol_picture("HELLO0123", QrLevel::kM, 4), 10, 10);
  testing::paste(page, testing::symbol_picture(altered, QrLevel::kM, 3), 300, 10);
  const ScanResult result = scan(testing::png_file(page));
  ASSERT_TRUE(result.ok()) << result.error;
  ASSERT_EQ(result.symbols.size(), 2u);
  EXPECT_EQ(result.symbols[0].text, "HELLO0123");
  EXPECT_FALSE(result.symbols[0].is_code);
  EXPECT_EQ(result.symbols[0].document.status, 14);
  EXPECT_EQ(result.symbols[0].document.error, "ERROR_SCAN: The symbol holds no Zarnex code. ");
  EXPECT_TRUE(result.symbols[1].is_code);
  const Result expected = decode(altered);
  ASSERT_FALSE(expected.ok());
  EXPECT_EQ(result.symbols[1].document.status, expected.status);
  EXPECT_EQ(result.symbols[1].document.error, expected.error);
}

TEST(ScanErrors, EachFileErrorOnOneLine) {
  const std::string png = testing::png_file(testing::symbol_picture(pay_code(), QrLevel::kM, 4));
  ScanOptions small;
  small.max_file_size = 100;
  ScanOptions few_pixels;
  few_pixels.max_pixels = 10'000;
  ScanOptions few_pages;
  few_pages.max_pages = 5;
  const struct {
    const char* name;
    std::string file;
    ScanOptions options;
    const char* error;
  } kCases[] = {
      {"empty", "", {}, "ERROR_SCAN: Not a PNG, JPEG or PDF file. "},
      {"text", "<Pay/>", {}, "ERROR_SCAN: Not a PNG, JPEG or PDF file. "},
      {"PNG signature, then garbage", png.substr(0, 8) + "garbage", {},
       "ERROR_SCAN: Not a readable PNG image: "},
      {"JPEG marker, then garbage", std::string("\xff\xd8\xff\x00garbage", 11), {},
       "ERROR_SCAN: Not a readable JPEG image: "},
      {"PDF header, then garbage", "%PDF-1.4\nnothing else", {},
       "ERROR_SCAN: Not a readable PDF file. "},
      {"blank image", testing::png_file(Picture(200, 200)), {},
       "ERROR_SCAN: No QR symbol found. "},
      {"empty PDF page", testing::pdf_of_pages(1), {}, "ERROR_SCAN: No QR symbol found. "},
      {"file too large", png, small, "ERROR_SCAN: File of "},
      {"too many pixels", png, few_pixels, "ERROR_SCAN: Image of "},
      {"bomb PNG", testing::png_claiming(100'000, 100'000), {},
       "ERROR_SCAN: Image of 100000 x 100000 pixels, more than the 100000000 that are read. "},
      {"JPEG of 65535 x 65535", testing::jpeg_claiming(65535, 65535), {},
       "ERROR_SCAN: Image of 65535 x 65535 pixels, more than the 100000000 that are read. "},
      {"too many pages", testing::pdf_of_pages(6), few_pages,
       "ERROR_SCAN: PDF file of 6 pages, more than the 5 that are read. "},
      // Bounded before any page is rendered (poppler would read every
      // pixel of the image, and keep a copy of every graphics state).
      {"an image of 3.6 billion pixels", testing::pdf_image_claiming(60000, 60000), {},
       "ERROR_SCAN: Page 1 holds an image of 60000 x 60000 pixels, more than the 100000000 "
       "that are read. "},
      {"a million nested graphics states", testing::pdf_file({"", [] {
         std::string nested;
         for (int i = 0; i < 1'000'000; ++i) nested += "q ";
         return nested;
       }()}),
       {}, "ERROR_SCAN: Page 2 nests graphics states more than 1000 deep. "},
  };
  for (const auto& c : kCases) {
    const ScanResult result = scan(c.file, c.options);
    EXPECT_EQ(result.status, 14) << c.name;
    EXPECT_EQ(result.error_name, "ERROR_SCAN") << c.name;
    EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << c.name << ": " << result.error;
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << c.name;
    // Its parts as Result gives them: the name, the first sentence, the rest.
    EXPECT_EQ(result.error, result.error_name + ": " + result.message) << c.name;
    EXPECT_EQ(result.error_name, "ERROR_SCAN") << c.name;
    EXPECT_TRUE(result.symbols.empty()) << c.name;
  }
}

TEST(ScanErrors, HugePageRenderedWithinThePixelBound) {
  // A page of 200 x 200 inches at 300 dpi would take 3.6 billion pixels; it
  // is rendered at the resolution that fits the bound and still read.
  const auto modules = testing::symbol_modules(pay_code(), QrLevel::kM);
  // The symbol drawn 40 times larger: 20 mm modules, 7 to 8 pixels at the
  // 10 dpi that 4 million pixels allow.
  const std::string pdf = testing::pdf_file(
      {"q 40 0 0 40 0 0 cm\n" + testing::pdf_symbol(modules, 1, 200, 0.5) + "Q\n"}, {},
      "0 0 14400 14400");
  ScanOptions options;
  options.max_pixels = 4'000'000;
  const ScanResult result = scan(pdf, options);
  ASSERT_TRUE(result.ok()) << result.error;
  ASSERT_EQ(result.symbols.size(), 1u);
  EXPECT_EQ(result.symbols[0].text, pay_code());
}

TEST(ScanCApi, ResultsAndRelease) {
  const std::string png = testing::png_file(testing::symbol_picture(pay_code(), QrLevel::kM, 4));
  zarnex_scan_result* result = nullptr;
  ASSERT_EQ(zarnex_scan(png.data(), png.size(), nullptr, &result), 0);
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->count, 1u);
  EXPECT_EQ(result->pages, 1);
  EXPECT_EQ(result->error, nullptr);
  EXPECT_EQ(std::string(result->symbols[0].text), pay_code());
  EXPECT_EQ(result->symbols[0].is_code, 1);
  EXPECT_EQ(std::string(result->symbols[0].document), decode(pay_code()).output);
  EXPECT_EQ(result->symbols[0].error, nullptr);
  zarnex_scan_free(result);

  zarnex_scan_options options;
  zarnex_scan_default_options(&options);
  EXPECT_EQ(options.dpi, 300);
  options.max_file_size = 10;
  ASSERT_EQ(zarnex_scan(png.data(), png.size(), &options, &result), ZARNEX_ERROR_SCAN);
  EXPECT_EQ(result->count, 0u);
  EXPECT_EQ(std::string(result->error).rfind("ERROR_SCAN: File of ", 0), 0u);
  zarnex_scan_free(result);

  EXPECT_EQ(zarnex_scan(png.data(), png.size(), nullptr, nullptr), ZARNEX_ERROR_NULL_POINTER);
  EXPECT_EQ(zarnex_scan(nullptr, 5, nullptr, &result), ZARNEX_ERROR_NULL_POINTER);
  EXPECT_EQ(result, nullptr);
  zarnex_scan_free(nullptr);
}

// The size-versioned settings: the defaults of ScanOptions, a caller's
// size from the first version up (a larger one too), the form's choice, and
// a refusal that carries its name, subject and message as a file error does.
TEST(ScanCApi, SettingsVersionedBySize) {
  const std::string png = testing::png_file(testing::symbol_picture(pay_code(), QrLevel::kM, 4));
  zarnex_scan_settings settings;
  zarnex_scan_settings_init(&settings);
  EXPECT_EQ(settings.size, sizeof settings);
  EXPECT_EQ(settings.dpi, ScanOptions().dpi);
  EXPECT_EQ(settings.threads, 1);

  struct Case {
    std::size_t size;
    int form;
    int status;
    std::string document;  // the first symbol's, on success
    std::string subject;   // the refusal's, on failure
  };
  const std::string refused_size =
      "Scan settings size is smaller than that of the first zarnex_scan_settings (" +
      std::to_string(sizeof(zarnex_scan_settings)) + " bytes).";
  const Case cases[] = {
      {sizeof settings, ZARNEX_FORM_XML, 0, decode(pay_code()).output, ""},
      {sizeof settings, ZARNEX_FORM_JSON, 0,
       decode(pay_code(), Options{.form = Form::kJson}).output, ""},
      {sizeof settings + 64, ZARNEX_FORM_XML, 0, decode(pay_code()).output, ""},
      {sizeof settings - 1, ZARNEX_FORM_XML, ZARNEX_ERROR_ILLEGAL_ARGUMENT, "", refused_size},
      {0, ZARNEX_FORM_XML, ZARNEX_ERROR_ILLEGAL_ARGUMENT, "", refused_size},
      {sizeof settings, ZARNEX_FORM_SEQUENCE, ZARNEX_ERROR_ILLEGAL_ARGUMENT, "",
       "Scan settings form is neither ZARNEX_FORM_XML nor ZARNEX_FORM_JSON."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // A larger struct of a later version: its unknown tail is not read.
    struct {
      zarnex_scan_settings known;
      char later[64];
    } caller{};
    caller.known = settings;
    caller.known.size = c.size;
    caller.known.form = c.form;
    zarnex_scan_result* result = nullptr;
    ASSERT_EQ(zarnex_scan_with(png.data(), png.size(), &caller.known, &result), c.status);
    ASSERT_NE(result, nullptr);
    if (c.status == 0) {
      ASSERT_EQ(result->count, 1u);
      EXPECT_EQ(std::string(result->symbols[0].document), c.document);
      EXPECT_EQ(result->error_name, nullptr);
    } else {
      EXPECT_EQ(result->count, 0u);
      EXPECT_STREQ(result->error_name, "ERROR_ILLEGAL_ARGUMENT");
      EXPECT_EQ(std::string(result->subject), c.subject);
      EXPECT_EQ(std::string(result->message), c.subject + " ");
      EXPECT_EQ(std::string(result->error), "ERROR_ILLEGAL_ARGUMENT: " + c.subject + " ");
    }
    zarnex_scan_free(result);
  }

  // A file's own error carries its parts too.
  settings.max_file_size = 10;
  zarnex_scan_result* result = nullptr;
  ASSERT_EQ(zarnex_scan_with(png.data(), png.size(), &settings, &result), ZARNEX_ERROR_SCAN);
  EXPECT_STREQ(result->error_name, "ERROR_SCAN");
  EXPECT_EQ(std::string(result->error), std::string("ERROR_SCAN: ") + result->message);
  EXPECT_EQ(std::string(result->message), std::string(result->subject) + " ");
  zarnex_scan_free(result);
  EXPECT_EQ(zarnex_scan_with(png.data(), png.size(), nullptr, nullptr),
            ZARNEX_ERROR_NULL_POINTER);
}

}  // namespace
}  // namespace zarnex
