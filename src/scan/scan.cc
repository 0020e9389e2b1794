// zarnex::scan: a file's kind, its pages, the symbols of each page and the
// document of each symbol.
#include "zarnex/scan.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <cmath>
#include <string>
#include <utility>

#include "scan/finder.h"
#include "scan/gray_image.h"
#include "scan/image_file.h"
#include "scan/pdf_budget.h"
#include "scan/pdf_file.h"
#include "scan/pdf_images.h"
#include "scan/symbols.h"

namespace zarnex {
namespace {

constexpr int kScan = static_cast<int>(Error::kScan);

// The largest image the upscaling retry makes: four times its source.
constexpr std::uint64_t kMaxUpscaled = 64'000'000;

// The bounds of the resolution a caller may ask for.
constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 1200;

// A page is first looked at this coarsely (a module of 0.5 mm is three
// pixels), without anti-aliasing, for the finder patterns of a symbol; only
// a page that shows some is rendered at the asked resolution and read.
constexpr double kLookDpi = 150;
// A page of at most this many pixels at the scan's resolution (a label, a
// sticker, a symbol's square cut out) is rendered at once: the coarse look
// at it would cost a good part of its rendering.
constexpr double kSmallPagePixels = 1'000'000;

void fail(ScanResult& result, const std::string& sentence) {
  result.status = kScan;
  result.error = error_text(kScan, sentence);
  result.error_name = error_name(kScan);
  result.subject = sentence;
  result.message = sentence + " ";
  result.symbols.clear();
}

bool in_alphabet(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'V');
  });
}

ScannedSymbol decoded(int page, const scanning::FoundSymbol& found, double scale,
                      const ScanOptions& options) {
  ScannedSymbol symbol;
  symbol.page = page;
  symbol.x = static_cast<int>(std::lround(found.left * scale));
  symbol.y = static_cast<int>(std::lround(found.top * scale));
  symbol.text = found.text;
  symbol.is_code = !symbol.text.empty() && in_alphabet(symbol.text) &&
                   header(symbol.text).ok();
  if (symbol.is_code) {
    Options decoding;
    decoding.form = options.form == Form::kJson ? Form::kJson : Form::kXml;
    symbol.document = decode(symbol.text, decoding);
  } else {
    symbol.document.status = kScan;
    symbol.document.error = error_text(kScan, "The symbol holds no Zarnex code.");
    symbol.document.error_name = error_name(kScan);
    symbol.document.subject = "The symbol holds no Zarnex code.";
    symbol.document.message = "The symbol holds no Zarnex code. ";
  }
  return symbol;
}

void add_page(ScanResult& result, int page, std::vector<scanning::FoundSymbol> found,
              double scale, const ScanOptions& options) {
  scanning::sort_reading_order(found);
  for (const scanning::FoundSymbol& symbol : found)
    result.symbols.push_back(decoded(page, symbol, scale, options));
}

std::uint64_t upscale_bound(const ScanOptions& options) {
  return std::min<std::uint64_t>(kMaxUpscaled, options.max_pixels);
}

void scan_image(std::string_view file, scanning::FileKind kind, const ScanOptions& options,
                ScanResult& result) {
  scanning::ReadImage read = kind == scanning::FileKind::kPng
                             ? scanning::read_png(file, options.max_pixels)
                             : scanning::read_jpeg(file, options.max_pixels);
  if (read.status != scanning::ReadStatus::kOk) return fail(result, read.reason);
  result.pages = 1;
  add_page(result, 1,
           scanning::find_symbols(read.image, options.retry, true, upscale_bound(options)), 1.0,
           options);
}

// The smallest side an image may have and hold a symbol (21 modules).
constexpr int kMinSymbolSide = 21;

// An image read at its own resolution is enlarged (its pixels repeated) up
// to this side, at most kMostEnlarged times: a symbol stored at one or two
// pixels a module is too fine for the finder patterns to be seen.
constexpr int kEnlargedSide = 256;
constexpr int kMostEnlarged = 8;

// Where a point of an image of @a width x @a height pixels lands on the page
// at @a dpi.
void on_page(const scanning::PlacedImage& image, double x, double y, double dpi, double& px,
             double& py) {
  const double u = x / image.width, v = 1 - y / image.height;
  const scanning::Placement& m = image.placement;
  px = (m.a * u + m.c * v + m.e) * dpi / 72;
  py = (m.b * u + m.d * v + m.f) * dpi / 72;
}

// The symbols of the images that page @a placed lists, each read from its
// own pixels, their boxes in pixels of the page at @a dpi.
std::vector<scanning::FoundSymbol> image_symbols(const scanning::PdfImages& images,
                                                 const std::vector<scanning::PlacedImage>& placed,
                                                 double dpi, const ScanOptions& options) {
  std::vector<scanning::FoundSymbol> found;
  for (const scanning::PlacedImage& image : placed) {
    if (std::min(image.width, image.height) < kMinSymbolSide) continue;
    // An image drawn mirrored shows a mirrored symbol, which no reader
    // takes: it is left to the rendered page, as are its results.
    const scanning::Placement& m = image.placement;
    if (m.a * m.d - m.b * m.c >= 0) continue;
    scanning::GrayImage pixels = images.gray(image, options.max_pixels);
    if (pixels.pixels.empty()) continue;
    int factor = 1;
    const int side = std::min(pixels.width, pixels.height);
    while (factor < kMostEnlarged && side * factor < kEnlargedSide &&
           pixels.size() * static_cast<std::uint64_t>((factor + 1) * (factor + 1)) <=
               upscale_bound(options)) {
      ++factor;
    }
    if (factor > 1) pixels = scanning::enlarged(pixels, factor);
    if (!scanning::symbol_likely(scanning::find_finder_patterns(pixels))) continue;
    for (const scanning::FoundSymbol& symbol :
         scanning::find_symbols(pixels, options.retry, true, upscale_bound(options))) {
      // The box around the four corners of the symbol's box, on the page.
      double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
      for (const int x : {symbol.left, symbol.right}) {
        for (const int y : {symbol.top, symbol.bottom}) {
          double px = 0, py = 0;
          on_page(image, static_cast<double>(x) / factor, static_cast<double>(y) / factor, dpi,
                  px, py);
          left = std::min(left, px);
          top = std::min(top, py);
          right = std::max(right, px);
          bottom = std::max(bottom, py);
        }
      }
      const auto pixel = [](double value) {
        return static_cast<int>(std::lround(std::clamp(value, -1e9, 1e9)));
      };
      found.push_back({symbol.text, pixel(left), pixel(top), pixel(right), pixel(bottom)});
    }
  }
  return found;
}

// Whether page @a index, rendered at @a dpi, shows the finder patterns of
// a symbol beside those of @a known (boxes in pixels at @a page_dpi): a
// page of text or a blank one shows none, and costs its coarse rendering
// and one look at each row.
bool symbol_on_page(const scanning::PdfFile& pdf, int index, double dpi, double page_dpi,
                    const std::vector<scanning::FoundSymbol>& known, const ScanOptions& options) {
  double used = dpi;
  const scanning::GrayImage look =
      pdf.render(index, dpi, options.max_pixels, used, false, options.smooth);
  std::vector<scanning::FinderPattern> patterns = scanning::find_finder_patterns(look);
  const double to_page = page_dpi / used;
  std::erase_if(patterns, [&](const scanning::FinderPattern& pattern) {
    const double x = pattern.x * to_page, y = pattern.y * to_page;
    const double slack = pattern.module * 2 * to_page;
    return std::any_of(known.begin(), known.end(), [&](const scanning::FoundSymbol& symbol) {
      return x >= symbol.left - slack && x <= symbol.right + slack && y >= symbol.top - slack &&
             y <= symbol.bottom + slack;
    });
  });
  return scanning::symbol_likely(patterns);
}

// The symbols of page @a index (from 0): those of the images it draws, read
// at their own resolution; then, where the page shows finder patterns
// besides, those of the rendered page.
std::vector<ScannedSymbol> scan_page(const scanning::PdfFile& pdf,
                                     const scanning::PdfImages* images,
                                     const std::vector<scanning::PlacedImage>& placed, int index,
                                     double dpi, const ScanOptions& options) {
  ScanResult page;
  std::vector<scanning::FoundSymbol> symbols;
  if (images && !placed.empty()) symbols = image_symbols(*images, placed, dpi, options);
  const bool small = pdf.square_inches(index) * dpi * dpi <= kSmallPagePixels;
  if (small || symbol_on_page(pdf, index, kLookDpi, dpi, symbols, options)) {
    double used = dpi;
    const scanning::GrayImage image =
        pdf.render(index, dpi, options.max_pixels, used, options.smooth, options.smooth);
    std::vector<scanning::FoundSymbol> found =
        scanning::find_symbols(image, options.retry, false, upscale_bound(options));
    double scale = dpi / used;
    // A page that gave nothing is rendered once more at twice the
    // resolution (within the bound), in place of upscaling the image: small
    // symbols and symbols drawn with thin gaps come out cleaner so.
    if (found.empty() && options.retry && used == dpi) {
      double finer = dpi;
      const scanning::GrayImage fine =
          pdf.render(index, dpi * 2, options.max_pixels, finer, options.smooth, options.smooth);
      if (finer > dpi) {
        found = scanning::read_all_symbols(fine, scanning::Pass::kPlain);
        scale = dpi / finer;
      }
    }
    // In pixels at the page's resolution, beside those of the images.
    const std::vector<scanning::FoundSymbol> pictured = symbols;
    for (scanning::FoundSymbol& symbol : found) {
      for (int* side : {&symbol.left, &symbol.top, &symbol.right, &symbol.bottom})
        *side = static_cast<int>(std::lround(*side * scale));
      if (!scanning::known(symbol, pictured)) symbols.push_back(std::move(symbol));
    }
  }
  add_page(page, index + 1, std::move(symbols), 1.0, options);
  return std::move(page.symbols);
}

void scan_pdf(std::string_view file, const ScanOptions& options, ScanResult& result) {
  scanning::PdfFile pdf;
  std::string reason;
  if (!pdf.open(file, reason)) return fail(result, reason);
  const int pages = pdf.pages();
  if (pages > options.max_pages) {
    return fail(result, "PDF file of " + std::to_string(pages) + " pages, more than the " +
                            std::to_string(options.max_pages) + " that are read.");
  }
  scanning::PdfSurvey survey = scanning::survey_pdf(file, options.max_pixels);
  if (!survey.fault.empty()) return fail(result, survey.fault);
  survey.images.resize(static_cast<std::size_t>(std::max(pages, 0)));
  result.pages = pages;
  const double dpi = std::clamp(options.dpi, kMinDpi, kMaxDpi);
  std::vector<std::vector<ScannedSymbol>> by_page(static_cast<std::size_t>(std::max(pages, 0)));
  // Each thread renders with a document of its own (poppler's are not
  // shared between threads), reads images with one of its own (opened for
  // the first page that draws any) and takes the next page not yet taken:
  // one page's images per thread at a time.
  std::atomic<int> next{0};
  std::mutex failed;
  std::exception_ptr failure;
  const auto work = [&](const scanning::PdfFile& own) {
    try {
      std::unique_ptr<scanning::PdfImages> images;
      for (int index; (index = next++) < pages;) {
        const auto at = static_cast<std::size_t>(index);
        if (!images && !survey.images[at].empty()) {
          images = std::make_unique<scanning::PdfImages>();
          images->open(file);
        }
        by_page[at] = scan_page(own, images.get(), survey.images[at], index, dpi, options);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failed);
      if (!failure) failure = std::current_exception();
      next = pages;
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (int t = 1; t < std::min(options.threads, pages); ++t) {
      helpers.emplace_back([&] {
        scanning::PdfFile own;
        std::string unused;
        if (own.open(file, unused)) work(own);
      });
    }
    work(pdf);
  }
  if (failure) std::rethrow_exception(failure);
  for (std::vector<ScannedSymbol>& symbols : by_page)
    std::move(symbols.begin(), symbols.end(), std::back_inserter(result.symbols));
}

}  // namespace

ScanResult scan(std::string_view file, const ScanOptions& options) {
  ScanResult result;
  if (file.size() > options.max_file_size) {
    fail(result, "File of " + std::to_string(file.size()) + " bytes, more than the " +
                     std::to_string(options.max_file_size) + " that are read.");
    return result;
  }
  const scanning::FileKind kind = scanning::file_kind(file);
  switch (kind) {
    case scanning::FileKind::kUnknown:
      fail(result, "Not a PNG, JPEG or PDF file.");
      return result;
    case scanning::FileKind::kPng:
    case scanning::FileKind::kJpeg:
      scan_image(file, kind, options, result);
      break;
    case scanning::FileKind::kPdf:
      scan_pdf(file, options, result);
      break;
  }
  if (result.status == 0 && result.symbols.empty()) fail(result, "No QR symbol found.");
  return result;
}

}  // namespace zarnex
