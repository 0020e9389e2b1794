// zarnex::stamp and zarnex::slip: the payment box added to a page of a PDF
// file with qpdf, as a form XObject drawn after the page's own content, and
// read back from the written file before it is given.
#include <qpdf/Buffer.hh>
// Complete before QPDF.hh, whose members hold it: clang needs it so.
#include <qpdf/JSON.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pdf/box.h"
#include "pdf/free_space.h"
#include "pdf/page_marks.h"
#include "pdf/pdf_file.h"
#include "pdf/scanning.h"
#include "zarnex/pdf.hpp"
#include "zarnex/scan.hpp"

namespace zarnex {
namespace {

constexpr double kPointsPerMm = 72 / 25.4;
// The symbol's side when none is asked for (it grows for larger symbols).
constexpr double kDefaultSideMm = 30;
// Free space is looked for on the page rendered at this resolution, or on
// a page larger than about 1 m^2 at the resolution that keeps it within
// kSightPixels (the render, its marks and their sums then take about
// 50 MB). Below kSightLeastDpi a pixel spans more than 2.5 mm, where thin
// lines and small text fade below what counts as a mark: such a page (of
// more than about 26 m^2, 5 m a side) is refused rather than stamped over
// marks its render lost; a place given in millimetres still stamps it.
constexpr int kSightDpi = 50;
constexpr std::uint64_t kSightPixels = 4'000'000;
constexpr int kSightLeastDpi = 10;
// The read-back renders the symbol alone (its square with the quiet zone,
// from its corner) at the resolution that makes a module this many pixels
// wide, or as near as a whole number of dots per inch comes: the modules'
// edges then fall on the pixels' edges, each module a sharp square of
// pixels, which the reader reads without fail (and, failing, looks again
// larger); a twentieth of the pixels of 300 dpi for the smallest modules.
constexpr double kReadBackPixelsPerModule = 2;
constexpr int kReadBackMinDpi = 72;
constexpr int kReadBackMaxDpi = 300;
// The least distance of a box placed on its own from the page's edge.
constexpr double kEdgeMm = 10;
// Where the box goes on a page of its own and on a slip.
constexpr double kNewPageInsetMm = 15;
// The most bytes the stamped page's streams (content, forms, images) may
// decode to: rendering it reads them all, and a small file may hold a
// stream that inflates without end.
constexpr std::size_t kMaxPageBytes = std::size_t{256} << 20;
// How deep forms may nest within forms on the stamped page.
constexpr int kMaxFormDepth = 12;

using pdf::open;
using pdf::pdf_failure;

// The failure of a stamp that must render a page without the scanning
// library.
std::string unscanned(const pdf::Scanning& calls) {
  return "Stamping needs the scanning library to render pages, which cannot be loaded: " +
         escaped_text(calls.error) + ".";
}

// @a value with @a decimals decimals and a dot, whatever the locale of the
// process: the numbers of a page's operators.
std::string number(double value, int decimals = 0) {
  char text[400];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ec == std::errc() ? result.ptr : text);
}

// The code and the document (as XML, for the text of the box) of the input.
struct Coded {
  Result failure;
  std::string code;
  std::string xml;
};

Coded coded(std::string_view input, const StampOptions& options) {
  Coded out;
  Options reading = options.document;
  reading.with_invoice_id = false;
  if (options.input_is_code) {
    out.code = input;
  } else {
    Result encoded = encode(input, reading);
    if (!encoded) {
      out.failure = std::move(encoded);
      return out;
    }
    out.code = std::move(encoded.output);
  }
  Options writing;
  writing.form = Form::kXml;
  Result decoded = decode(out.code, writing);
  if (!decoded) {
    out.failure = std::move(decoded);
    return out;
  }
  out.xml = std::move(decoded.output);
  return out;
}

// The box laid out for a code, or a failure.
struct Box {
  Result failure;
  pdf::DrawnBox drawn;
  double side = 0;    // of the symbol with its quiet zone, in points
  double module = 0;  // in points
};

Box make_box(const Coded& input, const StampOptions& options, double page_width = 0,
             double page_height = 0, double inset = 0) {
  Box box;
  Options drawing;
  drawing.qr_format = QrFormat::kSvg;
  drawing.qr_module_size = 1;
  drawing.qr_margin = 0;
  Result svg = render_qr(input.code, drawing);
  if (!svg) {
    box.failure = std::move(svg);
    return box;
  }
  pdf::Modules modules;
  if (!pdf::modules_from_svg(svg.output, modules)) {
    box.failure = pdf_failure("The QR symbol cannot be drawn.");
    return box;
  }
  const int across = modules.width + 2 * pdf::kQuietModules;
  const double least_mm = kMinModuleMm * across;
  double side_mm = options.size_mm;
  if (side_mm == 0) side_mm = std::max(kDefaultSideMm, least_mm);
  if (!(side_mm >= least_mm - 1e-9) || !(side_mm <= 300)) {
    box.failure = pdf_failure("A symbol of " + number(side_mm, 1) + " mm is out of range: its " +
                              std::to_string(across) + " modules need " +
                              number(std::ceil(least_mm), 0) + " to 300 mm.");
    return box;
  }
  box.side = side_mm * kPointsPerMm;
  box.module = box.side / across;
  box.drawn = pdf::lay_out_box(modules, pdf::box_text(input.xml), box.side, page_width,
                               page_height, inset);
  if (box.drawn.content.empty()) box.failure = pdf_failure("The box cannot be drawn.");
  return box;
}

// A pipeline that counts the bytes it is given and stops past a bound.
class Counter : public Pipeline {
 public:
  explicit Counter(std::size_t& total) : Pipeline("counter", nullptr), total_(total) {}
  void write(unsigned char const*, size_t length) override {
    total_ += length;
    if (total_ > kMaxPageBytes) throw std::length_error("page too large");
  }
  void finish() override {}

 private:
  std::size_t& total_;
};

// Whether the streams the page draws (its content, and the forms and images
// of its resources, forms within forms) decode to at most kMaxPageBytes,
// and its images hold at most @a max_pixels each.
bool within_bounds(QPDFPageObjectHelper page, std::uint64_t max_pixels) {
  std::size_t total = 0;
  std::set<QPDFObjGen> seen;
  auto decode = [&](QPDFObjectHandle stream) {
    Counter counter(total);
    try {
      stream.pipeStreamData(&counter, 0, qpdf_dl_generalized, true, false);
    } catch (const std::length_error&) {
    }
    return total <= kMaxPageBytes;
  };
  std::vector<QPDFObjectHandle> contents = page.getPageContents();
  for (QPDFObjectHandle& stream : contents) {
    if (!decode(stream)) return false;
  }
  // The resources, breadth first, forms to a bounded depth.
  std::vector<std::pair<QPDFObjectHandle, int>> pending{{page.getAttribute("/Resources", false), 0}};
  while (!pending.empty()) {
    auto [resources, depth] = pending.back();
    pending.pop_back();
    if (!resources.isDictionary()) continue;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) continue;
    for (auto& [name, xobject] : xobjects.ditems()) {
      if (!xobject.isStream()) continue;
      if (xobject.isIndirect() && !seen.insert(xobject.getObjGen()).second) continue;
      QPDFObjectHandle dict = xobject.getDict();
      if (dict.getKey("/Subtype").isNameAndEquals("/Image")) {
        QPDFObjectHandle w = dict.getKey("/Width");
        QPDFObjectHandle h = dict.getKey("/Height");
        if (w.isInteger() && h.isInteger() &&
            (w.getIntValue() < 0 || h.getIntValue() < 0 ||
             static_cast<double>(w.getIntValue()) * static_cast<double>(h.getIntValue()) >
                 static_cast<double>(max_pixels))) {
          return false;
        }
      } else if (dict.getKey("/Subtype").isNameAndEquals("/Form")) {
        if (depth >= kMaxFormDepth) return false;
        pending.emplace_back(dict.getKey("/Resources"), depth + 1);
      }
      if (!decode(xobject)) return false;
    }
  }
  return true;
}

// Whether the file holds a signature: a signature field with a value, or
// the form's flag that says signatures exist.
bool holds_signatures(QPDF& doc) {
  QPDFObjectHandle form = doc.getRoot().getKey("/AcroForm");
  if (!form.isDictionary()) return false;
  QPDFObjectHandle flags = form.getKey("/SigFlags");
  if (flags.isInteger() && (flags.getIntValue() & 1) != 0) return true;
  std::vector<std::pair<QPDFObjectHandle, int>> pending;
  std::set<QPDFObjGen> seen;
  std::size_t visited = 0;
  if (form.getKey("/Fields").isArray()) {
    for (QPDFObjectHandle field : form.getKey("/Fields").aitems()) pending.emplace_back(field, 0);
  }
  while (!pending.empty() && ++visited < 100000) {
    auto [field, depth] = pending.back();
    pending.pop_back();
    if (!field.isDictionary()) continue;
    if (field.isIndirect() && !seen.insert(field.getObjGen()).second) continue;
    if (field.getKey("/FT").isNameAndEquals("/Sig") && field.getKey("/V").isDictionary())
      return true;
    if (field.getKey("/V").isDictionary() && field.getKey("/V").hasKey("/ByteRange"))
      return true;
    if (depth < 32 && field.getKey("/Kids").isArray()) {
      for (QPDFObjectHandle kid : field.getKey("/Kids").aitems()) pending.emplace_back(kid, depth + 1);
    }
  }
  return false;
}

// A page's visible rectangle (its CropBox within its MediaBox) and its
// rotation, 0, 90, 180 or 270 degrees clockwise.
struct View {
  QPDFObjectHandle::Rectangle box;
  int rotate = 0;
  double width() const { return rotate % 180 == 0 ? box.urx - box.llx : box.ury - box.lly; }
  double height() const { return rotate % 180 == 0 ? box.ury - box.lly : box.urx - box.llx; }
};

QPDFObjectHandle::Rectangle normal(QPDFObjectHandle::Rectangle r) {
  return {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
          std::max(r.lly, r.ury)};
}

View view_of(QPDFPageObjectHelper page) {
  View view;
  QPDFObjectHandle media = page.getMediaBox();
  QPDFObjectHandle crop = page.getCropBox();
  QPDFObjectHandle::Rectangle m = media.isRectangle() ? normal(media.getArrayAsRectangle())
                                                       : QPDFObjectHandle::Rectangle(0, 0, 612, 792);
  QPDFObjectHandle::Rectangle c = crop.isRectangle() ? normal(crop.getArrayAsRectangle()) : m;
  view.box = {std::max(m.llx, c.llx), std::max(m.lly, c.lly), std::min(m.urx, c.urx),
              std::min(m.ury, c.ury)};
  if (view.box.urx <= view.box.llx || view.box.ury <= view.box.lly) view.box = m;
  QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
  if (rotate.isInteger()) {
    const long long degrees = ((rotate.getIntValue() % 360) + 360) % 360;
    if (degrees % 90 == 0) view.rotate = static_cast<int>(degrees);
  }
  return view;
}

// The matrix from the box's own space (points, lower-left origin) to the
// page's user space, for the box's lower-left corner at (u, v) of the page
// as the reader sees it.
std::array<double, 6> placement(const View& view, double u, double v) {
  const auto& b = view.box;
  std::array<double, 6> m{};
  switch (view.rotate) {
    case 90: m = {0, 1, -1, 0, b.urx, b.lly}; break;
    case 180: m = {-1, 0, 0, -1, b.urx, b.ury}; break;
    case 270: m = {0, -1, 1, 0, b.llx, b.ury}; break;
    default: m = {1, 0, 0, 1, b.llx, b.lly}; break;
  }
  m[4] += m[0] * u + m[2] * v;
  m[5] += m[1] * u + m[3] * v;
  return m;
}

std::string cm_text(const std::array<double, 6>& m) {
  std::string out;
  for (double value : m) out += number(value, 4) + " ";
  return out + "cm";
}

// The rectangle of @a w x @a h points at (@a x, @a y) of the box's own
// space, in user space.
QPDFObjectHandle::Rectangle user_rectangle(const std::array<double, 6>& m, double x, double y,
                                           double w, double h) {
  const double xs[] = {x, x + w, x, x + w};
  const double ys[] = {y, y, y + h, y + h};
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (int i = 0; i < 4; ++i) {
    const double x = m[0] * xs[i] + m[2] * ys[i] + m[4];
    const double y = m[1] * xs[i] + m[3] * ys[i] + m[5];
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  return {x0, y0, x1, y1};
}

std::string as_text(const Buffer& data) {
  return std::string(reinterpret_cast<const char*>(data.getBuffer()), data.getSize());
}

std::string written(QPDF& doc) {
  // A repaired file's trailer may lack /Size, which the writer copies, not
  // adds; it sets the value.
  if (!doc.getTrailer().hasKey("/Size"))
    doc.getTrailer().replaceKey("/Size", QPDFObjectHandle::newInteger(0));
  QPDFWriter writer(doc);
  writer.setOutputMemory();
  // The file's streams are copied as they are: nothing is decoded and
  // compressed again, so attached files and metadata keep their bytes.
  writer.setDecodeLevel(qpdf_dl_none);
  writer.setCompressStreams(false);
  writer.setObjectStreamMode(qpdf_o_preserve);
  // The same file and code give the same bytes.
  writer.setDeterministicID(true);
  writer.write();
  std::unique_ptr<Buffer> buffer(writer.getBuffer());
  return as_text(*buffer);
}

constexpr char kNotReadBack[] = "The stamped symbol does not read back.";

// Whether the symbol in @a where (user space) of page @a index of the PDF
// file @a pdf reads as @a code: the page alone, cut down to the symbol's
// square, is rendered at @a dpi and scanned.
Result read_back(std::string_view pdf, int index, const QPDFObjectHandle::Rectangle& where,
                 const std::string& code, int dpi, std::uint64_t max_pixels) {
  const pdf::Scanning& calls = pdf::scanning();
  if (!calls) return pdf_failure(unscanned(calls));
  QPDF stamped;
  open(stamped, "stamped", pdf);
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(stamped).getAllPages();
  if (index >= static_cast<int>(pages.size())) return pdf_failure(kNotReadBack);
  // A file of one page is cut down as it is; of more, the page is copied
  // to a file of its own.
  QPDF one;
  QPDF* cut = &stamped;
  QPDFPageObjectHelper page = pages[static_cast<std::size_t>(index)];
  if (pages.size() > 1) {
    one.emptyPDF();
    QPDFPageDocumentHelper(one).addPage(page, false);
    page = QPDFPageDocumentHelper(one).getAllPages().front();
    cut = &one;
  }
  // Its annotations stay: one drawn over the box would hide it from a
  // reader too.
  page.getObjectHandle().replaceKey("/CropBox", QPDFObjectHandle::newFromRectangle(where));
  const std::string bytes = written(*cut);
  ScanOptions options;
  // The file is our own, from one the caller's bound let in: a few bytes
  // over that bound must not stop it being read.
  options.max_file_size = bytes.size();
  options.dpi = dpi;
  options.max_pages = 1;
  options.max_pixels = max_pixels;
  // The modules lie on whole pixels (read_back_dpi()): no smoothing needed.
  options.smooth = false;
  const ScanResult result = calls.scan(bytes, options);
  const bool read = std::any_of(result.symbols.begin(), result.symbols.end(),
                                [&](const ScannedSymbol& symbol) { return symbol.text == code; });
  if (read) return Result();
  // A page the renderer refuses (beyond its work budget) is named with the
  // reason; the page it speaks of is the stamped one, not the cut file's.
  const std::string page_one = "Page 1 ";
  if (result.ok() || result.subject == "No QR symbol found." ||
      result.subject.rfind(page_one, 0) != 0) {
    return pdf_failure(kNotReadBack);
  }
  std::string reason = result.subject;
  reason.replace(0, page_one.size(), "page " + std::to_string(index + 1) + " ");
  return pdf_failure("The stamped symbol does not read back: " + reason);
}

// The resolution the read-back renders a symbol of modules of @a module
// points at.
int read_back_dpi(double module) {
  const double dpi = std::round(kReadBackPixelsPerModule * 72 / module);
  return static_cast<int>(std::clamp(dpi, double{kReadBackMinDpi}, double{kReadBackMaxDpi}));
}

Result stamped(std::string_view pdf, std::string_view input, const StampOptions& options) {
  if (std::optional<Result> refused = pdf::refused_file(pdf, options.max_file_size))
    return std::move(*refused);
  const Coded code = coded(input, options);
  if (!code.failure.ok()) return code.failure;
  Box box = make_box(code, options);
  if (!box.failure.ok()) return box.failure;

  QPDF doc;
  if (std::optional<Result> refused = pdf::open_input(doc, pdf)) return std::move(*refused);
  if (!options.allow_signed && holds_signatures(doc)) {
    return pdf_failure(
        "The PDF file holds digital signatures, which stamping would break.");
  }
  QPDFObjectHandle count = doc.getRoot().getKey("/Pages").getKey("/Count");
  if (count.isInteger() && count.getIntValue() > options.max_pages) {
    return pdf_failure("PDF file of " + std::to_string(count.getIntValue()) +
                       " pages, more than the " + std::to_string(options.max_pages) +
                       " that are read.");
  }
  QPDFPageDocumentHelper pages(doc);
  std::vector<QPDFPageObjectHelper> all = pages.getAllPages();
  const int total = static_cast<int>(all.size());
  if (total > options.max_pages) {
    return pdf_failure("PDF file of " + std::to_string(total) + " pages, more than the " +
                       std::to_string(options.max_pages) + " that are read.");
  }
  if (total == 0) return pdf_failure("The PDF file has no page.");
  // A page tree whose count a damaged file lost is given the count of the
  // pages found: written without one, the stamped file shows no page to a
  // reader that trusts it.
  QPDFObjectHandle tree = doc.getRoot().getKey("/Pages");
  if (tree.isDictionary() && !tree.getKey("/Count").isInteger())
    tree.replaceKey("/Count", QPDFObjectHandle::newInteger(total));
  int number_of_page = options.page == kLastPage ? total : options.page;
  const bool new_page = options.page == kNewPage;
  if (new_page) {
    // A page of the last one's size, unturned.
    QPDFObjectHandle media = all.back().getMediaBox();
    QPDFObjectHandle page = doc.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /Resources << >> >>"));
    page.replaceKey("/MediaBox", media.isRectangle() ? media.shallowCopy()
                                                     : QPDFObjectHandle::parse("[0 0 595 842]"));
    page.replaceKey("/Contents", doc.newStream(""));
    pages.addPage(QPDFPageObjectHelper(page), false);
    all = pages.getAllPages();
    number_of_page = total + 1;
  } else if (number_of_page < 1 || number_of_page > total) {
    return pdf_failure("PDF file of " + std::to_string(total) + " pages has no page " +
                       std::to_string(options.page) + ".");
  }
  const int index = number_of_page - 1;
  QPDFPageObjectHelper page = all[static_cast<std::size_t>(index)];
  // A page that a damaged file lost (read as null or as no dictionary)
  // would take the box nowhere: the stamp would succeed with nothing on it.
  if (!page.getObjectHandle().isDictionary()) {
    return pdf_failure("The PDF file is damaged beyond repair: page " +
                       std::to_string(number_of_page) + " cannot be read.");
  }
  if (!new_page && !within_bounds(page, options.max_pixels)) {
    return pdf_failure("Page " + std::to_string(number_of_page) +
                       " draws more than is read (streams of more than " +
                       std::to_string(kMaxPageBytes >> 20) + " MiB, or a larger image).");
  }
  const View view = view_of(page);
  const double w = box.drawn.width;
  const double h = box.drawn.height;
  const auto mm = [](double points) { return number(points / kPointsPerMm, 0); };
  double u = 0;
  double v = 0;
  if (!options.auto_place) {
    u = options.x_mm * kPointsPerMm;
    v = options.y_mm * kPointsPerMm;
    if (!(u >= 0) || !(v >= 0) || u + w > view.width() + 0.01 || v + h > view.height() + 0.01) {
      return pdf_failure("A box of " + mm(w) + " x " + mm(h) + " mm at " + number(options.x_mm, 1) +
                         "," + number(options.y_mm, 1) + " mm does not fit page " +
                         std::to_string(number_of_page) + " of " + mm(view.width()) + " x " +
                         mm(view.height()) + " mm.");
    }
  } else if (new_page) {
    u = kNewPageInsetMm * kPointsPerMm;
    v = view.height() - kNewPageInsetMm * kPointsPerMm - h;
  } else {
    ScanOptions sight;
    sight.max_pages = options.max_pages;
    sight.max_file_size = options.max_file_size;
    sight.max_pixels = std::min(options.max_pixels, kSightPixels);
    const double square_inches = view.width() / 72 * view.height() / 72;
    const double dpi = std::min<double>(
        kSightDpi, std::floor(std::sqrt(static_cast<double>(sight.max_pixels) / square_inches)));
    if (!(dpi >= kSightLeastDpi)) {
      return pdf_failure("Page " + std::to_string(number_of_page) + " of " + mm(view.width()) +
                         " x " + mm(view.height()) +
                         " mm is too large to find free room on; give the place with "
                         "--stamp_at=X,Y.");
    }
    sight.dpi = static_cast<int>(dpi);
    // The page's marks seen from its content; rendered where that look
    // cannot judge it.
    pdf::PageMarks seen = pdf::page_marks(page, sight.dpi, sight.max_pixels);
    PageImage image;
    if (seen.seen) {
      image = std::move(seen.image);
    } else {
      const pdf::Scanning& calls = pdf::scanning();
      if (!calls) return pdf_failure(unscanned(calls));
      image = calls.render_page(pdf, number_of_page, sight);
    }
    if (!image) return pdf_failure("Page " + std::to_string(number_of_page) + " cannot be rendered.");
    const double per_pixel = view.width() / image.width;  // points
    const double margin = options.margin_mm * kPointsPerMm;
    const int across = static_cast<int>(std::ceil((w + 2 * margin) / per_pixel));
    const int down = static_cast<int>(std::ceil((h + 2 * margin) / per_pixel));
    // The page's edge counts as a mark: a printer leaves a border blank.
    const int border = static_cast<int>(std::ceil(
        std::max(0.0, kEdgeMm * kPointsPerMm - margin) / per_pixel));
    const pdf::Place place = pdf::lowest_free_place(image, across, down, 240, border);
    if (!place.found) {
      return pdf_failure("Page " + std::to_string(number_of_page) + " has no free room for a box of " +
                         mm(w) + " x " + mm(h) + " mm; stamp it on a page of its own with "
                         "--stamp_page=new.");
    }
    u = place.x * per_pixel + margin;
    v = (image.height - place.y - down) * per_pixel + margin;
  }
  const std::array<double, 6> matrix = placement(view, u, v);

  // The box as a form XObject of this file, named anew among the page's
  // resources (a copy of them when another page shares them). It is
  // opaque: no transparency group, which a reader would composite (and
  // which PDF/A-1 forbids).
  QPDFObjectHandle form = pdf::box_form(doc, box.drawn);
  QPDFObjectHandle resources = page.getAttribute("/Resources", true);
  if (!resources.isDictionary()) {
    resources = QPDFObjectHandle::newDictionary();
    page.getObjectHandle().replaceKey("/Resources", resources);
  }
  QPDFObjectHandle xobjects = resources.getKey("/XObject");
  if (xobjects.isDictionary()) {
    xobjects = xobjects.shallowCopy();
  } else {
    xobjects = QPDFObjectHandle::newDictionary();
  }
  resources.replaceKey("/XObject", xobjects);
  int suffix = 0;
  const std::string name = resources.getUniqueResourceName("/ZarnexBox", suffix);
  xobjects.replaceKey(name, form);
  // The page's content stays as it is: a stream before it saves the
  // graphics state, one after it restores it and draws the box.
  page.addPageContents(doc.newStream("q\n"), true);
  page.addPageContents(doc.newStream("\nQ\nq " + cm_text(matrix) + " " + name + " Do Q\n"), false);

  Result result;
  result.output = written(doc);
  if (options.read_back) {
    Result read = read_back(
        result.output, index,
        user_rectangle(matrix, box.drawn.symbol_x, box.drawn.symbol_y, box.side, box.side),
        code.code, read_back_dpi(box.module), options.max_pixels);
    if (!read) return read;
  }
  return result;
}

Result slipped(std::string_view input, const StampOptions& options) {
  const Coded code = coded(input, options);
  if (!code.failure.ok()) return code.failure;
  const bool a6 = options.slip_size == SlipSize::kA6;
  const double width = (a6 ? 105 : 210) * kPointsPerMm;
  const double height = (a6 ? 148 : 297) * kPointsPerMm;
  Box box = make_box(code, options, width, height, (a6 ? 5 : kNewPageInsetMm) * kPointsPerMm);
  if (!box.failure.ok()) return box.failure;
  QPDF doc;
  doc.emptyPDF();
  pdf::add_box_page(doc, box.drawn);
  Result result;
  result.output = written(doc);
  if (options.read_back) {
    Result read = read_back(result.output, 0,
                            {box.drawn.symbol_x, box.drawn.symbol_y,
                             box.drawn.symbol_x + box.side, box.drawn.symbol_y + box.side},
                            code.code, read_back_dpi(box.module), options.max_pixels);
    if (!read) return read;
  }
  return result;
}

using pdf::guarded;

}  // namespace

Result stamp(std::string_view pdf, std::string_view input, const StampOptions& options) {
  return guarded([&] { return stamped(pdf, input, options); });
}

Result slip(std::string_view input, const StampOptions& options) {
  return guarded([&] { return slipped(input, options); });
}

}  // namespace zarnex
