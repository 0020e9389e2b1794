// --stamp and --qr=FILE.pdf end to end: the built tool on the example
// invoice PDF, its option errors, and what a failed stamp leaves behind.
// (tests/stamp_producers.py checks stamped files of other producers.)

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scan_pictures.h"
#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

namespace fs = std::filesystem;

const std::string& invoice_pdf() {
  static const std::string path = std::string(ZARNEX_SOURCE_DIR) + "/examples/invoice.pdf";
  return path;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StampTool, OptionErrorsAreOneLineWithStatusOne) {
  const std::string pdf = "--stamp=" + invoice_pdf();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--encode", pdf, "--stamp_page=0"},
       "The option --stamp_page needs first, last, new or a page number from 1, as in "
       "--stamp_page=2. \n"},
      {{"--encode", pdf, "--stamp_at=left"},
       "The option --stamp_at needs auto or X,Y in millimetres from the page's lower-left "
       "corner, as in --stamp_at=120,20. \n"},
      {{"--encode", pdf, "--stamp_size=5"},
       "The option --stamp_size needs the symbol's side in millimetres from 10 to 300, as in "
       "--stamp_size=35. \n"},
      {{"--encode", pdf, "--stamp_read_back=maybe"},
       "The option --stamp_read_back needs yes or no. \n"},
      {{"--encode", "--stamp_page=2"},
       "The options --stamp_page, --stamp_at, --stamp_size, --stamp_read_back and "
       "--stamp_folder go with --stamp. \n"},
      {{"--check", pdf},
       "The option --stamp puts the code of --encode or --decode onto a PDF file: it cannot "
       "be used with --sequence, --check, --scan, --invoice_id, --qr or --keep_lines. \n"},
      {{"--encode", "-i", pdf},
       "The option --stamp puts the code of --encode or --decode onto a PDF file: it cannot "
       "be used with --sequence, --check, --scan, --invoice_id, --qr or --keep_lines. \n"},
      {{"--encode", "--stamp"},
       "The option --stamp needs the PDF file, as in --stamp=invoice.pdf (the stamped file "
       "goes to the output); --stamp_folder is for --lines. \n"},
      {{"--encode", "--lines", pdf, "--paths", "--stamp_folder=out"},
       "With --lines, --stamp reads lines DOCUMENT<TAB>PDF: give --paths, --stamp without a "
       "value and --stamp_folder=DIR. \n"},
  };
  for (const auto& c : cases) {
    const ToolResult r = run_tool(c.args, read_source_file("examples/pay-one-off.xml"));
    EXPECT_EQ(r.status, 1) << c.args[2];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // A PDF slip is drawn one at a time: a folder of them is refused as the
  // other QR errors are.
  const ToolResult r = run_tool({"--encode", "--lines", "--qr_format=pdf", "--qr=out"}, "");
  EXPECT_EQ(r.status, 11);
  EXPECT_EQ(r.err,
            "ERROR_QR: A PDF slip is drawn for one code: with --lines give --qr_format=svg or "
            "--qr_format=png. \n");
}

// A stamp that fails leaves the output file as it was; one that succeeds
// replaces it with a PDF whose symbol --scan reads as the document.
TEST(StampTool, OutputReplacedOnlyBySuccess) {
  TempFolder folder;
  const fs::path out = folder.path() / "out.pdf";
  std::ofstream(out) << "old";
  const std::string document = read_source_file("examples/pay-one-off.xml");
  ToolResult r = run_tool({"--encode", "--stamp=" + invoice_pdf(), "--stamp_page=last",
                           "--stamp_page=4", "--output=" + out.string()},
                          document);
  EXPECT_EQ(r.status, 15);
  EXPECT_EQ(r.err, "ERROR_PDF: PDF file of 1 pages has no page 4. \n");
  EXPECT_EQ(read_bytes(out), "old");
  r = run_tool({"--encode", "--stamp=" + (folder.path() / "gone.pdf").string(),
                "--output=" + out.string()},
               document);
  EXPECT_EQ(r.status, 12);
  EXPECT_EQ(r.err, (folder.path() / "gone.pdf").string() +
                       ": ERROR_STREAM: Cannot read the file: No such file or directory. \n");
  EXPECT_EQ(read_bytes(out), "old");

  r = run_tool({"--encode", "--stamp=" + invoice_pdf(), "--output=" + out.string()}, document);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const ToolResult scanned = run_tool({"--scan=" + out.string()});
  EXPECT_EQ(scanned.status, 0) << scanned.err;
  EXPECT_NE(scanned.out.find(decode(encode(document).output).output), std::string::npos);

  // To standard output, and from a code: the same file.
  const std::string code = encode(document).output;
  r = run_tool({"--decode=" + code, "--stamp=" + invoice_pdf()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, read_bytes(out));
}

TEST(StampTool, SlipForQrPdf) {
  TempFolder folder;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--qr=" + (folder.path() / "slip.PDF").string()},
        std::vector<std::string>{"--qr_format=pdf", "--qr=" + (folder.path() / "slip").string()}}) {
    std::vector<std::string> all{"--encode"};
    all.insert(all.end(), args.begin(), args.end());
    const ToolResult r = run_tool(all, read_source_file("examples/invoice.xml"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Standard output stays the code.
    EXPECT_EQ(r.out, example_code("invoice.xml"));
  }
  for (const char* name : {"slip.PDF", "slip"}) {
    const ToolResult scanned = run_tool({"--scan=" + (folder.path() / name).string()});
    EXPECT_EQ(scanned.status, 0) << name << scanned.err;
    EXPECT_EQ(scanned.out.rfind("1\t", 0), 0u) << name;
  }
}


// The renderer (poppler, through the scanning library) is loaded only by a
// stamp that renders: one not read back, placed where it is told or where
// the page's content shows room, stamps without it.
TEST(StampTool, LoadsTheRendererOnlyToRender) {
  TempFolder folder;
  const std::string out = "--output=" + (folder.path() / "stamped.pdf").string();
  const std::string pdf = "--stamp=" + invoice_pdf();
  const struct {
    std::vector<std::string> args;
    bool renders;
  } cases[] = {
      {{"--encode", pdf, out, "--stamp_at=20,20", "--stamp_read_back=no"}, false},
      {{"--encode", pdf, out, "--stamp_at=20,20"}, true},
      {{"--encode", pdf, out, "--stamp_page=new", "--stamp_read_back=no"}, false},
      {{"--encode", pdf, out, "--stamp_page=1", "--stamp_read_back=no"}, false},
      {{"--encode", pdf, out, "--stamp_page=1"}, true},
  };
  for (const auto& c : cases) {
    ToolRun run;
    run.args = c.args;
    run.input = read_source_file("examples/invoice.xml");
    run.env = {"LD_DEBUG=files"};
    const ToolResult r = run_tool(run);
    ASSERT_EQ(r.status, 0) << c.args[3] << r.err;
    EXPECT_NE(r.err.find("libzarnex_pdf.so"), std::string::npos) << c.args[3];
    EXPECT_EQ(r.err.find("libzarnex_scan.so") != std::string::npos, c.renders) << c.args[3];
    EXPECT_EQ(r.err.find("libpoppler") != std::string::npos, c.renders) << c.args[3];
  }
}

}  // namespace
}  // namespace zarnex::testing
