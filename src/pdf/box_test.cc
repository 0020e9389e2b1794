#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/box.h"
#include "pdf/free_space.h"
#include "tests/scan_pictures.h"
#include "zarnex/scan.hpp"
#include "zarnex/zarnex.hpp"

namespace zarnex::pdf {
namespace {

// The modules read from render_qr's SVG are the symbol's, module for module.
TEST(BoxSymbol, ModulesFromTheSvgDrawing) {
  for (const char* example : {"pay-one-off.xml", "invoice.xml", "invoice-items-full.xml"}) {
    const std::string code = testing::example_code(example);
    Options drawing;
    drawing.qr_format = QrFormat::kSvg;
    drawing.qr_module_size = 1;
    drawing.qr_margin = 0;
    const Result svg = render_qr(code, drawing);
    ASSERT_TRUE(svg.ok()) << svg.error;
    Modules modules;
    ASSERT_TRUE(modules_from_svg(svg.output, modules)) << example;
    const auto expected = testing::symbol_modules(code, QrLevel::kM);
    ASSERT_EQ(static_cast<std::size_t>(modules.width), expected.size()) << example;
    for (int y = 0; y < modules.width; ++y) {
      for (int x = 0; x < modules.width; ++x)
        ASSERT_EQ(modules.at(x, y), expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
            << example << " at " << x << "," << y;
    }
  }
  // Anything but that drawing is refused, not half read.
  const char* refused[] = {
      "", "<svg/>", "viewBox=\"0 0 3 3\" d=\"M0 0h4v1h-4z\"",  // a run past the side
      "viewBox=\"0 0 3 3\" d=\"M0 0h2v1h-1z\"",                 // a run that does not close
      "viewBox=\"0 0 3 3\" d=\"M0 3h1v1h-1z\"",                 // a row past the side
      "viewBox=\"0 0 3 3\" d=\"M0 0h1v1h-1z",                   // cut
  };
  for (const char* text : refused) {
    Modules modules;
    EXPECT_FALSE(modules_from_svg(text, modules)) << text;
  }
}

// The symbol's path: one rectangle per run of dark modules in a row, rows
// from the top, in module units under a matrix that turns them onto the
// page the right way up.
TEST(BoxSymbol, OperatorsFillEachRunOfDarkModules) {
  Modules modules;
  modules.width = 3;
  modules.dark = {1, 1, 0,   // a run of two
                  0, 0, 0,   // none
                  1, 0, 1};  // two runs of one
  EXPECT_EQ(symbol_operators(modules, 1.5, 10.25, 200),
            "q 0 g 1.5000 0.0000 0.0000 -1.5000 10.2500 200.0000 cm\n"
            "0 0 2 1 re\n0 2 1 1 re\n2 2 1 1 re\nf Q\n");
  modules.dark.assign(9, 1);
  EXPECT_EQ(symbol_operators(modules, 2, 0, 6),
            "q 0 g 2.0000 0.0000 0.0000 -2.0000 0.0000 6.0000 cm\n"
            "0 0 3 1 re\n0 1 3 1 re\n0 2 3 1 re\nf Q\n");
}

// What a person reads beside the symbol, for each kind of document.
TEST(BoxText, LinesOfEachKind) {
  const struct {
    const char* example;
    std::vector<std::pair<std::string, std::string>> lines;
  } cases[] = {
      {"pay-one-off.xml",
       {{"Amount", "1250.40 EUR"},
        {"Account", "SK31 1200 0000 1987 4263 7541"},
        {"Due date", "2026-12-21"},
        {"Variable symbol", "2026014201"},
        {"Invoice", "FV-2026-0142"}}},
      // An invoice: its payable amount, which the code does not carry but
      // decoding computes, in the local currency.
      {"invoice.xml", {{"Amount", "1250.40 EUR"}, {"Invoice", "FV-2026-0142"}}},
      {"invoice-items.xml", {{"Invoice", "FV-2026-0142"}}},
  };
  for (const auto& c : cases) {
    const Result xml = decode(testing::example_code(c.example));
    ASSERT_TRUE(xml.ok()) << xml.error;
    const BoxText text = box_text(xml.output);
    EXPECT_FALSE(text.heading.empty());
    EXPECT_EQ(text.lines, c.lines) << c.example;
  }
  // Amounts with at least two decimals, as people read them; what is no
  // plain decimal is drawn as the document has it.
  for (const auto& [amount, shown] : std::vector<std::pair<std::string, std::string>>{
           {"12", "12.00"}, {"-27.6", "-27.60"}, {"0.125", "0.125"}, {"1.5.2", "1.5.2"},
           {"1e3", "1e3"}, {"-", "-"}}) {
    EXPECT_EQ(box_text("<Amount>" + amount + "</Amount>").lines.front().second, shown) << amount;
  }
  // Escapes are undone: the text is drawn, not XML.
  EXPECT_EQ(box_text("<InvoiceID>A&amp;B &lt;1&gt;</InvoiceID>").lines.front().second, "A&B <1>");
}

// The frame is whole on each of its four sides, whatever the width of the
// text makes the box: cairo clips its page to whole points.
TEST(BoxDrawing, FrameWholeOnEverySide) {
  for (const char* example : {"pay-one-off.xml", "invoice.xml"}) {
    const std::string code = testing::example_code(example);
    Options drawing;
    drawing.qr_format = QrFormat::kSvg;
    drawing.qr_module_size = 1;
    drawing.qr_margin = 0;
    Modules modules;
    ASSERT_TRUE(modules_from_svg(render_qr(code, drawing).output, modules));
    const DrawnBox box = draw_box(modules, box_text(decode(code).output), 72.3);
    ASSERT_FALSE(box.pdf.empty());
    ScanOptions options;
    options.dpi = 288;
    const PageImage page = render_page(box.pdf, 1, options);
    ASSERT_TRUE(page.ok()) << page.error;
    // The darkest pixel of the outermost two rows or columns at each side's
    // middle: the frame's gray, not the white ground.
    const auto darkest = [&](int x0, int y0, int x1, int y1) {
      int dark = 255;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          dark = std::min<int>(dark, page.pixels[static_cast<std::size_t>(y * page.width + x)]);
      return dark;
    };
    const int w = page.width - 1, h = page.height - 1;
    EXPECT_LT(darkest(0, h / 2, 1, h / 2), 200) << example << ": left";
    EXPECT_LT(darkest(w - 1, h / 2, w, h / 2), 200) << example << ": right";
    EXPECT_LT(darkest(w * 2 / 3, 0, w * 2 / 3, 1), 200) << example << ": top";
    EXPECT_LT(darkest(w * 2 / 3, h - 1, w * 2 / 3, h), 200) << example << ": bottom";
  }
}

TEST(FreeSpace, LowestThenLeftmostFreePlace) {
  // A page of 10 x 8 pixels with marks (#); the rectangle is 3 x 2.
  const char* rows[] = {
      "..........",
      "..........",
      "....#.....",
      "..........",
      "#.........",
      "..........",
      ".....##...",
      ".....##...",
  };
  PageImage page;
  page.width = 10;
  page.height = 8;
  for (const char* row : rows) {
    for (const char* c = row; *c != '\0'; ++c) page.pixels.push_back(*c == '#' ? 0 : 255);
  }
  const struct {
    int width, height;
    bool found;
    int x, y;
    int border = 0;
  } cases[] = {
      {3, 2, true, 0, 6},    // the bottom rows, left of the mark
      {6, 2, true, 1, 4},    // too wide beside the mark: two rows up, past the left mark
      {10, 2, true, 0, 0},   // the whole width: only the top rows are free
      {10, 3, false, 0, 0},  // no three free rows across
      {11, 1, false, 0, 0},  // wider than the page
      {1, 1, true, 0, 7},
      // Within a border of one pixel: rows 1 to 6, columns 1 to 8.
      {3, 2, true, 1, 5, 1},   // in from the left edge, left of the marks
      {8, 1, true, 1, 5, 1},   // the border's whole width: above the marks
      {8, 2, true, 1, 4, 1},   // the mark at the left edge is within the border
      {8, 4, false, 0, 0, 1},  // four such rows are nowhere free
      {1, 1, true, 1, 6, 1},
      {1, 1, false, 0, 0, 4},  // a border of half the page leaves nothing
  };
  for (const auto& c : cases) {
    const Place place = lowest_free_place(page, c.width, c.height, 240, c.border);
    EXPECT_EQ(place.found, c.found) << c.width << "x" << c.height << " within " << c.border;
    if (c.found) {
      EXPECT_EQ(place.x, c.x) << c.width << "x" << c.height << " within " << c.border;
      EXPECT_EQ(place.y, c.y) << c.width << "x" << c.height << " within " << c.border;
    }
  }
  // A light gray is no mark; a darker one is.
  PageImage gray;
  gray.width = gray.height = 2;
  gray.pixels.assign(4, 245);
  EXPECT_TRUE(lowest_free_place(gray, 2, 2).found);
  gray.pixels[3] = 200;
  EXPECT_FALSE(lowest_free_place(gray, 2, 2).found);
}

}  // namespace
}  // namespace zarnex::pdf
