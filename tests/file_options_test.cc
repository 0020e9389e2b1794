// --input and --output: files in the place of the standard streams, in
// single and bulk mode. An output file replaces its name only when the run
// succeeded, and only a regular file (or a link to one) is replaced, while
// what streams through (a device, a FIFO, /dev/stdout) is written directly;
// the
// new file keeps the old one's rights. Files that the options name twice
// are refused before anything is read or written.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

class FileOptions : public ::testing::Test {
 protected:

  // The names in the folder, to see that no temporary file is left.
  std::string names() const {
    std::string all;
    for (const auto& entry : fs::directory_iterator(dir_))
      all += entry.path().filename().string() + " ";
    return all;
  }

  TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

TEST_F(FileOptions, FilesGiveWhatTheStandardStreamsGive) {
  const std::string example = std::string(ZARNEX_SOURCE_DIR) + "/examples/invoice.xml";
  const std::string xml = read_source_file("examples/invoice.xml");
  ToolResult piped = run_tool({"-e", "-i"}, xml);
  ASSERT_EQ(piped.status, 0);
  const fs::path code = dir_ / "code.txt";
  ToolResult filed = run_tool({"-e", "-i", "--input=" + example, "--output=" + code.string()});
  EXPECT_EQ(filed.status, 0) << filed.err;
  EXPECT_EQ(filed.out, "");
  EXPECT_EQ(read_file(code), piped.out);
  // "-" is the standard stream.
  ToolResult dashes = run_tool({"-e", "-i", "--input=-", "--output=-"}, xml);
  EXPECT_EQ(dashes.status, 0);
  EXPECT_EQ(dashes.out, piped.out);

  // Bulk mode, with a failing line among good ones: the run succeeds, so
  // the output file is written, and the failure goes to standard error.
  std::string lines;
  for (const char* name : {"pay-one-off", "credit-note", "invoice-items"}) {
    std::string text = read_source_file(std::string("examples/") + name + ".xml");
    for (char& c : text)
      if (c == '\n') c = ' ';
    lines += text + "\n<Broken>\n";
  }
  const fs::path input = dir_ / "lines.txt";
  write_file(input, lines);
  ToolResult bulk_piped = run_tool({"-e", "--lines"}, lines);
  const fs::path codes = dir_ / "codes.txt";
  ToolResult bulk = run_tool({"-e", "--lines", "--input=" + input.string(),
                              "--output=" + codes.string()});
  EXPECT_EQ(bulk.status, 0);
  EXPECT_EQ(bulk.err, bulk_piped.err);
  EXPECT_EQ(read_file(codes), bulk_piped.out);
  EXPECT_EQ(names().find(".zarnex-"), std::string::npos) << names();
}

TEST_F(FileOptions, AFailedRunLeavesTheOutputFileAsItWas) {
  const fs::path out = dir_ / "result.xml";
  write_file(out, "earlier result");
  ToolResult failed = run_tool({"-d=NOT-A-CODE", "--output=" + out.string()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(read_file(out), "earlier result");
  // A bulk run that cannot read its input ends with nothing replaced.
  ToolResult unreadable = run_tool({"-d", "--lines", "--input=" + dir_.string(),
                                    "--output=" + out.string()});
  EXPECT_EQ(unreadable.status, 12);
  EXPECT_EQ(unreadable.err, "ERROR_STREAM: Cannot read input file '" + dir_.string() +
                                "': Is a directory. \n");
  EXPECT_EQ(read_file(out), "earlier result");
  EXPECT_EQ(names(), "result.xml ");
}

TEST_F(FileOptions, OnlyRegularFilesAreReplaced) {
  const std::string xml = read_source_file("examples/pay-one-off.xml");
  const fs::path folder = dir_ / "folder";
  fs::create_directory(folder);
  struct Case {
    std::string path;
    std::string reason;
  } refused[] = {
      {folder.string(), "Is a directory, not a regular file"},
      {(dir_ / "missing" / "x").string(), "No such file or directory"},
  };
  for (const Case& c : refused) {
    ToolResult run = run_tool({"-e", "--output=" + c.path}, xml);
    EXPECT_EQ(run.status, 12) << c.path;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ERROR_STREAM: Cannot write output file '" + c.path + "': " +
                           c.reason + ". \n");
  }
  struct stat info;
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));

  // A link to a regular file is followed; the link stays a link.
  const fs::path real = dir_ / "real.txt";
  write_file(real, "old");
  const fs::path link = dir_ / "link.txt";
  fs::create_symlink(real, link);
  ToolResult through = run_tool({"-e", "--output=" + link.string()}, xml);
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(real), run_tool({"-e"}, xml).out);
  EXPECT_EQ(names().find(".zarnex-"), std::string::npos) << names();
}

// Devices, FIFOs and the names of the tool's own descriptors are written as
// any filter writes them: directly, through the descriptor the shell set up,
// never by renaming a file over what stands behind the name.
TEST_F(FileOptions, WhatStreamsThroughIsWrittenDirectly) {
  const std::string xml = read_source_file("examples/pay-one-off.xml");
  std::string line = xml;
  for (char& c : line)
    if (c == '\n') c = ' ';
  write_file(dir_ / "order.xml", xml);
  write_file(dir_ / "docs.txt", line + "\n<Broken>\n");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const std::string code = run_tool({"-e"}, xml).out;
  ToolResult bulk = run_tool({"-e", "-l"}, line + "\n<Broken>\n");
  const std::string codes = bulk.out;
  const std::string errors = bulk.err;
  const std::string report =
      "{\"line\":1,\"status\":0,\"invoice_id\":\"FV-2026-0142\"}\n"
      "{\"line\":2,\"status\":9,\"error\":\"ERROR_XML\"";
  const std::string tool = "'" + tool_binary() + "'";
  struct Case {
    std::string shell;      // run in the folder, with the tool as $Z
    std::string out;        // its standard output
    std::string file;       // a file it leaves in the folder, and
    std::string content;    // the start of that file's content
  } cases[] = {
      {"$Z -e --output=/dev/null < order.xml", "", "", ""},
      {"$Z -e --output=/dev/stdout < order.xml | cat", code, "", ""},
      {"$Z -e --output=/dev/fd/1 < order.xml | cat", code, "", ""},
      // A name of a descriptor is written through it: the shell's >>
      // appends, and a file shared by two outputs keeps both.
      {"printf 'OLD\\n' > out.log; $Z -e -l --input=docs.txt --output=/dev/stdout "
       ">> out.log 2>/dev/null",
       "", "out.log", "OLD\n" + codes},
      {"$Z -e -l --report=/dev/stdout < docs.txt > all.txt 2>/dev/null", "", "all.txt",
       codes + report},
      {"printf 'OLD\\n' > err.log; $Z -e -l --report=/dev/stderr < docs.txt "
       "2>>err.log >/dev/null",
       "", "err.log", "OLD\n" + errors + report},
      // A FIFO with its reader.
      // (A reader that waits 60 s at most for the tool to open it.)
      {"timeout 60 cat fifo > got & $Z -e --output=fifo < order.xml; wait", "", "got", code},
      {"$Z -e --report=fifo -l < docs.txt > /dev/null 2>&1 & timeout 60 cat fifo", report, "",
       ""},
      // "-" is the standard output for a single symbol too.
      {"$Z -e --qr=- --qr_format=png < order.xml | head -c 4 | od -An -c | tr -d ' \\n'",
       "211PNG", "", ""},
      {"$Z -e --qr=- --qr_format=svg --output=code.txt < order.xml | head -c 5", "<?xml",
       "code.txt", code},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string out =
        run_shell("cd '" + dir_.string() + "' && Z=" + tool + "; " + c.shell, &status);
    EXPECT_EQ(status, 0) << c.shell;
    if (c.shell.find("report=fifo") != std::string::npos) {
      EXPECT_EQ(out.substr(0, c.out.size()), c.out) << c.shell;
    } else {
      EXPECT_EQ(out, c.out) << c.shell;
    }
    if (!c.file.empty()) {
      const std::string content = read_file(dir_ / c.file);
      EXPECT_EQ(content.substr(0, c.content.size()), c.content) << c.shell;
    }
    EXPECT_EQ(names().find(".zarnex-"), std::string::npos) << names();
    EXPECT_FALSE(fs::exists(dir_ / "-"));
  }
  EXPECT_EQ(fs::status(dir_ / "fifo").type(), fs::file_type::fifo);

  // A failed write still fails the run, with one error line.
  for (const std::string option : {"--output", "--report"}) {
    ToolResult full = run_tool({"-e", "-l", option + "=/dev/full"}, line + "\n");
    EXPECT_EQ(full.status, 12) << option;
    const std::string what = option == "--output" ? "output" : "report";
    EXPECT_EQ(full.err, "ERROR_STREAM: Cannot write " + what +
                            " file '/dev/full': No space left on device. \n");
  }
  // Two outputs that only stream through are no collision.
  EXPECT_EQ(run_tool({"-e", "-l", "--output=/dev/null", "--report=/dev/null"}, line + "\n")
                .status, 0);
}

TEST_F(FileOptions, InputErrorsAndTheLastInputGiven) {
  ToolResult missing = run_tool({"-d", "--input=" + (dir_ / "none").string()});
  EXPECT_EQ(missing.status, 12);
  EXPECT_EQ(missing.err, "ERROR_STREAM: Cannot read input file '" + (dir_ / "none").string() +
                             "': No such file or directory. \n");
  ToolResult empty = run_tool({"-d", "--input="});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "The option --input needs a file name, or - for the standard stream. \n");
  EXPECT_EQ(run_tool({"-d", "--OUTPUT"}).status, 1);

  const std::string code = run_tool({"-e"}, read_source_file("examples/pay-one-off.xml")).out;
  const fs::path file = dir_ / "code.txt";
  write_file(file, code);
  const std::string decoded = run_tool({"-d=" + code}).out;
  ASSERT_FALSE(decoded.empty());
  // A value after --input replaces the file, and a file after a value
  // replaces the value.
  EXPECT_EQ(run_tool({"--input=" + file.string(), "-d=ABC"}).status, 8);
  ToolResult from_file = run_tool({"-d=ABC", "--input=" + file.string()});
  EXPECT_EQ(from_file.status, 0);
  EXPECT_EQ(from_file.out, decoded);
}

// The status of @a path, links followed.
struct stat status_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

TEST_F(FileOptions, AReplacedFileKeepsItsModeAndOwner) {
  const bool root = geteuid() == 0;
  const std::string xml = read_source_file("examples/pay-one-off.xml");
  std::string line = xml;
  for (char& c : line)
    if (c == '\n') c = ' ';
  const fs::path out = dir_ / "out.txt";
  const fs::path report = dir_ / "report.jsonl";
  const fs::path symbol = dir_ / "code.png";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    fs::path replaced;
  } cases[] = {
      {{"-e", "--output=" + out.string()}, xml, out},
      {{"-e", "-l", "--report=" + report.string()}, line + "\n", report},
      {{"-e", "--qr=" + symbol.string()}, xml, symbol},
  };
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
    for (const Case& c : cases) {
      write_file(c.replaced, "old");
      ASSERT_EQ(chmod(c.replaced.c_str(), mode), 0);
      // Another user's file, as only root can make it.
      if (root) {
        ASSERT_EQ(chown(c.replaced.c_str(), 12345, 12346), 0);
      }
      ToolResult run = run_tool(c.args, c.input);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(read_file(c.replaced), "old") << c.replaced;
      const struct stat info = status_of(c.replaced);
      EXPECT_EQ(info.st_mode & 07777, mode) << c.replaced;
      if (root) {
        EXPECT_EQ(info.st_uid, 12345u) << c.replaced;
        EXPECT_EQ(info.st_gid, 12346u) << c.replaced;
      }
    }
  }
  // Behind a link, the file it leads to keeps its rights.
  const fs::path link = dir_ / "link.txt";
  fs::create_symlink("out.txt", link);
  ASSERT_EQ(chmod(out.c_str(), 0600), 0);
  EXPECT_EQ(run_tool({"-e", "--output=" + link.string()}, xml).status, 0);
  EXPECT_EQ(status_of(out).st_mode & 07777, 0600u);
  EXPECT_EQ(names().find(".zarnex-"), std::string::npos) << names();
}

TEST_F(FileOptions, ANewFileGetsTheModeUnderTheUmask) {
  const std::string xml = read_source_file("examples/pay-one-off.xml");
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
    const mode_t before = umask(mask);  // the tool takes it from this process
    const fs::path out = dir_ / ("new-" + std::to_string(mask) + ".txt");
    ToolResult run = run_tool({"-e", "--output=" + out.string()}, xml);
    umask(before);
    EXPECT_EQ(run.status, 0) << run.err;
    const struct stat info = status_of(out);
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << mask;
    EXPECT_EQ(info.st_uid, geteuid());
  }
}

TEST_F(FileOptions, FilesNamedTwiceAreRefusedBeforeAnything) {
  const std::string xml = read_source_file("examples/pay-one-off.xml");
  std::string line = xml;
  for (char& c : line)
    if (c == '\n') c = ' ';
  const fs::path f = dir_ / "f.txt";
  write_file(f, line + "\n");
  const fs::path link = dir_ / "link.txt";
  fs::create_symlink("f.txt", link);
  const fs::path hard = dir_ / "hard.txt";
  fs::create_hard_link(f, hard);
  fs::create_directory(dir_ / "sub");
  const std::string F = f.string();
  const std::string missing = (dir_ / "x.png").string();
  const std::string other_missing = (dir_ / "sub" / ".." / "x.png").string();
  struct Case {
    std::vector<std::string> args;
    std::string first, second;  // the two options as the error names them
  } cases[] = {
      {{"-e", "-l", "--output=" + F, "--report=" + F}, "--output '" + F, "--report '" + F},
      {{"-e", "-l", "--input=" + F, "--report=" + F}, "--input '" + F, "--report '" + F},
      {{"-e", "--input=" + F, "--output=" + F}, "--input '" + F, "--output '" + F},
      {{"-e", "-l", "--input=" + F, "--output=" + link.string()}, "--input '" + F,
       "--output '" + link.string()},
      {{"-e", "-l", "--report=" + hard.string(), "--input=" + F}, "--input '" + F,
       "--report '" + hard.string()},
      {{"-e", "--output=" + missing, "--qr=" + missing}, "--output '" + missing,
       "--qr '" + missing},
      {{"-e", "--output=" + other_missing, "--qr=" + missing}, "--output '" + other_missing,
       "--qr '" + missing},
      {{"-e", "-l", "--output=" + missing, "--qr=" + missing}, "--output '" + missing,
       "--qr '" + missing},
      // The picture a scan reads is an input too.
      {{"--scan=" + F, "--output=" + hard.string()}, "--scan '" + F,
       "--output '" + hard.string()},
  };
  for (const Case& c : cases) {
    ToolResult run = run_tool(c.args, xml);
    EXPECT_EQ(run.status, 12) << c.first << c.second;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ERROR_STREAM: " + c.first + "' and " + c.second +
                           "' name the same file. \n");
    // Nothing was read, written or created.
    EXPECT_EQ(read_file(f), line + "\n");
    EXPECT_EQ(folder_names(dir_),
              (std::vector<std::string>{"f.txt", "hard.txt", "link.txt", "sub"}));
  }
  // Files that differ, and the standard streams, are no collision.
  ToolResult apart = run_tool({"-e", "-l", "--input=" + F, "--output=-",
                               "--report=" + (dir_ / "r.jsonl").string()});
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_EQ(run_tool({"-e", "--input=-", "--output=-"}, xml).status, 0);
}

}  // namespace
}  // namespace zarnex::testing
