/*
 * Runs the built zarnex binary as a child process for the tests, and reads the files they need.
 * run_tool feeds the child's standard input from a pipe that a separate thread writes, and sends
 * its output and error streams to temporary files. It then polls for the child's end against a
 * deadline and reads both files back. Coprocess keeps pipes open both ways, so a test can send a
 * line and read the answer before sending the next; finish, or the destructor when the test has
 * not called it, closes the input and reaps the child. TempFolder makes a private folder and
 * removes it with its contents.
 */
#include "tests/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace zarnex::testing {
namespace {

// mkstemp creates a file under a unique name. The returned path is that name plus tag, a file not
// yet made; the bare file is left for run_tool to remove by cutting off its four-character tag.
std::string temp_path(const char* tag) {
  char name[] = "/tmp/zarnex-test-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  return std::string(name) + tag;
}

}  // namespace

// Opened in binary mode, so the bytes come back unchanged, carriage returns included.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The iterator's order is unspecified, so the names are sorted to give a fixed order. A folder
// that cannot be opened makes directory_iterator throw.
std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The size check keeps a file named only ".xml" out; the suffix comparison is case-sensitive.
std::vector<std::string> example_documents() {
  std::vector<std::string> paths;
  for (const std::string& name : folder_names(std::string(ZARNEX_SOURCE_DIR) + "/examples"))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
      paths.push_back("examples/" + name);
  return paths;
}

// Reads one byte at a time, so nothing after the newline is taken from fd. The 10 seconds bound
// each wait for a byte, not the whole line. On a timeout, an error or end of file the partial line
// is returned, so a missing answer shows as a line without its newline.
std::string read_line_within_10s(int fd) {
  std::string line;
  char c;
  while (line.empty() || line.back() != '\n') {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    if (read(fd, &c, 1) != 1) break;
    line.push_back(c);
  }
  return line;
}

// Whether this build is instrumented by AddressSanitizer (as its tool is).
#if defined(__SANITIZE_ADDRESS__)
#define ZARNEX_TESTS_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__; either
// one sets the same macro.
#define ZARNEX_TESTS_INSTRUMENTED 1
#endif
#endif

// An empty ZARNEX_TEST_TOOL counts as unset.
std::string tool_binary() {
  const char* named = std::getenv("ZARNEX_TEST_TOOL");
  return named != nullptr && *named != '\0' ? named : ZARNEX_BINARY;
}

ToolResult run_tool(const ToolRun& run) {
  // With SIGPIPE ignored, a write to the child's input after the child has exited fails with an
  // error instead of ending the test process.
  signal(SIGPIPE, SIG_IGN);
  std::string out_path = temp_path(".out");
  std::string err_path = temp_path(".err");
  int in_pipe[2];
  if (pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads its standard input from the pipe, and both original ends are closed in it; a
  // write end left open in the child would keep it from ever seeing end of file.
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_addclose(&actions, in_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
  // Output goes to files rather than pipes, so the child never blocks on a full pipe while this
  // process only waits for it.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  std::string binary = tool_binary();
  std::vector<std::string> args = run.args;
  const char* named = std::getenv("ZARNEX_TEST_TOOL");
  bool plain_tool = named == nullptr || *named == '\0';
#ifdef ZARNEX_TESTS_INSTRUMENTED
  plain_tool = false;
#endif
  // The bound is applied only when running this build's own uninstrumented tool. The command then
  // becomes prlimit --as=N -- binary, followed by the run's arguments.
  if (run.address_space > 0 && plain_tool) {
    // Started through prlimit(1), which sets the bound and then runs it.
    args.insert(args.begin(), {"--as=" + std::to_string(run.address_space), "--", binary});
    binary = "/usr/bin/prlimit";
  }
  argv.push_back(binary.data());
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The run's entries replace those of the same name in this process's
  // environment.
  std::vector<std::string> env = run.env;
  // Compares the name together with its = sign, so a run entry PATH=... overrides PATH but not
  // PATHX; run entries without = are skipped.
  auto overridden = [&env](const char* entry) {
    const std::string_view text(entry);
    for (const std::string& own : env) {
      const std::size_t equals = own.find('=');
      if (equals == std::string::npos) continue;
      const std::string_view name_and_equals(own.data(), equals + 1);
      if (text.substr(0, equals + 1) == name_and_equals) return true;
    }
    return false;
  };
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!overridden(*entry)) envp.push_back(*entry);
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr,
                            argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Closing the read end here leaves the child as the only reader, so once the child exits the
  // writer's next write fails instead of blocking.
  close(in_pipe[0]);
  if (spawned != 0) {
    close(in_pipe[1]);
    throw std::runtime_error("cannot start " + binary);
  }

  int write_fd = in_pipe[1];
  // Writing on its own thread keeps a large input from blocking this thread once the pipe is full,
  // so the deadline below is still enforced.
  std::thread writer([write_fd, &run] {
    std::size_t done = 0;
    while (done < run.input.size()) {
      ssize_t n = write(write_fd, run.input.data() + done, run.input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (!run.keep_stdin_open) close(write_fd);
  });

  ToolResult result;
  int wait_status = 0;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::seconds(run.timeout_seconds);
  // Polls every 2 ms. Past the deadline the child is killed and reaped, and wait_status -1 leaves
  // result.status at its default of -1.
  for (;;) {
    pid_t done = waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      wait_status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The writer is done once the tool has ended (its last write fails when
  // no reader is left); only then is the descriptor it writes to closed.
  writer.join();
  // When stdin is kept open, the descriptor is closed only after join, so the writer never writes
  // to a closed or reused descriptor.
  if (run.keep_stdin_open) close(write_fd);
  if (wait_status != -1 && WIFEXITED(wait_status))
    result.status = WEXITSTATUS(wait_status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  // Removes the empty files that mkstemp made, whose names are the paths without their
  // four-character tags.
  std::remove(out_path.substr(0, out_path.size() - 4).c_str());
  std::remove(err_path.substr(0, err_path.size() - 4).c_str());
  return result;
}

ToolResult run_tool(std::vector<std::string> args, const std::string& input) {
  ToolRun run;
  run.args = std::move(args);
  run.input = input;
  return run_tool(run);
}

std::string read_source_file(const std::string& relative_path) {
  return read_file(std::string(ZARNEX_SOURCE_DIR) + "/" + relative_path);
}

// Unlike run_tool, the child gets pipe ends for both standard input and output. It gets a standard
// error of its own only when err_fd is given; otherwise it shares this process's.
Coprocess::Coprocess(std::vector<std::string> args, int err_fd) {
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  // After the dup2 calls, the child keeps only descriptors 0 and 1 of the pipes, so closing to_
  // here is what gives it end of file.
  for (int fd : {in[0], in[1], out[0], out[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  std::string binary = tool_binary();
  std::vector<char*> argv{binary.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int spawned =
      posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), nullptr);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  to_ = in[1];
  from_ = out[0];
  if (spawned != 0) {
    pid_ = 0;
    throw std::runtime_error("cannot start " + binary);
  }
}

Coprocess::~Coprocess() {
  if (pid_ != 0) finish();
}

// A short or failed write throws rather than retrying.
void Coprocess::write_line(const std::string& line) {
  const std::string text = line + "\n";
  if (write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("cannot write to the tool");
}

// Setting to_ to -1 makes a second call, such as the one finish makes, do nothing.
void Coprocess::close_input() {
  if (to_ >= 0) close(to_);
  to_ = -1;
}

// Blocks until the child exits, and pid_ 0 afterwards keeps the destructor from waiting again. A
// child ended by a signal gives -1.
int Coprocess::finish() {
  close_input();
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = 0;
  close(from_);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads until end of file before pclose, so a command that never closes its output keeps this call
// waiting. status is -1 when popen fails or the command did not exit normally.
std::string run_shell(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return output;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

// mkdtemp replaces the XXXXXX in the string in place and creates the folder under that name.
TempFolder::TempFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "zarnex-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

// remove_all takes an error_code, so a failure to remove is dropped rather than thrown from the
// destructor.
TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zarnex::testing
