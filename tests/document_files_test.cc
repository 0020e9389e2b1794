// Bulk runs over files (--paths) and output that stays in step with its
// input (--keep_lines), run through the built tool.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The single-mode result of one input, as a bulk run over files must give
// it after the file's name and a tab.
std::string single(const std::vector<std::string>& args, const std::string& input) {
  ToolResult run = run_tool(args, input);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// Runs @a args over @a list on one thread and on three, expects the same
// output, error lines and report from both, and returns the one-thread run.
ToolResult same_on_threads(std::vector<std::string> args, const std::string& list,
                           const fs::path& dir) {
  std::vector<std::string> one = args, three = args;
  one.push_back("--threads=1");
  one.push_back("--report=" + (dir / "one.jsonl").string());
  three.push_back("--threads=3");
  three.push_back("--report=" + (dir / "three.jsonl").string());
  ToolResult a = run_tool(one, list);
  ToolResult b = run_tool(three, list);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  EXPECT_EQ(read_file(dir / "one.jsonl"), read_file(dir / "three.jsonl"));
  return a;
}

class DocumentFiles : public ::testing::Test {
 protected:
  // Copies every XML example into the folder under its own name, and
  // three of them under names with blanks and a tab.
  std::vector<std::string> copy_examples() {
    std::vector<std::string> paths;
    for (const auto& entry :
         fs::directory_iterator(fs::path(ZARNEX_SOURCE_DIR) / "examples")) {
      if (entry.path().extension() != ".xml") continue;
      const fs::path copy = dir_.path() / entry.path().filename();
      fs::copy_file(entry.path(), copy);
      paths.push_back(copy.string());
    }
    std::sort(paths.begin(), paths.end());
    for (const char* odd : {" leading blank.xml", "two  blanks .xml", "a\ttab.xml"}) {
      const fs::path copy = dir_.path() / odd;
      fs::copy_file(fs::path(ZARNEX_SOURCE_DIR) / "examples/invoice.xml", copy);
      paths.push_back(copy.string());
    }
    return paths;
  }

  TempFolder dir_;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

TEST_F(DocumentFiles, EachFileGivesItsSingleResultAfterItsName) {
  const std::vector<std::string> paths = copy_examples();
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"-e"}, std::vector<std::string>{"-e", "-i"}}) {
    std::string expected_out, expected_err;
    for (const std::string& path : paths) {
      ToolResult one = run_tool(mode, read_file(path));
      if (one.status == 0) {
        expected_out += path + "\t" + one.out + "\n";
      } else {
        expected_err += path + "\t" + one.err;
      }
    }
    std::vector<std::string> args = mode;
    args.insert(args.end(), {"-l", "--paths"});
    ToolResult run = same_on_threads(args, joined(paths), dir_.path());
    EXPECT_EQ(run.out, expected_out);
    EXPECT_EQ(run.err, expected_err);
  }
  // The document without an InvoiceID is the one failure of -i.
  ToolResult ids = run_tool({"-e", "-i", "-l", "--paths"}, joined(paths));
  EXPECT_EQ(ids.err, dir_.path().string() +
                         "/pay-standing-order.xml\tERROR_NULL_POINTER: InvoiceID "
                         "cannot be NULL. \n");
}

TEST_F(DocumentFiles, JsonCodesAndSequencesFromFiles) {
  // JSON documents, read whole with their line breaks.
  std::vector<std::string> json_paths;
  std::string expected;
  for (const char* name : {"invoice", "pay-several", "invoice-items-full"}) {
    const fs::path from =
        fs::path(ZARNEX_SOURCE_DIR) / "examples/json" / (std::string(name) + ".json");
    const fs::path copy = dir_.path() / (std::string(name) + ".json");
    fs::copy_file(from, copy);
    json_paths.push_back(copy.string());
    expected += copy.string() + "\t" + single({"-e", "--json"}, read_file(from)) + "\n";
  }
  ToolResult json =
      same_on_threads({"-e", "--json", "-l", "--paths"}, joined(json_paths), dir_.path());
  EXPECT_EQ(json.out, expected);
  EXPECT_EQ(json.err, "");

  // Codes, one per file, with and without a line end; the decoded document
  // is the one single mode gives.
  const std::string code = single({"-e"}, read_source_file("examples/invoice.xml"));
  const std::string xml = single({"-d"}, code);
  write_file(dir_.path() / "bare.code", code);
  write_file(dir_.path() / "lf.code", code + "\n");
  write_file(dir_.path() / "crlf.code", code + "\r\n");
  write_file(dir_.path() / "bad.code", "NOT A CODE\n");
  std::string list;
  for (const char* name : {"bare.code", "lf.code", "crlf.code", "bad.code"})
    list += (dir_.path() / name).string() + "\n";
  ToolResult decoded = same_on_threads({"-d", "-l", "--paths"}, list, dir_.path());
  EXPECT_EQ(decoded.out, (dir_.path() / "bare.code").string() + "\t" + xml + "\n" +
                             (dir_.path() / "lf.code").string() + "\t" + xml + "\n" +
                             (dir_.path() / "crlf.code").string() + "\t" + xml + "\n");
  EXPECT_EQ(decoded.err, (dir_.path() / "bad.code").string() +
                             "\tERROR_BASE32HEX: Invalid base32hex string.  \n");

  // A field-sequence line per file, its line end not part of its last field.
  const std::vector<std::string> sequences =
      split_lines(read_source_file("examples/sequences.txt"));
  ASSERT_GE(sequences.size(), 3u);
  std::string sequence_list, sequence_expected;
  for (std::size_t i = 0; i < 3; ++i) {
    const fs::path file = dir_.path() / ("seq " + std::to_string(i) + ".txt");
    write_file(file, sequences[i] + "\n");
    sequence_list += file.string() + "\n";
    sequence_expected += file.string() + "\t" + single({"-s"}, sequences[i]) + "\n";
  }
  ToolResult typed =
      same_on_threads({"-s", "-l", "--paths"}, sequence_list, dir_.path());
  EXPECT_EQ(typed.out, sequence_expected);
  EXPECT_EQ(typed.err, "");
}

TEST_F(DocumentFiles, UnreadableAndOversizedFilesAreOneErrorLineEach) {
  const std::string good = (dir_.path() / "good.xml").string();
  fs::copy_file(fs::path(ZARNEX_SOURCE_DIR) / "examples/pay-one-off.xml", good);
  // Longer than the 64 MiB bound, without writing 64 MiB: a sparse file.
  const fs::path huge = dir_.path() / "huge.xml";
  write_file(huge, "");
  fs::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
  const fs::path folder = dir_.path() / "folder.xml";
  fs::create_directory(folder);
  const std::string missing = (dir_.path() / "missing.xml").string();
  // A FIFO without a writer is not waited for.
  const fs::path fifo = dir_.path() / "fifo.xml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string list = missing + "\n" + huge.string() + "\n   \n" +
                           folder.string() + "\r\n" + fifo.string() + "\n" + good + "\n";
  ToolResult run = same_on_threads({"-e", "-l", "--paths"}, list, dir_.path());
  const std::string code = single({"-e"}, read_file(good));
  EXPECT_EQ(run.out, good + "\t" + code + "\n");
  EXPECT_EQ(run.err,
            missing + "\tERROR_STREAM: Cannot read the file: No such file or directory. \n" +
                huge.string() +
                "\tERROR_STREAM: File is longer than 64 MiB (67108864 bytes). \n" +
                folder.string() + "\tERROR_STREAM: Cannot read the file: Is a directory. \n" +
                fifo.string() +
                "\tERROR_STREAM: Cannot read the file: Is a FIFO, not a regular file. \n");
  // The report names each file; the blank line is skipped.
  const std::vector<std::string> report = split_lines(read_file(dir_.path() / "one.jsonl"));
  ASSERT_EQ(report.size(), 6u);
  EXPECT_EQ(report[0], "{\"line\":1,\"path\":\"" + missing +
                           "\",\"status\":12,\"error\":\"ERROR_STREAM\",\"message\":"
                           "\"Cannot read the file: No such file or directory. \"}");
  EXPECT_EQ(report[4], "{\"line\":6,\"path\":\"" + good +
                           "\",\"status\":0,\"invoice_id\":\"FV-2026-0142\"}");
  EXPECT_EQ(report[5], "{\"summary\":{\"lines\":6,\"succeeded\":1,\"failed\":4,\"skipped\":1}}");
  // --fail_on_error gives the first failure's status.
  ToolResult failing = run_tool({"-e", "-l", "--paths", "--fail_on_error"}, list);
  EXPECT_EQ(failing.status, 12);
  // With --format_stderr the name is the line's input.
  ToolResult formatted = run_tool({"-e", "-l", "--paths", "-f"}, missing + "\n");
  EXPECT_NE(formatted.err.find("\t" + missing + "\tERROR_STREAM: Cannot read the file"),
            std::string::npos)
      << formatted.err;
}

TEST_F(DocumentFiles, NamesWithBlanksAndTabsAreTakenAsWritten) {
  const std::vector<std::string> paths = copy_examples();
  const std::string tabbed = (dir_.path() / "a\ttab.xml").string();
  const std::string blank = (dir_.path() / "two  blanks .xml").string();
  // Only the line end goes: the trailing blank is part of the name.
  ToolResult run = run_tool({"-e", "-i", "-l", "--paths"}, tabbed + "\r\n" + blank + "\n");
  ASSERT_EQ(run.status, 0);
  const std::vector<std::string> lines = split_lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.err;
  // The code is after the last tab, the InvoiceID before it, the name first.
  EXPECT_EQ(lines[0].substr(0, tabbed.size() + 1), tabbed + "\t");
  EXPECT_EQ(lines[0].substr(tabbed.size() + 1, 13), "FV-2026-0142\t");
  EXPECT_EQ(lines[1].substr(0, blank.size() + 1), blank + "\t");
  // A name with a blank at its end that the file does not have is missing.
  ToolResult wrong = run_tool({"-e", "-l", "--paths"}, paths[0] + " \n");
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, paths[0] + " \tERROR_STREAM: Cannot read the file: No such "
                                   "file or directory. \n");
}

TEST_F(DocumentFiles, SymbolsAreNamedAfterTheirFiles) {
  const fs::path march = dir_.path() / "march";
  const fs::path april = dir_.path() / "april";
  fs::create_directories(march);
  fs::create_directories(april);
  const fs::path examples = fs::path(ZARNEX_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "invoice.xml", march / "invoice.xml");
  fs::copy_file(examples / "credit-note.xml", april / "invoice.xml");
  fs::copy_file(examples / "pay-one-off.xml", march / "pay.xml");
  write_file(march / "broken.xml", "<Pay>");
  const std::string list = (march / "invoice.xml").string() + "\n" +
                           (march / "broken.xml").string() + "\n" +
                           (april / "invoice.xml").string() + "\n" +
                           (march / "pay.xml").string() + "\n";
  for (const char* threads : {"--threads=1", "--threads=3"}) {
    const fs::path qr = dir_.path() / (std::string("qr") + threads);
    ToolResult run = run_tool(
        {"-e", "-i", "-l", "--paths", threads, "--qr=" + qr.string()}, list);
    EXPECT_EQ(run.status, 0);
    // A name taken by an earlier file gets a number; a failed file gives
    // none.
    EXPECT_EQ(folder_names(qr), (std::vector<std::string>{
                                    "invoice-2.png", "invoice.png", "pay.png"}))
        << run.err;
  }
  // The symbol holds the code alone.
  const fs::path qr = dir_.path() / "qr--threads=1";
  const fs::path svg = dir_.path() / "svg";
  ToolResult one = run_tool({"-e", "-l", "--paths", "--qr=" + svg.string(),
                             "--qr_format=svg"},
                            (april / "invoice.xml").string() + "\n");
  EXPECT_EQ(folder_names(svg), std::vector<std::string>{"invoice.svg"});
  EXPECT_FALSE(read_file(qr / "invoice-2.png").empty());
}

TEST_F(DocumentFiles, CheckNamesTheFileOfEachProblem) {
  const fs::path good = dir_.path() / "good.xml";
  fs::copy_file(fs::path(ZARNEX_SOURCE_DIR) / "examples/pay-one-off.xml", good);
  const fs::path bad = dir_.path() / "bad.xml";
  write_file(bad, "<Pay xmlns=\"urn:zarnex:document:1\">\n</Pay>\n");
  const std::string missing = (dir_.path() / "missing.xml").string();
  ToolResult run = run_tool({"--check", "-l", "--paths"},
                            good.string() + "\n" + bad.string() + "\n" + missing + "\n");
  EXPECT_EQ(run.status, 4) << run.out;
  const std::vector<std::string> lines = split_lines(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0].rfind(bad.string() + ": ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[lines.size() - 2],
            missing + ": ERROR_STREAM: Cannot read the file: No such file or directory.");
  EXPECT_EQ(lines.back(), std::to_string(lines.size() - 1) + " problems");
}

TEST_F(DocumentFiles, OptionsNeedBulkMode) {
  ToolResult paths = run_tool({"-e", "--paths"}, "x.xml\n");
  EXPECT_EQ(paths.status, 1);
  EXPECT_EQ(paths.out, "");
  EXPECT_EQ(paths.err,
            "The option --paths reads one file name per input line: use it with --lines. \n");
  ToolResult keep = run_tool({"-e", "--keep_lines"}, "<Pay/>");
  EXPECT_EQ(keep.status, 1);
  EXPECT_NE(keep.err.find("--keep_lines"), std::string::npos);
  ToolResult check = run_tool({"--check", "-l", "--keep_lines"}, "<Pay/>\n");
  EXPECT_EQ(check.status, 1);
}

// Lines that fail at random places among good ones, and blank lines: one
// output line per non-blank line, empty exactly where the line failed.
TEST(KeepLines, FailedLinesGiveEmptyLinesInStep) {
  std::vector<std::string> documents;
  for (const char* name : {"pay-one-off", "invoice", "invoice-items", "credit-note"}) {
    std::string text = read_source_file(std::string("examples/") + name + ".xml");
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    documents.push_back(text);
  }
  std::vector<std::string> codes;
  for (const std::string& document : documents) codes.push_back(single({"-e"}, document));
  std::mt19937 random(20261213);
  std::string input;
  std::vector<std::string> expected;  // per non-blank line
  std::size_t failures = 0;
  for (int i = 0; i < 60; ++i) {
    const unsigned pick = random() % 10;
    if (pick == 0) {
      input += "\n";  // blank: no output line
    } else if (pick <= 3) {
      input += "<Pay><Broken\n";
      expected.push_back("");
      ++failures;
    } else {
      const std::size_t which = random() % documents.size();
      input += documents[which] + "\n";
      expected.push_back(codes[which]);
    }
  }
  ASSERT_GT(failures, 5u);
  TempFolder dir;
  ToolResult run = same_on_threads({"-e", "-l", "--keep_lines"}, input, dir.path());
  EXPECT_EQ(run.out, joined(expected));
  // Every failure still has its error line (a parser's may take several).
  std::size_t error_lines = 0;
  for (const std::string& line : split_lines(run.err))
    error_lines += line.rfind("ERROR_", 0) == 0;
  EXPECT_EQ(error_lines, failures);
  // Without the option the failed lines leave no line.
  ToolResult plain = run_tool({"-e", "-l"}, input);
  EXPECT_EQ(split_lines(plain.out).size(), expected.size() - failures);
}

TEST(KeepLines, OverFilesAndDecoding) {
  TempFolder dir;
  const std::string good = (dir.path() / "good.xml").string();
  fs::copy_file(fs::path(ZARNEX_SOURCE_DIR) / "examples/pay-one-off.xml", good);
  const std::string code = single({"-e"}, read_file(good));
  ToolResult files = same_on_threads(
      {"-e", "-l", "--paths", "--keep_lines"},
      "missing.xml\n" + good + "\n\nmissing.xml\n", dir.path());
  EXPECT_EQ(files.out, "\n" + good + "\t" + code + "\n\n");
  ToolResult decoded = same_on_threads({"-d", "-l", "--keep_lines"},
                                       "BAD\n" + code + "\nBAD\n", dir.path());
  EXPECT_EQ(decoded.out, "\n" + single({"-d"}, code) + "\n\n");
}

}  // namespace
}  // namespace zarnex::testing
