// The documents and commands of the guides, run as they are written: each
// fenced block whose info string names a file ("```xml first-invoice.xml")
// is written to that file, and each ```sh block followed by a ```text block
// must print that text (standard output and standard error together), so a
// guide that drifts from the tool fails here.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

namespace fs = std::filesystem;

struct Block {
  std::string language;
  std::string file;      // the name after the language, or empty
  std::string text;      // without the fence's indentation
  std::size_t line = 0;  // the opening fence's line, from 1
  std::string heading;   // the last heading above it
};

// The fenced blocks of a markdown text, in order. A fence may be indented
// (inside a list item); its indentation is taken off every line.
std::vector<Block> fenced_blocks(const std::string& markdown) {
  std::vector<Block> blocks;
  std::istringstream in(markdown);
  std::string line, heading;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("#", 0) == 0) heading = line;
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos || line.compare(indent, 3, "```") != 0) continue;
    Block block;
    block.line = number;
    block.heading = heading;
    std::istringstream info(line.substr(indent + 3));
    info >> block.language >> block.file;
    const std::string fence = std::string(indent, ' ') + "```";
    while (std::getline(in, line)) {
      ++number;
      if (line == fence) break;
      block.text += (line.size() >= indent ? line.substr(indent) : std::string()) + "\n";
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// Lines without their trailing blanks, and no blank lines at the end: a
// message's trailing blank does not survive every editor.
std::string normalized(const std::string& text) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    out += line + "\n";
  }
  while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n')
    out.pop_back();
  return out;
}

// A folder where the commands run: the tool as "zarnex" on the PATH and as
// build/zarnex, and a copy of examples/.
class Sandbox {
 public:
  Sandbox() {
    fs::create_directories(folder_.path() / "bin");
    fs::create_directories(folder_.path() / "build");
    fs::create_symlink(fs::absolute(tool_binary()), folder_.path() / "bin" / "zarnex");
    fs::create_symlink(fs::absolute(tool_binary()), folder_.path() / "build" / "zarnex");
    fs::copy(fs::path(ZARNEX_SOURCE_DIR) / "examples", folder_.path() / "examples",
             fs::copy_options::recursive);
  }
  const fs::path& path() const { return folder_.path(); }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder_.path() / name, std::ios::binary) << text;
  }

  // Runs a block of commands with sh; its standard output and error.
  std::string run(const std::string& commands, int* status) {
    write("commands.sh", commands);
    const std::string command = "cd '" + folder_.path().string() + "' && PATH='" +
                                (folder_.path() / "bin").string() +
                                "':\"$PATH\" LC_ALL=C sh commands.sh 2>&1";
    return run_shell(command, status);
  }

 private:
  TempFolder folder_;
};

struct Outcome {
  std::size_t documents = 0;  // blocks written to files
  std::size_t compared = 0;   // commands whose output was compared
};

// Writes the named blocks and runs each command block followed by a text
// block, in order; a command block without one must succeed.
Outcome run_guide(const std::string& markdown_path) {
  Outcome outcome;
  Sandbox box;
  const std::vector<Block> blocks = fenced_blocks(read_source_file(markdown_path));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block& block = blocks[i];
    if (!block.file.empty()) {
      box.write(block.file, block.text);
      ++outcome.documents;
      continue;
    }
    if (block.language != "sh") continue;
    int status = -1;
    const bool shown = i + 1 < blocks.size() && blocks[i + 1].language == "text";
    // A block whose output is not shown must succeed in every command.
    const std::string out = box.run(shown ? block.text : "set -e\n" + block.text, &status);
    if (shown) {
      EXPECT_EQ(normalized(out), normalized(blocks[i + 1].text))
          << markdown_path << ":" << block.line << ":\n" << block.text;
      ++outcome.compared;
    } else {
      EXPECT_EQ(status, 0) << markdown_path << ":" << block.line << ":\n"
                           << block.text << out;
    }
  }
  return outcome;
}

TEST(DocExamples, FencedBlocksAreFoundWithTheirNamesAndIndentation) {
  const std::vector<Block> blocks = fenced_blocks(
      "# A\n```xml a.xml\n<Pay/>\n```\n\n1. item\n\n   ```sh\n   zarnex -e\n   ```\n");
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].language, "xml");
  EXPECT_EQ(blocks[0].file, "a.xml");
  EXPECT_EQ(blocks[0].text, "<Pay/>\n");
  EXPECT_EQ(blocks[1].language, "sh");
  EXPECT_EQ(blocks[1].text, "zarnex -e\n");
  EXPECT_EQ(blocks[1].heading, "# A");
  EXPECT_EQ(normalized("a \nb\n\n\n"), "a\nb\n");
}

TEST(DocExamples, FirstInvoiceGuideRunsAsWritten) {
  const Outcome outcome = run_guide("docs/first-invoice.md");
  // The invoice, its lines and its payment order in XML, two of them in
  // JSON; every document encoded and every error shown as the tool prints it.
  EXPECT_EQ(outcome.documents, 5u);
  EXPECT_GE(outcome.compared, 17u);
  // Every document the guide shows is run by one of its commands.
  const std::string guide = read_source_file("docs/first-invoice.md");
  for (const Block& block : fenced_blocks(guide)) {
    if (block.file.empty()) continue;
    EXPECT_NE(guide.find("< " + block.file), std::string::npos) << block.file;
  }
}

// The README's command blocks that cannot run in a folder of this machine
// alone, each found by a text of its own; every other block runs.
struct NotRun {
  const char* text;
  const char* why;
};
constexpr NotRun kReadmeNotRun[] = {
    {"scripts/test.sh ", "the set-up itself, and an install as root"},
    {"apt-get install ./build-deb/", "scripts/package-test.sh runs it in a fresh Debian root"},
    {"systemctl enable --now", "scripts/package-test.sh runs it in a fresh Debian root"},
    {"podman run", "no container runs on these machines; scripts/package-test.sh runs the "
                   "image's file system"},
    {"-S :,4/alpha,8/beta", "other hosts"},
    {"--return report-{#}", "other hosts"},
    {"build/zarnex-serve --address", "a server that runs until it is stopped"},
    {"s=http://127.0.0.1:8080", "Serve.Readme runs it against a server on a free port"},
    {"pkg-config --cflags --libs zarnex", "the library installed as root"},
    {"bin/python -c \"import zarnex", "a virtual environment in the home folder"},
    {"/usr/bin/python3 -m venv", "a virtual environment in the home folder"},
    {"python -m zarnex -e -i -l", "a virtual environment in the home folder"},
    {"dask_scheduler", "a cluster of hosts"},
    {"(cd node && npm pack)", "the Node package built and installed (minutes)"},
    {"node server.mjs &", "the Node package installed"},
};

// Every command block of the README, in order, in one shell, so that what
// a block makes (files, $code) is there for the blocks after it, as for a
// reader who types them one after the other. The folder starts as a fresh
// clone does after scripts/demo.sh: the bundled files and a build folder
// holding the tool alone. A block followed by a text block must print that
// text; any other block must succeed in every command.
TEST(DocExamples, ReadmeRunsAsWritten) {
  const std::vector<Block> blocks = fenced_blocks(read_source_file("README.md"));
  Sandbox box;
  std::string session = "failed=0\ntrap 'failed=$((failed + 1))' ERR\n";
  std::vector<std::size_t> run;
  std::vector<int> skipped(std::size(kReadmeNotRun), 0);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].language != "sh" || !blocks[i].file.empty()) continue;
    bool runs = true;
    for (std::size_t k = 0; k < std::size(kReadmeNotRun); ++k) {
      if (blocks[i].text.find(kReadmeNotRun[k].text) == std::string::npos) continue;
      ++skipped[k];
      runs = false;
    }
    if (!runs) continue;
    const std::string n = std::to_string(run.size());
    box.write("block-" + n + ".sh", blocks[i].text);
    session += ". ./block-" + n + ".sh > out-" + n + " 2>&1 < /dev/null\n" +
               "echo $failed > failed-" + n + "\nfailed=0\n";
    run.push_back(i);
  }
  // Each exception names one block: none is left over from a block gone.
  for (std::size_t k = 0; k < std::size(kReadmeNotRun); ++k)
    EXPECT_EQ(skipped[k], 1) << kReadmeNotRun[k].text << " (" << kReadmeNotRun[k].why << ")";
  box.write("session.sh", session);
  int status = -1;
  const std::string out = box.run("bash session.sh", &status);
  EXPECT_EQ(status, 0) << out;
  std::size_t compared = 0;
  for (std::size_t r = 0; r < run.size(); ++r) {
    const Block& block = blocks[run[r]];
    const std::string n = std::to_string(r);
    const std::string printed = read_file((box.path() / ("out-" + n)).string());
    const bool shown = run[r] + 1 < blocks.size() && blocks[run[r] + 1].language == "text";
    if (shown) {
      EXPECT_EQ(normalized(printed), normalized(blocks[run[r] + 1].text))
          << "README.md:" << block.line << ":\n" << block.text;
      ++compared;
    } else {
      EXPECT_EQ(read_file((box.path() / ("failed-" + n)).string()), "0\n")
          << "README.md:" << block.line << ":\n" << block.text << printed;
    }
  }
  EXPECT_EQ(run.size(), 11u);
  EXPECT_EQ(compared, 4u);
}

}  // namespace
}  // namespace zarnex::testing

namespace zarnex::testing {
namespace {

// Every version the README names (the library's interface, the Node
// package's tarball) is the library's own.
TEST(DocExamples, ReadmeNamesTheLibrarysVersion) {
  const std::string readme = read_source_file("README.md");
  const std::regex named(R"((version |zarnex-)([0-9]+\.[0-9]+\.[0-9]+)\b)");
  int count = 0;
  for (auto at = std::sregex_iterator(readme.begin(), readme.end(), named);
       at != std::sregex_iterator(); ++at, ++count)
    EXPECT_EQ((*at)[2].str(), std::string(ZARNEX_VERSION)) << (*at)[0].str();
  EXPECT_GE(count, 3);
}

// Every option of the --help text is in the man page's synopsis and in the
// README.
TEST(DocExamples, EveryOptionIsInTheSynopsisAndTheReadme) {
  const std::string help = run_tool({"--help"}).out;
  std::vector<std::string> options;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("--", 0) != 0) continue;
    const std::size_t end = line.find_first_of("=\t[ \"");
    const std::string name = line.substr(0, end);
    if (std::find(options.begin(), options.end(), name) == options.end())
      options.push_back(name);
  }
  ASSERT_GE(options.size(), 20u) << help;
  const std::string page = read_source_file("zarnex.1");
  const std::size_t synopsis = page.find(".SH SYNOPSIS");
  const std::string section = page.substr(synopsis, page.find(".SH", synopsis + 1) - synopsis);
  const std::string readme = read_source_file("README.md");
  for (const std::string& option : options) {
    std::string escaped;  // as troff writes it: \-\-paths
    for (char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(section.find(escaped), std::string::npos) << option;
    EXPECT_NE(readme.find("`" + option), std::string::npos) << option;
  }
  EXPECT_NE(page.find("share/doc/zarnex"), std::string::npos);
}

}  // namespace
}  // namespace zarnex::testing
