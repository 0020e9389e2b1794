// zarnex on paper: a payment box (the code's QR symbol and, beside it, the
// amount, account, due date and references as text) stamped onto a page of
// an existing PDF invoice, or drawn on a page of its own. The C++ interface
// of libzarnex_pdf, a library of its own beside libzarnex and
// libzarnex_scan (it brings a PDF writer and a vector drawing library that
// the other calls do not need).
//
// The box is drawn as vector paths and real text (selectable, found by a
// text search) and added after the page's own content in a graphics state
// of its own; the rest of the file (other pages, attached files, metadata,
// outlines, forms, annotations, page boxes and rotation) is kept. Before a
// call gives its PDF it renders the stamped page and reads the symbol back:
// the code read must be the code stamped.
//
// Calls may run concurrently on different threads.
#ifndef ZARNEX_PDF_HPP_
#define ZARNEX_PDF_HPP_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zarnex/einvoice.hpp"
#include "zarnex/zarnex.hpp"

namespace zarnex {

/// The page to stamp: a number from 1, or one of these.
inline constexpr int kFirstPage = 1;
inline constexpr int kLastPage = -1;
inline constexpr int kNewPage = 0;  // a page appended after the last one

/// The smallest module printed: at 0.5 mm a symbol still scans from paper.
inline constexpr double kMinModuleMm = 0.5;

/// The page size of a slip.
enum class SlipSize { kA4 = 0, kA6 = 1 };

struct StampOptions {
  /// What the input is: a document (read in document.form, strictly with
  /// document.strict) or a code.
  bool input_is_code = false;
  Options document;

  /// The page: kFirstPage, kLastPage, a number from 1 or kNewPage (a page
  /// of the last page's size appended at the end).
  int page = kFirstPage;
  /// Where the box goes: found on the page (the lowest free place large
  /// enough for it, clear of every mark of the page by margin_mm), or with
  /// its lower-left corner at (x_mm, y_mm) from the lower-left corner of
  /// the page as a reader sees it (within its CropBox, turned by its
  /// rotation).
  bool auto_place = true;
  double x_mm = 0;
  double y_mm = 0;
  double margin_mm = 3;
  /// The side of the symbol with its quiet zone, in millimetres; 0 for the
  /// larger of 30 mm and what modules of kMinModuleMm take. A side that
  /// would make modules smaller than kMinModuleMm fails.
  double size_mm = 0;

  /// Read the stamped page back (render it and read its symbol) before
  /// giving the file.
  bool read_back = true;
  /// Stamp a file that holds digital signatures (the stamp breaks them).
  bool allow_signed = false;

  /// slip: the page size.
  SlipSize slip_size = SlipSize::kA4;

  /// The bounds of a call, against hostile files.
  std::size_t max_file_size = std::size_t{64} << 20;
  int max_pages = 1000;
  std::uint64_t max_pixels = 100'000'000;  // of a rendered page
};

/// Stamps the payment box of @a input (a document or a code, see
/// StampOptions::input_is_code) onto a page of the PDF file @a pdf. On
/// success the output holds the new PDF file. The errors of encoding the
/// document (or decoding the code) are given as encode and decode give
/// them; every refusal of the PDF file is ERROR_PDF with one line of text,
/// such as
///   "ERROR_PDF: Not a PDF file. "
///   "ERROR_PDF: The PDF file is damaged beyond repair: <the reason>. "
///   "ERROR_PDF: The PDF file is encrypted. "
///   "ERROR_PDF: The PDF file holds digital signatures, which stamping
///    would break. "
///   "ERROR_PDF: PDF file of N pages has no page P. "
///   "ERROR_PDF: Page P has no free room for a box of W x H mm; stamp it
///    on a page of its own with --stamp_page=new. "
///   "ERROR_PDF: Page P of W x H mm is too large to find free room on; give
///    the place with --stamp_at=X,Y. " (a page of more than about 26 m^2,
///    where the box is placed automatically)
///   "ERROR_PDF: The stamped symbol does not read back. "
///   "ERROR_PDF: The stamped symbol does not read back: page P runs more
///    than 2000000 drawing operators. " (a page beyond what is rendered,
///    named as scan() names it)
/// with subject the sentence and message the text without its name.
ZARNEX_API Result stamp(std::string_view pdf, std::string_view input,
                        const StampOptions& options = {});

/// A PDF file of one page (options.slip_size) holding the payment box of
/// @a input alone, at the page's top left; read back as stamp() does.
ZARNEX_API Result slip(std::string_view input, const StampOptions& options = {});

/// The most bytes an attached e-invoice may decode to.
inline constexpr std::size_t kMaxAttachedInvoice = std::size_t{16} << 20;

/// The EN 16931 invoice that the hybrid PDF file @a pdf carries as an
/// attached file (Factur-X, ZUGFeRD, XRechnung): the first file the
/// document relates to itself by /AF, then the first embedded file named
/// factur-x.xml, zugferd-invoice.xml, xrechnung.xml or ZUGFeRD-invoice.xml,
/// whose root element is an Invoice, CreditNote, CrossIndustryInvoice or
/// CrossIndustryDocument. The output holds its XML bytes. Refused with
/// ERROR_PDF: a file beyond @a max_file_size or that is no PDF, damaged
/// beyond repair or encrypted, an attachment decoding to more than
/// @a max_xml bytes, and a file that carries none ("ERROR_PDF: The PDF file
/// carries no e-invoice: no attached file related to it by /AF or named
/// factur-x.xml, ... holds an Invoice, ... ").
ZARNEX_API Result einvoice_attachment(std::string_view pdf,
                                      std::size_t max_file_size = std::size_t{64} << 20,
                                      std::size_t max_xml = kMaxAttachedInvoice);

/// read_einvoice() of the invoice einvoice_attachment() finds in @a pdf.
ZARNEX_API Result read_einvoice_pdf(std::string_view pdf, const EInvoiceOptions& options = {});

}  // namespace zarnex

#endif  // ZARNEX_PDF_HPP_
