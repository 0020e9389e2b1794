#include "scan/symbols.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zarnex::scanning {
namespace {

TEST(GrayImage, InvertedAndUpscaled) {
  GrayImage image;
  image.width = 2;
  image.height = 1;
  image.pixels = {0, 255};
  EXPECT_EQ(inverted(image).pixels, (std::vector<std::uint8_t>{255, 0}));
  const GrayImage big = upscaled(image);
  ASSERT_EQ(big.width, 4);
  ASSERT_EQ(big.height, 2);
  // Edges repeat the border; between the two centres the weights are 3/4
  // and 1/4: 0, 64, 191, 255 on both rows.
  EXPECT_EQ(big.pixels, (std::vector<std::uint8_t>{0, 64, 191, 255, 0, 64, 191, 255}));
  EXPECT_EQ(upscaled(GrayImage()).size(), 0u);
}

FoundSymbol at(const char* text, int left, int top, int size) {
  return FoundSymbol{text, left, top, left + size, top + size};
}

std::string order(std::vector<FoundSymbol> symbols) {
  sort_reading_order(symbols);
  std::string texts;
  for (const FoundSymbol& symbol : symbols) texts += symbol.text;
  return texts;
}

TEST(ReadingOrder, RowsTopToBottomThenLeftToRight) {
  // Two in a row whose tops differ a little, then one lower down.
  EXPECT_EQ(order({at("c", 10, 300, 100), at("b", 400, 10, 100), at("a", 20, 30, 100)}), "abc");
  // A small symbol beside a large one belongs to its row.
  EXPECT_EQ(order({at("b", 300, 80, 20), at("a", 10, 10, 200), at("c", 0, 260, 50)}), "abc");
  // Below the middle of the first, a symbol starts the next row.
  EXPECT_EQ(order({at("a", 300, 0, 100), at("b", 0, 60, 100)}), "ab");
  EXPECT_EQ(order({}), "");
}

TEST(ReadSymbols, NothingInBlankOrEmptyImages) {
  GrayImage blank;
  blank.reset(64, 64);
  EXPECT_TRUE(find_symbols(blank, true, true, 64'000'000).empty());
  EXPECT_TRUE(find_symbols(GrayImage(), true, true, 64'000'000).empty());
}

}  // namespace
}  // namespace zarnex::scanning
