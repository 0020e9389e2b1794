/*
 * Turns a multipart stamp request into a StampJob, flattens that job into bytes for a worker and
 * back, and renders a preview page of a stamped file as a PNG image. read_stamp_parts leaves the
 * job's views pointing into the request body. pack_stamp_job writes the options as twelve numbers
 * on one line, followed by the raw PDF and input bytes. unpack_stamp_job rebuilds views into that
 * packed buffer, so the buffer must outlive the job. preview_page picks and renders a page, and
 * png_file encodes its 8-bit pixels through cairo.
 */
#include "serve/stamp.h"

#include <cairo.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "serve/multipart.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::serve {
namespace {

// Strips spaces, tabs, CR and LF from both ends and returns a view into the same text; text that
// is all blanks becomes empty.
std::string_view trim_blanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The form of a document part: by its type, else by its first byte.
Form document_form(const FormPart& part) {
  if (part.type == "application/json") return Form::kJson;
  if (part.type == "application/xml" || part.type == "text/xml") return Form::kXml;
  // Without a recognised type, a part whose first non-blank byte is '{' is JSON; anything else, an
  // empty part included, is XML.
  const std::string_view text = trim_blanks(part.data);
  return !text.empty() && text.front() == '{' ? Form::kJson : Form::kXml;
}

// The numbers of a packed job's first line (see pack_stamp_job()).
constexpr std::size_t kPackedNumbers = 12;

struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// The cairo write callback of png_file: the closure is the string being built, and it always
// reports success, so every chunk cairo writes ends up appended.
cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string read_stamp_parts(std::string_view content_type, std::string_view body,
                             StampJob& job) {
  std::vector<FormPart> parts;
  if (std::string error = read_form(content_type, body, parts); !error.empty()) return error;
  const FormPart* pdf = nullptr;
  const FormPart* input = nullptr;
  for (const FormPart& part : parts) {
    // "document" and "code" share one slot, so sending both, or either one twice, is caught by the
    // duplicate check below.
    const FormPart** slot = part.name == "pdf" ? &pdf
                            : part.name == "document" || part.name == "code" ? &input
                                                                             : nullptr;
    if (slot == nullptr)
      return "Unknown part '" + escaped_text(part.name) +
             "': expected pdf, and document or code.";
    if (*slot != nullptr)
      return "The parts document and code go one at a time, and pdf once.";
    *slot = &part;
  }
  if (pdf == nullptr || input == nullptr)
    return "The body needs a part pdf (the PDF file) and a part document (an XML or JSON "
           "document) or code (a code).";
  // These are views into the body, so the body must outlive the job.
  job.pdf = pdf->data;
  job.options.input_is_code = input->name == "code";
  if (job.options.input_is_code) {
    // A code loses the blanks around it; a document is kept byte for byte.
    job.input = trim_blanks(input->data);
  } else {
    job.input = input->data;
    job.options.document.form = document_form(*input);
  }
  return {};
}

std::string pack_stamp_job(const StampJob& job) {
  const StampOptions& o = job.options;
  // The order here is the format: unpack_stamp_job reads these by index, so both lists must change
  // together.
  const double numbers[] = {static_cast<double>(o.page),
                            o.auto_place ? 1.0 : 0.0,
                            o.x_mm,
                            o.y_mm,
                            o.size_mm,
                            o.read_back ? 1.0 : 0.0,
                            o.document.strict ? 1.0 : 0.0,
                            o.document.form == Form::kJson ? 1.0 : 0.0,
                            o.input_is_code ? 1.0 : 0.0,
                            job.preview ? 1.0 : 0.0,
                            static_cast<double>(o.max_file_size),
                            static_cast<double>(job.pdf.size())};
  static_assert(std::size(numbers) == kPackedNumbers);
  std::string packed;
  for (double n : numbers) {
    char text[32];
    // to_chars writes the shortest text from which from_chars gets back the very same double, so
    // 12.5 travels as "12.5" and returns exact.
    const auto result = std::to_chars(text, text + sizeof text, n);
    packed.append(text, result.ptr).push_back(' ');
  }
  // The last separator becomes a newline, e.g. "1 0 10 20 15 0 0 0 0 1 1048576 5000\n", followed
  // by the 5000 PDF bytes and then the input.
  packed.back() = '\n';
  // There is no separator between the PDF and the input: the last number, the PDF's size, is what
  // splits them again.
  packed.append(job.pdf).append(job.input);
  return packed;
}

bool unpack_stamp_job(std::string_view packed, StampJob& job) {
  double numbers[kPackedNumbers];
  const char* at = packed.data();
  const char* const end = packed.data() + packed.size();
  for (double& n : numbers) {
    // A number that ends the buffer is refused, since a separator must follow it; the single byte
    // skipped is not checked except for the last one.
    const auto result = std::from_chars(at, end, n);
    if (result.ec != std::errc() || result.ptr == end) return false;
    at = result.ptr + 1;
  }
  const double* n = numbers;
  // The bytes after the newline: the PDF followed by the input.
  const std::size_t rest = static_cast<std::size_t>(end - at);
  // Whole numbers within their ranges (no cast below can overflow).
  auto whole = [](double x, double low, double high) {
    // NaN fails every comparison, and a fraction fails the round trip through int64.
    return x >= low && x <= high && x == static_cast<double>(static_cast<std::int64_t>(x));
  };
  // The twelfth number must end the line. The PDF's size may not pass the bytes left, so both
  // views stay inside packed: with rest 5100 and n[11] 5000, the PDF gets 5000 bytes and the input
  // 100.
  if (at[-1] != '\n' || !whole(n[0], kLastPage, 1e9) || !whole(n[10], 0, 0x1p53) ||
      !whole(n[11], 0, static_cast<double>(rest)))
    return false;
  StampOptions& o = job.options;
  o.page = static_cast<int>(n[0]);
  o.auto_place = n[1] != 0;
  o.x_mm = n[2];
  o.y_mm = n[3];
  o.size_mm = n[4];
  o.read_back = n[5] != 0;
  o.document.strict = n[6] != 0;
  o.document.form = n[7] != 0 ? Form::kJson : Form::kXml;
  o.input_is_code = n[8] != 0;
  job.preview = n[9] != 0;
  o.max_file_size = static_cast<std::size_t>(n[10]);
  const auto pdf_size = static_cast<std::size_t>(n[11]);
  job.pdf = std::string_view(at, pdf_size);
  job.input = std::string_view(at + pdf_size, rest - pdf_size);
  return true;
}

PageImage preview_page(std::string_view pdf, int page) {
  ScanOptions options;
  // The file is the stamp's own, grown a little from one the request's
  // bound let in: it is shown whatever its size.
  options.max_file_size = pdf.size();
  options.dpi = kPreviewDpi;
  options.max_pixels = kPreviewPixels;
  // A positive page is rendered as asked; the others (kLastPage, kNewPage) mean the last page,
  // whose number must be found first.
  if (page > 0) return render_page(pdf, page, options);
  // The last page: its number is known once the file is read (at the
  // least resolution, the page's image is not looked at).
  ScanOptions count = options;
  count.dpi = 1;
  const PageImage first = render_page(pdf, 1, count);
  // A failed render of page 1 is returned as it is.
  if (!first) return first;
  return render_page(pdf, first.pages, options);
}

std::string png_file(const PageImage& image) {
  // The pixel count must equal width times height, so the row copies below stay inside the vector.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
    return {};
  // An 8-bit alpha surface is written as a gray PNG image, its values as
  // they are.
  const std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_image_surface_create(CAIRO_FORMAT_A8, image.width, image.height));
  // A failed create still gives a surface, an error one, so its status is what tells.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
  // Cairo requires a flush before its data is written directly, and mark_dirty after, so that it
  // sees the new pixels.
  cairo_surface_flush(surface.get());
  unsigned char* rows = cairo_image_surface_get_data(surface.get());
  // A row's stride can be longer than its width (A8 rows are padded, e.g. width 10 gives stride
  // 12), so the rows are copied one by one.
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.height; ++y)
    std::memcpy(rows + static_cast<std::size_t>(y) * stride,
                image.pixels.data() + static_cast<std::size_t>(y) * image.width, image.width);
  cairo_surface_mark_dirty(surface.get());
  std::string png;
  // The PNG bytes accumulate in png through append_png; any failure gives an empty string.
  if (cairo_surface_write_to_png_stream(surface.get(), append_png, &png) != CAIRO_STATUS_SUCCESS)
    return {};
  return png;
}

}  // namespace zarnex::serve
