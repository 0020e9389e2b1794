#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// The modules of @a code's symbol, as stamping takes them.
bool symbol_of(const std::string& code, Modules& modules) {
  Options drawing;
  drawing.qr_format = QrFormat::kSvg;
  drawing.qr_module_size = 1;
  drawing.qr_margin = 0;
  return modules_from_svg(render_qr(code, drawing).output, modules);
}

// The frame is whole on each of its four sides, whatever the width of the
// text makes the box (sized in whole points).
TEST(BoxDrawing, FrameWholeOnEverySide) {
  for (const char* example : {"pay-one-off.xml", "invoice.xml"}) {
    const std::string code = testing::example_code(example);
    Modules modules;
    ASSERT_TRUE(symbol_of(code, modules));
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

// The output of a command run through the shell ("" when it cannot run).
std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char chunk[4096];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  pclose(pipe);
  return out;
}

// The box's text as a reader finds it: embedded subsets with their Unicode
// maps, the text given back by pdftotext, a clean file; and drawn where and
// as large as the box drawn before it (with cairo) drew it, to a pixel or
// two at 144 dpi. Each band is a run of rendered rows with dark pixels right
// of the symbol: its first and last row and column.
TEST(BoxDrawing, TextEmbeddedFoundAndInPlace) {
  Modules modules;
  ASSERT_TRUE(symbol_of(testing::example_code("pay-one-off.xml"), modules));
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> lines;
    std::vector<std::string> found;  // pieces pdftotext gives back
    double width, height;            // the box, in points
    std::vector<std::array<int, 4>> bands;
  } cases[] = {
      {"ascii",
       {{"Amount", "1250.40 EUR"}, {"Invoice", "FV-2026-0142"}},
       {"Pay with the Zarnex code", "Amount:", "1250.40 EUR", "FV-2026-0142"},
       205, 86, {{15, 31, 182, 396}, {41, 51, 181, 343}, {61, 72, 183, 350}}},
      {"accented",
       {{"Payee", "\u017dofia \u0160\u0165astn\u00e1"},
        {"Note", "Caf\u00e9 \u00d8rsted \u2013 5 \u20ac"}},
       {"\u017dofia \u0160\u0165astn\u00e1", "Caf\u00e9 \u00d8rsted \u2013 5 \u20ac"},
       205, 86, {{15, 31, 182, 396}, {38, 54, 183, 341}, {61, 73, 183, 368}}},
      // A character the font lacks draws its .notdef box, one advance wide,
      // and is still found.
      {"lacking", {{"Ref", "A\u65e5B"}}, {"Pay with the Zarnex code", "Ref:", "A\u65e5B"}, 205, 86,
       {{15, 31, 182, 396}, {40, 51, 183, 252}}},
  };
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zarnex-box-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (const auto& c : cases) {
    BoxText text;
    text.heading = "Pay with the Zarnex code";
    text.lines = c.lines;
    const DrawnBox box = draw_box(modules, text, 85.04);
    ASSERT_FALSE(box.pdf.empty()) << c.name;
    EXPECT_LE(box.pdf.size(), 100u * 1024) << c.name;
    const std::string file = (folder / (std::string(c.name) + ".pdf")).string();
    std::ofstream(file, std::ios::binary) << box.pdf;
    const std::string fonts = command_output("pdffonts " + file);
    EXPECT_NE(fonts.find("LiberationSans "), std::string::npos) << c.name << "\n" << fonts;
    EXPECT_NE(fonts.find("LiberationSans-Bold "), std::string::npos) << c.name << "\n" << fonts;
    // Each font: CID TrueType, Identity-H, embedded, a subset, Unicode-mapped.
    std::size_t rows = 0;
    for (std::size_t at = fonts.find('+'); at != std::string::npos; at = fonts.find('+', at + 1)) {
      const std::string row = fonts.substr(at, fonts.find('\n', at) - at);
      for (const char* column : {"CID TrueType ", " Identity-H ", " yes yes yes "})
        EXPECT_NE(row.find(column), std::string::npos) << c.name << ": " << row;
      ++rows;
    }
    EXPECT_EQ(rows, 2u) << c.name << "\n" << fonts;
    const std::string read = command_output("pdftotext -raw " + file + " -");
    for (const std::string& piece : c.found)
      EXPECT_NE(read.find(piece), std::string::npos) << c.name << ": " << piece << " in " << read;
    const std::string check = command_output("qpdf --check " + file + " 2>&1; echo status $?");
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    EXPECT_NE(check.find("status 0"), std::string::npos) << check;
    // The same input gives the same bytes.
    EXPECT_EQ(draw_box(modules, text, 85.04).pdf, box.pdf) << c.name;

    ScanOptions options;
    options.dpi = 144;
    const PageImage page = render_page(box.pdf, 1, options);
    ASSERT_TRUE(page.ok()) << page.error;
    const int from = static_cast<int>((85.04 + 2 * 72 / 25.4) * 2) - 2;
    std::vector<std::array<int, 4>> bands;
    for (int y = 2; y < page.height - 2; ++y) {
      int x0 = -1, x1 = -1;
      for (int x = from; x < page.width - 2; ++x) {
        if (page.pixels[static_cast<std::size_t>(y * page.width + x)] < 128) {
          if (x0 < 0) x0 = x;
          x1 = x;
        }
      }
      if (x0 < 0) continue;
      if (bands.empty() || bands.back()[1] != y - 1) {
        bands.push_back({y, y, x0, x1});
      } else {
        bands.back()[1] = y;
        bands.back()[2] = std::min(bands.back()[2], x0);
        bands.back()[3] = std::max(bands.back()[3], x1);
      }
    }
    std::string seen = std::string(c.name) + ": " + std::to_string(box.width) + " x " +
                       std::to_string(box.height) + ", " + std::to_string(page.width) + " x " +
                       std::to_string(page.height) + " px;";
    for (const auto& b : bands)
      for (int v : b) seen += " " + std::to_string(v);
    EXPECT_DOUBLE_EQ(box.width, c.width) << seen;
    EXPECT_DOUBLE_EQ(box.height, c.height) << seen;
    ASSERT_EQ(bands.size(), c.bands.size()) << seen;
    for (std::size_t i = 0; i < bands.size(); ++i)
      for (std::size_t j = 0; j < 4; ++j)
        EXPECT_NEAR(bands[i][j], c.bands[i][j], 2) << seen << " band " << i << " value " << j;
  }
  std::filesystem::remove_all(folder);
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
