#ifndef ZARNEX_TESTS_TOOL_RUNNER_H_
#define ZARNEX_TESTS_TOOL_RUNNER_H_

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarnex::testing {

/// What one run of the built zarnex binary gave.
struct ToolResult {
  int status = -1;  // exit status (0..255), or -1 when it did not exit
  std::string out;
  std::string err;
};

struct ToolRun {
  std::vector<std::string> args;
  std::string input;
  /// Keep standard input open after writing the input, as a caller that
  /// relies on the EOT byte does; the run is then bounded by a timeout.
  bool keep_stdin_open = false;
  int timeout_seconds = 60;
  /// The most address space the tool may take, in bytes (RLIMIT_AS); 0
  /// for no bound. A sanitizer build of the tool (this build's, or one
  /// that ZARNEX_TEST_TOOL names) runs without it: its shadow memory alone
  /// passes any such bound.
  std::uint64_t address_space = 0;
  /// "NAME=value" entries added to the tool's environment, replacing any of
  /// the same name.
  std::vector<std::string> env;
};

/// The zarnex binary that the tests run: the one of this build, or the one
/// that the environment variable ZARNEX_TEST_TOOL names when it is set (a
/// sanitizer build of the tool under the tests of a normal build).
std::string tool_binary();

/// Runs the zarnex binary with real standard streams.
ToolResult run_tool(const ToolRun& run);
ToolResult run_tool(std::vector<std::string> args, const std::string& input = "");

/// Reads a file of the source tree, e.g. "examples/pay-one-off.xml".
std::string read_source_file(const std::string& relative_path);

/// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string& path);

/// The names in a folder, sorted.
std::vector<std::string> folder_names(const std::string& folder);

/// Every XML document of examples/, as "examples/NAME.xml", sorted.
std::vector<std::string> example_documents();

/// Reads from @a fd until a newline arrives or 10 seconds pass (a tool
/// that answers each line before the next arrives, seen from its reader).
std::string read_line_within_10s(int fd);

/// A running tool whose standard input and output are pipes of the test
/// (and, optionally, standard error a given descriptor): a caller that
/// keeps the tool running and waits for each answer before the next line.
class Coprocess {
 public:
  explicit Coprocess(std::vector<std::string> args, int err_fd = -1);
  ~Coprocess();  // finishes the run when the test has not
  Coprocess(const Coprocess&) = delete;
  Coprocess& operator=(const Coprocess&) = delete;

  /// Writes @a line and a newline to the tool's standard input.
  void write_line(const std::string& line);
  /// Closes the tool's input, so that it can write what comes at the end.
  void close_input();
  /// Closes the tool's input, waits for its end and returns its exit
  /// status, or -1 when it did not exit.
  int finish();
  /// The read end of the tool's standard output.
  int from() const { return from_; }

 private:
  pid_t pid_ = 0;
  int to_ = -1;
  int from_ = -1;
};

/// Runs a shell command, returning its standard output (for xmllint and
/// other outside tools). Sets @a status to the command's exit status.
std::string run_shell(const std::string& command, int* status);

/// A folder of its own under the system's temporary folder, removed with
/// everything in it at the end of its scope.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zarnex::testing

#endif  // ZARNEX_TESTS_TOOL_RUNNER_H_
