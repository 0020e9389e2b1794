// Marks of a page from its content: each operation that paints is painted
// as a box (its text run, its path's segments, its picture's place) at
// least as large and as dark as what a renderer draws for it, so that room
// found free here is free on the rendered page too.
#include "pdf/page_marks.h"

#include <qpdf/Pipeline.hh>
// Complete before QPDF.hh, whose members hold it: clang needs it so.
#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/bounded_pipeline.h"
#include "content/tokens.h"

namespace zarnex::pdf {
namespace {

using content::Operand;
using content::Operation;

// The bounds scanning's look over a page keeps: operators run, decoded
// bytes of content, forms within forms, graphics states within states.
constexpr std::uint64_t kMaxOperators = 2'000'000;
constexpr std::size_t kMaxContentBytes = std::size_t{64} << 20;
constexpr int kMaxFormDepth = 16;
constexpr std::size_t kMaxNesting = 1000;
// A picture placed over more than this share of the page may be a scanned
// page or a background: the renderer sees white room within it, its box
// would hide that.
constexpr double kMaxPictureShare = 0.25;
// Pixels added on each side of every box: the renderer smooths edges into
// the next pixel and moves thin strokes onto whole pixels.
constexpr double kSlack = 1;
// The most pixels painted, in pages: boxes painted over and over again
// take time the renderer's bounds would not give them.
constexpr double kMaxPaintedPages = 256;
// Levels a colour's gray is made darker by, for the renderer's rounding of
// its own conversion.
constexpr double kGraySlack = 4;
// A glyph's ink beyond its advance (overhangs, italics), in ems, where its
// font does not say more.
constexpr double kOverhang = 0.2;

// Widths of codes 32 to 126 in a standard font of the Helvetica and Times
// families (the widest of their regular, bold and italic faces), in
// thousandths of an em, for a font that names one of them and gives no
// widths.
constexpr std::array<short, 95> kStandardWidths = {
    278, 389, 555, 556, 556, 1000, 833, 333, 333, 333, 500, 675, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 675, 675, 675, 611,
    1015, 722, 722, 722, 722, 667, 667, 778, 778, 389, 556, 778, 667, 944, 722, 778,
    667, 778, 722, 667, 667, 722, 722, 1000, 722, 722, 667, 389, 278, 389, 584, 556,
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 333, 556, 278, 889, 611, 611,
    611, 611, 444, 556, 333, 611, 556, 778, 556, 556, 500, 480, 280, 480, 584};

// A page or form this look cannot judge; caught by page_marks.
struct Unseen {
  std::string reason;
};

// An affine map of PDF: (x, y) to (a x + c y + e, b x + d y + f).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  double x(double u, double v) const { return a * u + c * v + e; }
  double y(double u, double v) const { return b * u + d * v + f; }
  // The most it stretches a length (at most the root of its squares).
  double stretch() const { return std::sqrt(a * a + b * b + c * c + d * d); }
};

// m, then n.
Matrix then(const Matrix& m, const Matrix& n) {
  return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
          m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

// A rectangle of device space (pixels, v down).
struct Box {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;

  bool empty() const { return !(x0 <= x1 && y0 <= y1); }
  void add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y))
      throw Unseen{"places a mark where it cannot be judged"};
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  void add(const Box& o) {
    x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0), x1 = std::max(x1, o.x1),
    y1 = std::max(y1, o.y1);
  }
  Box widened(double by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
  Box within(const Box& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// The device box of the rectangle [u0, u1] x [v0, v1] under @a m.
Box box_of(const Matrix& m, double u0, double v0, double u1, double v1) {
  Box box;
  box.add(m.x(u0, v0), m.y(u0, v0));
  box.add(m.x(u1, v0), m.y(u1, v0));
  box.add(m.x(u0, v1), m.y(u0, v1));
  box.add(m.x(u1, v1), m.y(u1, v1));
  return box;
}

// Paints @a box (device space, clipped to the image) in @a level, the
// darker of it and what is there; the pixels it took.
std::uint64_t fill(PageImage& image, const Box& device, std::uint8_t level) {
  const Box box = device.within({0, 0, static_cast<double>(image.width),
                                 static_cast<double>(image.height)});
  if (box.empty()) return 0;
  const int x0 = static_cast<int>(std::floor(box.x0));
  const int y0 = static_cast<int>(std::floor(box.y0));
  const int x1 = std::min(image.width, static_cast<int>(std::ceil(box.x1)));
  const int y1 = std::min(image.height, static_cast<int>(std::ceil(box.y1)));
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* row =
        image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    if (level == 0) {
      // Black, the most painted, darker than anything there.
      std::memset(row + x0, 0, static_cast<std::size_t>(x1 - x0));
    } else {
      for (int x = x0; x < x1; ++x) row[x] = std::min(row[x], level);
    }
  }
  return static_cast<std::uint64_t>(std::max(0, x1 - x0)) *
         static_cast<std::uint64_t>(std::max(0, y1 - y0));
}

// Runs @a pipe, which writes a stream's decoded bytes to the pipeline it
// is given, into @a out up to @a most bytes; false when the data cannot be
// read, Unseen past the bound.
template <typename Pipe>
bool collect(std::string& out, std::size_t most, Pipe pipe) {
  content::BoundedPipeline bounded(most);
  bool read = false;
  try {
    read = pipe(&bounded);
  } catch (const std::exception&) {
    if (!bounded.over()) throw;
  }
  if (bounded.over()) throw Unseen{"has more content than is read"};
  out = std::move(bounded.data());
  return read;
}

double number_in(QPDFObjectHandle value, double otherwise) {
  return value.isNumber() ? value.getNumericValue() : otherwise;
}

// What the marks need of a font: each code's advance and the ink's reach.
struct Font {
  enum class Codes { kOneByte, kTwoBytes };
  Codes codes = Codes::kOneByte;
  bool vertical = false;
  // Whether the widths are the font's own; when not, they are the most a
  // glyph takes (and the least is none).
  bool exact = true;
  // One-byte fonts: widths from first_code, else missing.
  int first_code = 0;
  std::vector<double> widths;
  double missing = 0;
  // Two-byte fonts: ranges of CIDs with their widths, else missing.
  struct Range {
    unsigned first, last;
    double width;
  };
  std::vector<Range> ranges;
  // The ink of a glyph about its origin, in thousandths of an em.
  // right: the farthest ink of any glyph right of its origin (from the
  // font's box), 0 where unknown: then a glyph's advance and an overhang.
  double left = -kOverhang * 1000, right = 0, bottom = -300, top = 1000;

  double width(unsigned code) const {
    if (codes == Codes::kTwoBytes) {
      // The last range that starts at or before the code (ranges sorted).
      auto after = std::upper_bound(ranges.begin(), ranges.end(), code,
                                    [](unsigned c, const Range& range) { return c < range.first; });
      if (after != ranges.begin() && code <= std::prev(after)->last) return std::prev(after)->width;
      return missing;
    }
    const long long at = static_cast<long long>(code) - first_code;
    if (at >= 0 && at < static_cast<long long>(widths.size()))
      return widths[static_cast<std::size_t>(at)];
    return missing;
  }
};

// The reach of a font's ink from its descriptor's ascent, descent and
// bounding box, no less than a common font's.
void reach_of(QPDFObjectHandle descriptor, Font& font) {
  if (!descriptor.isDictionary()) return;
  double top = number_in(descriptor.getKey("/Ascent"), 1000);
  double bottom = number_in(descriptor.getKey("/Descent"), -300);
  QPDFObjectHandle bbox = descriptor.getKey("/FontBBox");
  if (bbox.isRectangle()) {
    const QPDFObjectHandle::Rectangle r = bbox.getArrayAsRectangle();
    if (r.urx > r.llx && r.ury > r.lly) {
      font.left = std::min(font.left, std::max(-1000.0, std::min(r.llx, r.urx)));
      font.right = std::min(2000.0, std::max(r.llx, r.urx));
      top = std::max(top, std::max(r.lly, r.ury));
      bottom = std::min(bottom, std::min(r.lly, r.ury));
    }
  }
  font.top = std::clamp(top, 800.0, 2000.0);
  font.bottom = std::clamp(bottom, -1000.0, -200.0);
}

Font font_of(QPDFObjectHandle dict) {
  Font font;
  if (!dict.isDictionary()) {
    // No such font: the renderer draws nothing; a wide guess covers it.
    font.missing = 1000;
    font.exact = false;
    return font;
  }
  QPDFObjectHandle subtype = dict.getKey("/Subtype");
  if (subtype.isNameAndEquals("/Type3")) throw Unseen{"draws text in a font of drawn glyphs"};
  if (subtype.isNameAndEquals("/Type0")) {
    QPDFObjectHandle encoding = dict.getKey("/Encoding");
    const bool identity =
        encoding.isNameAndEquals("/Identity-H") || encoding.isNameAndEquals("/Identity-V");
    font.vertical = encoding.isNameAndEquals("/Identity-V");
    QPDFObjectHandle descendants = dict.getKey("/DescendantFonts");
    QPDFObjectHandle cid = descendants.isArray() && descendants.getArrayNItems() > 0
                               ? descendants.getArrayItem(0)
                               : QPDFObjectHandle::newNull();
    font.missing = cid.isDictionary() ? number_in(cid.getKey("/DW"), 1000) : 1000;
    double widest = font.missing;
    QPDFObjectHandle w = cid.isDictionary() ? cid.getKey("/W") : QPDFObjectHandle::newNull();
    const int n = w.isArray() ? w.getArrayNItems() : 0;
    for (int i = 0; i + 1 < n;) {
      QPDFObjectHandle first = w.getArrayItem(i), next = w.getArrayItem(i + 1);
      if (!first.isInteger() || first.getIntValue() < 0) break;
      const auto from = static_cast<unsigned>(std::min<long long>(first.getIntValue(), 0xffff));
      if (next.isArray()) {
        const int count = next.getArrayNItems();
        for (int k = 0; k < count; ++k) {
          const double width = number_in(next.getArrayItem(k), font.missing);
          const unsigned cid = from + static_cast<unsigned>(k);
          font.ranges.push_back({cid, cid, width});
          widest = std::max(widest, width);
        }
        i += 2;
      } else if (next.isInteger() && i + 2 < n) {
        const auto to = static_cast<unsigned>(std::clamp<long long>(next.getIntValue(), 0, 0xffff));
        const double width = number_in(w.getArrayItem(i + 2), font.missing);
        font.ranges.push_back({from, to, width});
        widest = std::max(widest, width);
        i += 3;
      } else {
        break;
      }
    }
    if (font.vertical && cid.isDictionary() && cid.hasKey("/W2"))
      throw Unseen{"draws vertical text of glyphs of their own advances"};
    if (identity) {
      font.codes = Font::Codes::kTwoBytes;
      std::stable_sort(font.ranges.begin(), font.ranges.end(),
                       [](const Font::Range& a, const Font::Range& b) {
                         return a.first < b.first;
                       });
    } else {
      // Codes of an unknown map are taken a byte each, each the widest.
      font.ranges.clear();
      font.missing = widest;
      font.exact = false;
    }
    if (cid.isDictionary()) reach_of(cid.getKey("/FontDescriptor"), font);
    return font;
  }
  QPDFObjectHandle widths = dict.getKey("/Widths");
  QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
  if (widths.isArray()) {
    font.first_code = static_cast<int>(
        std::clamp<long long>(dict.getKey("/FirstChar").isInteger()
                                  ? dict.getKey("/FirstChar").getIntValue() : 0, 0, 255));
    for (QPDFObjectHandle width : widths.aitems()) {
      font.widths.push_back(number_in(width, 0));
      if (font.widths.size() > 256) break;
    }
    font.missing = descriptor.isDictionary() ? number_in(descriptor.getKey("/MissingWidth"), 0) : 0;
  } else {
    // Widths as a standard font's, or an em a byte for any other.
    const std::string name =
        dict.getKey("/BaseFont").isName() ? dict.getKey("/BaseFont").getName() : "";
    const auto names = [&](const char* family) { return name.find(family) != std::string::npos; };
    font.exact = false;
    if (names("Courier")) {
      font.missing = 600;
    } else if (names("Helvetica") || names("Times") || names("Arial")) {
      font.first_code = 32;
      font.widths.assign(kStandardWidths.begin(), kStandardWidths.end());
      font.missing = 1000;
    } else {
      font.missing = 1100;
    }
  }
  reach_of(descriptor, font);
  return font;
}

// The gray (0 to 255) of a colour of @a components components (1 gray, 3
// RGB, 4 CMYK; any other space counts as black), made a little darker for
// the renderer's rounding.
double gray_of(const std::vector<Operand>& operands, std::size_t components) {
  double c[4] = {0, 0, 0, 0};
  if (components == 0 || operands.size() < components) return 0;
  for (std::size_t i = 0; i < components; ++i) {
    const Operand& value = operands[operands.size() - components + i];
    if (value.kind != Operand::Kind::kNumber) return 0;
    c[i] = std::clamp(value.number, 0.0, 1.0);
  }
  double gray = 0;
  if (components == 1) {
    gray = c[0];
  } else if (components == 3) {
    gray = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
  } else if (components == 4) {
    // The darker of the plain conversion and the one through RGB.
    const double through_rgb =
        (1 - c[3]) * (0.3 * (1 - c[0]) + 0.59 * (1 - c[1]) + 0.11 * (1 - c[2]));
    gray = std::min(1 - std::min(1.0, c[3] + 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]), through_rgb);
  }
  return std::max(0.0, std::floor(gray * 255) - kGraySlack);
}

std::size_t components_of(const std::string& space) {
  if (space == "DeviceGray" || space == "G" || space == "CalGray") return 1;
  if (space == "DeviceRGB" || space == "RGB" || space == "CalRGB") return 3;
  if (space == "DeviceCMYK" || space == "CMYK") return 4;
  return 0;
}

// The state a renderer keeps that changes where and how dark it paints.
struct State {
  Matrix ctm;
  Box clip;
  double line_width = 1;
  double miter_limit = 10;
  bool miter_join = true;
  bool butt_cap = true;
  double fill = 0, stroke = 0;  // grays, 0 to 255
  std::size_t fill_components = 1, stroke_components = 1;
  const Font* font = nullptr;
  double font_size = 0, char_space = 0, word_space = 0, scale = 1, leading = 0, rise = 0;
  int render = 0;
};

// A form XObject as drawn: its content, matrix, box and resources.
struct Form {
  std::string data;
  Matrix matrix;
  bool clipped = false;
  QPDFObjectHandle::Rectangle bbox;
  QPDFObjectHandle resources;
};

// What a name given to Do draws.
struct XObject {
  enum Kind { kNothing, kPicture, kMask, kForm };
  Kind kind = kNothing;
  const Form* form = nullptr;
};

class Painter {
 public:
  Painter(PageImage& image, const Matrix& base) : image_(image) {
    State first;
    first.ctm = base;
    first.clip = {0, 0, static_cast<double>(image.width), static_cast<double>(image.height)};
    states_.push_back(first);
    page_area_ = static_cast<double>(image.width) * image.height;
  }

  // Paints the operations of @a data with @a resources, from the current
  // state; the state is as before afterwards.
  void run(std::string_view data, QPDFObjectHandle resources, int depth) {
    const std::size_t bottom = states_.size();
    // What this stream's names stand for, once looked up.
    std::map<std::string, const Font*> fonts;
    std::map<std::string, XObject> xobjects;
    content::Reader reader(data);
    Operation op;
    Matrix text, line;  // the text matrix and the text line matrix
    while (reader.next(op)) {
      if (++operators_ > kMaxOperators) throw Unseen{"runs more operators than are read"};
      const std::string_view name = op.op;
      const auto& args = op.operands;
      State& s = states_.back();
      if (name == "q") {
        if (states_.size() > kMaxNesting) throw Unseen{"nests graphics states too deep"};
        states_.push_back(s);
      } else if (name == "Q") {
        if (states_.size() > bottom) states_.pop_back();
      } else if (name == "cm") {
        Matrix m;
        if (matrix_in(args, m)) s.ctm = then(m, s.ctm);
        if (!std::isfinite(s.ctm.a + s.ctm.b + s.ctm.c + s.ctm.d + s.ctm.e + s.ctm.f))
          throw Unseen{"places its marks where they cannot be judged"};
      } else if (name == "w") {
        s.line_width = last_number(args, s.line_width);
      } else if (name == "M") {
        s.miter_limit = last_number(args, s.miter_limit);
      } else if (name == "J") {
        s.butt_cap = last_number(args, 0) == 0;
      } else if (name == "j") {
        s.miter_join = last_number(args, 0) == 0;
      } else if (name == "gs") {
        graphics_state(resources, args, s);
      } else if (name == "g" || name == "rg" || name == "k") {
        s.fill_components = name == "g" ? 1 : name == "rg" ? 3 : 4;
        s.fill = gray_of(args, s.fill_components);
      } else if (name == "G" || name == "RG" || name == "K") {
        s.stroke_components = name == "G" ? 1 : name == "RG" ? 3 : 4;
        s.stroke = gray_of(args, s.stroke_components);
      } else if (name == "cs" || name == "CS") {
        const std::size_t components = space_components(resources, args);
        (name == "cs" ? s.fill_components : s.stroke_components) = components;
        // The initial colour: black in each of these spaces.
        (name == "cs" ? s.fill : s.stroke) = 0;
      } else if (name == "sc" || name == "scn") {
        s.fill = gray_of(args, s.fill_components);
      } else if (name == "SC" || name == "SCN") {
        s.stroke = gray_of(args, s.stroke_components);
      } else if (name == "m") {
        if (args.size() >= 2) move_to(args);
      } else if (name == "l") {
        if (args.size() >= 2) line_to(args, 2);
      } else if (name == "c") {
        if (args.size() >= 6) line_to(args, 6);
      } else if (name == "v" || name == "y") {
        if (args.size() >= 4) line_to(args, 4);
      } else if (name == "h") {
        close_path();
      } else if (name == "re") {
        rectangle(args);
      } else if (name == "S" || name == "s") {
        if (name == "s") close_path();
        paint_path(false, true);
      } else if (name == "f" || name == "F" || name == "f*") {
        paint_path(true, false);
      } else if (name == "B" || name == "B*" || name == "b" || name == "b*") {
        if (name[0] == 'b') close_path();
        paint_path(true, true);
      } else if (name == "n") {
        clear_path();
      } else if (name == "sh") {
        throw Unseen{"draws a shading"};
      } else if (name == "Do") {
        if (!args.empty() && args.back().kind == Operand::Kind::kName) {
          const std::string& xobject = args.back().text;
          auto found = xobjects.find(xobject);
          if (found == xobjects.end())
            found = xobjects.emplace(xobject, xobject_named(resources, xobject)).first;
          draw(found->second, resources, depth);
        }
      } else if (name == "BI") {
        inline_image(args);
      } else if (name == "BT") {
        text = line = Matrix{};
        guessed_ = 0;
      } else if (name == "Tf") {
        if (args.size() >= 2 && args[args.size() - 2].kind == Operand::Kind::kName) {
          const std::string& font = args[args.size() - 2].text;
          auto found = fonts.find(font);
          if (found == fonts.end()) found = fonts.emplace(font, font_named(resources, font)).first;
          s.font = found->second;
          s.font_size = last_number(args, s.font_size);
        }
      } else if (name == "Tc") {
        s.char_space = last_number(args, s.char_space);
      } else if (name == "Tw") {
        s.word_space = last_number(args, s.word_space);
      } else if (name == "Tz") {
        s.scale = last_number(args, s.scale * 100) / 100;
      } else if (name == "TL") {
        s.leading = last_number(args, s.leading);
      } else if (name == "Ts") {
        s.rise = last_number(args, s.rise);
      } else if (name == "Tr") {
        // A mode out of range counts as filling and stroking.
        const double mode = last_number(args, s.render);
        s.render = mode >= 0 && mode <= 7 ? static_cast<int>(mode) : 2;
      } else if (name == "Td" || name == "TD") {
        if (args.size() >= 2 && numbers(args, 2)) {
          const double tx = args[args.size() - 2].number, ty = args.back().number;
          if (name == "TD") s.leading = -ty;
          line = text = then(Matrix{1, 0, 0, 1, tx, ty}, line);
          guessed_ = 0;
        }
      } else if (name == "Tm") {
        Matrix m;
        if (matrix_in(args, m)) line = text = m, guessed_ = 0;
      } else if (name == "T*") {
        line = text = then(Matrix{1, 0, 0, 1, 0, -s.leading}, line);
        guessed_ = 0;
      } else if (name == "Tj" || name == "'" || name == "\"") {
        if (name != "Tj") {
          if (name == "\"" && args.size() >= 3 &&
              args[args.size() - 3].kind == Operand::Kind::kNumber &&
              args[args.size() - 2].kind == Operand::Kind::kNumber) {
            s.word_space = args[args.size() - 3].number;
            s.char_space = args[args.size() - 2].number;
          }
          line = text = then(Matrix{1, 0, 0, 1, 0, -s.leading}, line);
          guessed_ = 0;
        }
        if (!args.empty() && args.back().kind == Operand::Kind::kString)
          show(args.back().text, text);
      } else if (name == "TJ") {
        if (!args.empty() && args.back().kind == Operand::Kind::kArray) {
          for (const Operand& item : args.back().items) {
            if (item.kind == Operand::Kind::kString) {
              show(item.text, text);
            } else if (item.kind == Operand::Kind::kNumber) {
              advance(text, -item.number / 1000 * s.font_size * s.scale, 0);
            }
          }
        }
      }
    }
    states_.resize(bottom);
  }

 private:
  static bool numbers(const std::vector<Operand>& args, std::size_t count) {
    if (args.size() < count) return false;
    for (std::size_t i = args.size() - count; i < args.size(); ++i) {
      if (args[i].kind != Operand::Kind::kNumber || !std::isfinite(args[i].number)) return false;
    }
    return true;
  }
  static double last_number(const std::vector<Operand>& args, double otherwise) {
    return numbers(args, 1) ? args.back().number : otherwise;
  }
  static bool matrix_in(const std::vector<Operand>& args, Matrix& m) {
    if (!numbers(args, 6)) return false;
    const Operand* v = args.data() + args.size() - 6;
    m = {v[0].number, v[1].number, v[2].number, v[3].number, v[4].number, v[5].number};
    return true;
  }

  void graphics_state(QPDFObjectHandle resources, const std::vector<Operand>& args, State& s) {
    if (args.empty() || args.back().kind != Operand::Kind::kName || !resources.isDictionary())
      return;
    QPDFObjectHandle states = resources.getKey("/ExtGState");
    if (!states.isDictionary()) return;
    QPDFObjectHandle dict = states.getKey("/" + args.back().text);
    if (!dict.isDictionary()) return;
    s.line_width = number_in(dict.getKey("/LW"), s.line_width);
    s.miter_limit = number_in(dict.getKey("/ML"), s.miter_limit);
    if (dict.getKey("/LJ").isInteger()) s.miter_join = dict.getKey("/LJ").getIntValue() == 0;
    if (dict.getKey("/LC").isInteger()) s.butt_cap = dict.getKey("/LC").getIntValue() == 0;
    for (const char* key : {"/TR", "/TR2"}) {
      QPDFObjectHandle transfer = dict.getKey(key);
      if (!transfer.isNull() && !transfer.isNameAndEquals("/Identity") &&
          !transfer.isNameAndEquals("/Default")) {
        throw Unseen{"changes its colours with a transfer function"};
      }
    }
  }

  static std::size_t space_components(QPDFObjectHandle resources,
                                       const std::vector<Operand>& args) {
    if (args.empty() || args.back().kind != Operand::Kind::kName) return 0;
    const std::string& name = args.back().text;
    if (const std::size_t device = components_of(name); device != 0) return device;
    if (!resources.isDictionary() || !resources.getKey("/ColorSpace").isDictionary()) return 0;
    QPDFObjectHandle space = resources.getKey("/ColorSpace").getKey("/" + name);
    // An ICC space of 1, 3 or 4 components is taken as the device space of
    // as many.
    if (space.isArray() && space.getArrayNItems() == 2 &&
        space.getArrayItem(0).isNameAndEquals("/ICCBased") && space.getArrayItem(1).isStream()) {
      QPDFObjectHandle n = space.getArrayItem(1).getDict().getKey("/N");
      if (n.isInteger() && (n.getIntValue() == 1 || n.getIntValue() == 3 || n.getIntValue() == 4))
        return static_cast<std::size_t>(n.getIntValue());
    }
    if (space.isName()) return components_of(space.getName().substr(1));
    return 0;
  }

  // The font of @a name, made out once for each font object.
  const Font* font_named(QPDFObjectHandle resources, const std::string& name) {
    QPDFObjectHandle fonts =
        resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
    QPDFObjectHandle dict =
        fonts.isDictionary() ? fonts.getKey("/" + name) : QPDFObjectHandle::newNull();
    if (dict.isIndirect()) {
      auto found = fonts_.find(dict.getObjGen());
      if (found == fonts_.end()) found = fonts_.emplace(dict.getObjGen(), font_of(dict)).first;
      return &found->second;
    }
    return &direct_fonts_.emplace_back(font_of(dict));
  }

  // The XObject of @a name: a picture, or a form read once for each form
  // object.
  XObject xobject_named(QPDFObjectHandle resources, const std::string& name) {
    XObject out;
    QPDFObjectHandle xobjects =
        resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
    QPDFObjectHandle xobject =
        xobjects.isDictionary() ? xobjects.getKey("/" + name) : QPDFObjectHandle::newNull();
    if (!xobject.isStream()) return out;
    QPDFObjectHandle dict = xobject.getDict();
    if (dict.getKey("/Subtype").isNameAndEquals("/Image")) {
      QPDFObjectHandle mask = dict.getKey("/ImageMask");
      out.kind = mask.isBool() && mask.getBoolValue() ? XObject::kMask : XObject::kPicture;
      return out;
    }
    if (!dict.getKey("/Subtype").isNameAndEquals("/Form")) return out;
    out.kind = XObject::kForm;
    const QPDFObjGen id = xobject.getObjGen();
    auto found = forms_.find(id);
    if (found == forms_.end() || !xobject.isIndirect()) {
      Form form;
      if (!collect(form.data, kMaxContentBytes - content_bytes_, [&](Pipeline* to) {
            return xobject.pipeStreamData(to, 0, qpdf_dl_generalized, true);
          }))
        throw Unseen{"draws a form whose content cannot be read"};
      QPDFObjectHandle numbers = dict.getKey("/Matrix");
      if (numbers.isArray() && numbers.getArrayNItems() == 6) {
        std::array<double, 6> v{};
        for (int i = 0; i < 6; ++i) {
          if (!numbers.getArrayItem(i).isNumber()) throw Unseen{"draws a form of a broken matrix"};
          v[static_cast<std::size_t>(i)] = numbers.getArrayItem(i).getNumericValue();
        }
        form.matrix = {v[0], v[1], v[2], v[3], v[4], v[5]};
      }
      QPDFObjectHandle bbox = dict.getKey("/BBox");
      form.clipped = bbox.isRectangle();
      if (form.clipped) form.bbox = bbox.getArrayAsRectangle();
      form.resources = dict.getKey("/Resources");
      found = forms_.insert_or_assign(id, std::move(form)).first;
    }
    out.form = &found->second;
    return out;
  }

  // Paths: each segment's box (for strokes) and each subpath's (for fills),
  // in device space, and the joins where a miter may reach past them.
  void move_to(const std::vector<Operand>& args) {
    if (!numbers(args, 2)) return;
    const double u = args[args.size() - 2].number, v = args.back().number;
    start_ = {u, v};
    at_ = start_;
    has_point_ = true;
    subpaths_.emplace_back();
    first_direction_ = {0, 0};
    last_direction_ = {0, 0};
    const State& s = states_.back();
    subpaths_.back().add(s.ctm.x(u, v), s.ctm.y(u, v));
  }

  void line_to(const std::vector<Operand>& args, std::size_t count) {
    if (!numbers(args, count)) return;
    if (!has_point_) {
      // A segment without a start: the renderer ignores it.
      return;
    }
    const Operand* v = args.data() + args.size() - count;
    std::array<std::pair<double, double>, 3> points{};
    for (std::size_t i = 0; i < count / 2; ++i) points[i] = {v[2 * i].number, v[2 * i + 1].number};
    segment(points.data(), count / 2);
  }

  void segment(const std::pair<double, double>* points, std::size_t count) {
    const State& s = states_.back();
    Box box;
    box.add(s.ctm.x(at_.first, at_.second), s.ctm.y(at_.first, at_.second));
    for (std::size_t i = 0; i < count; ++i)
      box.add(s.ctm.x(points[i].first, points[i].second),
              s.ctm.y(points[i].first, points[i].second));
    // A segment of no length draws a cap's dot, or with butt caps nothing.
    if (box.x0 != box.x1 || box.y0 != box.y1 || !s.butt_cap) segments_.push_back(box);
    subpaths_.back().add(box);
    // The directions leaving the start (towards the first other point) and
    // reaching the end (from the last other point).
    const std::pair<double, double> end = points[count - 1];
    std::pair<double, double> out{0, 0}, in{0, 0};
    for (std::size_t i = 0; i < count && out == std::pair<double, double>{0, 0}; ++i)
      out = {points[i].first - at_.first, points[i].second - at_.second};
    for (std::size_t i = count; i-- > 0 && in == std::pair<double, double>{0, 0};) {
      const std::pair<double, double> from = i == 0 ? at_ : points[i - 1];
      in = {end.first - from.first, end.second - from.second};
    }
    join(out);
    if (first_direction_.first == 0 && first_direction_.second == 0) first_direction_ = out;
    last_direction_ = in;
    at_ = end;
  }

  // The join at the current point between the last segment and one leaving
  // in direction @a out: where a miter reaches past the segments' widened
  // boxes, its reach as a box about the point.
  void join(std::pair<double, double> out) {
    const auto [ix, iy] = last_direction_;
    const auto [ox, oy] = out;
    const double li = std::hypot(ix, iy), lo = std::hypot(ox, oy);
    if (li == 0 || lo == 0) return;
    // The angle between the segments: 1/sin(half of it) is the miter's
    // length in half line widths.
    const double cosine = std::clamp(-(ix * ox + iy * oy) / (li * lo), -1.0, 1.0);
    const double half_sine = std::sqrt((1 - cosine) / 2);
    joins_.push_back({at_.first, at_.second, half_sine > 0 ? 1 / half_sine : 1e9});
  }

  void close_path() {
    if (!has_point_ || subpaths_.empty()) return;
    if (at_ != start_) {
      const std::pair<double, double> back[1] = {start_};
      segment(back, 1);
    }
    join(first_direction_);
    at_ = start_;
  }

  void rectangle(const std::vector<Operand>& args) {
    if (!numbers(args, 4)) return;
    const Operand* v = args.data() + args.size() - 4;
    const double x = v[0].number, y = v[1].number, w = v[2].number, h = v[3].number;
    std::vector<Operand> start(2);
    start[0].kind = start[1].kind = Operand::Kind::kNumber;
    start[0].number = x, start[1].number = y;
    move_to(start);
    const std::pair<double, double> corners[3] = {{x + w, y}, {x + w, y + h}, {x, y + h}};
    for (const auto& corner : corners) segment(&corner, 1);
    close_path();
  }

  void clear_path() {
    segments_.clear();
    subpaths_.clear();
    joins_.clear();
    has_point_ = false;
  }

  void paint_path(bool fill, bool stroke) {
    const State& s = states_.back();
    if (fill) {
      for (const Box& box : subpaths_) paint(box, s.fill);
    }
    if (stroke) {
      const double half = std::max(0.5, s.line_width / 2 * s.ctm.stretch());
      for (const Box& box : segments_) paint(box.widened(half), s.stroke);
      if (s.miter_join) {
        for (const Join& join : joins_) {
          if (join.miter > s.miter_limit) continue;
          const double reach = s.line_width / 2 * join.miter;
          paint(box_of(s.ctm, join.u - reach, join.v - reach, join.u + reach, join.v + reach),
                s.stroke);
        }
      }
    }
    clear_path();
  }

  void paint(const Box& device, double gray) {
    painted_ += fill(image_, device.widened(kSlack).within(states_.back().clip),
                     static_cast<std::uint8_t>(std::clamp(gray, 0.0, 255.0)));
    if (painted_ > kMaxPaintedPages * page_area_) throw Unseen{"paints more than is looked over"};
  }

  // A picture: the unit square under the CTM, painted in @a gray; a large
  // one is not judged.
  void picture(double gray) {
    const Matrix& m = states_.back().ctm;
    const Box box = box_of(m, 0, 0, 1, 1);
    const Box on_page = box.within(states_.back().clip);
    if (!on_page.empty() &&
        (on_page.x1 - on_page.x0) * (on_page.y1 - on_page.y0) > kMaxPictureShare * page_area_) {
      throw Unseen{"draws a picture over much of the page"};
    }
    paint(box, gray);
  }

  void inline_image(const std::vector<Operand>& args) {
    bool mask = false;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
      if ((args[i].text == "IM" || args[i].text == "ImageMask") && args[i + 1].text == "true")
        mask = true;
    }
    picture(mask ? states_.back().fill : 0);
  }

  void draw(const XObject& xobject, QPDFObjectHandle resources, int depth) {
    if (xobject.kind == XObject::kPicture || xobject.kind == XObject::kMask) {
      picture(xobject.kind == XObject::kMask ? states_.back().fill : 0);
      return;
    }
    if (xobject.kind != XObject::kForm) return;
    if (depth >= kMaxFormDepth) throw Unseen{"draws forms within forms too deep"};
    // Each drawing of a form reads its content again: all of them together
    // within the bound of content read.
    const Form& form = *xobject.form;
    if (form.data.size() > kMaxContentBytes - content_bytes_)
      throw Unseen{"has more content than is read"};
    content_bytes_ += form.data.size();
    State drawn = states_.back();
    drawn.ctm = then(form.matrix, drawn.ctm);
    if (form.clipped) {
      const QPDFObjectHandle::Rectangle& r = form.bbox;
      drawn.clip = drawn.clip.within(box_of(drawn.ctm, r.llx, r.lly, r.urx, r.ury).widened(kSlack));
    }
    states_.push_back(drawn);
    // A form's path starts anew and does not leave one behind.
    clear_path();
    QPDFObjectHandle own = form.resources;
    run(form.data, own.isDictionary() ? own : resources, depth + 1);
    clear_path();
    states_.pop_back();
  }

  static void advance(Matrix& text, double tx, double ty) {
    text = then(Matrix{1, 0, 0, 1, tx, ty}, text);
  }

  // Shows the string @a bytes at @a text: the box of its glyphs' ink,
  // moving the text matrix past them.
  void show(const std::string& bytes, Matrix& text) {
    const State& s = states_.back();
    static const Font unknown = [] {
      Font font;
      font.missing = 1000;
      font.exact = false;
      return font;
    }();
    const Font& font = s.font != nullptr ? *s.font : unknown;
    const double size = s.font_size, h = s.scale;
    const bool two = font.codes == Font::Codes::kTwoBytes;
    const std::size_t step = two ? 2 : 1;
    // The reach of the ink in text space, about the run's start.
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    double x = 0, y = 0;
    bool any = false;
    for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
      const auto first = static_cast<unsigned char>(bytes[i]);
      const unsigned code = two ? first << 8 | static_cast<unsigned char>(bytes[i + 1]) : first;
      const double width = font.width(code);
      const double space = !two && code == 32 ? s.word_space : 0;
      if (font.vertical) {
        // Vertical glyphs hang below their origin, about its middle.
        const double gx[] = {x - size * h, x + size * h};
        const double gy[] = {y - 1.5 * size, y + 0.5 * size};
        extend(any, x0, x1, gx[0], gx[1]);
        extend(any, y0, y1, gy[0], gy[1]), any = true;
        y += -size + s.char_space + space;
      } else {
        // Where widths are guessed, a glyph starts anywhere from where the
        // line's guesses began.
        const double back = font.exact ? 0 : size * h < 0 ? -guessed_ : guessed_;
        const double gx[] = {x - back + font.left / 1000 * size * h,
                             x + std::max(width + kOverhang * 1000, font.right) / 1000 * size * h};
        const double gy[] = {font.bottom / 1000 * size + s.rise, font.top / 1000 * size + s.rise};
        extend(any, x0, x1, gx[0], gx[1]);
        extend(any, y0, y1, gy[0], gy[1]), any = true;
        x += (width / 1000 * size + s.char_space + space) * h;
        if (!font.exact) guessed_ += std::abs(width / 1000 * size * h);
      }
    }
    if (any && s.render != 3 && s.render != 7) {
      const Matrix m = then(text, s.ctm);
      Box box = box_of(m, x0, y0, x1, y1);
      const bool fills = s.render == 0 || s.render == 2 || s.render == 4 || s.render == 6;
      const bool strokes = s.render == 1 || s.render == 2 || s.render == 5 || s.render == 6;
      if (strokes) box = box.widened(std::max(0.5, s.line_width / 2 * s.ctm.stretch()));
      paint(box, std::min(fills ? s.fill : 255.0, strokes ? s.stroke : 255.0));
    }
    advance(text, x, y);
  }

  static void extend(bool any, double& lo, double& hi, double a, double b) {
    const double low = std::min(a, b), high = std::max(a, b);
    lo = any ? std::min(lo, low) : low;
    hi = any ? std::max(hi, high) : high;
  }

  struct Join {
    double u, v;   // the point, in user space
    double miter;  // the miter's length in half line widths
  };

  PageImage& image_;
  double page_area_ = 0;
  std::vector<State> states_;
  std::vector<Box> segments_, subpaths_;
  std::vector<Join> joins_;
  std::pair<double, double> start_, at_, first_direction_, last_direction_;
  bool has_point_ = false;
  // How far before the text matrix's origin a glyph may start, in text
  // space: the advances of guessed widths since the line began.
  double guessed_ = 0;
  std::uint64_t operators_ = 0;
  std::size_t content_bytes_ = 0;
  std::map<QPDFObjGen, Font> fonts_;
  std::deque<Font> direct_fonts_;
  std::map<QPDFObjGen, Form> forms_;
  double painted_ = 0;
};

QPDFObjectHandle::Rectangle normal(const QPDFObjectHandle::Rectangle& r) {
  return {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
          std::max(r.lly, r.ury)};
}

// The page's annotations a reader shows: each one's /Rect.
void paint_annotations(QPDFPageObjectHelper& page, const Matrix& base, int rotate,
                       PageImage& image) {
  QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
  if (!annots.isArray()) return;
  const int count = annots.getArrayNItems();
  for (int i = 0; i < count; ++i) {
    QPDFObjectHandle annot = annots.getArrayItem(i);
    if (!annot.isDictionary() || !annot.getKey("/Rect").isRectangle()) continue;
    const long long flags = annot.getKey("/F").isInteger() ? annot.getKey("/F").getIntValue() : 0;
    // Hidden (2) or not to be viewed (32).
    if ((flags & (2 | 32)) != 0) continue;
    // Drawn upright on a turned page (16): about its corner, not its /Rect.
    if ((flags & 16) != 0 && rotate != 0) throw Unseen{"shows an annotation that does not turn"};
    const QPDFObjectHandle::Rectangle r = normal(annot.getKey("/Rect").getArrayAsRectangle());
    fill(image, box_of(base, r.llx, r.lly, r.urx, r.ury).widened(kSlack), 0);
  }
}

}  // namespace

PageMarks page_marks(QPDFPageObjectHelper& page, int dpi, std::uint64_t max_pixels) {
  PageMarks marks;
  try {
    // A page lost in a damaged file, which qpdf reads as null.
    if (!page.getObjectHandle().isDictionary()) throw Unseen{"is not a page's dictionary"};
    // The page as a reader shows it: its CropBox within its MediaBox.
    QPDFObjectHandle media = page.getMediaBox();
    QPDFObjectHandle crop = page.getCropBox();
    const QPDFObjectHandle::Rectangle m = media.isRectangle()
                                              ? normal(media.getArrayAsRectangle())
                                              : QPDFObjectHandle::Rectangle(0, 0, 612, 792);
    const QPDFObjectHandle::Rectangle c =
        crop.isRectangle() ? normal(crop.getArrayAsRectangle()) : m;
    QPDFObjectHandle::Rectangle view{std::max(m.llx, c.llx), std::max(m.lly, c.lly),
                                     std::min(m.urx, c.urx), std::min(m.ury, c.ury)};
    if (view.urx <= view.llx || view.ury <= view.lly) view = m;
    int rotate = 0;
    QPDFObjectHandle turn = page.getAttribute("/Rotate", false);
    if (turn.isInteger()) {
      const long long degrees = ((turn.getIntValue() % 360) + 360) % 360;
      if (degrees % 90 != 0) throw Unseen{"is turned by other than a right angle"};
      rotate = static_cast<int>(degrees);
    } else if (!turn.isNull()) {
      throw Unseen{"has a rotation that is not a whole number"};
    }
    const double w = view.urx - view.llx, h = view.ury - view.lly;
    if (!(w > 0) || !(h > 0) || !std::isfinite(w * h)) throw Unseen{"has no area"};
    // The resolution, lowered as render_page lowers it for a large page.
    double used = dpi;
    const double most = std::sqrt(static_cast<double>(max_pixels) / (w / 72 * h / 72));
    if (used > most) used = std::floor(most * 0.999);
    if (used < 1) throw Unseen{"is too large"};
    const double k = used / 72;
    const bool across = rotate % 180 == 0;
    if (!(w * k < 1e9) || !(h * k < 1e9)) throw Unseen{"does not fit the pixels that are read"};
    PageImage& image = marks.image;
    image.dpi = used;
    image.width = static_cast<int>((across ? w : h) * k + 0.5);
    image.height = static_cast<int>((across ? h : w) * k + 0.5);
    if (image.width <= 0 || image.height <= 0 ||
        static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height) >
            max_pixels) {
      throw Unseen{"does not fit the pixels that are read"};
    }
    image.pixels.assign(
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 255);
    // User space to pixels: (x - left, top - y) turned clockwise, scaled.
    Matrix base;
    switch (rotate) {
      case 90: base = {0, k, k, 0, -k * view.lly, -k * view.llx}; break;
      case 180: base = {-k, 0, 0, k, k * view.urx, -k * view.lly}; break;
      case 270: base = {0, -k, -k, 0, k * view.ury, k * view.urx}; break;
      default: base = {k, 0, 0, -k, -k * view.llx, k * view.ury}; break;
    }
    std::string data;
    collect(data, kMaxContentBytes, [&](Pipeline* to) {
      page.pipeContents(to);
      return true;
    });
    Painter painter(image, base);
    painter.run(data, page.getAttribute("/Resources", false), 0);
    paint_annotations(page, base, rotate, image);
    marks.seen = true;
  } catch (const Unseen& unseen) {
    marks.reason = "The page " + unseen.reason + ".";
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    marks.reason = std::string("The page is not made out: ") + e.what();
  }
  if (!marks.seen) marks.image = PageImage{};
  return marks;
}

}  // namespace zarnex::pdf
