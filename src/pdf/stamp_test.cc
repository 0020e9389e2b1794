/*
 * Tests stamp(), slip() and their C interface by building PDFs in memory, running them and
 * checking what comes back. Files come from testing::pdf_file(), or are reshaped with qpdf through
 * changed(), which loads the bytes, applies a change, optionally tunes the writer, and writes to
 * memory again. Successful results are opened again with qpdf to compare page content streams, and
 * scan() reads the stamped symbol back to check its text and position. All refusal cases share one
 * table and one set of checks: a status, an error prefix, a single line, and no output.
 */
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/JSON.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/test_locale.h"
#include "tests/scan_pictures.h"
#include "zarnex/pdf.h"
#include "zarnex/pdf.hpp"
#include "zarnex/scan.hpp"

namespace zarnex {
namespace {

// Error::kPdf as the plain int that Result::status and the C functions return, so it compares
// directly with both.
constexpr int kPdf = static_cast<int>(Error::kPdf);

// An invoice-like page: a heading and a table in the upper half of A4.
std::string invoice_content() {
  // Black fill, an empty text object that selects a font, and a thin line width: marks that draw
  // nothing large, ahead of the table rows.
  std::string ops = "0 g BT /F1 14 Tf ET\n0.3 w\n";
  for (int row = 0; row < 20; ++row) {
    // Each row is a stroked rectangle 515 points wide and 14 high, starting at y = 760 and
    // stepping down 14 per row. Row 19 sits at 760 - 266 = 494, so the rows stack without gaps
    // from y = 494 to y = 774.
    ops += "40 " + std::to_string(760 - row * 14) + " 515 14 re S\n";
  }
  return ops;
}

std::string document(const char* example) {
  return testing::example_code(example);
}

std::string bytes_of(QPDFWriter& writer) {
  // The output must be set to memory before write(); the unique_ptr then takes ownership of the
  // buffer that getBuffer() hands over.
  writer.setOutputMemory();
  writer.write();
  std::unique_ptr<Buffer> buffer(writer.getBuffer());
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// @a pdf changed by @a change with qpdf, written again (with @a tune of the
// writer, such as encryption).
std::string changed(const std::string& pdf, const std::function<void(QPDF&)>& change,
                    const std::function<void(QPDFWriter&)>& tune = {}) {
  QPDF doc;
  // The file is read from memory under the description "test", which is only a name for qpdf's
  // messages.
  doc.processMemoryFile("test", pdf.data(), pdf.size());
  change(doc);
  QPDFWriter writer(doc);
  // tune runs before writing, so settings such as encryption apply to the bytes returned.
  if (tune) tune(writer);
  return bytes_of(writer);
}

// Deflates at least @a size zero bytes in 1 MiB chunks, so the count rounds up to whole MiB: 300
// << 20 makes 300 writes, and 0 makes none, only the stream's end. The result is tiny but inflates
// to the full size.
std::string deflated_zeros(std::size_t size) {
  Pl_Buffer out("out");
  Pl_Flate flate("flate", &out, Pl_Flate::a_deflate);
  const std::vector<unsigned char> zeros(std::size_t{1} << 20, 0);
  for (std::size_t done = 0; done < size; done += zeros.size()) flate.write(zeros.data(), zeros.size());
  flate.finish();
  std::unique_ptr<Buffer> buffer(out.getBuffer());
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// Options that take the input as an already-made code. Default StampOptions take it as a document,
// as the "<Pay/>" case below shows.
StampOptions code_input() {
  StampOptions options;
  options.input_is_code = true;
  return options;
}

// Every refusal: one line with its own code, no output.
TEST(StampRefusals, EachOnOneLineWithItsOwnCode) {
  const std::string invoice = testing::pdf_file({invoice_content()});
  const std::string code = document("pay-one-off.xml");
  // Each variant changes one setting from code_input() so that exactly one refusal is triggered:
  // page 5 of a one-page file, a 10 mm symbol, a box at x = 150 mm, or a fixed place with
  // read-back off.
  StampOptions on_page_5 = code_input();
  on_page_5.page = 5;
  StampOptions small = code_input();
  small.size_mm = 10;
  StampOptions outside = code_input();
  outside.auto_place = false;
  outside.x_mm = 150;
  outside.y_mm = 10;
  StampOptions told = code_input();
  told.auto_place = false;
  told.x_mm = told.y_mm = 10;
  told.read_back = false;
  StampOptions as_document;
  // Only an /AcroForm with a /Sig field and a signature dictionary is added; nothing is actually
  // signed, and this is enough to be refused as signed.
  const std::string signed_looking = changed(invoice, [](QPDF& doc) {
    QPDFObjectHandle field = doc.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /FT /Sig /T (Signature1) /V << /Type /Sig /Filter /Adobe.PPKLite "
        "/ByteRange [0 100 200 300] /Contents <00> >> >>"));
    QPDFObjectHandle form = QPDFObjectHandle::newDictionary();
    form.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
    doc.getRoot().replaceKey("/AcroForm", form);
  });
  // One black rectangle covering the whole 595 x 842 page, so no free room is left anywhere.
  const std::string full = testing::pdf_file({"0 g 0 0 595 842 re f\n"});
  // A second page nesting graphics states past what is rendered: placed
  // where told, it is stamped, and the read-back names the reason.
  std::string deep;
  // 2000 nested saves, then 2000 restores: the depth is twice the 1000 named in the expected
  // message.
  for (int i = 0; i < 2000; ++i) deep += "q\n";
  for (int i = 0; i < 2000; ++i) deep += "Q\n";
  const std::string too_deep = testing::pdf_file({invoice_content(), deep});
  // A copy of told with read-back turned back on, so the refusal comes from reading back and not
  // from placing.
  StampOptions told_on_page_2 = told;
  told_on_page_2.page = 2;
  told_on_page_2.read_back = true;
  // A page object the file lost (a fuzzer's damaged file had it read as
  // null).
  const std::string lost_page = changed(invoice, [](QPDF& doc) {
    const QPDFObjGen page =
        QPDFPageDocumentHelper(doc).getAllPages().front().getObjectHandle().getObjGen();
    // The first page's object number now resolves to null, while the page tree still points to it.
    doc.replaceObject(page, QPDFObjectHandle::newNull());
  });
  const std::string bomb = changed(invoice, [](QPDF& doc) {
    QPDFPageObjectHelper page = QPDFPageDocumentHelper(doc).getAllPages().front();
    // The 300 MiB of zeros replaces the content with FlateDecode and no decode parameters, so the
    // page inflates far beyond what is read.
    page.getObjectHandle().getKey("/Contents").replaceStreamData(
        deflated_zeros(std::size_t{300} << 20), QPDFObjectHandle::newName("/FlateDecode"),
        QPDFObjectHandle::newNull());
  });
  // Each case gives the expected status and a prefix of the expected error. Prefixes let messages
  // end in sizes or details that are not pinned down here.
  const struct {
    const char* what;
    std::string pdf;
    std::string input;
    StampOptions options;
    int status;
    std::string error;
  } cases[] = {
      {"no PDF", "hello, world", code, code_input(), kPdf, "ERROR_PDF: Not a PDF file. "},
      {"cut after its header", invoice.substr(0, 40), code, code_input(), kPdf,
       "ERROR_PDF: The PDF file is damaged beyond repair: "},
      {"encrypted", changed(invoice, [](QPDF&) {}, [](QPDFWriter& w) {
         // AES-256 (R6) encryption with a user password. The next case uses an empty user
         // password, and the file is still refused as encrypted.
         w.setR6EncryptionParameters("user", "owner", true, true, true, true, true, true,
                                     qpdf_r3p_full, true);
       }), code, code_input(), kPdf, "ERROR_PDF: The PDF file is encrypted. "},
      {"encrypted, no user password", changed(invoice, [](QPDF&) {}, [](QPDFWriter& w) {
         w.setR6EncryptionParameters("", "owner", true, true, true, true, true, true,
                                     qpdf_r3p_full, true);
       }), code, code_input(), kPdf, "ERROR_PDF: The PDF file is encrypted. "},
      {"signed", signed_looking, code, code_input(), kPdf,
       "ERROR_PDF: The PDF file holds digital signatures, which stamping would break. "},
      {"no page 5", invoice, code, on_page_5, kPdf, "ERROR_PDF: PDF file of 1 pages has no page 5. "},
      {"a page the file lost, placed where told and not read back", lost_page, code, told, kPdf,
       "ERROR_PDF: The PDF file is damaged beyond repair: page 1 cannot be read. "},
      {"read back from a page beyond what is rendered", too_deep, code, told_on_page_2, kPdf,
       "ERROR_PDF: The stamped symbol does not read back: page 2 nests graphics states more "
       "than 1000 deep. "},
      {"full page", full, code, code_input(), kPdf,
       "ERROR_PDF: Page 1 has no free room for a box of "},
      {"symbol too small", invoice, code, small, kPdf, "ERROR_PDF: A symbol of 10.0 mm is out of range"},
      {"box off the page", invoice, code, outside, kPdf, "ERROR_PDF: A box of "},
      {"a page of 100 m x 100 m, placed automatically",
       testing::pdf_file({invoice_content()}, {}, "0 0 283465 283465"), code, code_input(), kPdf,
       "ERROR_PDF: Page 1 of 100000 x 100000 mm is too large to find free room on; give the "
       "place with --stamp_at=X,Y. "},
      {"100,000 pages", testing::pdf_of_pages(100000), code, code_input(), kPdf,
       "ERROR_PDF: PDF file of 100000 pages, more than the 1000 that are read. "},
      {"a content stream that inflates to 300 MiB", bomb, code, code_input(), kPdf,
       "ERROR_PDF: Page 1 draws more than is read"},
      {"a document that breaks a rule", invoice, "<Pay/>", as_document,
       static_cast<int>(Error::kInvalidValue), "ERROR_INVALID_VALUE: Payments cannot be NULL. "},
      {"a code that does not decode", invoice, "00000", code_input(),
       static_cast<int>(Error::kCompression), "ERROR_COMPRESSION: "},
  };
  for (const auto& c : cases) {
    const Result result = stamp(c.pdf, c.input, c.options);
    EXPECT_EQ(result.status, c.status) << c.what << ": " << result.error;
    // rfind(prefix, 0) can only find the prefix at position 0, so it returns 0 exactly when the
    // error starts with it.
    EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << c.what << ": " << result.error;
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << c.what;
    // A refusal must leave no partial file behind.
    EXPECT_TRUE(result.output.empty()) << c.what;
    if (c.status == kPdf) {
      EXPECT_EQ(result.error_name, "ERROR_PDF") << c.what;
      // For PDF errors the full error is the name, a colon and space, then the message; the
      // message keeps its trailing space.
      EXPECT_EQ("ERROR_PDF: " + result.message, result.error) << c.what;
    }
  }
  // Going on past signatures is the caller's choice.
  StampOptions go_on = code_input();
  go_on.allow_signed = true;
  // The same signed-looking file stamps once allow_signed is set.
  EXPECT_TRUE(stamp(signed_looking, code, go_on).ok());
}

// Pages far larger than paper: placed automatically up to 5 m a side (the
// free room looked for at a lower resolution), at a given place at any
// size, and read back from the symbol's square alone.
TEST(Stamp, LargePagesWithinBounds) {
  const std::string code = document("pay-one-off.xml");
  StampOptions at_a_place = code_input();
  at_a_place.auto_place = false;
  at_a_place.x_mm = at_a_place.y_mm = 20;
  // A file larger than scanning takes by default, let in by a larger
  // bound: its read-back is not refused for its size.
  StampOptions larger_bound = code_input();
  // 80 MiB, above the file of just over 64 MiB built below.
  larger_bound.max_file_size = std::size_t{80} << 20;
  // The padding stream is written uncompressed, so the file really exceeds 64 MiB; the ASSERT_GT
  // confirms this before any case runs.
  const std::string large_file = changed(testing::pdf_file({invoice_content()}), [](QPDF& doc) {
    doc.getRoot().replaceKey("/Padding",
                             doc.newStream(std::string((std::size_t{64} << 20) + 1, ' ')));
  }, [](QPDFWriter& writer) { writer.setCompressStreams(false); });
  ASSERT_GT(large_file.size(), std::size_t{64} << 20);
  const struct {
    const char* what;
    std::string pdf;
    StampOptions options;
  } cases[] = {
      {"a file of more than 64 MiB", large_file, larger_bound},
      {"5 m a side", testing::pdf_file({invoice_content()}, {}, "0 0 14400 14400"), code_input()},
      {"100 m a side, at a place", testing::pdf_file({invoice_content()}, {}, "0 0 283465 283465"),
       at_a_place},
      {"100 m a side by its UserUnit",
       changed(testing::pdf_file({invoice_content()}), [](QPDF& doc) {
         // On an 842-point page, a UserUnit of 337 gives 842 x 337 / 72 x 25.4 ≈ 100100 mm of
         // height.
         QPDFPageDocumentHelper(doc).getAllPages().front().getObjectHandle().replaceKey(
             "/UserUnit", QPDFObjectHandle::newInteger(337));
       }),
       code_input()},
  };
  for (const auto& c : cases) {
    const Result result = stamp(c.pdf, code, c.options);
    ASSERT_TRUE(result.ok()) << c.what << ": " << result.error;
    QPDF written;
    written.processMemoryFile("stamped", result.output.data(), result.output.size());
    const std::vector<QPDFObjectHandle> contents =
        QPDFPageDocumentHelper(written).getAllPages().front().getPageContents();
    // Three streams: the save, the page's own content, and the box. Their order is checked in
    // KeepsThePagesAndTheirContent.
    EXPECT_EQ(contents.size(), 3u) << c.what;
  }
}

// A program that runs under a locale with a decimal comma gets the same
// file: the numbers of the page's operators keep their dot.
TEST(Stamp, SameFileUnderADecimalComma) {
  const std::string invoice = testing::pdf_file({invoice_content()});
  StampOptions options = code_input();
  options.auto_place = false;
  // Fractional places make the written operators carry a decimal mark, which is what the locale
  // could change.
  options.x_mm = 20.5;
  options.y_mm = 30.25;
  const Result in_c = stamp(invoice, document("pay-one-off.xml"), options);
  ASSERT_TRUE(in_c.ok()) << in_c.error;
  // The locale stays switched until the end of this scope. The next assert makes sure it really
  // uses a comma, or the comparison would prove nothing.
  code::testing::ScopedLocale comma("de_DE");
  ASSERT_TRUE(comma.ok()) << comma.why();
  ASSERT_EQ(code::testing::ScopedLocale::decimal_mark(), ",");
  const Result in_comma = stamp(invoice, document("pay-one-off.xml"), options);
  ASSERT_TRUE(in_comma.ok()) << in_comma.error;
  // Byte-for-byte equality with the output made under the C locale.
  EXPECT_EQ(in_comma.output, in_c.output);
}

// A file whose cross-reference table points nowhere is repaired and
// stamped.
TEST(Stamp, RepairsABrokenCrossReferenceTable) {
  std::string broken = testing::pdf_file({invoice_content()});
  const std::size_t table = broken.find("xref\n0 ");
  for (std::size_t at = broken.find(" n \n", table); at != std::string::npos;
       at = broken.find(" n \n", at + 1)) {
    // A table entry is a 10-digit offset, a space, a 5-digit generation, then " n". The " n \n"
    // found therefore starts 16 bytes into the entry, and at - 16 is the offset. Setting every
    // offset to 1 points each object into the header.
    broken.replace(at - 16, 10, "0000000001");
  }
  // And one without a cross-reference table at all, nor /Size.
  const std::string bare =
      "%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n"
      "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
      "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 300 400]>> endobj\n"
      "trailer <</Root 1 0 R>>\n%%EOF\n";
  StampOptions at_corner = code_input();
  at_corner.auto_place = false;
  at_corner.x_mm = at_corner.y_mm = 5;
  // The broken file is placed automatically. The bare one, with a 300 x 400 page and no content,
  // is stamped at a given corner.
  for (const auto& [pdf, options] : {std::pair{broken, code_input()}, std::pair{bare, at_corner}}) {
    const Result result = stamp(pdf, document("invoice.xml"), options);
    ASSERT_TRUE(result.ok()) << result.error;
    // The symbol read back must carry exactly the document that went in.
    EXPECT_EQ(scan(result.output).symbols.at(0).text, document("invoice.xml"));
    // The file written is whole: it opens without a repair.
    QPDF written;
    written.setSuppressWarnings(true);
    written.processMemoryFile("stamped", result.output.data(), result.output.size());
    // Reading all pages walks the page tree; any repair would leave a warning behind, even with
    // warnings suppressed.
    QPDFPageDocumentHelper(written).getAllPages();
    EXPECT_FALSE(written.anyWarnings());
  }
}

// The box lands where it is asked for, as the reader sees the page, on a
// page turned each way, with its MediaBox off the origin and a CropBox.
TEST(Stamp, PlacedAsTheReaderSeesThePage) {
  const std::string code = document("pay-one-off.xml");
  for (int rotate : {0, 90, 180, 270}) {
    // MediaBox 595 x 842 moved off the origin; the CropBox trims 10 points on each side, leaving
    // 575 x 812 visible.
    const std::string pdf = changed(testing::pdf_file({""}, {}, "100 200 695 1042"), [&](QPDF& doc) {
      QPDFObjectHandle page = QPDFPageDocumentHelper(doc).getAllPages().front().getObjectHandle();
      page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotate));
      page.replaceKey("/CropBox", QPDFObjectHandle::parse("[110 220 685 1032]"));
    });
    StampOptions options = code_input();
    options.auto_place = false;
    options.x_mm = 20;
    options.y_mm = 30;
    options.size_mm = 40;
    const Result result = stamp(pdf, code, options);
    ASSERT_TRUE(result.ok()) << rotate << ": " << result.error;
    ScanOptions scanning;
    scanning.dpi = 300;
    const ScanResult found = scan(result.output, scanning);
    ASSERT_EQ(found.symbols.size(), 1u) << rotate;
    // The visible page: 575 x 812 points, turned.
    const double height_mm = (rotate % 180 == 0 ? 812 : 575) / 72.0 * 25.4;
    // Scan positions are pixels at 300 dpi, converted with x 25.4 / 300.
    const double x_mm = found.symbols[0].x * 25.4 / 300;
    const double top_mm = found.symbols[0].y * 25.4 / 300;
    // The symbol's corner is inside its quiet zone: 4 modules of at most
    // 1.6 mm from the box's corner, the symbol 40 mm high.
    EXPECT_GT(x_mm, 20) << rotate;
    // The 7 mm bound allows a quiet zone of 4 modules x 1.6 mm = 6.4 mm.
    EXPECT_LT(x_mm, 20 + 7) << rotate;
    // y_mm is measured from the bottom, the scan from the top. With rotate 0 the symbol's top
    // should lie just below 286.4 - 30 - 40 ≈ 216.4 mm.
    EXPECT_GT(top_mm, height_mm - 30 - 40) << rotate;
    EXPECT_LT(top_mm, height_mm - 30 - 40 + 7) << rotate;
  }
}

// Free room is found below the page's marks; a new page takes the box when
// asked; the page's own content and the other pages stay as they were.
TEST(Stamp, KeepsThePagesAndTheirContent) {
  const std::string two_pages = testing::pdf_file({invoice_content(), "0 g 100 100 50 50 re f\n"});
  const std::string code = document("invoice.xml");
  // Collects each page's content streams as raw, undecoded bytes, page by page, so that streams
  // copied unchanged compare equal.
  const auto contents = [](const std::string& pdf) {
    QPDF doc;
    doc.processMemoryFile("test", pdf.data(), pdf.size());
    std::vector<std::vector<std::string>> pages;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages()) {
      pages.emplace_back();
      for (QPDFObjectHandle& stream : page.getPageContents()) {
        std::shared_ptr<Buffer> data = stream.getRawStreamData();
        pages.back().emplace_back(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      }
    }
    return pages;
  };
  const auto before = contents(two_pages);
  for (int page : {kFirstPage, kLastPage, kNewPage}) {
    StampOptions options = code_input();
    options.page = page;
    const Result result = stamp(two_pages, code, options);
    ASSERT_TRUE(result.ok()) << page << ": " << result.error;
    const auto after = contents(result.output);
    // The index of the page that takes the box: 0, 1, or 2 for the added third page.
    const std::size_t stamped = page == kFirstPage ? 0 : page == kLastPage ? 1 : 2;
    ASSERT_EQ(after.size(), page == kNewPage ? 3u : 2u);
    // Only the two original pages are compared. With kNewPage no index equals stamped, so both
    // must be unchanged.
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (i != stamped) {
        EXPECT_EQ(after[i], before[i]) << page << ", page " << i + 1;
        continue;
      }
      // Saved before, the page's own stream, restored and the box after.
      ASSERT_EQ(after[i].size(), 3u);
      EXPECT_EQ(after[i][0], "q\n");
      EXPECT_EQ(after[i][1], before[i][0]);
      // The box's stream starts by restoring the page's state and saving a fresh one, so the
      // page's graphics state cannot shift the box.
      EXPECT_EQ(after[i][2].rfind("\nQ\nq ", 0), 0u);
    }
    const ScanResult found = scan(result.output);
    ASSERT_EQ(found.symbols.size(), 1u);
    EXPECT_EQ(found.symbols[0].page, static_cast<int>(stamped) + 1);
    EXPECT_EQ(found.symbols[0].text, code);
    if (page == kFirstPage) {
      // Below the table, which ends 82 points from the top (at 300 dpi:
      // 342 pixels): the lowest free room is at the page's foot.
      EXPECT_GT(found.symbols[0].y, 3508 / 2);
    }
  }
}

TEST(Slip, OnePageOfEachSize) {
  const std::string code = document("invoice.xml");
  // Each slip is rendered at 72 dpi, so its width in pixels equals its width in points: 595 for
  // A4, 298 for A6.
  for (SlipSize size : {SlipSize::kA4, SlipSize::kA6}) {
    StampOptions options = code_input();
    options.slip_size = size;
    const Result result = slip(code, options);
    ASSERT_TRUE(result.ok()) << result.error;
    ScanOptions scanning;
    scanning.dpi = 72;
    const PageImage page = render_page(result.output, 1, scanning);
    ASSERT_TRUE(page.ok()) << page.error;
    EXPECT_EQ(page.pages, 1);
    EXPECT_EQ(page.width, size == SlipSize::kA4 ? 595 : 298);
    EXPECT_EQ(scan(result.output).symbols.at(0).text, code);
  }
  // An undecodable code is refused by slip() with the same compression status as by stamp().
  EXPECT_EQ(slip("00000", code_input()).status, static_cast<int>(Error::kCompression));
}

// The C interface: its options by size, its NULL checks, its results.
TEST(PdfC, OptionsResultsAndBarriers) {
  const std::string invoice = testing::pdf_file({invoice_content()});
  const std::string code = document("pay-one-off.xml");
  zarnex_pdf_options options;
  // init fills size with the struct's own size and defaults to page 1 with read-back on.
  zarnex_pdf_options_init(&options);
  EXPECT_EQ(options.size, sizeof options);
  EXPECT_EQ(options.page, 1);
  EXPECT_EQ(options.read_back, 1);
  options.input_is_code = 1;
  zarnex_pdf_result* result = nullptr;
  // 0 means success; the result is filled in and must be released with zarnex_pdf_result_free().
  ASSERT_EQ(zarnex_stamp(invoice.data(), invoice.size(), code.data(), code.size(), &options,
                         &result), 0);
  size_t length = 0;
  const char* output = zarnex_pdf_result_output(result, &length);
  EXPECT_EQ(std::string(output, 5), "%PDF-");
  EXPECT_GT(length, invoice.size());
  zarnex_pdf_error error;
  zarnex_pdf_result_error(result, &error);
  // A successful result carries an empty error text rather than none.
  EXPECT_STREQ(error.text, "");
  zarnex_pdf_result_free(result);

  ASSERT_EQ(zarnex_stamp("x", 1, code.data(), code.size(), &options, &result), kPdf);
  zarnex_pdf_result_error(result, &error);
  EXPECT_STREQ(error.text, "ERROR_PDF: Not a PDF file. ");
  EXPECT_STREQ(error.name, "ERROR_PDF");
  // The subject drops the message's trailing space; text, name and message match the C++ Result's
  // fields.
  EXPECT_STREQ(error.subject, "Not a PDF file.");
  EXPECT_STREQ(error.message, "Not a PDF file. ");
  zarnex_pdf_result_free(result);
  // A null result still gives an empty text.
  zarnex_pdf_result_error(nullptr, &error);
  EXPECT_STREQ(error.text, "");

  // A null result pointer is refused with kNullPointer.
  EXPECT_EQ(zarnex_slip(code.data(), code.size(), &options, nullptr),
            static_cast<int>(Error::kNullPointer));
  // A null PDF with a nonzero length is refused, and result is set back to nullptr.
  EXPECT_EQ(zarnex_stamp(nullptr, 3, code.data(), code.size(), &options, &result),
            static_cast<int>(Error::kNullPointer));
  EXPECT_EQ(result, nullptr);
  // An options size of 8 is refused as an illegal argument, with no result made.
  options.size = 8;
  EXPECT_EQ(zarnex_slip(code.data(), code.size(), &options, &result),
            static_cast<int>(Error::kIllegalArgument));
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(zarnex_pdf_result_status(nullptr), static_cast<int>(Error::kNullPointer));
  // Freeing a null result must be harmless.
  zarnex_pdf_result_free(nullptr);
}

}  // namespace
}  // namespace zarnex
