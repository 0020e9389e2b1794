// The payment box: the symbol's modules taken from its SVG drawing, the
// lines of text taken from the decoded document, both written as PDF
// content operators, the text in fonts embedded as subsets (HarfBuzz reads
// the fonts' glyphs and advances and makes the subsets).
#include "pdf/box.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
// Complete before QPDF.hh, whose members hold it: clang needs it so.
#include <qpdf/JSON.hh>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include <zlib.h>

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

// A number as the content operators write it: fixed, with @a decimals
// digits, whatever the locale.
std::string fixed(double value, int decimals = 3) {
  char digits[48];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  std::string out(digits, result.ptr);
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out == "-0" ? "0" : out;
}

// A number of a PDF object, written as fixed() writes it.
QPDFObjectHandle real(double value, int decimals = 3) {
  return QPDFObjectHandle::newReal(fixed(value, decimals));
}

// A big-endian number of a font table, 0 past its end.
int table_number(std::string_view table, std::size_t at, bool is_signed = true) {
  if (at + 2 > table.size()) return 0;
  const auto value = static_cast<std::uint16_t>((static_cast<unsigned char>(table[at]) << 8) |
                                                static_cast<unsigned char>(table[at + 1]));
  return is_signed ? static_cast<std::int16_t>(value) : value;
}

// A file's bytes, mapped copy-on-write: only the pages a call reads are
// brought in (a stamp reads a few of a font's hundreds of kilobytes), and
// a byte changed here changes the mapping only.
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() {
    if (data_ != nullptr) munmap(data_, size_);
  }

  // Maps file @a name; false when it cannot be read.
  bool map(const char* name) {
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat about {};
    if (fstat(fd, &about) == 0 && about.st_size > 0 && about.st_size < (1 << 26)) {
      void* at = mmap(nullptr, static_cast<std::size_t>(about.st_size), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE, fd, 0);
      if (at != MAP_FAILED) {
        data_ = static_cast<char*>(at);
        size_ = static_cast<std::size_t>(about.st_size);
      }
    }
    close(fd);
    return data_ != nullptr;
  }
  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// One of the box's faces, Liberation Sans or its bold, read from its file
// once for the process: no font configuration is looked up. The metrics a
// font descriptor gives, from the font's own tables, in its units.
class Face {
 public:
  explicit Face(const char* file) {
    // The file read once; its character map's table renamed (kHiddenMap):
    // the subsetter would otherwise go through the whole map for the
    // characters of the glyphs kept (a million instructions a font), which
    // the embedded font does not need (its CIDs are its glyph ids). The
    // glyphs of characters are looked up in the map under its new name.
    if (!bytes_.map(file)) return;
    const std::string_view file_bytes(bytes_.data(), bytes_.size());
    const std::size_t tables = static_cast<std::size_t>(table_number(file_bytes, 4, false));
    for (std::size_t i = 0; i < tables && 12 + 16 * i + 4 <= bytes_.size(); ++i) {
      if (file_bytes.substr(12 + 16 * i, 4) == "cmap")
        std::copy_n(kHiddenMap, 4, bytes_.data() + 12 + 16 * i);
    }
    blob_.reset(hb_blob_create(bytes_.data(), static_cast<unsigned>(bytes_.size()),
                               HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    file_face_.reset(hb_face_create(blob_.get(), 0));
    face_.reset(hb_face_create_for_tables(
        [](hb_face_t*, hb_tag_t tag, void* file_face) {
          return hb_face_reference_table(
              static_cast<hb_face_t*>(file_face),
              tag == HB_TAG('c', 'm', 'a', 'p') ? hb_tag_from_string(kHiddenMap, 4) : tag);
        },
        file_face_.get(), nullptr));
    font_.reset(hb_font_create(face_.get()));
    units_ = hb_face_get_upem(face_.get());
    const std::string head = table("head");
    const std::string hhea = table("hhea");
    const std::string os2 = table("OS/2");
    const std::string post = table("post");
    if (head.size() < 54 || hhea.size() < 36 || units_ == 0) return;
    for (int i = 0; i < 4; ++i) bbox_[i] = table_number(head, 36 + 2 * static_cast<std::size_t>(i));
    ascender_ = table_number(hhea, 4);
    descender_ = table_number(hhea, 6);
    weight_ = os2.size() >= 6 ? table_number(os2, 4, false) : 400;
    cap_height_ = table_number(os2, 0) >= 2 ? table_number(os2, 88) : ascender_;
    if (post.size() >= 16)
      italic_angle_ = table_number(post, 4) + table_number(post, 6, false) / 65536.0;
    fixed_pitch_ = post.size() >= 16 && (post[12] | post[13] | post[14] | post[15]) != 0;
    char name[64];
    unsigned size = sizeof name;
    if (hb_ot_name_get_utf8(face_.get(), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size,
                            name) == 0)
      return;
    name_.assign(name, size);
    if (name_.empty() || name_.find_first_of(" ()<>[]{}/%#") != std::string::npos) return;
    ok_ = true;
  }

  /// The regular or the bold face, or null when its file could not be read.
  static const Face* get(bool bold) {
    static const Face* const regular = new Face(ZARNEX_BOX_FONT_DIR "/LiberationSans-Regular.ttf");
    static const Face* const bolder = new Face(ZARNEX_BOX_FONT_DIR "/LiberationSans-Bold.ttf");
    const Face* face = bold ? bolder : regular;
    return face->ok_ ? face : nullptr;
  }

  /// The glyph of a character; the .notdef glyph (0) for one it lacks.
  unsigned glyph(char32_t c) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(font_.get(), c, &glyph) ? glyph : 0;
  }
  /// A glyph's advance, in units of the em.
  double advance(unsigned glyph) const {
    return hb_font_get_glyph_h_advance(font_.get(), glyph) / static_cast<double>(units_);
  }
  double ascent() const { return ascender_ / static_cast<double>(units_); }
  double descent() const { return -descender_ / static_cast<double>(units_); }

  /// The font's file cut down to @a glyphs, which keep their ids, without
  /// the layout tables (the text is drawn glyph by glyph); empty on failure.
  std::string subset(const std::map<unsigned, char32_t>& glyphs) const {
    const Owned<hb_subset_input_t, hb_subset_input_destroy> input(hb_subset_input_create_or_fail());
    if (!input) return {};
    hb_set_t* kept = hb_subset_input_glyph_set(input.get());
    for (const auto& [glyph, c] : glyphs) hb_set_add(kept, glyph);
    // Without the hinting programs, which PDF readers mostly render
    // without (poppler does): the subset is a third the size, quicker to
    // compress.
    hb_subset_input_set_flags(input.get(),
                              HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag :
         {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "kern", "morx", "kerx", kHiddenMap})
      hb_set_add(dropped, hb_tag_from_string(tag, 4));
    const Owned<hb_face_t, hb_face_destroy> cut(hb_subset_or_fail(file_face_.get(), input.get()));
    if (!cut) return {};
    const Owned<hb_blob_t, hb_blob_destroy> bytes(hb_face_reference_blob(cut.get()));
    unsigned size = 0;
    const char* data = hb_blob_get_data(bytes.get(), &size);
    return size == 0 ? std::string() : std::string(data, size);
  }

  /// The font's /FontDescriptor entries but its name and file, in the
  /// thousandths of the em of glyph space.
  QPDFObjectHandle descriptor() const {
    const auto em = [this](double value) { return real(value * 1000 / units_); };
    QPDFObjectHandle bbox = QPDFObjectHandle::newArray();
    for (int value : bbox_) bbox.appendItem(em(value));
    QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
    d.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
    // Nonsymbolic (Latin text), fixed pitch and italic as the font says.
    d.replaceKey("/Flags", QPDFObjectHandle::newInteger(32 | (fixed_pitch_ ? 1 : 0) |
                                                        (italic_angle_ != 0 ? 64 : 0)));
    d.replaceKey("/FontBBox", bbox);
    d.replaceKey("/ItalicAngle", real(italic_angle_));
    d.replaceKey("/Ascent", em(ascender_));
    d.replaceKey("/Descent", em(descender_));
    d.replaceKey("/CapHeight", em(cap_height_));
    // The stems' width guessed from the weight class, as usual.
    const long stem = std::lround(50 + std::pow(weight_ / 65.0, 2));
    d.replaceKey("/StemV", QPDFObjectHandle::newInteger(stem));
    return d;
  }

  const std::string& name() const { return name_; }

 private:
  std::string table(const char* tag) const {
    const Owned<hb_blob_t, hb_blob_destroy> bytes(
        hb_face_reference_table(face_.get(), hb_tag_from_string(tag, 4)));
    unsigned size = 0;
    const char* data = hb_blob_get_data(bytes.get(), &size);
    return size == 0 ? std::string() : std::string(data, size);
  }

  static constexpr char kHiddenMap[] = "cmaX";  // sorts where "cmap" did

  FileBytes bytes_;
  Owned<hb_blob_t, hb_blob_destroy> blob_;
  Owned<hb_face_t, hb_face_destroy> file_face_;  // as renamed, to subset
  Owned<hb_face_t, hb_face_destroy> face_;       // with its map, to look up
  Owned<hb_font_t, hb_font_destroy> font_;
  unsigned units_ = 0;
  int bbox_[4] = {};
  int ascender_ = 0;
  int descender_ = 0;
  int cap_height_ = 0;
  int weight_ = 400;
  double italic_angle_ = 0;
  bool fixed_pitch_ = false;
  std::string name_;
  bool ok_ = false;
};

// The characters of UTF-8 @a text; false when it is not UTF-8.
bool characters(std::string_view text, std::u32string& out) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int more = lead < 0x80 ? 0 : lead >= 0xc2 && lead < 0xe0 ? 1
                                     : lead >= 0xe0 && lead < 0xf0 ? 2
                                     : lead >= 0xf0 && lead < 0xf5 ? 3
                                                                   : -1;
    if (more < 0 || text.size() - i < static_cast<std::size_t>(more) + 1) return false;
    char32_t c = more == 0 ? lead : lead & (0x3f >> more);
    for (int k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xc0) != 0x80) return false;
      c = (c << 6) | (next & 0x3f);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[more] || c > 0x10ffff || (c >= 0xd800 && c < 0xe000)) return false;
    out += c;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

// One line of text in one face and size: its glyphs and what it measures,
// to be drawn with its top-left corner at a point.
struct Line {
  std::string text;
  bool bold = false;
  double size = 0;
  double width = 0;
  double height = 0;  // ascent and descent
  double ascent = 0;
  std::vector<unsigned> glyphs{};
};

// Measures the line, its control characters (a line break in a value)
// made spaces first: each line of the box is one line. The glyphs it uses
// join @a used. False when the font cannot be read or the text is no UTF-8.
bool measure(Line& line, DrawnBox& used) {
  std::replace_if(line.text.begin(), line.text.end(),
                  [](char c) { return c >= 0 && c < ' '; }, ' ');
  const Face* face = Face::get(line.bold);
  std::u32string text;
  if (face == nullptr || !characters(line.text, text)) return false;
  double advance = 0;
  for (char32_t c : text) {
    const unsigned glyph = face->glyph(c);
    line.glyphs.push_back(glyph);
    used.glyphs[line.bold ? 1 : 0].emplace(glyph, c);
    advance += face->advance(glyph);
  }
  line.width = advance * line.size;
  line.ascent = face->ascent() * line.size;
  line.height = (face->ascent() + face->descent()) * line.size;
  return true;
}

// The operators that draw the line with its top-left corner at (x, top)
// of the page (top from its lower-left corner), in font /F1 (regular) or
// /F2 (bold): its glyph ids as two-byte codes.
std::string shown(const Line& line, double x, double top) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = std::string("BT ") + (line.bold ? "/F2 " : "/F1 ") + fixed(line.size) +
                    " Tf " + fixed(x) + " " + fixed(top - line.ascent) + " Td <";
  for (unsigned glyph : line.glyphs) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(glyph >> shift) & 0xf];
  }
  return out + "> Tj ET\n";
}

// A subset's tag: six capitals from its glyphs, the same for the same set.
std::string subset_tag(const std::map<unsigned, char32_t>& glyphs) {
  std::uint64_t hash = 14695981039346656037u;
  for (const auto& [glyph, c] : glyphs) {
    for (unsigned value : {glyph & 0xff, glyph >> 8}) {
      hash ^= value;
      hash *= 1099511628211u;
    }
  }
  std::string tag;
  for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
  return tag;
}

// The /ToUnicode CMap of @a glyphs: each glyph id to the character drawn
// with it (UTF-16BE).
std::string to_unicode(const std::map<unsigned, char32_t>& glyphs) {
  const auto hex = [](unsigned value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xf];
    return out;
  };
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::string> entries;
  for (const auto& [glyph, c] : glyphs) {
    std::string unicode = c < 0x10000 ? hex(c)
                                      : hex(0xd800 + ((c - 0x10000) >> 10)) +
                                            hex(0xdc00 + ((c - 0x10000) & 0x3ff));
    entries.push_back("<" + hex(glyph) + "> <" + unicode + ">\n");
  }
  for (std::size_t i = 0; i < entries.size(); i += 100) {
    const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
    out += std::to_string(n) + " beginbfchar\n";
    for (std::size_t j = i; j < i + n; ++j) out += entries[j];
    out += "endbfchar\n";
  }
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

QPDFObjectHandle flate_stream(QPDF& doc, const std::string& data) {
  QPDFObjectHandle stream = doc.newStream();
  stream.replaceStreamData(deflated(data), QPDFObjectHandle::newName("/FlateDecode"),
                           QPDFObjectHandle::newNull());
  return stream;
}

// The font of @a face in @a doc cut down to @a glyphs: a Type0 font over a
// CIDFontType2 whose CIDs are the glyph ids, with the widths of the glyphs
// used and a map to their characters.
QPDFObjectHandle embedded_font(QPDF& doc, const Face& face,
                               const std::map<unsigned, char32_t>& glyphs) {
  const std::string cut = face.subset(glyphs);
  if (cut.empty()) throw std::runtime_error("the box's font cannot be subset");
  const std::string name = "/" + subset_tag(glyphs) + "+" + face.name();
  QPDFObjectHandle file = flate_stream(doc, cut);
  file.getDict().replaceKey("/Length1",
                            QPDFObjectHandle::newInteger(static_cast<long long>(cut.size())));
  QPDFObjectHandle descriptor = face.descriptor();
  descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(name));
  descriptor.replaceKey("/FontFile2", file);
  // The widths, a run of glyph ids that follow each other to each entry.
  QPDFObjectHandle widths = QPDFObjectHandle::newArray();
  QPDFObjectHandle run;
  unsigned next = 0;
  for (const auto& [glyph, c] : glyphs) {
    if (run.isInitialized() && glyph == next) {
      run.appendItem(real(face.advance(glyph) * 1000));
    } else {
      if (run.isInitialized()) widths.appendItem(run);
      widths.appendItem(QPDFObjectHandle::newInteger(glyph));
      run = QPDFObjectHandle::newArray();
      run.appendItem(real(face.advance(glyph) * 1000));
    }
    next = glyph + 1;
  }
  if (run.isInitialized()) widths.appendItem(run);
  QPDFObjectHandle system = QPDFObjectHandle::newDictionary();
  system.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
  system.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
  system.replaceKey("/Supplement", QPDFObjectHandle::newInteger(0));
  QPDFObjectHandle cid = QPDFObjectHandle::newDictionary();
  cid.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  cid.replaceKey("/Subtype", QPDFObjectHandle::newName("/CIDFontType2"));
  cid.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
  cid.replaceKey("/CIDSystemInfo", system);
  cid.replaceKey("/FontDescriptor", doc.makeIndirectObject(descriptor));
  cid.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));
  cid.replaceKey("/W", widths);
  QPDFObjectHandle font = QPDFObjectHandle::newDictionary();
  font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
  font.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
  font.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
  font.replaceKey("/DescendantFonts",
                  QPDFObjectHandle::newArray({doc.makeIndirectObject(cid)}));
  font.replaceKey("/ToUnicode", flate_stream(doc, to_unicode(glyphs)));
  return doc.makeIndirectObject(font);
}

// The box's resources in @a doc: the fonts its text uses.
QPDFObjectHandle resources(QPDF& doc, const DrawnBox& box) {
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  for (int bold = 0; bold < 2; ++bold) {
    if (box.glyphs[bold].empty()) continue;
    fonts.replaceKey(bold ? "/F2" : "/F1",
                     embedded_font(doc, *Face::get(bold != 0), box.glyphs[bold]));
  }
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);
  return resources;
}

// The box's content and the symbol's after it, each in a graphics state of
// its own.
std::string all_content(const DrawnBox& box) {
  return "q\n" + box.content + "Q\n" + box.symbol;
}

QPDFObjectHandle rectangle(double width, double height) {
  return QPDFObjectHandle::newArray(
      {QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
       real(width, 4),
       real(height, 4)});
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

// The symbol's path: one rectangle for each run of dark modules in a row.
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
      // "start y run 1 re", written in place: the symbol has thousands.
      char line[48];
      char* end = std::to_chars(line, line + 11, start).ptr;
      *end++ = ' ';
      end = std::to_chars(end, end + 11, y).ptr;
      *end++ = ' ';
      end = std::to_chars(end, end + 11, x - start).ptr;
      for (char c : std::string_view(" 1 re\n")) *end++ = c;
      out.append(line, end);
    }
  }
  return out + "f Q\n";
}

DrawnBox lay_out_box(const Modules& modules, const BoxText& text, double side,
                     double page_width, double page_height, double inset) {
  DrawnBox box;
  const double module = side / (modules.width + 2 * kQuietModules);
  const double quiet = module * kQuietModules;
  const double gap = 2 * 72 / 25.4;

  // The text, measured first to size the box: the heading, then a column
  // of labels and a column of values.
  Line heading{text.heading, true, 9};
  bool measured = measure(heading, box);
  std::vector<Line> labels;
  std::vector<Line> values;
  double label_w = 0;
  double value_w = 0;
  double lines_h = 0;
  std::vector<double> line_h;
  for (const auto& [label, value] : text.lines) {
    labels.push_back({label + ":", false, 8});
    values.push_back({value, true, 8});
    measured = measured && measure(labels.back(), box) && measure(values.back(), box);
    label_w = std::max(label_w, labels.back().width);
    value_w = std::max(value_w, values.back().width);
    line_h.push_back(std::max(labels.back().height, values.back().height) * 1.15);
    lines_h += line_h.back();
  }
  if (!measured) return {};
  const double heading_h = heading.height;
  const double text_w = std::max(heading.width, label_w + 4 + value_w);
  // Whole points, as the box has always had.
  box.width = std::ceil(side + gap + text_w + quiet);
  box.height = std::ceil(std::max(side, quiet + heading_h * 1.3 + lines_h + quiet));
  const bool slip = page_width > 0 && page_height > 0;
  box.page_width = slip ? page_width : box.width;
  box.page_height = slip ? page_height : box.height;
  // The box's corners on the page: its left and top side.
  const double x0 = slip ? inset : 0;
  const double top0 = box.page_height - (slip ? inset : 0);
  const double top = (box.height - side) / 2;
  box.symbol_x = x0;
  box.symbol_y = top0 - top - side;

  // The ground and a hairline frame, drawn within the box's bounds so that
  // none of its four sides is cut at the form's edge; the symbol is drawn
  // over them by the operators of symbol_operators().
  constexpr double kFrame = 0.5;
  const double y0 = top0 - box.height;
  box.content = "1 g " + fixed(x0) + " " + fixed(y0) + " " + fixed(box.width) + " " +
                fixed(box.height) + " re f\n0.6 G " + fixed(kFrame) + " w " +
                fixed(x0 + kFrame / 2) + " " + fixed(y0 + kFrame / 2) + " " +
                fixed(box.width - kFrame) + " " + fixed(box.height - kFrame) + " re S\n0 g\n";
  box.symbol = symbol_operators(modules, module, box.symbol_x + quiet,
                                box.symbol_y + side - quiet);

  double y = top0 - quiet;
  const double left = x0 + side + gap;
  box.content += shown(heading, left, y);
  y -= heading_h * 1.3;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    box.content += shown(labels[i], left, y);
    box.content += shown(values[i], left + label_w + 4, y);
    y -= line_h[i];
  }
  return box;
}

QPDFObjectHandle box_form(QPDF& doc, const DrawnBox& box) {
  QPDFObjectHandle form = flate_stream(doc, all_content(box));
  QPDFObjectHandle dict = form.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", rectangle(box.width, box.height));
  dict.replaceKey("/Resources", resources(doc, box));
  return form;
}

void add_box_page(QPDF& doc, const DrawnBox& box) {
  QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
  page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  page.replaceKey("/MediaBox", rectangle(box.page_width, box.page_height));
  page.replaceKey("/Resources", resources(doc, box));
  page.replaceKey("/Contents", flate_stream(doc, all_content(box)));
  QPDFPageDocumentHelper(doc).addPage(QPDFPageObjectHelper(doc.makeIndirectObject(page)), false);
}

DrawnBox draw_box(const Modules& modules, const BoxText& text, double side,
                  double page_width, double page_height, double inset) {
  DrawnBox box = lay_out_box(modules, text, side, page_width, page_height, inset);
  if (box.content.empty()) return box;
  QPDF doc;
  doc.emptyPDF();
  add_box_page(doc, box);
  QPDFWriter writer(doc);
  writer.setOutputMemory();
  writer.setCompressStreams(false);
  writer.setDeterministicID(true);
  writer.write();
  std::unique_ptr<Buffer> bytes(writer.getBuffer());
  box.pdf.assign(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
  return box;
}

std::string deflated(const std::string& data) {
  constexpr int kMemoryLevel = 6;
  // One compressor a thread, reset for each stream: making one anew costs
  // more than compressing a font's subset.
  struct Deflater {
    z_stream stream{};
    // A smaller table of matches than zlib's default: each reset clears it,
    // and the box's streams are a few kilobytes.
    bool ready = deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15, kMemoryLevel,
                              Z_DEFAULT_STRATEGY) == Z_OK;
    ~Deflater() {
      if (ready) deflateEnd(&stream);
    }
  };
  thread_local Deflater deflater;
  z_stream& stream = deflater.stream;
  if (!deflater.ready || deflateReset(&stream) != Z_OK)
    throw std::runtime_error("the box's content cannot be compressed");
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
    throw std::runtime_error("the box's content cannot be compressed");
  out.resize(stream.total_out);
  return out;
}

}  // namespace zarnex::pdf
