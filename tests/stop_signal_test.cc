// A run that is stopped leaves nothing behind: SIGINT, SIGTERM and SIGHUP
// sent to a bulk run that waits for more input remove every temporary file,
// leave every old file as it was, and end the tool by that signal. A reader
// of standard output that goes away while a report is written makes a
// failed write: status 12, one error line, the report in place.
//
// The tests are in the BulkMode suite, which the thread sanitizer stage
// runs as well.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tool_runner.h"

extern char** environ;

namespace zarnex::testing {
namespace {

namespace fs = std::filesystem;

std::string one_line(std::string xml) {
  for (char& c : xml)
    if (c == '\n' || c == '\r') c = ' ';
  return xml;
}

// The names in @a folder that are temporary files of the tool.
std::vector<std::string> temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& name : folder_names(folder))
    if (name.rfind(".zarnex-", 0) == 0) found.push_back(name);
  return found;
}

// The tool running with pipes for standard input and output and a file for
// standard error, with the default action for every signal and none held
// back, whatever the test process does with them.
class RunningTool {
 public:
  RunningTool(std::vector<std::string> args, const fs::path& err_path) {
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string binary = tool_binary();
    std::vector<char*> argv{binary.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, binary.c_str(), &actions, &attributes, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~RunningTool() {
    close_input();
    close_output();
    if (pid_ > 0 && status_ == -1) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  void send(const std::string& text) {
    ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  std::string read_line() { return read_line_within_10s(out_); }
  void close_input() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  void close_output() {
    if (out_ >= 0) close(out_);
    out_ = -1;
  }
  // Waits up to 20 seconds for the tool to end; its wait status, or -1.
  int wait() {
    for (int i = 0; i < 2000 && status_ == -1; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return status_;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int status_ = -1;
};

// Waits up to 10 seconds for @a path to exist.
bool appears(const fs::path& path) {
  for (int i = 0; i < 1000; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(BulkMode, AStoppedRunLeavesNothingBehind) {
  TempFolder folder;
  const fs::path dir = folder.path();
  const fs::path out = dir / "codes.txt";
  const fs::path report = dir / "report.jsonl";
  const fs::path symbols = dir / "qr";
  const fs::path err = dir / "err.txt";
  const std::string line = one_line(read_source_file("examples/pay-one-off.xml")) + "\n";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const char* threads : {"--threads=1", "--threads=3"}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " " + threads);
      std::ofstream(out) << "old codes";
      std::ofstream(report) << "old report";
      fs::remove_all(symbols);
      fs::create_directory(symbols);
      // The symbol of a line that never comes keeps what it had.
      std::ofstream(symbols / "000004.png") << "old symbol";
      RunningTool tool({"-e", "-l", threads, "--output=" + out.string(),
                        "--report=" + report.string(), "--qr=" + symbols.string()},
                       err);
      for (int i = 0; i < 3; ++i) tool.send(line);
      // The third line's symbol shows that the run got that far; it then
      // waits for more input with the output and the report unfinished.
      ASSERT_TRUE(appears(symbols / "000003.png"));
      EXPECT_EQ(temporaries(dir).size(), 2u);
      ASSERT_EQ(kill(tool.pid(), signal), 0);
      const int status = tool.wait();
      ASSERT_NE(status, -1) << "the tool did not end";
      EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal);
      EXPECT_EQ(temporaries(dir), std::vector<std::string>{});
      EXPECT_EQ(temporaries(symbols), std::vector<std::string>{});
      EXPECT_EQ(read_file(out), "old codes");
      EXPECT_EQ(read_file(report), "old report");
      EXPECT_EQ(read_file(symbols / "000004.png"), "old symbol");
      EXPECT_EQ(read_file(err), "");
    }
  }
  // Single mode: the output file's temporary exists while the input is
  // read.
  std::ofstream(out) << "old code";
  RunningTool single({"-e", "--output=" + out.string()}, err);
  single.send("<Pay>");
  for (int i = 0; i < 1000 && temporaries(dir).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(temporaries(dir).size(), 1u);
  ASSERT_EQ(kill(single.pid(), SIGTERM), 0);
  const int status = single.wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(temporaries(dir), std::vector<std::string>{});
  EXPECT_EQ(read_file(out), "old code");
}

TEST(BulkMode, AGoneReaderWithAReportIsAWriteFailure) {
  TempFolder folder;
  const fs::path dir = folder.path();
  ToolResult codes = run_tool({"-e", "-l"}, one_line(read_source_file("examples/invoice.xml")) +
                                                "\n");
  ASSERT_EQ(codes.status, 0);
  // Far more decoded text than a pipe holds.
  std::string many;
  for (int i = 0; i < 3000; ++i) many += codes.out;
  const fs::path input = dir / "codes.txt";
  std::ofstream(input) << many;
  const fs::path report = dir / "report.jsonl";
  const fs::path err = dir / "err.txt";
  for (const char* threads : {"--threads=1", "--threads=3"}) {
    SCOPED_TRACE(threads);
    // zarnex -d -l --report=report.jsonl < codes.txt | head -1
    RunningTool tool({"-d", "-l", threads, "--input=" + input.string(),
                      "--report=" + report.string()},
                     err);
    EXPECT_FALSE(tool.read_line().empty());
    tool.close_output();
    const int status = tool.wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 12);
    EXPECT_EQ(read_file(err), "ERROR_STREAM: Cannot write standard output: Broken pipe. \n");
    // The report tells of the lines handled so far, and ends with its
    // summary.
    const std::string text = read_file(report);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("{\"line\":1,\"status\":0,", 0), 0u) << text.substr(0, 100);
    const std::size_t summary = text.rfind("{\"summary\":{\"lines\":");
    ASSERT_NE(summary, std::string::npos);
    const std::size_t lines = std::stoul(text.substr(summary + 20));
    EXPECT_GE(lines, 1u);
    EXPECT_LT(lines, 3000u);
    EXPECT_EQ(temporaries(dir), std::vector<std::string>{});
  }
  // Without a file to finish, the tool ends by SIGPIPE as filters do.
  RunningTool plain({"-d", "-l", "--input=" + input.string()}, err);
  EXPECT_FALSE(plain.read_line().empty());
  plain.close_output();
  const int status = plain.wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_EQ(read_file(err), "");

  // So it does with a folder of symbols, whose files are written on other
  // threads meanwhile: none is left half-written.
  std::string documents;
  const std::string line = one_line(read_source_file("examples/invoice.xml")) + "\n";
  for (int i = 0; i < 1000; ++i) documents += line;
  const fs::path document_lines = dir / "documents.txt";
  std::ofstream(document_lines) << documents;
  const fs::path symbols = dir / "qr";
  RunningTool drawing({"-e", "-l", "--threads=3", "--input=" + document_lines.string(),
                       "--qr=" + symbols.string()},
                      err);
  EXPECT_FALSE(drawing.read_line().empty());
  drawing.close_output();
  const int drawn = drawing.wait();
  EXPECT_TRUE(WIFSIGNALED(drawn) && WTERMSIG(drawn) == SIGPIPE) << drawn;
  EXPECT_EQ(read_file(err), "");
  EXPECT_EQ(temporaries(symbols), std::vector<std::string>{});
  EXPECT_LT(folder_names(symbols).size(), 1000u);
}

}  // namespace
}  // namespace zarnex::testing
