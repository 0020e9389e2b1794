// QR symbols written by the built binary, read back with a real scanner
// (zbarimg) and, for SVG, rendered first (rsvg-convert) and checked for
// well-formedness (xmllint).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

namespace fs = std::filesystem;

// The longest code that the 550-byte sequence limit allows, and a short one.
constexpr char kLongest[] = "examples/invoice-items-full.xml";
// kShort is drawn before kLongest in EveryLevelScansBack, so kShort's four codes take indices 0 to
// 3 and kLongest's take 4 to 7.
constexpr char kShort[] = "examples/pay-standing-order.xml";

// A payment order as a typed field-sequence line with the InvoiceID @a id.
std::string PaySequence(const std::string& id, const std::string& amount) {
  // The id and the amount are spliced in as the third and sixth tab-separated fields. Every other
  // field is fixed, so two lines differ only in those two values.
  return "0\t0\t" + id + "\t1\t1\t" + amount +
         "\tEUR\t\t\t\t\t\t\t1\tSK3112000000198742637541\tTATRSKBX\t0\t0";
}

// Replaces each line break with a space so that a whole XML document fits on one input line of a
// bulk (-l) run.
std::string OneLine(std::string xml) {
  for (char& c : xml)
    if (c == '\n' || c == '\r') c = ' ';
  return xml;
}

bool HaveProgram(const std::string& name) {
  int status = 0;
  run_shell("command -v " + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

// Each code followed by a newline, as zbarimg --raw prints what it read.
std::string Lines(const std::vector<std::string>& codes) {
  std::string text;
  for (const std::string& code : codes) text += code + "\n";
  return text;
}

// The width in pixels from a PNG's IHDR.
int PngWidth(const fs::path& path) {
  std::string png = read_file(path);
  // After the 8-byte signature come the IHDR chunk's 4-byte length and 4-byte type, so the width
  // is bytes 16 to 19, big-endian. For example, 00 00 01 2C gives 300. A file shorter than 24
  // bytes gives 0.
  if (png.size() < 24) return 0;
  return (static_cast<unsigned char>(png[16]) << 24) | (static_cast<unsigned char>(png[17]) << 16) |
         (static_cast<unsigned char>(png[18]) << 8) | static_cast<unsigned char>(png[19]);
}

class QrTool : public ::testing::Test {
 protected:
  // Skips every QrTool test when zbarimg is missing; otherwise each test gets its own mkdtemp
  // folder, removed in TearDown.
  void SetUp() override {
    if (!HaveProgram("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    char name[] = "/tmp/zarnex-qr-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The texts that zbarimg reads from @a files, in their order.
  static std::string Scan(const std::vector<fs::path>& files) {
    // All files go to one zbarimg call. A file it cannot read adds no line, which shows up as a
    // mismatch against Lines(codes) rather than as a failed status.
    std::string command = "zbarimg --raw -q";
    for (const fs::path& file : files) command += " '" + file.string() + "'";
    int status = 0;
    return run_shell(command + " 2>/dev/null", &status);
  }

  // Checks that each SVG is well-formed and renders it to a PNG beside it;
  // returns the PNGs.
  static std::vector<fs::path> Render(const std::vector<fs::path>& svgs) {
    std::vector<fs::path> pngs;
    for (const fs::path& svg : svgs) {
      std::string text = read_file(svg);
      // The symbol must be pure vector: no embedded raster image and exactly one path element. The
      // second search starts one past the first match.
      EXPECT_EQ(text.find("<image"), std::string::npos) << svg;
      std::size_t first = text.find("<path");
      EXPECT_NE(first, std::string::npos) << svg;
      EXPECT_EQ(text.find("<path", first + 1), std::string::npos) << svg;
      int status = 0;
      std::string out = run_shell("xmllint --noout '" + svg.string() + "' 2>&1", &status);
      EXPECT_EQ(status, 0) << svg << ": " << out;
      // The rendered PNG goes beside the SVG as <name>.svg.rendered.png, so it never replaces a
      // file the test checks.
      fs::path png = svg;
      png += ".rendered.png";
      out = run_shell("rsvg-convert -o '" + png.string() + "' '" + svg.string() + "' 2>&1",
                      &status);
      EXPECT_EQ(status, 0) << svg << ": " << out;
      pngs.push_back(png);
    }
    return pngs;
  }

  // Render needs both tools, so the tests that render call this before anything else.
  static void SkipWithoutSvgTools() {
    if (!HaveProgram("rsvg-convert") || !HaveProgram("xmllint"))
      GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or xmllint is not installed";
  }

  fs::path dir_;
};

// Each example is encoded once plainly and once with --qr. Stdout must be the same and stderr
// empty, so drawing a symbol never changes what is printed.
TEST_F(QrTool, EveryExampleScansBackAsItsCode) {
  SkipWithoutSvgTools();
  std::vector<std::string> codes;
  std::vector<fs::path> pngs;
  std::string lines;
  for (const std::string& example : example_documents()) {
    std::string xml = read_source_file(example);
    ToolResult plain = run_tool({"-e"}, xml);
    ASSERT_EQ(plain.status, 0) << example << ": " << plain.err;
    // PNGs are named 0.png, 1.png and so on by the count made so far, so names never collide and
    // Scan reads them in the examples' order.
    fs::path png = dir_ / (std::to_string(pngs.size()) + ".png");
    ToolResult drawn = run_tool({"-e", "--qr=" + png.string()}, xml);
    EXPECT_EQ(drawn.status, 0) << example;
    EXPECT_EQ(drawn.out, plain.out) << example;
    EXPECT_EQ(drawn.err, "") << example;
    codes.push_back(plain.out);
    pngs.push_back(png);
    lines += OneLine(xml) + "\n";
  }
  EXPECT_EQ(Scan(pngs), Lines(codes));

  // The same documents as lines of a bulk run writing SVG.
  fs::path folder = dir_ / "svg";
  // In a bulk run --qr names a folder, and each line's file is numbered from 000001. The loop
  // below rebuilds those names; for example, i = 3 gives 000003.svg.
  ToolResult bulk = run_tool({"-e", "-l", "--qr=" + folder.string(), "--qr_format=svg"}, lines);
  EXPECT_EQ(bulk.status, 0);
  EXPECT_EQ(bulk.out, Lines(codes));
  EXPECT_EQ(bulk.err, "");
  std::vector<fs::path> svgs;
  for (std::size_t i = 1; i <= codes.size(); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%06zu.svg", i);
    svgs.push_back(folder / name);
  }
  EXPECT_EQ(Scan(Render(svgs)), Lines(codes));
}

TEST_F(QrTool, EveryLevelScansBack) {
  SkipWithoutSvgTools();
  std::vector<fs::path> pngs, svgs;
  std::vector<std::string> codes;
  for (const char* example : {kShort, kLongest}) {
    std::string xml = read_source_file(example);
    // Reset for each example, because widths are compared only across the levels of one code.
    int last_width = 0;
    for (const char* level : {"L", "M", "Q", "H"}) {
      // Base names join the level and a running count (L0, M1, Q2, H3, L4 and so on), so each of
      // the eight draws gets its own pair of files.
      fs::path base = dir_ / (std::string(level) + std::to_string(codes.size()));
      ToolResult png = run_tool({"-e", "--qr_level=" + std::string(level),
                                 "--qr=" + base.string() + ".png"}, xml);
      ASSERT_EQ(png.status, 0) << png.err;
      // --qr comes before -e here, unlike the PNG run, so the order of options on the command line
      // is exercised too.
      ToolResult svg = run_tool({"--qr=" + base.string() + ".svg", "-e",
                                 "--qr_level=" + std::string(level)}, xml);
      ASSERT_EQ(svg.status, 0) << svg.err;
      EXPECT_EQ(svg.out, png.out);
      codes.push_back(png.out);
      pngs.push_back(base.string() + ".png");
      svgs.push_back(base.string() + ".svg");
      // More correction needs at least as many modules.
      int width = PngWidth(pngs.back());
      EXPECT_GE(width, last_width) << example << " " << level;
      last_width = width;
    }
  }
  // Index 7 is kLongest at level H.
  EXPECT_EQ(codes[7].size(), 578u);  // the longest code
  EXPECT_EQ(Scan(pngs), Lines(codes));
  EXPECT_EQ(Scan(Render(svgs)), Lines(codes));
}

TEST_F(QrTool, SymbolHoldsTheCodeWithoutTheInvoiceId) {
  fs::path png = dir_ / "id.png";
  // -i puts the InvoiceID and a tab before the code on stdout, as the ASSERT below checks. The PNG
  // must be the same with or without --qr.
  ToolResult r = run_tool({"-s", "-i", "--qr=" + png.string(), "--qr_module=2",
                           "--qr_margin=2"},
                          PaySequence("INV-1", "100"));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.rfind("INV-1\t", 0), 0u) << r.out;
  EXPECT_EQ(r.out, run_tool({"-s", "-i"}, PaySequence("INV-1", "100")).out);
  // substr(6) drops "INV-1" and its tab, so the symbol must hold only the code after the id.
  EXPECT_EQ(Scan({png}), r.out.substr(6) + "\n");
  // Module size and quiet zone: (width + 2 * 2) * 2 pixels.
  int width = PngWidth(png);
  EXPECT_EQ(width % 2, 0);
  EXPECT_EQ((width / 2 - 4 - 17) % 4, 0) << width;
}

TEST_F(QrTool, BulkRunOfAThousandDocuments) {
  constexpr int kCount = 1000;
  std::string input;
  for (int i = 0; i < kCount; ++i)
    input += PaySequence("ID-" + std::to_string(i), std::to_string(i) + ".5") + "\n";
  ToolResult plain = run_tool({"-s", "-i", "-l"}, input);
  ASSERT_EQ(plain.status, 0);
  // Neither "new" nor "symbols" exists yet; the run must create both.
  fs::path folder = dir_ / "new" / "symbols";  // made with its parent
  ToolResult drawn = run_tool({"-s", "-i", "-l", "--qr=" + folder.string()}, input);
  ASSERT_EQ(drawn.status, 0);
  EXPECT_EQ(drawn.out, plain.out);
  EXPECT_EQ(drawn.err, "");
  std::vector<std::string> codes, expected_names;
  std::vector<fs::path> files;
  std::istringstream lines(drawn.out);
  std::string line;
  for (int i = 0; std::getline(lines, line); ++i) {
    codes.push_back(line.substr(line.find('\t') + 1));
    char name[48];
    std::snprintf(name, sizeof name, "%06d-ID-%d.png", i + 1, i);
    expected_names.push_back(name);
    files.push_back(folder / name);
  }
  ASSERT_EQ(codes.size(), static_cast<std::size_t>(kCount));
  // The expected names are sorted into the order in which folder_names is compared.
  std::vector<std::string> sorted = expected_names;
  std::sort(sorted.begin(), sorted.end());
  // Exactly one image per line and nothing else: no temporary files.
  EXPECT_EQ(folder_names(folder), sorted);
  // Files are scanned in line order, so the n-th text read must be the n-th line's code.
  EXPECT_EQ(Scan(files), Lines(codes));
}

TEST_F(QrTool, BulkFileNamesFollowInputLines) {
  std::string input = PaySequence("A/B C", "1") + "\n\n9\t0\tX\n" +
                      PaySequence("INV-1", "2") + "\r\n" + PaySequence("", "3") + "\n";
  ToolResult plain = run_tool({"-s", "-i", "-l"}, input);
  fs::path folder = dir_ / "named";
  ToolResult drawn = run_tool({"-s", "-i", "-l", "--qr=" + folder.string()}, input);
  EXPECT_EQ(drawn.status, 0);
  EXPECT_EQ(drawn.out, plain.out);
  EXPECT_EQ(drawn.err, plain.err);  // the bad line and the missing id only
  EXPECT_EQ(folder_names(folder),
            (std::vector<std::string>{"000001-A_B_C.png", "000004-INV-1.png"}));
  // The second part keeps its trailing newline, so the joined expectation ends with exactly one
  // newline, as zbarimg prints it.
  std::string first = drawn.out.substr(0, drawn.out.find('\n'));
  std::string second = drawn.out.substr(first.size() + 1);
  EXPECT_EQ(Scan({folder / "000001-A_B_C.png", folder / "000004-INV-1.png"}),
            first.substr(first.find('\t') + 1) + "\n" +
                second.substr(second.find('\t') + 1));
  // Without -i the number alone names the file.
  fs::path plain_folder = dir_ / "numbers";
  ToolResult numbers = run_tool({"-s", "-l", "--qr=" + plain_folder.string()}, input);
  EXPECT_EQ(folder_names(plain_folder),
            (std::vector<std::string>{"000001.png", "000004.png", "000005.png"}));
  EXPECT_EQ(Scan({plain_folder / "000001.png", plain_folder / "000004.png",
                  plain_folder / "000005.png"}),
            numbers.out);
}

// Each bad value must fail with status 11 and empty stdout before any encoding is done. The check
// after the loop proves that no file or folder appeared in dir_, including the bulk case's folder.
TEST_F(QrTool, BadOptionValuesStopBeforeAnyWork) {
  std::string xml = read_source_file(kShort);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } kCases[] = {
      {{"-e", "--qr=" + (dir_ / "a.png").string(), "--qr_format=gif"},
       "ERROR_QR: Unknown QR symbol format 'gif': expected svg or png. \n"},
      {{"-e", "--qr=" + (dir_ / "a.gif").string()},
       "ERROR_QR: Unknown QR symbol format of file '" + (dir_ / "a.gif").string() +
           "': name it .svg or .png, or give --qr_format=svg or --qr_format=png. \n"},
      {{"-e", "-l", "--qr=" + (dir_ / "folder").string(), "--qr_level=Z"},
       "ERROR_QR: Unknown QR error-correction level 'Z': expected L, M, Q or H. \n"},
      {{"-e", "--qr=" + (dir_ / "a.png").string(), "--qr_module=big"},
       "ERROR_QR: Invalid QR module size 'big': expected a whole number of pixels "
       "from 1 to 64. \n"},
      {{"-d", "--qr=" + (dir_ / "a.png").string()},
       "ERROR_QR: The option --qr draws the codes that encoding produces; it cannot "
       "be used with --decode. \n"},
  };
  for (const auto& c : kCases) {
    ToolResult r = run_tool(c.args, xml);
    EXPECT_EQ(r.status, 11) << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_TRUE(folder_names(dir_).empty());
  // An explicit format writes a file of any name.
  fs::path odd = dir_ / "symbol.img";
  // An explicit --qr_format replaces the extension check that refuses a.gif above, so an .img name
  // is written as SVG.
  ToolResult r = run_tool({"-e", "--qr=" + odd.string(), "--qr_format=svg"}, xml);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(odd).rfind("<?xml", 0), 0u);
  if (HaveProgram("rsvg-convert") && HaveProgram("xmllint")) {
    // Single-mode stdout has no trailing newline, so one is added to match what zbarimg prints.
    EXPECT_EQ(Scan(Render({odd})), r.out + "\n");
  }
}

TEST_F(QrTool, UnwritableTargetsGiveQrErrorLines) {
  std::string xml = read_source_file(kShort);
  std::string code = run_tool({"-e"}, xml).out;
  fs::path file = dir_ / "plain-file";
  std::ofstream(file) << "x";
  // A directory that carries a PNG name, which the tool must refuse rather than replace.
  fs::create_directory(dir_ / "taken.png");

  // Single mode: the code is printed as without --qr, the error line
  // follows, the exit status is ERROR_QR.
  const struct {
    fs::path target;
    const char* reason;
  } kSingle[] = {
      {file / "code.png", "Not a directory"},
      {dir_ / "missing" / "code.png", "No such file or directory"},
      {dir_ / "taken.png", "Is a directory, not a regular file"},
  };
  // The code is still printed in full, and only the status and the error line show the failed
  // write.
  for (const auto& c : kSingle) {
    ToolResult r = run_tool({"-e", "--qr=" + c.target.string()}, xml);
    EXPECT_EQ(r.status, 11);
    EXPECT_EQ(r.out, code);
    EXPECT_EQ(r.err, "ERROR_QR: Cannot write QR symbol file '" + c.target.string() +
                         "': " + c.reason + ". \n");
  }
  // With -f the line holds the time and the input, as every error line does.
  ToolResult stamped = run_tool({"-f", "-e", "--qr=" + (file / "a.svg").string()}, xml);
  EXPECT_EQ(stamped.status, 11);
  EXPECT_EQ(stamped.out, code);
  std::string tail = "\t" + xml + "\tERROR_QR: Cannot write QR symbol file '" +
                     (file / "a.svg").string() + "': Not a directory. \n";
  // The first 23 characters are the timestamp, such as 2024-01-02 03:04:05.000. The length is
  // checked first so that substr(23) cuts exactly at the tab.
  ASSERT_EQ(stamped.err.size(), 23 + tail.size()) << stamped.err;
  EXPECT_TRUE(std::regex_match(stamped.err.substr(0, 23),
                               std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.000")))
      << stamped.err;
  EXPECT_EQ(stamped.err.substr(23), tail);

  // Bulk mode: a folder that cannot be made stops the run before it reads.
  fs::path bad_folder = file / "symbols";
  // Empty stdout shows that the run stopped before encoding the line it was given.
  ToolResult no_folder = run_tool({"-e", "-l", "--qr=" + bad_folder.string()}, OneLine(xml));
  EXPECT_EQ(no_folder.status, 11);
  EXPECT_EQ(no_folder.out, "");
  EXPECT_EQ(no_folder.err, "ERROR_QR: Cannot create QR symbol folder '" +
                               bad_folder.string() + "': Not a directory. \n");

  // A file that cannot be written fails its own line only.
  fs::path folder = dir_ / "bulk";
  fs::create_directories(folder / "000001.png");
  ToolResult bulk = run_tool({"-e", "-l", "--qr=" + folder.string()},
                             OneLine(xml) + "\n" + OneLine(xml) + "\n");
  EXPECT_EQ(bulk.status, 0);
  EXPECT_EQ(bulk.out, code + "\n" + code + "\n");
  EXPECT_EQ(bulk.err, "ERROR_QR: Cannot write QR symbol file '" +
                          (folder / "000001.png").string() +
                          "': Is a directory, not a regular file. \n");
  EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"000001.png", "000002.png"}));
  EXPECT_EQ(Scan({folder / "000002.png"}), code + "\n");

  // Nothing half-written anywhere: only what the test made itself.
  EXPECT_EQ(folder_names(dir_), (std::vector<std::string>{"bulk", "plain-file", "taken.png"}));
  EXPECT_TRUE(folder_names(dir_ / "taken.png").empty());

  // Root passes the permission check anyway, so this part runs only for other users.
  if (geteuid() != 0) {
    // Root writes into any folder; others are refused by its mode.
    fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    // 0555 removes write permission so that creating a file inside fails. 0755 is restored
    // afterwards so that TearDown's remove_all can empty the folder.
    chmod(locked.c_str(), 0555);
    ToolResult r = run_tool({"-e", "-l", "--qr=" + locked.string()}, OneLine(xml));
    EXPECT_EQ(r.out, code + "\n");
    EXPECT_EQ(r.err, "ERROR_QR: Cannot write QR symbol file '" +
                         (locked / "000001.png").string() + "': Permission denied. \n");
    EXPECT_TRUE(folder_names(locked).empty());
    chmod(locked.c_str(), 0755);
  }
}

// Each option must start a line of --help, appear in the README, and appear in the man page
// whenever man is installed.
TEST(QrDocumentation, OptionsAreDocumented) {
  const char* const kOptions[] = {"--qr=", "--qr_format=", "--qr_level=", "--qr_module=",
                                  "--qr_margin="};
  ToolResult help = run_tool({"--help"});
  std::string readme = read_source_file("README.md");
  int status = 0;
  std::string page;
  // A wide page (MANWIDTH=200) wraps fewer lines. The page stays empty without man, and then its
  // check is skipped.
  if (HaveProgram("man"))
    page = run_shell("MANWIDTH=200 man -l " + std::string(ZARNEX_SOURCE_DIR) + "/zarnex.1 2>&1",
                     &status);
  for (const char* option : kOptions) {
    // The leading newline requires the option at the start of a help line, not just anywhere in
    // the text.
    EXPECT_NE(help.out.find(std::string("\n") + option), std::string::npos) << option;
    EXPECT_NE(readme.find(option), std::string::npos) << option;
    if (!page.empty()) {
      EXPECT_NE(page.find(option), std::string::npos) << option;
    }
  }
  // The usage text of a run without arguments does not mention them.
  EXPECT_EQ(run_tool(std::vector<std::string>{}).out.find("--qr"), std::string::npos);
}

}  // namespace
}  // namespace zarnex::testing
