// Which shared libraries the tool and the shared library name and a run of
// the tool loads, and what a run does when libxml2, which is loaded on
// first use, cannot be loaded.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

namespace fs = std::filesystem;

ToolRun Call(std::vector<std::string> args, std::string input) {
  ToolRun run;
  run.args = std::move(args);
  run.input = std::move(input);
  return run;
}

bool Mentions(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class LibraryLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/zarnex-loading-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    xml_ = read_source_file("examples/pay-one-off.xml");
    ToolResult code = run_tool({"--encode"}, xml_);
    ASSERT_EQ(code.status, 0) << code.err;
    code_ = code.out;
    ToolResult decoded = run_tool({"--decode"}, code_);
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    decoded_ = decoded.out;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A run in which the library @a soname is found as an empty file, as
  // when it is damaged; the other libraries load as usual.
  ToolResult RunWithBroken(const std::string& soname, ToolRun run) {
    fs::path folder = dir_ / soname;
    fs::create_directories(folder);
    std::ofstream(folder / soname).close();
    run.env.push_back("LD_LIBRARY_PATH=" + folder.string());
    return run_tool(run);
  }

  // A run with the dynamic loader's list of the files it loads written to
  // standard error.
  static ToolResult RunListingLibraries(ToolRun run) {
    run.env.push_back("LD_DEBUG=files");
    return run_tool(run);
  }

  fs::path dir_;
  std::string xml_;
  std::string code_;
  std::string decoded_;
};

TEST_F(LibraryLoading, OnlyReadingXmlLoadsLibxml2) {
  for (const ToolRun& run :
       {Call({"--decode"}, code_), Call({"-d", "-l"}, code_ + "\n")}) {
    ToolResult r = RunListingLibraries(run);
    const std::string& mode = run.args.back();
    EXPECT_EQ(r.status, 0) << mode;
    EXPECT_TRUE(Mentions(r.out, "<Pay ")) << mode;
    EXPECT_TRUE(Mentions(r.err, "liblzma")) << "the listing did not work";
    EXPECT_FALSE(Mentions(r.err, ZARNEX_LIBXML2_SONAME)) << mode;
    // Linked: loaded at start, as liblzma is.
    EXPECT_TRUE(Mentions(r.err, ZARNEX_LIBQRENCODE_SONAME)) << mode;
    EXPECT_TRUE(Mentions(r.err, ZARNEX_LIBPNG_SONAME)) << mode;
  }

  ToolResult encoded = RunListingLibraries(Call({"--encode"}, xml_));
  EXPECT_EQ(encoded.out, code_);
  EXPECT_TRUE(Mentions(encoded.err, ZARNEX_LIBXML2_SONAME));
}

TEST_F(LibraryLoading, AnUnloadableLibxml2FailsEachEncodingWithOneLine) {
  ToolResult single = RunWithBroken(ZARNEX_LIBXML2_SONAME, Call({"--encode"}, xml_));
  EXPECT_EQ(single.status, 9);
  EXPECT_EQ(single.out, "");
  EXPECT_EQ(single.err.rfind("ERROR_XML: Cannot load libxml2: ", 0), 0u)
      << single.err;
  EXPECT_TRUE(Mentions(single.err, ZARNEX_LIBXML2_SONAME)) << single.err;
  EXPECT_EQ(single.err.find('\n'), single.err.size() - 1) << single.err;

  // In bulk mode each line gets its error, and the run goes on.
  std::string line = xml_;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  ToolResult bulk =
      RunWithBroken(ZARNEX_LIBXML2_SONAME, Call({"-e", "-l"}, line + "\n" + line + "\n"));
  EXPECT_EQ(bulk.status, 0);
  EXPECT_EQ(bulk.out, "");
  EXPECT_EQ(bulk.err, single.err + single.err);

  // Decoding does not need it.
  ToolResult decoded = RunWithBroken(ZARNEX_LIBXML2_SONAME, Call({"--decode"}, code_));
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(decoded.out, decoded_);
}

// The NEEDED entries of a binary's dynamic section: what ldd, the dynamic
// loader and dpkg-shlibdeps read.
std::vector<std::string> NeededLibraries(const std::string& binary) {
  int status = -1;
  const std::string dump =
      run_shell(std::string(ZARNEX_OBJDUMP) + " -p '" + binary + "'", &status);
  EXPECT_EQ(status, 0) << dump;
  std::vector<std::string> needed;
  for (std::size_t at = dump.find("  NEEDED"); at != std::string::npos;
       at = dump.find("  NEEDED", at + 1)) {
    std::size_t name = dump.find_first_not_of(' ', at + 8);
    needed.push_back(dump.substr(name, dump.find('\n', name) - name));
  }
  return needed;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(LibraryLinking, TheSharedLibraryAndTheToolNameTheLinkedLibraries) {
  for (const char* binary : {ZARNEX_SHARED_LIBRARY, ZARNEX_BINARY}) {
    const std::vector<std::string> needed = NeededLibraries(binary);
    EXPECT_TRUE(Contains(needed, ZARNEX_LIBLZMA_SONAME)) << binary;
    EXPECT_TRUE(Contains(needed, ZARNEX_LIBQRENCODE_SONAME)) << binary;
    EXPECT_TRUE(Contains(needed, ZARNEX_LIBPNG_SONAME)) << binary;
    // Loaded on first use.
    EXPECT_FALSE(Contains(needed, ZARNEX_LIBXML2_SONAME)) << binary;
  }
}

}  // namespace
}  // namespace zarnex::testing
