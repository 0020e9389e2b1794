// QR symbols made in memory through the public C++ and C interfaces: every
// example's code, as PNG and as SVG, read back by a real scanner (zbarimg;
// the SVG rendered first with rsvg-convert); the images equal what the
// tool's --qr writes; options out of range are refused.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tool_runner.h"
#include "zarnex/zarnex.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::testing {
namespace {

namespace fs = std::filesystem;

const char* const kExamples[] = {
    "advance-invoice",    "credit-note",       "debit-note",
    "invoice-foreign-currency", "invoice-items-ean", "invoice-items-full",
    "invoice-items-periods", "invoice-items",  "invoice-single-line",
    "invoice",            "pay-direct-debit",  "pay-one-off",
    "pay-several",        "pay-standing-order", "proforma-invoice"};

// Asks the shell whether a program is on the PATH: `command -v` exits with 0 only when it finds
// the program, so any other status makes the caller skip.
bool have(const char* program) {
  int status = 0;
  run_shell(std::string("command -v ") + program + " >/dev/null 2>&1", &status);
  return status == 0;
}

// Binary mode keeps the image bytes unchanged on the way to the file, with no newline translation.
void write_file(const fs::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

class QrMemory : public ::testing::Test {
 protected:
  // Skips the whole fixture when zbarimg is missing. Otherwise it makes a fresh folder per test.
  // mkdtemp replaces the XXXXXX in place, which is why the name is a writable char array.
  void SetUp() override {
    if (!have("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    char name[] = "/tmp/zarnex-qr-memory-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  // dir_ stays empty when SetUp skipped before mkdtemp, so a skipped test removes nothing.
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // What zbarimg reads from an image held in memory.
  std::string scan(const std::string& image, bool svg) {
    // Every call reuses the same file names in dir_, so each scan overwrites the image of the
    // previous one.
    fs::path file = dir_ / (svg ? "symbol.svg" : "symbol.png");
    write_file(file, image);
    int status = 0;
    // zbarimg reads raster images, so an SVG is first rendered to a PNG, and that PNG is the file
    // scanned.
    if (svg) {
      fs::path png = dir_ / "rendered.png";
      std::string out = run_shell("rsvg-convert -o '" + png.string() + "' '" +
                                      file.string() + "' 2>&1",
                                  &status);
      EXPECT_EQ(status, 0) << out;
      file = png;
    }
    // --raw prints only the decoded text and -q silences the summary. Stderr is dropped, so a
    // failed scan shows up as an empty or different string rather than as a message.
    std::string text = run_shell("zbarimg --raw -q '" + file.string() + "' 2>/dev/null", &status);
    // zbarimg ends what it read with a newline; dropping one lets the text equal the code as
    // encode returned it.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  fs::path dir_;
};

// Encodes one example through the library. On failure it records the failure and still returns the
// Result's output, so the caller's later comparisons fail as well.
std::string code_of(const char* example) {
  Result code = encode(read_source_file(std::string("examples/") + example + ".xml"));
  EXPECT_TRUE(code.ok()) << example << ": " << code.error;
  return code.output;
}

TEST_F(QrMemory, EveryExampleScansBackFromPngAndSvg) {
  if (!have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  for (const char* example : kExamples) {
    const std::string code = code_of(example);
    Result png = render_qr(code);
    ASSERT_TRUE(png.ok()) << png.error;
    // The first 8 bytes must be the PNG signature before the image is worth scanning.
    ASSERT_EQ(png.output.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    EXPECT_EQ(scan(png.output, false), code) << example;

    // The defaults give the PNG above; SVG at level H here covers the other format and a
    // non-default level in the same pass.
    Result svg = render_qr(code, {.qr_format = QrFormat::kSvg, .qr_level = QrLevel::kH});
    ASSERT_TRUE(svg.ok()) << svg.error;
    EXPECT_EQ(svg.output.compare(0, 5, "<?xml"), 0);
    EXPECT_EQ(scan(svg.output, true), code) << example;

    // The same through the C interface.
    zarnex_options c_options;
    // The struct is initialised first so that the fields not set below hold the library's
    // defaults.
    zarnex_options_init(&c_options);
    c_options.qr_format = ZARNEX_QR_PNG;
    c_options.qr_level = ZARNEX_QR_Q;
    c_options.qr_module_size = 3;
    c_options.qr_margin = 2;
    // zarnex_result_free is the deleter, so the result is freed even when an ASSERT below leaves
    // the loop early.
    std::unique_ptr<zarnex_result, void (*)(zarnex_result*)> c_result(
        zarnex_result_new(), zarnex_result_free);
    ASSERT_NE(c_result, nullptr);
    ASSERT_EQ(zarnex_render_qr(nullptr, code.data(), code.size(), &c_options,
                               c_result.get()),
              0);
    std::size_t size = 0;
    // The pointer and size belong to c_result. Copying them into c_png keeps the bytes after the
    // result is freed at the end of the iteration.
    const char* image = zarnex_result_output(c_result.get(), &size);
    const std::string c_png(image, size);
    EXPECT_EQ(scan(c_png, false), code) << example;
    // These are the same settings as the C options, so the C and C++ paths must give
    // byte-identical PNGs.
    const Options same{.qr_format = QrFormat::kPng,
                       .qr_level = QrLevel::kQ,
                       .qr_module_size = 3,
                       .qr_margin = 2};
    EXPECT_TRUE(c_png == render_qr(code, same).output);
  }
}

// With the same level, module size and margin, the tool's file must hold exactly the bytes that
// render_qr returns in memory.
TEST_F(QrMemory, ImagesEqualTheFilesTheToolWrites) {
  const std::string xml = read_source_file("examples/invoice.xml");
  const std::string code = code_of("invoice");
  for (const bool svg : {false, true}) {
    const fs::path file = dir_ / (svg ? "tool.svg" : "tool.png");
    // No --qr_format is given, so the .png or .svg suffix of the file name is what picks the
    // format for the tool.
    ToolResult run = run_tool({"-e", "--qr=" + file.string(), "--qr_level=L",
                               "--qr_module=5", "--qr_margin=1"},
                              xml);
    ASSERT_EQ(run.status, 0) << run.err;
    const Options options{.qr_format = svg ? QrFormat::kSvg : QrFormat::kPng,
                          .qr_level = QrLevel::kL,
                          .qr_module_size = 5,
                          .qr_margin = 1};
    Result image = render_qr(code, options);
    ASSERT_TRUE(image.ok());
    EXPECT_TRUE(image.output == read_file(file)) << file;
  }
}

TEST(QrMemoryErrors, RefusesBadTextsAndOptions) {
  // Options that concern other calls are ignored.
  const Options others{.form = Form::kJson, .strict = true, .with_invoice_id = true};
  // An empty error string means only the ERROR_QR prefix and status are checked for that case, not
  // the full message.
  struct Case {
    std::string code;
    Options options;
    std::string error;
  } cases[] = {
      {"", {}, ""},
      {"lower-case", others, ""},
      {"0ABC", {.qr_module_size = 0},
       "ERROR_QR: Invalid QR module size '0': expected a whole number of "
       "pixels from 1 to 64. "},
      {"0ABC", {.qr_module_size = 65},
       "ERROR_QR: Invalid QR module size '65': expected a whole number of "
       "pixels from 1 to 64. "},
      {"0ABC", {.qr_format = QrFormat::kSvg, .qr_margin = -1},
       "ERROR_QR: Invalid QR quiet zone '-1': expected a whole number of "
       "modules from 0 to 64. "},
      {"0ABC", {.qr_format = static_cast<QrFormat>(7)},
       "ERROR_QR: Unknown QR symbol format '7': expected svg (0) or png (1). "},
      {"0ABC", {.qr_level = static_cast<QrLevel>(9)},
       "ERROR_QR: Unknown QR error-correction level '9': expected L, M, Q or "
       "H. "},
      {std::string(5000, 'A'), {}, ""},  // longer than any symbol holds
  };
  // Every case must fail in the same way: status 11, no output, and an error text and error name
  // that begin with ERROR_QR.
  for (const Case& c : cases) {
    Result result = render_qr(c.code, c.options);
    EXPECT_EQ(result.status, 11) << c.code.substr(0, 20);
    EXPECT_TRUE(result.output.empty());
    EXPECT_EQ(result.error.compare(0, 8, "ERROR_QR"), 0) << result.error;
    EXPECT_EQ(result.error_name, "ERROR_QR");
    if (!c.error.empty()) {
      EXPECT_EQ(result.error, c.error);
    }
  }
  // The same options render "0ABC" without error, so the refusal of "lower-case" above comes from
  // its text and not from the options.
  EXPECT_TRUE(render_qr("0ABC", others)) << render_qr("0ABC", others).error;

  zarnex_options options;
  zarnex_options_init(&options);
  options.qr_format = ZARNEX_QR_SVG;
  // 9 is none of the levels; it is the C counterpart of the static_cast<QrLevel>(9) case.
  options.qr_level = 9;
  std::unique_ptr<zarnex_result, void (*)(zarnex_result*)> result(zarnex_result_new(),
                                                                 zarnex_result_free);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(zarnex_render_qr(nullptr, "0ABC", 4, &options, result.get()), 11);
  // size starts at 1, so the check below proves that the failed call sets it to 0.
  std::size_t size = 1;
  EXPECT_STREQ(zarnex_result_output(result.get(), &size), "");
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(std::string_view(zarnex_result_error(result.get()))
                  .starts_with("ERROR_QR: Unknown QR error-correction level"))
      << zarnex_result_error(result.get());
}

}  // namespace
}  // namespace zarnex::testing
