#include "scan/symbols.h"

// The 1.4 interface gives a result's text as UTF-8 (std::string) with this.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <climits>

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
    for (const auto& corner : result.position()) {
      left = std::min(left, corner.x);
      top = std::min(top, corner.y);
      right = std::max(right, corner.x);
      bottom = std::max(bottom, corner.y);
    }
    symbol.left = std::clamp(left / scale, 0, image.width - 1);
    symbol.top = std::clamp(top / scale, 0, image.height - 1);
    symbol.right = std::clamp(right / scale, 0, image.width - 1);
    symbol.bottom = std::clamp(bottom / scale, 0, image.height - 1);
    found.push_back(std::move(symbol));
  }
  return found;
}

std::vector<FoundSymbol> find_symbols(const GrayImage& image, bool retry, bool upscale,
                                      std::uint64_t max_upscaled) {
  std::vector<FoundSymbol> found = read_symbols(image, Pass::kPlain);
  if (!retry) return found;
  for (Pass pass : {Pass::kInverted, Pass::kUpscaled, Pass::kGlobalThreshold}) {
    if (!found.empty()) break;
    if (pass == Pass::kUpscaled && (!upscale || image.size() > max_upscaled / 4)) continue;
    found = read_symbols(image, pass);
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
