#ifndef ZARNEX_SCAN_SYMBOLS_H_
#define ZARNEX_SCAN_SYMBOLS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/gray_image.h"

namespace zarnex::scanning {

/// A QR symbol found in an image: its text and the box around its four
/// corners, in pixels of the image it was found in; and the corners
/// themselves (x, y), which stand at a slant when the symbol does.
struct FoundSymbol {
  std::string text;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  std::array<std::array<int, 2>, 4> corners{};
};

/// The ways of looking at an image, tried in this order until one finds a
/// symbol: as it is; inverted (light symbols on a dark ground, which the
/// reader does not try by itself); upscaled twice (small or blurred
/// modules); with the binarizer that takes one threshold for the whole image
/// instead of one per neighbourhood (uneven contrast, noise).
enum class Pass { kPlain, kInverted, kUpscaled, kGlobalThreshold };

/// Reads the QR symbols of @a image in one pass. Boxes are given in pixels
/// of @a image whatever the pass looked at.
std::vector<FoundSymbol> read_symbols(const GrayImage& image, Pass pass);

/// Whether @a symbol is one of @a found: the same text, its centre within
/// the other's corners (within its box when it has none).
bool known(const FoundSymbol& symbol, const std::vector<FoundSymbol>& found);

/// Reads every QR symbol of @a image in one pass: the reader's own search
/// of the whole image, then windows around the finder patterns that no
/// symbol found explains, until no new symbol turns up.
std::vector<FoundSymbol> read_all_symbols(const GrayImage& image, Pass pass);

/// The passes in order until one finds a symbol; with @a retry false only
/// the plain pass. Upscaling is skipped when @a upscale is false (a PDF
/// page, which is rendered again at a higher resolution instead) and for
/// images above @a max_upscaled / 4 pixels, to keep memory bounded.
std::vector<FoundSymbol> find_symbols(const GrayImage& image, bool retry, bool upscale,
                                      std::uint64_t max_upscaled);

/// Sorts symbols into reading order: rows from top to bottom (symbols whose
/// boxes share height on the page are one row), left to right in a row.
void sort_reading_order(std::vector<FoundSymbol>& symbols);

}  // namespace zarnex::scanning

#endif  // ZARNEX_SCAN_SYMBOLS_H_
