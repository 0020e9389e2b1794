/*
 * Checks find_finder_patterns and symbol_likely together on pictures made by the test helpers. One
 * table-driven test feeds symbols that are scaled, inverted, rotated, blurred, low in contrast or
 * slanted, plus blank, black, noisy and text-like pages, and compares symbol_likely with the
 * expected answer. A second test pins the three corner centres, module widths and row counts of
 * one clean symbol. text_page uses a fixed seed, so every run sees the same boxes.
 */
#include "scan/finder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/scan_pictures.h"

namespace zarnex::scanning {
namespace {

using testing::Picture;

// Copies size and pixels as they stand; the finder reads width × height bytes row by row, so the
// two must agree.
GrayImage gray(const Picture& picture) {
  GrayImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.pixels = picture.pixels;
  return image;
}

// Lines of word-like dark boxes with gaps, as a page of small print
// binarizes: strokes of one width, nothing nested.
Picture text_page(int width, int height, int stroke, std::uint32_t seed) {
  Picture page(width, height);
  std::mt19937 random(seed);
  // Each line is 4 strokes tall with a 2-stroke gap below (a 6-stroke pitch), and a line starts
  // only when its full height fits.
  for (int top = 10; top + 4 * stroke < height; top += 6 * stroke) {
    int x = 10;
    while (x < width - 20 * stroke) {
      const int letters = 2 + static_cast<int>(random() % 8);
      // Letters stand 3 strokes apart. A bar 2 strokes wide overlaps its upright and leaves one
      // stroke of light before the next one, so a row through it shows dark 2, light 1, never
      // 1:1:3:1:1.
      for (int l = 0; l < letters; ++l, x += 3 * stroke) {
        // A letter: an upright, sometimes a bowl or a bar beside it.
        for (int y = top; y < top + 4 * stroke; ++y)
          for (int s = 0; s < stroke; ++s) page.at(x + s, y) = 0;
        if (random() % 2 == 0)
          for (int s = 0; s < stroke; ++s)
            for (int dx = 0; dx < 2 * stroke; ++dx) page.at(x + dx, top + 2 * stroke + s) = 0;
      }
      // This adds to the last letter's step, leaving 4 strokes of light between the last upright
      // of one word and the first of the next.
      x += 2 * stroke;
    }
  }
  return page;
}

TEST(FinderPatterns, SeenWhereTheReaderCouldLook) {
  const std::string code = testing::example_code("invoice.xml");
  const Picture symbol = testing::symbol_picture(code, QrLevel::kM, 2);
  Picture page = text_page(1200, 1600, 2, 7);
  // The only positive case with print around it: a level Q symbol at 3 px per module, pasted at
  // column 700, row 1100 of the 1200 × 1600 page.
  testing::paste(page, testing::symbol_picture(code, QrLevel::kQ, 3), 700, 1100);
  const struct {
    const char* name;
    std::function<Picture()> make;
    bool likely;
  } kCases[] = {
      {"clean, 2 px/module", [&] { return symbol; }, true},
      {"1 px/module", [&] { return testing::symbol_picture(code, QrLevel::kM, 1); }, true},
      {"inverted", [&] { return testing::inverted(symbol); }, true},
      {"rotated 30 degrees", [&] { return testing::rotated(symbol, 30); }, true},
      {"blurred", [&] { return testing::blurred(testing::scaled(symbol, 2), 1); }, true},
      {"low contrast", [&] { return testing::low_contrast(symbol, 90, 170); }, true},
      {"slanted", [&] { return testing::skewed(testing::scaled(symbol, 2), 0.2); }, true},
      {"beside small print", [&] { return page; }, true},
      {"blank", [] { return Picture(800, 600); }, false},
      {"black", [] { return Picture(300, 300, 0); }, false},
      {"small print, 1 px strokes", [] { return text_page(1240, 1754, 1, 1); }, false},
      {"small print, 2 px strokes", [] { return text_page(1240, 1754, 2, 2); }, false},
      {"small print, 3 px strokes", [] { return text_page(1240, 1754, 3, 3); }, false},
      {"noise", [] { return testing::noisy(Picture(400, 400), 60, 5); }, false},
      {"too small", [] { return Picture(5, 5, 0); }, false},
  };
  for (const auto& c : kCases) {
    const std::vector<FinderPattern> patterns = find_finder_patterns(gray(c.make()));
    // The pattern count printed on failure tells a missed symbol from a page of strays that
    // happened to pair.
    EXPECT_EQ(symbol_likely(patterns), c.likely) << c.name << ": " << patterns.size();
  }
}

TEST(FinderPatterns, ThreeCentresOfOneSymbol) {
  // 4 px modules, margin 4: the centres lie 3.5 modules in from the
  // symbol's corners.
  const std::string code = testing::example_code("pay-one-off.xml");
  const auto modules = testing::symbol_modules(code, QrLevel::kM);
  const int side = static_cast<int>(modules.size());
  const std::vector<FinderPattern> patterns =
      find_finder_patterns(gray(testing::symbol_picture(code, QrLevel::kM, 4)));
  // The three corners' patterns, each once (the data modules may hold
  // look-alikes, which the reader's geometry sorts out).
  const int near = (4 + 3) * 4 + 2, far = (4 + side - 4) * 4 + 2;
  const int want[3][2] = {{near, near}, {far, near}, {near, far}};
  for (const auto& corner : want) {
    const auto at = [&](const FinderPattern& p) {
      // A tolerance of 2 px is half a module at this scale.
      return std::abs(p.x - corner[0]) <= 2 && std::abs(p.y - corner[1]) <= 2;
    };
    EXPECT_EQ(std::count_if(patterns.begin(), patterns.end(), at), 1)
        << corner[0] << "," << corner[1];
    const auto found = std::find_if(patterns.begin(), patterns.end(), at);
    if (found != patterns.end()) {
      EXPECT_NEAR(found->module, 4, 0.6);
      EXPECT_GE(found->rows, 10);  // all 12 rows of the centre, but for blur
    }
  }
}

}  // namespace
}  // namespace zarnex::scanning
