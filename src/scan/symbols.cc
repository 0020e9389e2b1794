#include "scan/symbols.h"

// The 1.4 interface gives a result's text as UTF-8 (std::string) with this.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "scan/finder.h"

namespace zarnex::scanning {
namespace {

ZXing::DecodeHints hints_for(Pass pass) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setBinarizer(pass == Pass::kGlobalThreshold ? ZXing::Binarizer::GlobalHistogram
                                                    : ZXing::Binarizer::LocalAverage);
  return hints;
}

}  // namespace

std::vector<FoundSymbol> read_symbols(const GrayImage& image, Pass pass) {
  std::vector<FoundSymbol> found;
  if (image.width <= 0 || image.height <= 0) return found;
  GrayImage changed;
  const GrayImage* view = &image;
  int scale = 1;
  if (pass == Pass::kInverted) {
    changed = inverted(image);
    view = &changed;
  } else if (pass == Pass::kUpscaled) {
    changed = upscaled(image);
    view = &changed;
    scale = 2;
  }
  const ZXing::ImageView pixels(view->pixels.data(), view->width, view->height,
                                ZXing::ImageFormat::Lum);
  for (const ZXing::Result& result : ZXing::ReadBarcodes(pixels, hints_for(pass))) {
    if (!result.isValid()) continue;
    FoundSymbol symbol;
    symbol.text = result.text();
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    std::size_t i = 0;
    for (const auto& corner : result.position()) {
      left = std::min(left, corner.x);
      top = std::min(top, corner.y);
      right = std::max(right, corner.x);
      bottom = std::max(bottom, corner.y);
      if (i < symbol.corners.size()) symbol.corners[i++] = {corner.x / scale, corner.y / scale};
    }
    symbol.left = std::clamp(left / scale, 0, image.width - 1);
    symbol.top = std::clamp(top / scale, 0, image.height - 1);
    symbol.right = std::clamp(right / scale, 0, image.width - 1);
    symbol.bottom = std::clamp(bottom / scale, 0, image.height - 1);
    found.push_back(std::move(symbol));
  }
  return found;
}

namespace {

// The most windows looked at for the symbols a whole-image pass missed.
constexpr int kMostWindows = 2000;

// Whether (@a x, @a y) lies within the four corners of @a symbol, or
// within @a slack pixels outside its edges. The corners go round the
// symbol, either way; a symbol turned a little has its corners at a slant,
// and the box around them takes in the corners of its neighbours.
bool within(const FoundSymbol& symbol, double x, double y, double slack) {
  const auto& c = symbol.corners;
  double area = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& p = c[i];
    const auto& q = c[(i + 1) % 4];
    area += static_cast<double>(p[0]) * q[1] - static_cast<double>(q[0]) * p[1];
  }
  if (area == 0) {  // no corners known: the box
    return x >= symbol.left - slack && x <= symbol.right + slack && y >= symbol.top - slack &&
           y <= symbol.bottom + slack;
  }
  const double turn = area > 0 ? 1 : -1;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& p = c[i];
    const auto& q = c[(i + 1) % 4];
    const double ex = q[0] - p[0], ey = q[1] - p[1];
    const double length = std::hypot(ex, ey);
    if (length == 0) continue;
    // The distance of the point inside this edge (negative outside).
    const double inside = turn * (ex * (y - p[1]) - ey * (x - p[0])) / length;
    if (inside < -slack) return false;
  }
  return true;
}

// Whether finder pattern @a pattern belongs to a symbol found already.
bool explained(const FinderPattern& pattern, const std::vector<FoundSymbol>& found) {
  const double slack = std::ceil(pattern.module * 2);
  return std::any_of(found.begin(), found.end(), [&](const FoundSymbol& symbol) {
    return within(symbol, pattern.x, pattern.y, slack);
  });
}


// The part of @a image from (left, top), @a width x @a height (within it),
// the symbols of @a found blanked out: a window shows the reader one
// symbol and little of its neighbours.
GrayImage window(const GrayImage& image, int left, int top, int width, int height,
                 const std::vector<FoundSymbol>& found, std::uint8_t ground) {
  GrayImage out;
  out.reset(width, height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = image.pixels.data() +
                               static_cast<std::size_t>(top + y) * static_cast<std::size_t>(image.width) +
                               static_cast<std::size_t>(left);
    std::copy(from, from + width, out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
  }
  for (const FoundSymbol& symbol : found) {
    const int x0 = std::max(symbol.left - left, 0), x1 = std::min(symbol.right - left, width - 1);
    const int y0 = std::max(symbol.top - top, 0), y1 = std::min(symbol.bottom - top, height - 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (within(symbol, x + left, y + top, 0))
          out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = ground;
  }
  return out;
}

}  // namespace

bool known(const FoundSymbol& symbol, const std::vector<FoundSymbol>& found) {
  const double x = (symbol.left + symbol.right) / 2.0, y = (symbol.top + symbol.bottom) / 2.0;
  return std::any_of(found.begin(), found.end(), [&](const FoundSymbol& other) {
    return other.text == symbol.text && within(other, x, y, 0);
  });
}

std::vector<FoundSymbol> read_all_symbols(const GrayImage& image, Pass pass) {
  std::vector<FoundSymbol> found = read_symbols(image, pass);
  if (found.empty()) return found;
  // Several symbols in one image can pair up the reader's finder patterns
  // wrongly (those of a grid line up in every direction), and it gives up
  // on some. Each finder pattern that no found symbol explains is looked at
  // again in a window around it, of a little more than twice the largest
  // symbol's side, with the symbols found so far blanked out; until a round
  // finds nothing new.
  const std::vector<FinderPattern> patterns = find_finder_patterns(image);
  const std::uint8_t ground = pass == Pass::kInverted ? 0 : 255;
  int windows = 0;
  for (bool more = true; more && windows < kMostWindows;) {
    more = false;
    int side = 0;
    for (const FoundSymbol& symbol : found)
      side = std::max({side, symbol.right - symbol.left, symbol.bottom - symbol.top});
    const int reach = side + side / 4;
    for (const FinderPattern& pattern : patterns) {
      if (windows >= kMostWindows) break;
      if (explained(pattern, found)) continue;
      const int left = std::clamp(pattern.x - reach, 0, image.width - 1);
      const int top = std::clamp(pattern.y - reach, 0, image.height - 1);
      const int right = std::min(pattern.x + reach, image.width);
      const int bottom = std::min(pattern.y + reach, image.height);
      ++windows;
      for (FoundSymbol symbol :
           read_symbols(window(image, left, top, right - left, bottom - top, found, ground), pass)) {
        symbol.left += left;
        symbol.right += left;
        symbol.top += top;
        symbol.bottom += top;
        for (auto& corner : symbol.corners) corner = {corner[0] + left, corner[1] + top};
        if (known(symbol, found)) continue;
        found.push_back(std::move(symbol));
        more = true;
      }
    }
  }
  return found;
}

std::vector<FoundSymbol> find_symbols(const GrayImage& image, bool retry, bool upscale,
                                      std::uint64_t max_upscaled) {
  std::vector<FoundSymbol> found = read_all_symbols(image, Pass::kPlain);
  if (!retry) return found;
  for (Pass pass : {Pass::kInverted, Pass::kUpscaled, Pass::kGlobalThreshold}) {
    if (!found.empty()) break;
    if (pass == Pass::kUpscaled && (!upscale || image.size() > max_upscaled / 4)) continue;
    found = read_all_symbols(image, pass);
  }
  return found;
}

void sort_reading_order(std::vector<FoundSymbol>& symbols) {
  std::stable_sort(symbols.begin(), symbols.end(),
                   [](const FoundSymbol& a, const FoundSymbol& b) { return a.top < b.top; });
  // A row starts at its topmost symbol and takes in every symbol that
  // begins above the lowest middle of the row so far.
  std::size_t start = 0;
  while (start < symbols.size()) {
    std::size_t end = start + 1;
    int row_middle = (symbols[start].top + symbols[start].bottom) / 2;
    while (end < symbols.size() && symbols[end].top <= row_middle) {
      row_middle = std::max(row_middle, (symbols[end].top + symbols[end].bottom) / 2);
      ++end;
    }
    std::stable_sort(symbols.begin() + static_cast<std::ptrdiff_t>(start),
                     symbols.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const FoundSymbol& a, const FoundSymbol& b) { return a.left < b.left; });
    start = end;
  }
}

}  // namespace zarnex::scanning
