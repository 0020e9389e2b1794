#ifndef ZARNEX_PDF_BOX_H_
#define ZARNEX_PDF_BOX_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

class QPDF;
class QPDFObjectHandle;

namespace zarnex::pdf {

/// A QR symbol as a square of modules, without its quiet zone.
struct Modules {
  int width = 0;
  std::vector<unsigned char> dark;  // width * width, row by row from the top

  bool at(int x, int y) const {
    return dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)] != 0;
  }
};

/// The modules of the symbol drawn by render_qr as SVG with a module size
/// of 1 and no quiet zone (its path is one "M x yhNv1h-Nz" per run of dark
/// modules); false for any other text.
bool modules_from_svg(std::string_view svg, Modules& modules);

/// The text of the box: a heading and labelled lines.
struct BoxText {
  std::string heading;
  std::vector<std::pair<std::string, std::string>> lines;  // label, value
};

/// The lines a person reads beside the symbol, from the document decoded to
/// one line of XML: the amount and currency (an invoice's payable amount),
/// the account (IBAN in groups of four), the due date, the variable symbol
/// and the InvoiceID, each where the document has it.
BoxText box_text(std::string_view xml);

/// The quiet zone of a symbol drawn in the box, in modules.
inline constexpr int kQuietModules = 4;

/// The content operators that fill the symbol's dark @a modules, each
/// @a module points wide, as one path of rectangles (a run of dark modules
/// in a row to each) in module units, with the symbol's top-left corner at
/// (@a left, @a top) points of the page (from its lower-left corner). The
/// graphics state is saved and restored around them.
std::string symbol_operators(const Modules& modules, double module, double left, double top);

/// The box laid out: its content operators (ground, frame and text) and the
/// symbol's, in the space of a page of page_width x page_height points
/// (the box's own size for a stamp, a slip's page for a slip), with the
/// glyphs its text uses of each of its two fonts. The symbol's square
/// (quiet zone included) has its lower-left corner at (symbol_x, symbol_y)
/// points of that page, from its lower-left corner.
struct DrawnBox {
  std::string content;
  std::string symbol;
  double width = 0;
  double height = 0;
  double page_width = 0;
  double page_height = 0;
  double symbol_x = 0;
  double symbol_y = 0;
  /// Of the regular and the bold font: each glyph id used and the first
  /// character drawn with it.
  std::map<unsigned, char32_t> glyphs[2];
  /// The box on a page of a PDF file of its own (draw_box only).
  std::string pdf;
};

/// Lays the box out: the symbol of @a side points (quiet zone included) at
/// the left, the text beside it, in Liberation Sans and its bold. With
/// @a page_width and @a page_height non-zero the page is of that size
/// instead and the box at its top left, inset by @a inset points (a slip).
/// Empty content when a font file cannot be read or the text is not UTF-8.
DrawnBox lay_out_box(const Modules& modules, const BoxText& text, double side,
                     double page_width = 0, double page_height = 0, double inset = 0);

/// The box as a form XObject of @a doc (its BBox the box), with its fonts.
QPDFObjectHandle box_form(QPDF& doc, const DrawnBox& box);

/// The box as a new last page of @a doc, of the page size it was laid out on.
void add_box_page(QPDF& doc, const DrawnBox& box);

/// The box laid out (see lay_out_box) and written on a page of a PDF file
/// of its own, in pdf; empty pdf when it cannot be laid out.
DrawnBox draw_box(const Modules& modules, const BoxText& text, double side,
                  double page_width = 0, double page_height = 0, double inset = 0);

/// @a data compressed for a /FlateDecode stream, quickly: the symbol's
/// runs compress well at the lowest level, and the default level took
/// twice the time of the rest of writing the file.
std::string deflated(const std::string& data);

}  // namespace zarnex::pdf

#endif  // ZARNEX_PDF_BOX_H_
