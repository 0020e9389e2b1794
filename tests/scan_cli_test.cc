// --scan end to end: the built binary on images and PDF files made from the
// project's own symbols, in single and bulk mode, and every error line.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scan_pictures.h"
#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Codes {
  std::string pay = example_code("pay-one-off.xml");
  std::string invoice = example_code("invoice.xml");
};
const Codes& codes() {
  static const Codes kCodes;
  return kCodes;
}

std::string pay_png() {
  return png_file(symbol_picture(codes().pay, QrLevel::kM, 4));
}

// The line of a decoded symbol at the margin of a symbol of 4 px/module.
std::string pay_line() { return "1\t16,16\t" + decode(codes().pay).output + "\n"; }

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
  write_file(jpeg, jpeg_file(rotated(symbol_picture(codes().invoice, QrLevel::kQ, 4), 30), 40));
  r = run_tool({"--scan=" + jpeg.string(), "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string json = decode(codes().invoice, {.form = Form::kJson}).output;
  ASSERT_EQ(r.out.size() > json.size(), true) << r.out;
  EXPECT_EQ(r.out.substr(0, 2), "1\t");
  EXPECT_EQ(r.out.substr(r.out.size() - json.size() - 1), json + "\n");

  const auto pdf = folder.path() / "invoice.pdf";
  write_file(pdf, pdf_file({"", pdf_symbol(symbol_modules(codes().pay, QrLevel::kM), 10, 20, 0.5)}));
  r = run_tool({"--scan", "--input=" + pdf.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // 10 mm and 20 mm at 300 dpi, on page 2.
  EXPECT_EQ(r.out, "2\t118,236\t" + decode(codes().pay).output + "\n");
}

TEST(ScanTool, FileErrorsNameTheFile) {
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
  };
  for (const auto& c : kCases) {
    ToolResult r = run_tool({"--scan"}, c.file);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.name << ": one line";
  }
  ToolResult r = run_tool({"--scan=/nonexistent/x.png"});
  EXPECT_EQ(r.status, 12);
  EXPECT_EQ(r.err,
            "/nonexistent/x.png: ERROR_STREAM: Cannot read the file: No such file or directory. \n");
}

TEST(ScanTool, SymbolErrorsNameThePageAndPosition) {
  std::string altered = codes().pay;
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
  EXPECT_EQ(r.out, "1\t316,16\t" + decode(codes().pay).output + "\n");
  EXPECT_EQ(r.err, path.string() + ": page 1, symbol at 16,16: ERROR_SCAN: The symbol holds no "
                                   "Zarnex code. \n" +
                       path.string() + ": page 1, symbol at 616,16: " + decode(altered).error +
                       "\n");

  // Only the broken code: its own status.
  r = run_tool({"--scan"}, png_file(symbol_picture(altered, QrLevel::kM, 4)));
  EXPECT_EQ(r.status, decode(altered).status & 0xff);

  // With timestamps: the file is the input column.
  r = run_tool({"--scan", "-f"}, "nothing");
  EXPECT_EQ(r.status, 14);
  EXPECT_NE(r.err.find("\tstandard input\tERROR_SCAN: Not a PNG, JPEG or PDF file. \n"),
            std::string::npos)
      << r.err;
}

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
  r = run_tool({"--scan", "--lines", "--fail_on_error"}, list);
  EXPECT_EQ(r.status, 12);
}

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

TEST(ScanTool, OptionsThatDoNotGoWithIt) {
  ToolResult r = run_tool({"--scan", "--qr=x.png"});
  EXPECT_EQ(r.status, 11);
  EXPECT_EQ(r.err, "ERROR_QR: The option --qr draws the codes that encoding produces; it cannot "
                   "be used with --scan. \n");
  r = run_tool({"--scan=a.png", "--lines"});
  EXPECT_EQ(r.status, 1);
  r = run_tool({"--scan", "--lines", "--report=r.jsonl"});
  EXPECT_EQ(r.status, 1);
  r = run_tool({"--help"});
  EXPECT_NE(r.out.find("\n--scan[=PATH]\n"), std::string::npos);
}

}  // namespace
}  // namespace zarnex::testing
