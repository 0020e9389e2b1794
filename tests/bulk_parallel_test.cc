// Bulk mode spread over several processes by GNU parallel (--pipe -k): the
// input cut into blocks of whole lines, one tool per block, gives the
// results and error lines of one process, in the same order; with the job
// number in their names, each block's report and QR folder stand apart.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/bulk_inputs.h"
#include "tests/tool_runner.h"

namespace zarnex::testing {
namespace {

bool HaveParallel() {
  int status = 0;
  run_shell("parallel --version 2>/dev/null | grep -q 'GNU parallel'", &status);
  return status == 0;
}

struct ParallelRun {
  int status = -1;
  std::string out;
  std::string err;
  std::size_t jobs = 0;  // tools that parallel started
};

// Runs `parallel --pipe -k -j 4 SPLIT zarnex ARGS` in @a folder on @a input.
// --will-cite keeps parallel from asking for a citation; its job log counts
// the jobs.
ParallelRun RunParallel(const TempFolder& folder, const std::string& split,
                        const std::string& args, const std::string& input) {
  const std::string dir = folder.path().string();
  {
    std::ofstream in(dir + "/input", std::ios::binary);
    in << input;
  }
  ParallelRun run;
  run_shell("cd '" + dir + "' && parallel --will-cite --pipe -k -j 4 " + split +
                " --joblog joblog '" + tool_binary() + "' " + args +
                " < input > out 2> err",
            &run.status);
  run.out = read_file(dir + "/out");
  run.err = read_file(dir + "/err");
  const std::size_t log_lines = CountLines(read_file(dir + "/joblog"));
  run.jobs = log_lines > 0 ? log_lines - 1 : 0;  // less its heading
  return run;
}

TEST(BulkParallel, BlocksGiveTheOutputOfOneProcess) {
  if (!HaveParallel()) GTEST_SKIP() << "GNU parallel (Debian: parallel) is not installed";
  const Inputs& in = MixedInputs();
  const struct {
    std::vector<std::string> args;
    const std::string* input;
  } kModes[] = {
      {{"--encode", "--lines"}, &in.xml},
      {{"--encode", "--lines", "-i"}, &in.xml},
      {{"--decode", "--lines"}, &in.codes},
      {{"--sequence", "--lines"}, &in.sequences},
      {{"--sequence", "--lines", "-i"}, &in.sequences},
      {{"--encode", "--lines", "--threads=2"}, &in.xml},
  };
  TempFolder folder;
  for (const auto& mode : kModes) {
    std::string args;
    for (const std::string& a : mode.args) args += (args.empty() ? "" : " ") + a;
    ToolResult one = run_tool(mode.args, *mode.input);
    ASSERT_EQ(one.status, 0) << args;
    // Both results and failures, or the comparison would prove little.
    ASSERT_GT(CountLines(one.out), 1000u) << args;
    ASSERT_GT(CountLines(one.err), 50u) << args;
    // Blocks of a few dozen lines: each job's results and error lines come
    // out whole and in the jobs' order.
    const std::size_t block = mode.input->size() / 40;
    ParallelRun many = RunParallel(folder, "--block " + std::to_string(block),
                                   args, *mode.input);
    EXPECT_EQ(many.status, 0) << args << "\n" << many.err.substr(0, 500);
    EXPECT_GE(many.jobs, 20u) << args;
    EXPECT_TRUE(many.out == one.out) << args;
    EXPECT_TRUE(many.err == one.err) << args;
  }
}

TEST(BulkParallel, FailOnErrorFailsTheJobsWithFailedLines) {
  if (!HaveParallel()) GTEST_SKIP() << "GNU parallel (Debian: parallel) is not installed";
  TempFolder folder;
  const std::string code =
      SplitLines(run_tool({"-e"}, read_source_file("examples/invoice.xml")).out)[0];
  // Four blocks of three lines; the second and fourth hold a failing line.
  std::string input;
  for (int i = 0; i < 12; ++i) input += (i == 4 || i == 11 ? "NOT-A-CODE" : code) + "\n";
  ParallelRun run = RunParallel(folder, "-N 3", "-d -l --fail_on_error", input);
  EXPECT_EQ(run.jobs, 4u);
  // parallel's status is the number of jobs that failed.
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(CountLines(run.out), 10u);
  EXPECT_EQ(run.err, "ERROR_BASE32HEX: Invalid base32hex string.  \n"
                     "ERROR_BASE32HEX: Invalid base32hex string.  \n");
  EXPECT_EQ(RunParallel(folder, "-N 3", "-d -l", input).status, 0);
}

// The report's entries with their line numbers, and its summary.
struct ReportLines {
  std::map<std::size_t, std::string> entries;  // by line: the rest of the object
  std::size_t counts[4] = {0, 0, 0, 0};        // lines, succeeded, failed, skipped
};

void AddReport(const std::string& text, std::size_t first_line, ReportLines& report) {
  static const std::regex entry("\\{\"line\":(\\d+),(.*)");
  static const std::regex summary(
      "\\{\"summary\":\\{\"lines\":(\\d+),\"succeeded\":(\\d+),\"failed\":(\\d+),"
      "\"skipped\":(\\d+)\\}\\}");
  for (const std::string& line : SplitLines(text)) {
    std::smatch m;
    if (std::regex_match(line, m, summary)) {
      for (int i = 0; i < 4; ++i) report.counts[i] += std::stoul(m[i + 1]);
    } else if (std::regex_match(line, m, entry)) {
      report.entries[first_line - 1 + std::stoul(m[1])] = m[2];
    } else {
      ADD_FAILURE() << "not a report line: " << line;
    }
  }
}

TEST(BulkParallel, ReportsAndSymbolFoldersPerBlock) {
  if (!HaveParallel()) GTEST_SKIP() << "GNU parallel (Debian: parallel) is not installed";
  const std::vector<std::string> lines = SplitLines(MixedInputs().xml);
  std::string input;
  for (std::size_t i = 0; i < 150; ++i) input += lines[i] + "\n";
  TempFolder folder;
  const std::string dir = folder.path().string();
  // One process: the whole report and folder.
  ToolResult one = run_tool({"-e", "-i", "-l", "--qr=" + dir + "/qr", "--qr_format=svg",
                             "--report=" + dir + "/report.jsonl"},
                            input);
  ASSERT_EQ(one.status, 0);
  ReportLines whole;
  AddReport(read_file(dir + "/report.jsonl"), 1, whole);
  ASSERT_GT(whole.entries.size(), 100u);
  // Blocks of 40 lines (-N 40): block k starts at input line 40 (k - 1) + 1,
  // which turns each block's line numbers back into the input's.
  ParallelRun many = RunParallel(
      folder, "-N 40", "-e -i -l --qr=qr-{#} --qr_format=svg --report=report-{#}.jsonl", input);
  EXPECT_EQ(many.status, 0) << many.err;
  ASSERT_EQ(many.jobs, 4u);
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(many.err, one.err);
  ReportLines blocks;
  std::size_t symbols = 0;
  for (std::size_t job = 1; job <= many.jobs; ++job) {
    const std::size_t first = 40 * (job - 1) + 1;
    const std::string number = std::to_string(job);
    AddReport(read_file(dir + "/report-" + number + ".jsonl"), first, blocks);
    // Each symbol is the one of the same input line in the whole folder.
    for (const std::string& name : folder_names(dir + "/qr-" + number)) {
      ++symbols;
      const std::size_t line = std::stoul(name.substr(0, 6)) + first - 1;
      char whole_name[16];
      std::snprintf(whole_name, sizeof whole_name, "%06zu", line);
      const std::string rest = name.substr(6);
      EXPECT_EQ(read_file(dir + "/qr-" + number + "/" + name),
                read_file(dir + "/qr/" + whole_name + rest))
          << name << " of block " << job;
    }
  }
  EXPECT_EQ(symbols, folder_names(dir + "/qr").size());
  EXPECT_TRUE(blocks.entries == whole.entries);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(blocks.counts[i], whole.counts[i]) << i;
}

}  // namespace
}  // namespace zarnex::testing
