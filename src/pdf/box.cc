// The payment box: the symbol's modules taken from its SVG drawing, the
// lines of text taken from the decoded document, both drawn with cairo as
// vector paths and text with an embedded font subset.
#include "pdf/box.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <charconv>
#include <cmath>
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

// An amount as people read it on a payment slip: at least two decimals
// ("1250.4" is "1250.40", "12" is "12.00"); the digits are kept as the
// document has them, and a text that is not a plain decimal is left as it is.
std::string amount_for_people(std::string amount) {
  const std::size_t point = amount.find('.');
  const std::size_t digits = amount.size() - (amount.substr(0, 1) == "-" ? 1 : 0) -
                             (point == std::string::npos ? 0 : 1);
  if (digits == 0 || amount.find_first_not_of("-.0123456789", 0) != std::string::npos ||
      amount.find('-', 1) != std::string::npos ||
      (point != std::string::npos && amount.find('.', point + 1) != std::string::npos))
    return amount;
  if (point == std::string::npos) return amount + ".00";
  return amount.append(point + 3 > amount.size() ? point + 3 - amount.size() : 0, '0');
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

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The box's two faces, Liberation Sans and its bold, read from their files
// with FreeType once for the process: no font configuration is looked up
// (fontconfig's start alone cost more than drawing the box). They are kept
// for the life of the process, as cairo keeps the fonts it has used.
class Fonts {
 public:
  static const Fonts& get() {
    static const Fonts* fonts = new Fonts;
    return *fonts;
  }

  /// The regular or the bold face; null when its file could not be read.
  cairo_font_face_t* face(bool bold) const { return bold ? bold_ : regular_; }

 private:
  Fonts() {
    if (FT_Init_FreeType(&library_) != 0) return;
    regular_ = load(ZARNEX_BOX_FONT_DIR "/LiberationSans-Regular.ttf");
    bold_ = load(ZARNEX_BOX_FONT_DIR "/LiberationSans-Bold.ttf");
  }

  // A cairo face over the file's FreeType face, which it releases when
  // cairo lets it go.
  cairo_font_face_t* load(const char* file) const {
    FT_Face face = nullptr;
    if (FT_New_Face(library_, file, 0, &face) != 0) return nullptr;
    cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
    static const cairo_user_data_key_t key{};
    if (cairo_font_face_set_user_data(font, &key, face, [](void* f) {
          FT_Done_Face(static_cast<FT_Face>(f));
        }) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(font);
      FT_Done_Face(face);
      return nullptr;
    }
    return font;
  }

  FT_Library library_ = nullptr;
  cairo_font_face_t* regular_ = nullptr;
  cairo_font_face_t* bold_ = nullptr;
};

// One line of text in one face and size: what it measures, to be drawn with
// its top-left corner at a point.
struct Line {
  std::string text;
  bool bold = false;
  double size = 0;
  double width = 0;
  double height = 0;  // ascent and descent
  double ascent = 0;
};

// Selects the line's face and size on @a cairo. False when the font file
// could not be read: the box is then not drawn.
bool select(cairo_t* cairo, const Line& line) {
  cairo_font_face_t* face = Fonts::get().face(line.bold);
  if (face == nullptr) return false;
  cairo_set_font_face(cairo, face);
  cairo_set_font_size(cairo, line.size);
  return true;
}

// Measures the line, its control characters (a line break in a value)
// made spaces first: each line of the box is one line.
bool measure(cairo_t* cairo, Line& line) {
  std::replace_if(line.text.begin(), line.text.end(),
                  [](char c) { return c >= 0 && c < ' '; }, ' ');
  if (!select(cairo, line)) return false;
  cairo_font_extents_t font;
  cairo_font_extents(cairo, &font);
  cairo_text_extents_t text;
  cairo_text_extents(cairo, line.text.c_str(), &text);
  line.width = text.x_advance;
  line.ascent = font.ascent;
  line.height = font.ascent + font.descent;
  return cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
}

void show(cairo_t* cairo, const Line& line, double x, double top) {
  if (!select(cairo, line)) return;
  cairo_move_to(cairo, x, top + line.ascent);
  cairo_show_text(cairo, line.text.c_str());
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
  if (!amount.empty())
    text.lines.emplace_back("Amount",
                            amount_for_people(amount) + (currency.empty() ? "" : " " + currency));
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

// The symbol's path is written here rather than drawn with cairo: cairo
// formats each number of a path with several calls to the C library, and
// the symbol's thousands of them cost more than the rest of the box.
std::string symbol_operators(const Modules& modules, double module, double left, double top) {
  // Module units, rows downwards from the symbol's top-left corner.
  std::string out = "q 0 g ";
  for (double value : {module, 0.0, 0.0, -module, left, top}) {
    char digits[32];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4);
    out.append(digits, result.ptr);
    out += ' ';
  }
  out += "cm\n";
  for (int y = 0; y < modules.width; ++y) {
    for (int x = 0; x < modules.width;) {
      if (!modules.at(x, y)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < modules.width && modules.at(x, y)) ++x;
      out += std::to_string(start) + ' ' + std::to_string(y) + ' ' + std::to_string(x - start) +
             " 1 re\n";
    }
  }
  return out + "f Q\n";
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

  // The text, measured first to size the box: the heading, then a column
  // of labels and a column of values.
  Line heading{text.heading, true, 9};
  bool measured = measure(cr, heading);
  std::vector<Line> labels;
  std::vector<Line> values;
  double label_w = 0;
  double value_w = 0;
  double lines_h = 0;
  std::vector<double> line_h;
  for (const auto& [label, value] : text.lines) {
    labels.push_back({label + ":", false, 8});
    values.push_back({value, true, 8});
    measured = measured && measure(cr, labels.back()) && measure(cr, values.back());
    label_w = std::max(label_w, labels.back().width);
    value_w = std::max(value_w, values.back().width);
    line_h.push_back(std::max(labels.back().height, values.back().height) * 1.15);
    lines_h += line_h.back();
  }
  if (!measured) return {};
  const double heading_w = heading.width;
  const double heading_h = heading.height;
  const double text_w = std::max(heading_w, label_w + 4 + value_w);
  // Whole points: cairo clips a page to its size in whole points, which
  // would cut a fraction off the frame's right and lower sides.
  box.width = std::ceil(side + gap + text_w + quiet);
  box.height = std::ceil(std::max(side, quiet + heading_h * 1.3 + lines_h + quiet));
  const bool slip = page_width > 0 && page_height > 0;
  cairo_pdf_surface_set_size(surface.get(), slip ? page_width : box.width,
                             slip ? page_height : box.height);
  if (slip) cairo_translate(cr, inset, inset);
  const double top = (box.height - side) / 2;
  box.symbol_x = slip ? inset : 0;
  box.symbol_y = (slip ? page_height - inset : box.height) - top - side;

  // The ground and a hairline frame, drawn within the box's bounds so that
  // none of its four sides is cut at the form's edge; the symbol is drawn
  // over them by the operators of symbol_operators().
  constexpr double kFrame = 0.5;
  cairo_rectangle(cr, 0, 0, box.width, box.height);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  cairo_rectangle(cr, kFrame / 2, kFrame / 2, box.width - kFrame, box.height - kFrame);
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, kFrame);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  box.symbol = symbol_operators(modules, module, box.symbol_x + quiet,
                                box.symbol_y + side - quiet);

  double y = quiet;
  const double left = side + gap;
  show(cr, heading, left, y);
  y += heading_h * 1.3;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    show(cr, labels[i], left, y);
    show(cr, values[i], left + label_w + 4, y);
    y += line_h[i];
  }
  cairo_show_page(cr);
  cairo_surface_finish(surface.get());
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return {};
  }
  box.pdf = std::move(bytes);
  return box;
}

}  // namespace zarnex::pdf
