#include "scan/pdf_file.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

namespace zarnex::scanning {
namespace {

// poppler writes its complaints about damaged files to standard error
// unless given a function of its own; they are dropped here, since the
// outcome of each page is reported where it is found.
void quiet(const std::string&, void*) {}

void silence_poppler() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function(quiet, nullptr); });
}

}  // namespace

struct PdfFile::State {
  std::unique_ptr<poppler::document> document;
};

PdfFile::PdfFile() : state_(std::make_unique<State>()) {}
PdfFile::~PdfFile() = default;

bool PdfFile::open(std::string_view bytes, std::string& reason) {
  silence_poppler();
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    reason = "Not a readable PDF file: too large.";
    return false;
  }
  state_->document.reset(poppler::document::load_from_raw_data(
      bytes.data(), static_cast<int>(bytes.size())));
  if (!state_->document) {
    reason = "Not a readable PDF file.";
    return false;
  }
  if (state_->document->is_locked()) {
    state_->document.reset();
    reason = "The PDF file is locked with a password.";
    return false;
  }
  return true;
}

int PdfFile::pages() const {
  return state_->document ? state_->document->pages() : 0;
}

double PdfFile::square_inches(int index) const {
  std::unique_ptr<poppler::page> page(state_->document->create_page(index));
  if (!page) return 0;
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  const double area = std::abs(box.width()) / 72.0 * std::abs(box.height()) / 72.0;
  return std::isfinite(area) ? area : 0;
}

GrayImage PdfFile::render(int index, double dpi, std::uint64_t max_pixels, double& used_dpi,
                          bool smooth_text, bool smooth_shapes) const {
  GrayImage out;
  used_dpi = dpi;
  std::unique_ptr<poppler::page> page(state_->document->create_page(index));
  if (!page) return out;
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  const double width_in = std::abs(box.width()) / 72.0;
  const double height_in = std::abs(box.height()) / 72.0;
  if (!(width_in > 0) || !(height_in > 0)) return out;
  // A page of W x H inches at D dpi takes W*H*D^2 pixels; a larger page is
  // rendered at a lower resolution rather than not at all. A tiny margin
  // keeps the rounding of the renderer within the bound.
  const double most = std::sqrt(static_cast<double>(max_pixels) / (width_in * height_in));
  if (dpi > most) used_dpi = std::floor(most * 0.999);
  if (used_dpi < 1) return out;
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  // Shapes are smoothed but when asked not to be: without it, the squares
  // of a printed symbol's modules, a few pixels each, come out with gaps
  // and holes unless they lie on whole pixels.
  renderer.set_render_hints((smooth_shapes ? poppler::page_renderer::antialiasing : 0) |
                            (smooth_text ? poppler::page_renderer::text_antialiasing : 0));
  poppler::image image = renderer.render_page(page.get(), used_dpi, used_dpi);
  if (!image.is_valid() || image.width() <= 0 || image.height() <= 0) return out;
  const std::uint64_t pixels = static_cast<std::uint64_t>(image.width()) *
                               static_cast<std::uint64_t>(image.height());
  if (pixels > max_pixels) return out;
  out.width = image.width();
  out.height = image.height();
  out.pixels.resize(out.size());
  // Rows of the rendered image may be padded: bytes_per_row is the stride.
  const char* data = image.const_data();
  const auto stride = static_cast<std::size_t>(image.bytes_per_row());
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width),
                data + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(out.width));
  }
  return out;
}

}  // namespace zarnex::scanning
