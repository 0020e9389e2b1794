#include "xml/xml_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "base/number.h"
#include "base/simd.h"
#include "base/xml_text.h"
#include "error/error.h"
#include "model/invoice.h"
#include "model/invoice_items.h"
#include "model/pay.h"
#include "xml/kinds.h"
#include "xml/xml.h"
#include "xml/xml_writer_simd.h"

namespace zarnex::xml {
namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
static_assert(sizeof kDeclaration - 1 == 38, "the declaration is 38 bytes");

constexpr std::size_t kInitialCapacity = 4096;

constexpr char kSchemaInstanceNamespace[] =
    "http://www.w3.org/2001/XMLSchema-instance";

// Bytes that character data cannot hold as they are: the three characters
// that XML reserves there; the carriage return, which a parser turns into a
// line feed, so that the text would not read back unchanged; and the line
// feed, so that a document is one line. Each is written as a reference.
//
// Bytes to look at before a text is written: those, every other control
// byte but the tab (XML carries none of them, not even as a reference) and
// every byte of a multi-byte character (which must be well-formed UTF-8 of
// a character XML allows). A text without any, the usual case, is copied
// as it is.
constexpr std::array<bool, 256> make_special() {
  std::array<bool, 256> special{};
  for (unsigned char c : {'&', '<', '>', '\r', '\n'}) special[c] = true;
  return special;
}
constexpr std::array<bool, 256> kSpecial = make_special();

constexpr std::array<bool, 256> make_suspect() {
  std::array<bool, 256> suspect = make_special();
  for (int c = 0; c < 0x20; ++c) suspect[c] = c != '\t';
  for (int c = 0x80; c < 0x100; ++c) suspect[c] = true;
  return suspect;
}
constexpr std::array<bool, 256> kSuspect = make_suspect();

std::string_view reference_for(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\n': return "&#10;";
    default: return "&#13;";
  }
}

#if defined(ZARNEX_SIMD_SSE2)
// One bit per byte of the sixteen at @a p: set for a special byte.
[[gnu::always_inline]] inline unsigned special_mask(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // '<' and '>' differ in bit 1 alone: with it set, both are '>'.
  const __m128i angles =
      _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(2)), _mm_set1_epi8('>'));
  const __m128i hits = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')), angles),
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// One bit per byte of @a bytes: set for a byte to look at.
[[gnu::always_inline]] inline unsigned suspect_bits(__m128i bytes) {
  // Compared as signed bytes, 0x80..0xFF are below 0x20 too.
  const __m128i low_or_high = _mm_andnot_si128(
      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
      _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
  const __m128i angles =
      _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(2)), _mm_set1_epi8('>'));
  const __m128i hits = _mm_or_si128(
      low_or_high,
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')), angles));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// One bit per byte of the sixteen at @a p: set for a byte to look at.
[[gnu::always_inline]] inline unsigned suspect_mask(const char* p) {
  return suspect_bits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
#else
unsigned special_mask(const char* p) {
  return scans::special_mask_portable(p);
}
unsigned suspect_mask(const char* p) {
  return scans::suspect_mask_portable(p);
}
#endif

// The position of the first byte of @a text from @a from on that @a mask
// (special_mask or suspect_mask) marks, or the text's size. Most texts hold
// none, so the whole text is usually looked at: sixteen bytes at a time where
// the vector unit is there (a short text through a copy of sixteen bytes, a
// long one with a last look that overlaps the one before), else byte by byte
// through a table (kSpecial or kSuspect). Every load lies inside the text or
// the copy. Inlined into each caller, as the masks.
#if defined(ZARNEX_SIMD_SSE2)
template <unsigned (*mask_of)(const char*)>
[[gnu::always_inline]] inline std::size_t next_marked(std::string_view text,
                                                      std::size_t from) {
  const char* p = text.data();
  const std::size_t size = text.size();
  if (size - from < 16) {
    char chunk[16] = {};
    copy_bytes(chunk, p + from, size - from);
    // The zero bytes after the text are control bytes: not looked at.
    const unsigned mask =
        mask_of(chunk) & ((1u << (size - from)) - 1);
    return mask == 0 ? size : from + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  for (; from + 16 <= size; from += 16) {
    if (const unsigned mask = mask_of(p + from); mask != 0)
      return from + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  if (from == size) return size;
  // The last sixteen bytes, of which those before @a from were looked at.
  const std::size_t last = size - 16;
  const unsigned mask = mask_of(p + last) >> (from - last);
  return mask == 0 ? size : from + static_cast<std::size_t>(__builtin_ctz(mask));
}

[[gnu::always_inline]] inline std::size_t next_special(std::string_view text,
                                                       std::size_t from) {
  return next_marked<special_mask>(text, from);
}
[[gnu::always_inline]] inline std::size_t next_suspect(std::string_view text,
                                                       std::size_t from) {
  return next_marked<suspect_mask>(text, from);
}
#else
std::size_t next_special(std::string_view text, std::size_t from) {
  return scans::next_special_portable(text, from);
}
std::size_t next_suspect(std::string_view text, std::size_t from) {
  return scans::next_suspect_portable(text, from);
}
#endif

bool is_special(char c) {
  return c == '&' || c == '<' || c == '>' || c == '\r' || c == '\n';
}

// Looks at every byte of @a text from @a from on that suspect_mask marks
// (@a from is one of them, or the text's end): each must start a character
// that XML carries. Returns false at the first that does not. Otherwise
// returns true and sets @a first_special to the first byte to be written as
// a reference, or to the text's size when there is none.
#if defined(ZARNEX_SIMD_SSE2)
// Sixteen bytes at a time, each kind of byte found by its top bits: 10xxxxxx
// continues a character, 110xxxxx leads one of two bytes, 111xxxxx one of
// three or four. A two-byte lead is a character when it is neither C0 nor C1
// (overlong) and the byte after it continues it; a longer one is looked at
// by character_length(), since its value decides (overlong forms,
// surrogates, U+FFFE, U+FFFF, beyond U+10FFFF). A block is well-formed when
// the continuation bytes are exactly those that its leads (and a lead at the
// end of the block before) ask for, so a text of letters and marks costs a
// few steps per sixteen bytes, not per character. ASCII bytes marked are
// looked at one by one: a special byte, or a control byte that is refused.
// Every load lies inside the text or a copy of its last bytes.
[[gnu::noinline]] bool check_marked(std::string_view text, std::size_t from,
                                   std::size_t* first_special) {
  const char* const p = text.data();
  const std::size_t size = text.size();
  std::size_t special = size;
  // Bit k: byte k of the next block continues a character of this one.
  std::uint32_t owed = 0;
  for (std::size_t i = from; i < size; i += 16) {
    __m128i bytes;
    unsigned in_text = 0xFFFF;
    if (size - i >= 16) {
      bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    } else {
      // Zero bytes after the text: no continuation bytes, and not looked at.
      alignas(16) char last[16] = {};
      copy_bytes(last, p + i, size - i);
      bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(last));
      in_text = (1u << (size - i)) - 1;
    }
    const auto top = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if (unsigned ascii = suspect_bits(bytes) & ~top & in_text; ascii != 0) {
      do {
        const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(ascii));
        if (!is_special(p[at])) return false;  // a control byte
        if (special == size) special = at;
        ascii &= ascii - 1;
      } while (ascii != 0);
    }
    if ((top | owed) == 0) continue;
    const __m128i twice = _mm_add_epi8(bytes, bytes);  // bit 6 on top
    const auto second = static_cast<unsigned>(_mm_movemask_epi8(twice));
    const auto third = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_add_epi8(twice, twice)));  // bit 5 on top
    const auto overlong = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(
                                                static_cast<char>(0xFE))),
                       _mm_set1_epi8(static_cast<char>(0xC0)))));
    if (overlong != 0) return false;  // C0 or C1
    const unsigned continuation = top & ~second;
    const unsigned leads = top & second;
    std::uint32_t expected = owed | (leads & ~third) << 1;
    for (unsigned longer = leads & third; longer != 0; longer &= longer - 1) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(longer));
      const std::size_t length = character_length(text, i + at);
      if (length == 0) return false;
      expected |= ((1u << (length - 1)) - 1) << (at + 1);
    }
    if (((expected ^ continuation) & 0xFFFF) != 0) return false;
    owed = expected >> 16;
  }
  // A character cut off by the end of the text.
  if (owed != 0) return false;
  *first_special = special;
  return true;
}
#else
[[gnu::noinline]] bool check_marked(std::string_view text, std::size_t from,
                                   std::size_t* first_special) {
  return scans::check_marked_portable(text, from, first_special);
}
#endif

// One bit per byte of the sixteen at @a p whose byte @a table marks.
unsigned table_mask(const std::array<bool, 256>& table, const char* p) {
  unsigned mask = 0;
  for (unsigned k = 0; k < 16; ++k)
    mask |= unsigned{table[static_cast<unsigned char>(p[k])]} << k;
  return mask;
}

// The position of the first byte of @a text from @a from on that @a table
// marks, or the text's size.
std::size_t next_in_table(const std::array<bool, 256>& table,
                          std::string_view text, std::size_t from) {
  while (from < text.size() && !table[static_cast<unsigned char>(text[from])])
    ++from;
  return from;
}

}  // namespace

namespace scans {

unsigned special_mask(const char* p) { return xml::special_mask(p); }
unsigned suspect_mask(const char* p) { return xml::suspect_mask(p); }

std::size_t next_special(std::string_view text, std::size_t from) {
  return xml::next_special(text, from);
}
std::size_t next_suspect(std::string_view text, std::size_t from) {
  return xml::next_suspect(text, from);
}

bool check_marked(std::string_view text, std::size_t from,
                  std::size_t* first_special) {
  return xml::check_marked(text, from, first_special);
}

// The portable twins: byte by byte, through the tables kSpecial and
// kSuspect.
unsigned special_mask_portable(const char* p) {
  return table_mask(kSpecial, p);
}
unsigned suspect_mask_portable(const char* p) {
  return table_mask(kSuspect, p);
}

std::size_t next_special_portable(std::string_view text, std::size_t from) {
  return next_in_table(kSpecial, text, from);
}
std::size_t next_suspect_portable(std::string_view text, std::size_t from) {
  return next_in_table(kSuspect, text, from);
}

bool check_marked_portable(std::string_view text, std::size_t from,
                           std::size_t* first_special) {
  const std::size_t size = text.size();
  *first_special = size;
  for (std::size_t i = from; i < size;) {
    if (!kSuspect[static_cast<unsigned char>(text[i])]) {
      ++i;
      continue;
    }
    const std::size_t length = character_length(text, i);
    if (length == 0) return false;
    if (length == 1 && *first_special == size && is_special(text[i]))
      *first_special = i;
    i += length;
  }
  return true;
}

}  // namespace scans

namespace {

// One element written in place: the start tag's block, then the content (at
// most the room asked for, written by the caller at content()), then the end
// tag's block. Blocks are copied whole, and what the element does not use is
// taken back.
class ElementInPlace {
 public:
  ElementInPlace(XmlOut& out, const ElementTags& name, std::size_t room)
      : out_(out),
        name_(name),
        before_(out.size()),
        start_(out.extend(2 * ElementTags::kBlock + room)) {
    std::memcpy(start_, name.open, ElementTags::kBlock);
  }
  ElementInPlace(const ElementInPlace&) = delete;
  ElementInPlace& operator=(const ElementInPlace&) = delete;

  char* content() const { return start_ + name_.open_size; }
  /// Ends the element after its content, which ends at @a end.
  void finish(char* end) {
    std::memcpy(end, name_.close, ElementTags::kBlock);
    out_.truncate(before_ +
                  static_cast<std::size_t>(end + name_.close_size - start_));
  }
  /// Takes the whole element back.
  void cancel() { out_.truncate(before_); }

 private:
  XmlOut& out_;
  const ElementTags& name_;
  std::size_t before_;
  char* start_;
};

// <name>content</name>.
void append_element(XmlOut& out, const ElementTags& name,
                    std::string_view content) {
  ElementInPlace element(out, name, content.size());
  char* p = element.content();
  copy_bytes(p, content.data(), content.size());
  element.finish(p + content.size());
}

// Character data with the special bytes escaped, as runs between them.
void append_escaped(XmlOut& out, std::string_view text,
                    std::size_t first_special) {
  std::size_t done = 0;
  for (std::size_t i = first_special; i < text.size();
       i = next_special(text, done)) {
    out.append(text.substr(done, i - done));
    out.append(reference_for(text[i]));
    done = i + 1;
  }
  out.append(text.substr(done));
}

// The declaration and the root's start tag with its attributes.
std::string make_document_start(std::string_view root,
                                std::string_view type_name) {
  std::string start(kDeclaration);
  start.append(1, '<').append(root);
  start.append(" xmlns:xsi=\"").append(kSchemaInstanceNamespace);
  start.append("\" xsi:type=\"").append(type_name);
  start.append("\" xmlns=\"").append(kDocumentNamespace).append("\">");
  return start;
}

// Positions in document_starts(): Pay, InvoiceItems, then the invoice
// sub-kinds in order.
constexpr std::size_t kPayStart = 0;
constexpr std::size_t kInvoiceItemsStart = 1;
constexpr std::size_t kFirstInvoiceStart = 2;
static_assert(std::size(kInvoiceTypeNames) == kInvoiceKinds,
              "check_header admits exactly the sub-kinds that have a name");

using DocumentStarts =
    std::array<std::string, kFirstInvoiceStart + std::size(kInvoiceTypeNames)>;

// make_document_start() of every root and type, built once.
const DocumentStarts& document_starts() {
  static const DocumentStarts kStarts = [] {
    DocumentStarts starts;
    starts[kPayStart] = make_document_start("Pay", "Pay");
    starts[kInvoiceItemsStart] =
        make_document_start("InvoiceItems", "InvoiceItems");
    for (std::size_t i = 0; i < std::size(kInvoiceTypeNames); ++i) {
      starts[kFirstInvoiceStart + i] =
          make_document_start("Invoice", kInvoiceTypeNames[i]);
    }
    return starts;
  }();
  return kStarts;
}

// Records that the element's text cannot be written and fails @a out.
[[gnu::noinline]] void refuse(XmlOut& out, const ElementTags& name) {
  out.fail(
      set_error_detail(ErrorCode::kInvalidValue, name.name(), kNotXmlText));
}

// <name>text</name> with the special bytes escaped, the first at @a special.
[[gnu::noinline]] void write_escaped(XmlOut& out, const ElementTags& name,
                                     std::string_view text,
                                     std::size_t special) {
  xml_append_tag(out, name);
  append_escaped(out, text, special);
  xml_append_tag(out, name, /*end=*/true);
}

}  // namespace

namespace {

// xml_write_string() of a text with a byte to look at, first at @a suspect,
// or of any text when @a suspect is npos (it is looked for then).
[[gnu::noinline]] void write_looked_at(XmlOut& out, const ElementTags& name,
                                       std::string_view text,
                                       std::size_t suspect) {
  if (suspect == std::string_view::npos) suspect = next_suspect(text, 0);
  std::size_t special = text.size();
  if (suspect != text.size() && !check_marked(text, suspect, &special)) {
    refuse(out, name);
    return;
  }
  if (special == text.size()) {
    append_element(out, name, text);
    return;
  }
  write_escaped(out, name, text, special);
}

}  // namespace

void xml_write_string(XmlOut& out, const ElementTags& name,
                      const StringValue& value) {
  if (is_blank(value)) return;
  const std::string_view text = *value;
#if defined(ZARNEX_SIMD_SSE2)
  // The sixteen bytes looked at hold the text and the start of the end
  // tag's block after it.
  static_assert(kVectorBytes <= ElementTags::kBlock,
                "a vector block after a text fits in the end tag's block");
  if (text.size() < 16 &&
      out.room() >= 2 * ElementTags::kBlock + text.size()) {
    // Most texts are short and plain ASCII: such a text is written as it is
    // and looked at where it was written, in one look, since the end tag's
    // block after it makes sixteen bytes there readable. One with a byte to
    // look at is taken back and written again once it is checked. The rare
    // cases (and a buffer that must grow first) are out of line, so that
    // this path calls nothing.
    const std::size_t before = out.size();
    ElementInPlace element(out, name, text.size());
    char* const written = element.content();
    copy_bytes(written, text.data(), text.size());
    element.finish(written + text.size());
    const unsigned mask = suspect_mask(written) & ((1u << text.size()) - 1);
    if (mask == 0) return;
    out.truncate(before);
    write_looked_at(out, name, text,
                    static_cast<std::size_t>(__builtin_ctz(mask)));
    return;
  }
#endif
  write_looked_at(out, name, text, std::string_view::npos);
}

void xml_write_int(XmlOut& out, const ElementTags& name,
                   const IntValue& value) {
  if (!value) return;
  // The same text as printf "%i", written in place between the tags.
  constexpr std::size_t kIntRoom = 11;  // "-2147483648"
  ElementInPlace element(out, name, kIntRoom);
  char* const digits = element.content();
  element.finish(std::to_chars(digits, digits + kIntRoom, *value).ptr);
}

void xml_write_decimal(XmlOut& out, const ElementTags& name,
                       const DecimalValue& value) {
  if (!value) return;
  // The digits are written in place, between the tags.
  ElementInPlace element(out, name, code::kShortDecimalRoom);
  char* const digits = element.content();
  if (const std::size_t n = code::format_short_decimal(*value, digits);
      n != 0) {
    element.finish(digits + n);
    return;
  }
  element.cancel();
  append_element(out, name, code::format_decimal(*value));
}

void xml_write_enum(XmlOut& out, const ElementTags& name,
                    const IntValue& value, NameTable names) {
  if (!value || *value < 0 || static_cast<std::size_t>(*value) >= names.size())
    return;
  const char* text = names[static_cast<std::size_t>(*value)];
  if (text == nullptr || *text == '\0') return;
  append_element(out, name, text);
}

void xml_write_code(XmlOut& out, const ElementTags& name,
                    const StringValue& code, NameTable names,
                    NameTable codes) {
  if (!code) return;
  for (std::size_t i = 0; i < codes.size() && i < names.size(); ++i) {
    if (codes[i] == nullptr || *code != codes[i]) continue;
    if (names[i] != nullptr && *names[i] != '\0')
      append_element(out, name, names[i]);
    return;
  }
}

void xml_write_flags(XmlOut& out, const ElementTags& name,
                     const IntValue& value, NameTable names) {
  if (!value) return;
  const auto bits = static_cast<std::uint32_t>(*value);
  xml_append_tag(out, name);
  const std::size_t content = out.size();
  for (std::size_t i = 0; i < names.size() && i < 32; ++i) {
    if ((bits & (std::uint32_t{1} << i)) == 0 || names[i] == nullptr) continue;
    if (out.size() != content) out.append(' ');
    out.append(names[i]);
  }
  // A set that is present with no name set is one blank, which reads back
  // as such a set (an empty element would read back as absent).
  if (out.size() == content) out.append(' ');
  xml_append_tag(out, name, /*end=*/true);
}

void xml_write_strings(
    XmlOut& out,
    std::initializer_list<std::pair<const ElementTags&, const StringValue*>>
        fields) {
  for (const auto& [name, value] : fields) xml_write_string(out, name, *value);
}

void xml_write_decimals(
    XmlOut& out,
    std::initializer_list<std::pair<const ElementTags&, const DecimalValue*>>
        fields) {
  for (const auto& [name, value] : fields)
    xml_write_decimal(out, name, *value);
}

int document_to_xml(const Document& document, TextBuffer& out) {
  // The header decides the kind: it must name one that can be written (as
  // the decoder checks a code's header) and match the record it sits in.
  if (int status = check_writable(document); status != 0) return status;
  std::string_view end_tag;
  std::size_t start = 0;  // in document_starts()
  const Pay* pay = nullptr;
  const Invoice* invoice = nullptr;
  const InvoiceItems* items = nullptr;
  switch (document.kind()) {
    case DocumentType::kPay:
      pay = static_cast<const Pay*>(&document);
      end_tag = "</Pay>";
      start = kPayStart;
      break;
    case DocumentType::kInvoice:
      invoice = static_cast<const Invoice*>(&document);
      end_tag = "</Invoice>";
      start = kFirstInvoiceStart +
              static_cast<std::size_t>(document.header.sub_kind());
      break;
    default:
      items = static_cast<const InvoiceItems*>(&document);
      end_tag = "</InvoiceItems>";
      start = kInvoiceItemsStart;
      break;
  }

  XmlOut xml(out);
  xml.append(document_starts()[start]);
  if (pay != nullptr) {
    pay_to_xml(xml, *pay);
  } else if (invoice != nullptr) {
    invoice_to_xml(xml, *invoice);
  } else {
    invoice_items_to_xml(xml, *items);
  }
  xml.append(end_tag);
  if (const int status = xml.status(); status != 0) {
    xml.clear();
    return status;
  }
  return 0;
}

namespace {

Workspace& current_workspace() { return WorkspaceScope::current_or_own(); }

}  // namespace

int document_to_xml(const Document& document, std::string* out) {
  // One buffer per workspace, kept: most documents fit in what the ones
  // before left, so writing allocates nothing but the result.
  TextBuffer& text = current_workspace().text;
  text.clear();
  text.reserve(kInitialCapacity);
  if (int status = document_to_xml(document, text); status != 0) return status;
  if (out != nullptr) out->assign(text.data(), text.size());
  return 0;
}

}  // namespace zarnex::xml
