// --scan end to end: the built binary on images and PDF files made from the
// project's own symbols, in single and bulk mode, and every error line.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scan_pictures.h"
#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

// Binary mode keeps PNG, JPEG and PDF bytes unchanged. The temporary stream closes at the end of
// the statement, so the file is complete before the tool run that follows reads it.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Codes {
  std::string pay = example_code("pay-one-off.xml");
  std::string invoice = example_code("invoice.xml");
};
// This function-local static encodes both examples once, on first use, and every test shares them.
// If an example fails to encode, example_code throws from this first call.
const Codes& codes() {
  static const Codes kCodes;
  return kCodes;
}

// The payment code is drawn at error correction level M with 4 pixels per module, leaving the
// margin at symbol_picture's default. pay_line gives the result line the tool writes for it.
std::string pay_png() {
  return png_file(symbol_picture(codes().pay, QrLevel::kM, 4));
}

// The line of a decoded symbol at the margin of a symbol of 4 px/module.
std::string pay_line() { return "1\t16,16\t" + decode(codes().pay).output + "\n"; }

// With no path and with "-", --scan reads the picture from standard input. The JPEG name ends in
// ".bin", so the tool has to tell the format from the content.
TEST(ScanTool, ImageFromStandardInputAndFromPath) {
  ToolResult r = run_tool({"--scan"}, pay_png());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, pay_line());
  EXPECT_EQ(r.err, "");
  r = run_tool({"--scan=-"}, pay_png());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, pay_line());

  TempFolder folder;
  const auto jpeg = folder.path() / "photo.jpeg.bin";  // the name tells nothing
  // The invoice symbol is turned by 30 degrees and stored at JPEG quality 40. The turn moves the
  // symbol, so below only the page column and the decoded JSON are compared, not the position.
  write_file(jpeg, jpeg_file(rotated(symbol_picture(codes().invoice, QrLevel::kQ, 4), 30), 40));
  r = run_tool({"--scan=" + jpeg.string(), "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string json = decode(codes().invoice, {.form = Form::kJson}).output;
  // If the output were not longer than the JSON, size() - json.size() - 1 would wrap around as an
  // unsigned value and substr would throw.
  ASSERT_EQ(r.out.size() > json.size(), true) << r.out;
  EXPECT_EQ(r.out.substr(0, 2), "1\t");
  EXPECT_EQ(r.out.substr(r.out.size() - json.size() - 1), json + "\n");

  const auto pdf = folder.path() / "invoice.pdf";
  // This makes two pages: an empty first one, and a second holding the payment symbol as vector
  // rectangles 10 mm from the left and 20 mm from the top, with modules of 0.5 mm.
  write_file(pdf, pdf_file({"", pdf_symbol(symbol_modules(codes().pay, QrLevel::kM), 10, 20, 0.5)}));
  r = run_tool({"--scan", "--input=" + pdf.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // 10 mm and 20 mm at 300 dpi, on page 2.
  EXPECT_EQ(r.out, "2\t118,236\t" + decode(codes().pay).output + "\n");
}

TEST(ScanTool, FileErrorsNameTheFile) {
  // Every case goes to standard input, so every message starts with "standard input". 200000 x
  // 200000 is 4e10 pixels, and 65535 x 65535 (4294836225) is the largest a JPEG header can state.
  // Both are far over the bound. The broken PNG is a real one cut after 100 bytes, and its line is
  // checked only as a prefix.
  const struct {
    const char* name;
    std::string file;
    int status;
    const char* line;
  } kCases[] = {
      {"text", "<Pay/>", 14, "standard input: ERROR_SCAN: Not a PNG, JPEG or PDF file. \n"},
      {"broken PNG", pay_png().substr(0, 100), 14, "standard input: ERROR_SCAN: Not a readable PNG image"},
      {"no symbol", png_file(Picture(100, 100)), 14, "standard input: ERROR_SCAN: No QR symbol found. \n"},
      {"bomb PNG", png_claiming(200'000, 200'000), 14,
       "standard input: ERROR_SCAN: Image of 200000 x 200000 pixels, more than the 100000000 "
       "that are read. \n"},
      {"JPEG of 65535 x 65535", jpeg_claiming(65535, 65535), 14,
       "standard input: ERROR_SCAN: Image of 65535 x 65535 pixels, more than the 100000000 "
       "that are read. \n"},
      {"PDF of 100000 pages", pdf_of_pages(100'000), 14,
       "standard input: ERROR_SCAN: PDF file of 100000 pages, more than the 1000 that are "
       "read. \n"},
      // libjpeg's and poppler's own warnings about the damaged data are
      // kept off standard error: the one line is the tool's.
      {"damaged JPEG in a PDF", pdf_of_jpeg(jpeg_corrupted(Picture(200, 200)), 200, 200), 14,
       "standard input: ERROR_SCAN: No QR symbol found. \n"},
  };
  for (const auto& c : kCases) {
    ToolResult r = run_tool({"--scan"}, c.file);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << c.name << ": " << r.err;
    // The only newline must be the last byte, so the error is exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one line";
  }
  // An unreadable path gives status 12 and ERROR_STREAM with the system's error text, prefixed by
  // the path.
  ToolResult r = run_tool({"--scan=/nonexistent/x.png"});
  EXPECT_EQ(r.status, 12);
  EXPECT_EQ(r.err,
            "/nonexistent/x.png: ERROR_STREAM: Cannot read the file: No such file or directory. \n");
}

// Pages whose rendering would take the renderer minutes or gigabytes, and
// which it cannot be stopped in once it runs: each is refused before any
// page is rendered, with one line, within a bounded address space.
TEST(ScanTool, PagesBeyondTheBudgetEndWithOneLine) {
  // Repeats op the given number of times: "q " a million times is 2,000,000 bytes of content.
  const auto repeated = [](const char* op, int times) {
    std::string ops;
    for (int i = 0; i < times; ++i) ops += op;
    return ops;
  };
  // 60000 x 60000 is 3.6e9 pixels, and the image is drawn inside a form. 9000 x 9000 is 81 million
  // pixels, under the bound once but 162 million when drawn twice, so pixels are counted over the
  // whole page. The run-length case holds 80 << 13 = 655360 runs in 1310720 bytes, which decode to
  // 83886080 bytes, above 67108864.
  const struct {
    const char* name;
    std::string file;
    const char* line;
  } kCases[] = {
      {"an image of 60000 x 60000 pixels", pdf_image_claiming(60000, 60000),
       "Page 1 holds an image of 60000 x 60000 pixels, more than the 100000000 that are read."},
      {"a million nested graphics states", pdf_file({repeated("q ", 1'000'000)}),
       "Page 1 nests graphics states more than 1000 deep."},
      {"2.1 million drawing operators", pdf_file({repeated("0 0 m ", 2'100'000)}),
       "Page 1 runs more than 2000000 drawing operators."},
      {"an image of 81 million pixels drawn twice",
       pdf_with_image(9000, 9000, "/ColorSpace/DeviceGray/BitsPerComponent 1",
                      std::string(16, '\0'), "q /Im Do Q q /Im Do Q"),
       "Page 1 draws images of more than the 100000000 pixels that are read."},
      {"a form that draws itself", pdf_with_image(1, 1, "/ColorSpace/DeviceGray/BitsPerComponent 8",
                                                  "\xff", "/Fm Do", "", "1 0 0 1 0 0"),
       "Page 1 draws form XObjects more than 16 deep."},
      // Runs of 128 spaces, 2 bytes each: 80 MB from 1.3 MB.
      {"content that decodes to 80 MB",
       pdf_with_image(1, 1, "/ColorSpace/DeviceGray/BitsPerComponent 8", "\xff",
                      repeated("\x81 ", 80 << 13) + "\x80", "", "", "/Filter/RunLengthDecode"),
       "Page 1 has more than 67108864 bytes of content."},
  };
  // Each file runs with a 60-second timeout and an address space of 1 << 30 = 1073741824 bytes. A
  // renderer that started on one of these pages would be stopped by time or memory instead of
  // writing the expected line. Standard error must match exactly.
  for (const auto& c : kCases) {
    ToolRun run;
    run.args = {"--scan"};
    run.input = c.file;
    run.timeout_seconds = 60;
    run.address_space = std::uint64_t{1} << 30;
    const ToolResult r = run_tool(run);
    EXPECT_EQ(r.status, 14) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, std::string("standard input: ERROR_SCAN: ") + c.line + " \n") << c.name;
  }
}

// A 900 x 300 page holds three symbols side by side at x = 0, 300 and 600: text that is no Zarnex
// code, the payment code, and that code with one character changed.
TEST(ScanTool, SymbolErrorsNameThePageAndPosition) {
  std::string altered = codes().pay;
  // The middle character becomes '1' if it was '0' and '0' otherwise, so it always differs from
  // the original.
  altered[altered.size() / 2] = altered[altered.size() / 2] == '0' ? '1' : '0';
  Picture page(900, 300);
  paste(page, symbol_picture("HELLO0123", QrLevel::kM, 4), 0, 0);
  paste(page, symbol_picture(codes().pay, QrLevel::kM, 4), 300, 0);
  paste(page, symbol_picture(altered, QrLevel::kM, 4), 600, 0);
  TempFolder folder;
  const auto path = folder.path() / "three.png";
  write_file(path, png_file(page));
  ToolResult r = run_tool({"--scan=" + path.string()});
  // The code that decodes is written; the first failure gives the status.
  EXPECT_EQ(r.status, 14);
  // 316 is the paste offset of 300 plus the 16 pixels at which the first symbol is reported.
  EXPECT_EQ(r.out, "1\t316,16\t" + decode(codes().pay).output + "\n");
  // Errors follow the symbols from left to right, each with its page and position. The altered
  // code's message comes from decode itself, so the test follows the decoder's wording.
  EXPECT_EQ(r.err, path.string() + ": page 1, symbol at 16,16: ERROR_SCAN: The symbol holds no "
                                   "Zarnex code. \n" +
                       path.string() + ": page 1, symbol at 616,16: " + decode(altered).error +
                       "\n");

  // Only the broken code: its own status.
  r = run_tool({"--scan"}, png_file(symbol_picture(altered, QrLevel::kM, 4)));
  // A process exit status keeps only the low eight bits, so the decoder's status is masked the
  // same way.
  EXPECT_EQ(r.status, decode(altered).status & 0xff);

  // With timestamps: the file is the input column.
  r = run_tool({"--scan", "-f"}, "nothing");
  // With -f the input name is a tab-separated column of the error line instead of a prefix.
  EXPECT_EQ(r.status, 14);
  EXPECT_NE(r.err.find("\tstandard input\tERROR_SCAN: Not a PNG, JPEG or PDF file. \n"),
            std::string::npos)
      << r.err;
}

// --lines reads one path per line from standard input. The empty line is passed over, the "\r"
// before the PDF's line end is removed before the text file is named, and each output line starts
// with its path and a tab.
TEST(ScanTool, BulkNamesEachFile) {
  TempFolder folder;
  const auto png = folder.path() / "a.png";
  const auto pdf = folder.path() / "b.pdf";
  const auto text = folder.path() / "c.txt";
  write_file(png, pay_png());
  write_file(pdf, pdf_file({pdf_symbol(symbol_modules(codes().invoice, QrLevel::kL), 10, 10, 0.5)}));
  write_file(text, "not a picture");
  const std::string list = png.string() + "\n\n" + (folder.path() / "missing.png").string() +
                           "\n" + text.string() + "\r\n" + pdf.string() + "\n";
  ToolResult r = run_tool({"--scan", "--lines"}, list);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, png.string() + "\t" + pay_line() + pdf.string() + "\t1\t118,118\t" +
                       decode(codes().invoice).output + "\n");
  EXPECT_EQ(r.err, (folder.path() / "missing.png").string() +
                       ": ERROR_STREAM: Cannot read the file: No such file or directory. \n" +
                       text.string() + ": ERROR_SCAN: Not a PNG, JPEG or PDF file. \n");
  // The status is 12, the missing file's, which comes before the text file's scan error (14) in
  // the list.
  r = run_tool({"--scan", "--lines", "--fail_on_error"}, list);
  EXPECT_EQ(r.status, 12);
}

TEST(ScanTool, BulkOnThreadsInInputOrderWithItsReport) {
  // Files that take very different times (a PDF of many pages, a small
  // picture, failures), so that threads finish out of order.
  TempFolder folder;
  // There are thirty pages of twenty text lines each. Only index 17, page 18, also carries the
  // invoice symbol, 20 mm from the left and 200 mm from the top.
  std::vector<std::string> pages(30, pdf_text(20));
  pages[17] += pdf_symbol(symbol_modules(codes().invoice, QrLevel::kM), 20, 200, 0.5);
  write_file(folder.path() / "long.pdf", pdf_file(pages));
  write_file(folder.path() / "a.png", pay_png());
  write_file(folder.path() / "other.png", png_file(symbol_picture("HELLO", QrLevel::kM, 4)));
  write_file(folder.path() / "blank.pdf", pdf_of_pages(3));
  std::string list;
  // The list has eight lines: long.pdf and a.png twice each, a missing file, a skipped empty line,
  // a symbol without a Zarnex code and a PDF with no symbol. The summary counts these as 4
  // succeeded, 3 failed and 1 skipped.
  for (const char* name : {"long.pdf", "a.png", "missing.png", "", "other.png", "blank.pdf",
                           "a.png", "long.pdf"})
    list += (*name != 0 ? (folder.path() / name).string() : std::string()) + "\n";
  const auto report = folder.path() / "report.jsonl";
  const ToolResult one = run_tool({"--scan", "--lines", "--report=" + report.string()}, list);
  EXPECT_EQ(one.status, 0) << one.err;
  std::ifstream in(report);
  // The parentheses around the first iterator stop the declaration from being parsed as a function
  // declaration. The whole report is read into one string.
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Both thread settings must reproduce the single run's status, output, errors and report byte
  // for byte.
  for (const char* threads : {"--threads=3", "--threads=0"}) {
    const ToolResult many =
        run_tool({"--scan", "--lines", threads, "--report=" + report.string()}, list);
    EXPECT_EQ(many.status, one.status) << threads;
    EXPECT_EQ(many.out, one.out) << threads;
    EXPECT_EQ(many.err, one.err) << threads;
    std::ifstream again(report);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
              written) << threads;
  }
  // Every file's lines, each symbol in the report with its page, position
  // and code, each file without one with its error, then the summary.
  const std::string path = (folder.path() / "long.pdf").string();
  EXPECT_EQ(one.out.find(path + "\t18\t"), 0u) << one.out;
  const std::string invoice_id = decode(codes().invoice).invoice_id;
  ASSERT_FALSE(invoice_id.empty());
  EXPECT_NE(written.find("{\"line\":1,\"path\":\"" + path +
                         "\",\"status\":0,\"invoice_id\":\"" + invoice_id +
                         "\",\"page\":18,\"x\":"),
            std::string::npos) << written;
  EXPECT_NE(written.find(",\"code\":\"" + codes().invoice + "\"}\n"), std::string::npos)
      << written;
  EXPECT_NE(written.find("{\"line\":3,\"path\":\"" + (folder.path() / "missing.png").string() +
                         "\",\"status\":12,\"error\":\"ERROR_STREAM\",\"message\":\"Cannot read "
                         "the file: No such file or directory. \"}\n"),
            std::string::npos) << written;
  // A symbol whose text is no Zarnex code still reports that text, "HELLO", with its page and
  // position.
  EXPECT_NE(written.find(",\"status\":14,\"error\":\"ERROR_SCAN\",\"message\":\"The symbol "
                         "holds no Zarnex code. \",\"page\":1,\"x\":16,\"y\":16,"
                         "\"code\":\"HELLO\"}"),
            std::string::npos) << written;
  EXPECT_NE(written.find("\"status\":14,\"error\":\"ERROR_SCAN\",\"message\":\"No QR symbol "
                         "found. \"}\n"),
            std::string::npos) << written;
  EXPECT_EQ(written.substr(written.rfind("{\"summary")),
            "{\"summary\":{\"lines\":8,\"succeeded\":4,\"failed\":3,\"skipped\":1}}\n");
  // Single mode writes its one file's report too.
  const ToolResult single =
      run_tool({"--scan=" + (folder.path() / "a.png").string(), "--report=" + report.string()});
  // Single mode writes a report as well, and the last summary in it counts one line.
  EXPECT_EQ(single.out, pay_line());
  std::ifstream last(report);
  const std::string one_file((std::istreambuf_iterator<char>(last)), std::istreambuf_iterator<char>());
  EXPECT_EQ(one_file.substr(one_file.rfind("{\"summary")),
            "{\"summary\":{\"lines\":1,\"succeeded\":1,\"failed\":0,\"skipped\":0}}\n");
}

// The copy runs through the shell with standard error sent to a file. Scanning fails with status
// 14 on one line, while --decode in the same copy still succeeds.
TEST(ScanTool, WithoutItsLibraryOnlyScanningFails) {
  // A copy of the tool in a folder of its own finds no scanning library
  // beside it (nor one installed): --scan fails on one line, the rest works.
  TempFolder folder;
  const auto copy = folder.path() / "zarnex";
  const auto png = folder.path() / "pay.png";
  const auto err = folder.path() / "err";
  std::filesystem::copy_file(tool_binary(), copy);
  write_file(png, pay_png());
  int status = -1;
  std::string out = run_shell("'" + copy.string() + "' --scan < '" + png.string() + "' 2>'" +
                                  err.string() + "'",
                              &status);
  EXPECT_EQ(status, 14);
  EXPECT_EQ(out, "");
  const std::string error = read_file(err.string());
  EXPECT_EQ(error.rfind("ERROR_SCAN: The scanning library cannot be loaded: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), error.size() - 1);
  out = run_shell("'" + copy.string() + "' --decode=" + codes().pay, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, decode(codes().pay).output);
}

// --qr with --scan is refused with status 11, and a --scan path together with --lines gives status
// 1. The help must list --scan[=PATH] on a line of its own.
TEST(ScanTool, OptionsThatDoNotGoWithIt) {
  ToolResult r = run_tool({"--scan", "--qr=x.png"});
  EXPECT_EQ(r.status, 11);
  EXPECT_EQ(r.err, "ERROR_QR: The option --qr draws the codes that encoding produces; it cannot "
                   "be used with --scan. \n");
  r = run_tool({"--scan=a.png", "--lines"});
  EXPECT_EQ(r.status, 1);
  r = run_tool({"--help"});
  EXPECT_NE(r.out.find("\n--scan[=PATH]\n"), std::string::npos);
}

}  // namespace
}  // namespace zarnex::testing
