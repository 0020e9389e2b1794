#include "pdf/page_marks.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/free_space.h"
#include "zarnex/scan.hpp"

namespace zarnex::pdf {
namespace {

constexpr int kDpi = 50;
constexpr std::uint64_t kPixels = 4'000'000;
constexpr std::uint8_t kWhite = 240;

std::string written(QPDF& doc) {
  QPDFWriter writer(doc);
  writer.setOutputMemory();
  writer.write();
  std::unique_ptr<Buffer> buffer(writer.getBuffer());
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// A page drawn by hand: its content, the entries of its dictionary, and
// streams of its resources (a form or an image: name, dictionary, data).
struct HandPage {
  std::string content;
  std::string entries;
  std::vector<std::vector<std::string>> xobjects;
};

// Standard fonts without widths, as simple writers leave them; a font of
// two-byte codes with its widths; a font of drawn glyphs.
const char* const kStandardFonts =
    "<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    " /F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-BoldItalic >>"
    " /F3 << /Type /Font /Subtype /Type1 /BaseFont /Courier >>"
    " /F4 << /Type /Font /Subtype /Type0 /BaseFont /LiberationSans /Encoding /Identity-H"
    " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /LiberationSans"
    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
    " /DW 1000 /W [36 [667 667 722] 68 70 556] /FontDescriptor << /Type /FontDescriptor"
    " /FontName /LiberationSans /Flags 32 /FontBBox [-200 -300 1200 1000] /Ascent 900"
    " /Descent -200 /ItalicAngle 0 /CapHeight 700 /StemV 80 >> >>] >>"
    " /F5 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000]"
    " /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << >> /Encoding << /Differences [97 /a] >>"
    " /FirstChar 97 /LastChar 97 /Widths [1000] >> >>";

std::string hand_pdf(const HandPage& hand) {
  QPDF doc;
  doc.emptyPDF();
  QPDFObjectHandle page = doc.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Page /MediaBox [0 0 595 842] " + hand.entries + " >>"));
  QPDFObjectHandle resources = QPDFObjectHandle::parse(
      std::string("<< /Font ") + kStandardFonts + " /XObject << >> >>");
  for (const std::vector<std::string>& x : hand.xobjects) {
    QPDFObjectHandle stream = doc.newStream(x[2]);
    for (auto& [key, value] : QPDFObjectHandle::parse(x[1]).ditems())
      stream.getDict().replaceKey(key, value);
    stream.getDict().replaceKey("/Resources", QPDFObjectHandle::parse(
        std::string("<< /Font ") + kStandardFonts + " >>"));
    resources.getKey("/XObject").replaceKey("/" + x[0], stream);
  }
  page.replaceKey("/Resources", resources);
  page.replaceKey("/Contents", doc.newStream(hand.content));
  QPDFPageDocumentHelper(doc).addPage(QPDFPageObjectHelper(page), false);
  return written(doc);
}

// @a pdf with its first page's dictionary given @a entries.
std::string with_entries(const std::string& pdf, const std::string& entries) {
  QPDF doc;
  doc.processMemoryFile("test", pdf.data(), pdf.size());
  QPDFObjectHandle page = QPDFPageDocumentHelper(doc).getAllPages().front().getObjectHandle();
  for (auto& [key, value] : QPDFObjectHandle::parse("<< " + entries + " >>").ditems())
    page.replaceKey(key, value);
  return written(doc);
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// An invoice as an office program draws it with cairo: a heading in bold,
// a logo, a table with a light gray header row, lines of text in embedded
// subsets of Liberation Sans and Serif, a total in italics.
std::string cairo_invoice() {
  std::string pdf;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &pdf, 595, 842);
  cairo_t* c = cairo_create(surface);
  cairo_select_font_face(c, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(c, 18);
  cairo_move_to(c, 50, 60);
  cairo_show_text(c, "INVOICE FV-2026-0142");
  cairo_surface_t* logo = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 32, 32);
  cairo_t* l = cairo_create(logo);
  cairo_set_source_rgb(l, 0.1, 0.3, 0.7);
  cairo_paint(l);
  cairo_destroy(l);
  cairo_save(c);
  cairo_translate(c, 480, 30);
  cairo_scale(c, 1.5, 1.5);
  cairo_set_source_surface(c, logo, 0, 0);
  cairo_paint(c);
  cairo_restore(c);
  cairo_surface_destroy(logo);
  cairo_set_source_rgb(c, 0.85, 0.85, 0.85);
  cairo_rectangle(c, 45, 90, 505, 14);
  cairo_fill(c);
  cairo_set_source_rgb(c, 0, 0, 0);
  cairo_select_font_face(c, "Liberation Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c, 9);
  for (int i = 0; i < 18; ++i) {
    cairo_rectangle(c, 45, 104 + i * 13, 505, 13);
    cairo_set_line_width(c, 0.4);
    cairo_stroke(c);
    cairo_move_to(c, 50, 114 + i * 13);
    char line[96];
    std::snprintf(line, sizeof line,
                  "%3d  Office chair Ergo 300 \xc3\x89lan   6 x 129.90   779.40 EUR", i + 1);
    cairo_show_text(c, line);
  }
  cairo_select_font_face(c, "Liberation Sans", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c, 11);
  cairo_move_to(c, 380, 360);
  cairo_show_text(c, "Total: 14,029.20 EUR");
  // A footer line across the page's foot.
  cairo_set_source_rgb(c, 0.4, 0.4, 0.4);
  cairo_move_to(c, 50, 800);
  cairo_show_text(c, "Office Supply s.r.o. - Main Street 1 - IBAN CZ65 0800 0000 1920 0014 5399");
  cairo_destroy(c);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return pdf;
}

// Text in the standard fonts, placed with every text operator, in the
// page's upper half and a column down its left side.
HandPage standard_text() {
  HandPage page;
  page.content =
      "BT /F1 16 Tf 50 790 Td (Invoice 2026/17) Tj 0 -20 Td /F2 10 Tf 12 TL (Due 2026-12-31) Tj"
      " T* (Account CZ65 0800 0000 1920 0014 5399) ' 4 1 (Word spaced and character spaced) \""
      " ET\n"
      "BT /F1 9 Tf 1 0 0 1 50 600 Tm [(W) 120 (A) 80 (V) -300 (E kerned) -2000 (far)] TJ ET\n"
      "BT /F3 9 Tf 70 Tz 2 Tc 50 580 Td (Condensed courier with spacing) Tj ET\n"
      "BT /F1 9 Tf 3 Ts 8 Tw 50 560 Td (Raised words with wide spaces) Tj ET\n"
      "BT /F2 12 Tf 0 1 -1 0 30 100 Tm (Turned text up the left side of the page) Tj ET\n"
      "BT /F1 12 Tf 2 Tr 1 w 300 700 Td (Stroked and filled) Tj ET\n"
      "BT /F1 40 Tf 3 Tr 100 300 Td (Invisible words) Tj ET\n"
      "BT /F4 14 Tf 300 450 Td <00240025002600440045004600240025> Tj -1 Tc"
      " [<0026> -500 <00440045>] TJ ET\n";
  return page;
}

// Paths: a zigzag of sharp miters, a curve, colours in each space.
HandPage paths() {
  HandPage page;
  page.content =
      "q 4 w 0 0 1 RG 60 420 m 90 480 l 120 420 l 150 480 l S Q\n"
      "q 0.2 0.6 0.2 rg 300 450 m 300 480 330 500 360 500 c 390 500 400 470 400 450 c h f Q\n"
      "q /DeviceCMYK cs 0 0 0 0.3 sc 420 420 100 60 re f Q\n"
      "q 0.5 G 2 J 1 j 3 w 50 380 m 545 380 l S Q\n"
      "q 0.9 g 50 330 495 20 re f 0 g 0.5 w 50 330 495 20 re S Q\n"
      "q 1 0 0 1 100 100 cm 0 0 m 0 0 l S Q\n";
  return page;
}

// A form with a matrix (scaled, moved) clipped to its box, drawn twice.
HandPage form_page() {
  HandPage page;
  page.content = "q /Fm0 Do Q q 0.5 0 0 0.5 300 100 cm /Fm0 Do Q\n";
  page.xobjects.push_back(
      {"Fm0", "<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Matrix [1 0 0 1 40 500] >>",
       "0 g BT /F1 12 Tf 10 180 Td (Form text) Tj ET 0.5 w 5 5 290 190 re S"
       " 200 20 400 400 re f\n"});
  return page;
}

// A page with annotations: a visible square, a hidden one, a link.
HandPage annotated() {
  HandPage page;
  page.content = "BT /F1 12 Tf 50 790 Td (Annotated page) Tj ET\n";
  page.entries =
      "/Annots [<< /Type /Annot /Subtype /Square /Rect [300 100 400 160] /C [1 0 0] /F 4 >>"
      " << /Type /Annot /Subtype /Square /Rect [100 100 200 160] /C [1 0 0] /F 2 >>"
      " << /Type /Annot /Subtype /Link /Rect [50 500 250 520] /Border [0 0 1] >>]";
  return page;
}

struct Case {
  const char* name;
  std::function<std::string()> make;
};

std::vector<Case> seen_cases() {
  const std::string cairo = cairo_invoice();
  const std::string text = hand_pdf(standard_text());
  return {
      {"cairo invoice", [=] { return cairo; }},
      {"cairo invoice turned 90", [=] { return with_entries(cairo, "/Rotate 90"); }},
      {"cairo invoice turned 180", [=] { return with_entries(cairo, "/Rotate 180"); }},
      {"cairo invoice turned 270", [=] { return with_entries(cairo, "/Rotate -90"); }},
      {"cairo invoice cropped", [=] { return with_entries(cairo, "/CropBox [30 60 520 812]"); }},
      {"standard fonts", [=] { return text; }},
      {"standard fonts turned 90, cropped",
       [=] { return with_entries(text, "/Rotate 90 /CropBox [40 20 600 800]"); }},
      {"standard fonts, media box offset",
       [=] { return with_entries(text, "/MediaBox [-100 -50 495 792]"); }},
      {"paths", [] { return hand_pdf(paths()); }},
      {"form with a matrix", [] { return hand_pdf(form_page()); }},
      {"annotations", [] { return hand_pdf(annotated()); }},
  };
}

PageMarks marks_of(const std::string& pdf) {
  QPDF doc;
  doc.setSuppressWarnings(true);
  doc.processMemoryFile("test", pdf.data(), pdf.size());
  QPDFPageObjectHelper page = QPDFPageDocumentHelper(doc).getAllPages().front();
  return page_marks(page, kDpi, kPixels);
}

PageImage rendered(const std::string& pdf) {
  ScanOptions options;
  options.dpi = kDpi;
  options.max_pixels = kPixels;
  return render_page(pdf, 1, options);
}

// Where stamping finds room for a box of 60 x 40 mm on @a page: 3 mm
// clear of every mark and 10 mm of the page's edge.
Place room(PageImage page) {
  const double mm = kDpi / 25.4;
  const int border = static_cast<int>(std::ceil(7 * mm));
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (x < border || y < border || x >= page.width - border || y >= page.height - border)
        page.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(page.width) +
                    static_cast<std::size_t>(x)] = 0;
    }
  }
  return lowest_free_place(page, static_cast<int>(std::ceil(66 * mm)),
                           static_cast<int>(std::ceil(46 * mm)));
}

// Every pixel the renderer darkens is dark in the marks too, and room for
// a box of 60 x 40 mm is found where the render finds it.
TEST(PageMarks, CoverEveryRenderedMarkAndFindTheSameRoom) {
  for (const Case& c : seen_cases()) {
    SCOPED_TRACE(c.name);
    const std::string pdf = c.make();
    const PageMarks marks = marks_of(pdf);
    ASSERT_TRUE(marks.seen) << marks.reason;
    const PageImage render = rendered(pdf);
    ASSERT_TRUE(render.ok()) << render.error;
    ASSERT_EQ(marks.image.width, render.width);
    ASSERT_EQ(marks.image.height, render.height);
    EXPECT_EQ(marks.image.dpi, render.dpi);
    int missed = 0, inked = 0, marked = 0;
    for (std::size_t i = 0; i < render.pixels.size(); ++i) {
      inked += render.pixels[i] < kWhite;
      marked += marks.image.pixels[i] < kWhite;
      if (render.pixels[i] < kWhite && marks.image.pixels[i] >= kWhite) ++missed;
    }
    EXPECT_GT(inked, 0);
    EXPECT_EQ(missed, 0) << "of " << inked << " inked pixels";
    const Place from_render = room(render);
    const Place from_marks = room(marks.image);
    ASSERT_EQ(from_marks.found, from_render.found);
    const double apart = std::hypot(from_marks.x - from_render.x, from_marks.y - from_render.y);
    std::printf("%-36s inked %6d marked %6d (%.2fx), room %d px (%.1f mm) apart\n", c.name, inked,
                marked, static_cast<double>(marked) / inked, static_cast<int>(apart),
                apart * 25.4 / kDpi);
    // Lower it cannot be; a little higher, or further along the same row
    // past a mark the boxes widen.
    EXPECT_GE(from_render.y, from_marks.y);
    EXPECT_LE((from_render.y - from_marks.y) * 25.4 / kDpi, 8.0);
  }
}

// What boxes cannot judge falls back to the render.
TEST(PageMarks, LeaveToTheRenderWhatBoxesCannotJudge) {
  const std::string full_image =
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray"
      " /BitsPerComponent 8 >>";
  std::string nested_states, overflowing;
  for (int i = 0; i < 1001; ++i) nested_states += "q ";
  for (int i = 0; i < 70; ++i) overflowing += "100000 0 0 100000 0 0 cm ";
  overflowing += "0 0 m 10 10 l S\n";
  const HandPage cases[] = {
      {"q 0 0 595 842 re W n /Sh0 sh Q\n", "", {}},
      {"q 595 0 0 842 0 0 cm /Im0 Do Q\n", "", {{"Im0", full_image, std::string(4, '\x80')}}},
      {"q 500 0 0 700 40 60 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x10\x20\x30\x40 EI Q\n", "", {}},
      {nested_states, "", {}},
      {"BT /F5 12 Tf 100 100 Td (aaa) Tj ET\n", "", {}},
      {overflowing, "", {}},
  };
  for (const HandPage& hand : cases) {
    SCOPED_TRACE(hand.content.substr(0, 60));
    const PageMarks marks = marks_of(hand_pdf(hand));
    EXPECT_FALSE(marks.seen);
    EXPECT_FALSE(marks.reason.empty());
    EXPECT_TRUE(marks.image.pixels.empty());
  }
  // A small picture is painted where it is placed, as dark as can be.
  const PageMarks logo = marks_of(hand_pdf({"q 40 0 0 30 100 700 cm /Im0 Do Q\n", "",
                                            {{"Im0", full_image, std::string(4, '\xff')}}}));
  ASSERT_TRUE(logo.seen) << logo.reason;
  const PageImage& image = logo.image;
  EXPECT_EQ(image.pixels[static_cast<std::size_t>((842 - 715) * kDpi / 72 * image.width +
                                                  120 * kDpi / 72)], 0);
  EXPECT_EQ(image.pixels[static_cast<std::size_t>(400 * kDpi / 72 * image.width +
                                                  300 * kDpi / 72)], 255);
}

// Broken content is seen as a renderer reads it, or left to the render;
// never a crash or a hang.
TEST(PageMarks, BrokenContentSeenOrLeftToTheRender) {
  const char* const contents[] = {
      "Q Q Q 0 0 m 10 10 l S",
      "BI /W 1 /H 1 ID",
      "[(a) [(b) [(c)]] 5] TJ (x) Tj ' \" T* Td Tm cm re m l c v y",
      "BT /F9 12 Tf 100 100 Td (no such font) Tj ET",
      "BT /F1 12 Tf 1e30 Tz -1e30 Tc 100 100 Td (wide) Tj ET",
      "BT /F1 12 Tf 99999999999 Tr 100 100 Td (mode out of range) Tj ET",
      "0 0 0 0 0 0 cm 0 0 10 10 re f /Im0 Do",
      "BT /F1 12 Tf 100 100 Td (unclosed",
      "q 1 0 0 1 0 0 cm /Fm0 Do Q",
      "/Pattern cs /P0 scn 0 0 100 100 re f 0.5 0.5 0.5 0.5 0.5 k 10 10 m h s b b* B B* n",
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    // A form that draws itself.
    const PageMarks marks = marks_of(hand_pdf(
        {content, "", {{"Fm0", "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] >>",
                        "/Fm0 Do 0 0 50 50 re f"}}}));
    EXPECT_TRUE(marks.seen || !marks.reason.empty());
    if (marks.seen) {
      EXPECT_EQ(marks.image.pixels.size(), 413u * 585u);
    }
  }
}

}  // namespace
}  // namespace zarnex::pdf
