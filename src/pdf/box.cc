// The payment box: the symbol's modules taken from its SVG drawing, the
// lines of text taken from the decoded document, both drawn with cairo and
// pango as vector paths and text with an embedded font subset.
#include "pdf/box.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace zarnex::pdf {
namespace {

// Reads a whole number at @a at, moving past it.
bool read_number(std::string_view text, std::size_t& at, int& value) {
  const char* first = text.data() + at;
  auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (ec != std::errc() || value < 0) return false;
  at += static_cast<std::size_t>(end - first);
  return true;
}

bool skip(std::string_view text, std::size_t& at, std::string_view expected) {
  if (text.substr(at, expected.size()) != expected) return false;
  at += expected.size();
  return true;
}

// The text of the first element @a name in @a xml, its five escapes
// undone; empty when there is none.
std::string first_text(std::string_view xml, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::size_t start = xml.find(open);
  if (start == std::string_view::npos) return {};
  const std::size_t from = start + open.size();
  const std::size_t end = xml.find('<', from);
  if (end == std::string_view::npos) return {};
  const std::string_view raw = xml.substr(from, end - from);
  static constexpr std::pair<std::string_view, char> kEscapes[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    bool replaced = false;
    if (raw[i] == '&') {
      for (const auto& [escape, c] : kEscapes) {
        if (raw.substr(i, escape.size()) == escape) {
          out += c;
          i += escape.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += raw[i++];
  }
  return out;
}

std::string in_groups_of_four(std::string_view iban) {
  std::string out;
  for (std::size_t i = 0; i < iban.size(); ++i) {
    if (i > 0 && i % 4 == 0) out += ' ';
    out += iban[i];
  }
  return out;
}

// The owner of a C library's object: @a release frees it.
template <auto release>
struct Release {
  template <typename T>
  void operator()(T* object) const {
    release(object);
  }
};
template <typename T, auto release>
using Owned = std::unique_ptr<T, Release<release>>;
using Layout = Owned<PangoLayout, g_object_unref>;

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The fonts the box is drawn with: a font map of the thread's own over a
// fontconfig configuration that knows the box's font files alone (no system
// configuration is read), released when the thread ends. Where the files
// are missing, pango's default map stands in.
class Fonts {
 public:
  Fonts() {
    config_ = FcConfigCreate();
    bool found = config_ != nullptr;
    for (const char* file : {ZARNEX_BOX_FONT_DIR "/LiberationSans-Regular.ttf",
                             ZARNEX_BOX_FONT_DIR "/LiberationSans-Bold.ttf"}) {
      found = found && FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(file));
    }
    if (!found) return;
    map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (map_ != nullptr) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config_);
  }
  ~Fonts() {
    if (map_ != nullptr) g_object_unref(map_);
    if (config_ != nullptr) FcConfigDestroy(config_);
  }
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // A context for @a cairo's drawing.
  PangoContext* context(cairo_t* cairo) const {
    if (map_ == nullptr) return pango_cairo_create_context(cairo);
    PangoContext* context = pango_font_map_create_context(map_);
    pango_cairo_update_context(cairo, context);
    return context;
  }

 private:
  FcConfig* config_ = nullptr;
  PangoFontMap* map_ = nullptr;
};

Layout make_layout(cairo_t* cairo, const char* font, const std::string& text) {
  thread_local const Fonts fonts;
  const Owned<PangoContext, g_object_unref> context(fonts.context(cairo));
  // Sizes in points: the PDF surface's unit.
  pango_cairo_context_set_resolution(context.get(), 72);
  Layout layout(pango_layout_new(context.get()));
  const Owned<PangoFontDescription, pango_font_description_free> description(
      pango_font_description_from_string(font));
  pango_layout_set_font_description(layout.get(), description.get());
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  return layout;
}

void layout_size(PangoLayout* layout, double& width, double& height) {
  int w = 0;
  int h = 0;
  pango_layout_get_size(layout, &w, &h);
  width = static_cast<double>(w) / PANGO_SCALE;
  height = static_cast<double>(h) / PANGO_SCALE;
}

}  // namespace

bool modules_from_svg(std::string_view svg, Modules& modules) {
  std::size_t at = svg.find("viewBox=\"0 0 ");
  if (at == std::string_view::npos) return false;
  at += 13;
  int side = 0;
  if (!read_number(svg, at, side) || side <= 0 || side > 200) return false;
  at = svg.find(" d=\"", at);
  if (at == std::string_view::npos) return false;
  at += 4;
  modules.width = side;
  modules.dark.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
  while (at < svg.size() && svg[at] == 'M') {
    ++at;
    int x = 0;
    int y = 0;
    int run = 0;
    int back = 0;
    if (!read_number(svg, at, x) || !skip(svg, at, " ") || !read_number(svg, at, y) ||
        !skip(svg, at, "h") || !read_number(svg, at, run) || !skip(svg, at, "v1h-") ||
        !read_number(svg, at, back) || !skip(svg, at, "z") || back != run || y >= side ||
        run == 0 || x + run > side) {
      return false;
    }
    for (int i = x; i < x + run; ++i) {
      modules.dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                   static_cast<std::size_t>(i)] = 1;
    }
  }
  return skip(svg, at, "\"");
}

BoxText box_text(std::string_view xml) {
  BoxText text;
  text.heading = "Pay with the Zarnex code";
  const bool invoice = xml.find("<MonetarySummary>") != std::string_view::npos;
  const std::string amount = first_text(xml, invoice ? "PayableAmount" : "Amount");
  const std::string currency =
      first_text(xml, invoice ? "LocalCurrencyCode" : "CurrencyCode");
  if (!amount.empty()) text.lines.emplace_back("Amount", amount + (currency.empty() ? "" : " " + currency));
  if (const std::string iban = first_text(xml, "IBAN"); !iban.empty())
    text.lines.emplace_back("Account", in_groups_of_four(iban));
  if (const std::string due = first_text(xml, "PaymentDueDate"); !due.empty())
    text.lines.emplace_back("Due date", due);
  if (const std::string symbol = first_text(xml, "VariableSymbol"); !symbol.empty())
    text.lines.emplace_back("Variable symbol", symbol);
  if (const std::string id = first_text(xml, "InvoiceID"); !id.empty())
    text.lines.emplace_back("Invoice", id);
  return text;
}

DrawnBox draw_box(const Modules& modules, const BoxText& text, double side,
                  double page_width, double page_height, double inset) {
  DrawnBox box;
  std::string bytes;
  const Owned<cairo_surface_t, cairo_surface_destroy> surface(
      cairo_pdf_surface_create_for_stream(append, &bytes, 100, 100));
  const Owned<cairo_t, cairo_destroy> cairo(cairo_create(surface.get()));
  cairo_t* cr = cairo.get();

  const double module = side / (modules.width + 2 * kQuietModules);
  const double quiet = module * kQuietModules;
  const double gap = 2 * 72 / 25.4;

  // The text, laid out first to size the box: the heading, then a column
  // of labels and a column of values.
  Layout heading = make_layout(cr, "Liberation Sans Bold 9", text.heading);
  std::vector<Layout> labels;
  std::vector<Layout> values;
  double heading_w = 0;
  double heading_h = 0;
  layout_size(heading.get(), heading_w, heading_h);
  double label_w = 0;
  double value_w = 0;
  double lines_h = 0;
  std::vector<double> line_h;
  for (const auto& [label, value] : text.lines) {
    labels.push_back(make_layout(cr, "Liberation Sans 8", label + ":"));
    values.push_back(make_layout(cr, "Liberation Sans Bold 8", value));
    double w = 0;
    double h = 0;
    layout_size(labels.back().get(), w, h);
    label_w = std::max(label_w, w);
    double vw = 0;
    double vh = 0;
    layout_size(values.back().get(), vw, vh);
    value_w = std::max(value_w, vw);
    line_h.push_back(std::max(h, vh) * 1.15);
    lines_h += line_h.back();
  }
  const double text_w = std::max(heading_w, label_w + 4 + value_w);
  box.width = side + gap + text_w + quiet;
  box.height = std::max(side, quiet + heading_h * 1.3 + lines_h + quiet);
  const bool slip = page_width > 0 && page_height > 0;
  cairo_pdf_surface_set_size(surface.get(), slip ? page_width : box.width,
                             slip ? page_height : box.height);
  if (slip) cairo_translate(cr, inset, inset);

  // The ground and a hairline frame, then the symbol's dark modules as one
  // path of rectangles, a run of modules in a row to each.
  cairo_rectangle(cr, 0, 0, box.width, box.height);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, 0.5);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const double top = (box.height - side) / 2;
  for (int y = 0; y < modules.width; ++y) {
    for (int x = 0; x < modules.width;) {
      if (!modules.at(x, y)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < modules.width && modules.at(x, y)) ++x;
      cairo_rectangle(cr, quiet + start * module, top + quiet + y * module,
                      (x - start) * module, module);
    }
  }
  cairo_fill(cr);

  double y = quiet;
  const double left = side + gap;
  cairo_move_to(cr, left, y);
  pango_cairo_show_layout(cr, heading.get());
  y += heading_h * 1.3;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    cairo_move_to(cr, left, y);
    pango_cairo_show_layout(cr, labels[i].get());
    cairo_move_to(cr, left + label_w + 4, y);
    pango_cairo_show_layout(cr, values[i].get());
    y += line_h[i];
  }
  cairo_show_page(cr);
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
  box.pdf = std::move(bytes);
  return box;
}

}  // namespace zarnex::pdf
