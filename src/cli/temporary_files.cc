#include "cli/temporary_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace zarnex::cli {
namespace {

struct Temporary {
  int folder;
  std::string name;
};

// The files recorded and the lock that every creation, rename and removal
// takes. Once a stopping signal has arrived the lock is held until the
// process ends, so that no file is created or renamed after the removal.
struct Registry {
  std::mutex mutex;
  std::vector<Temporary> files;
};

Registry& registry() {
  static Registry files;
  return files;
}

void forget(Registry& files, int folder, const std::string& name) {
  auto found = std::find_if(files.files.begin(), files.files.end(),
                            [&](const Temporary& t) { return t.folder == folder && t.name == name; });
  if (found != files.files.end()) files.files.erase(found);
}

// Removes every recorded file and ends the process by @a signal, as if the
// signal had not been held back. Never returns.
[[noreturn]] void remove_all_and_end(int signal) {
  Registry& files = registry();
  files.mutex.lock();  // never unlocked: nothing more is created or renamed
  for (const Temporary& file : files.files) ::unlinkat(file.folder, file.name.c_str(), 0);
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Not reached: the default action of every watched signal ends the
  // process. Should it not, the run still ends as a stopped one would.
  ::_exit(128 + signal);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The signal that wakes the guard's thread when the run is done, or when a
// SIGPIPE is handed to it: one of the real-time signals, which nobody
// sends the tool otherwise.
int wake_signal() { return SIGRTMIN; }

// The guard's thread and the signal handed to it. SIGPIPE is raised in the
// thread whose write failed and cannot be waited for elsewhere, so its
// handler hands it on and then waits, doing only what a signal handler
// may: the guard's thread ends the process.
std::atomic<pthread_t> g_watcher{};
std::atomic<int> g_handed_signal{0};
static_assert(std::atomic<pthread_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void hand_on(int signal) {
  g_handed_signal.store(signal);
  ::pthread_kill(g_watcher.load(), wake_signal());
  for (;;) ::pause();
}

}  // namespace

int create_temporary(int folder, const std::string& name, int flags, mode_t mode) {
  Registry& files = registry();
  std::lock_guard<std::mutex> lock(files.mutex);
  const int fd = ::openat(folder, name.c_str(), flags | O_CREAT | O_EXCL, mode);
  if (fd >= 0) {
    const int error = errno;
    files.files.push_back({folder, name});
    errno = error;
  }
  return fd;
}

int rename_temporary(int folder, const std::string& name, const std::string& target) {
  Registry& files = registry();
  std::lock_guard<std::mutex> lock(files.mutex);
  if (::renameat(folder, name.c_str(), folder, target.c_str()) != 0) return errno;
  forget(files, folder, name);
  return 0;
}

void remove_temporary(int folder, const std::string& name) {
  Registry& files = registry();
  std::lock_guard<std::mutex> lock(files.mutex);
  ::unlinkat(folder, name.c_str(), 0);
  forget(files, folder, name);
}

std::size_t temporary_count() {
  Registry& files = registry();
  std::lock_guard<std::mutex> lock(files.mutex);
  return files.files.size();
}

StopGuard::StopGuard() {
  sigemptyset(&watched_);
  for (int signal : kStopSignals) {
    struct sigaction current = {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
      sigaddset(&watched_, signal);
  }
  sigaddset(&watched_, wake_signal());
  ::pthread_sigmask(SIG_BLOCK, &watched_, &previous_);
  watcher_ = std::thread([this] { watch(); });
  struct sigaction current = {};
  if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    g_watcher.store(watcher_.native_handle());
    struct sigaction action = {};
    action.sa_handler = hand_on;
    sigemptyset(&action.sa_mask);
    broken_pipe_ = ::sigaction(SIGPIPE, &action, nullptr) == 0;
  }
}

StopGuard::~StopGuard() {
  if (broken_pipe_) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
  }
  ending_.store(true);
  ::pthread_kill(watcher_.native_handle(), wake_signal());
  watcher_.join();
  // A stopping signal that arrived since is delivered now, with its usual
  // action: the run is complete, every file in its place.
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void StopGuard::watch() {
  for (;;) {
    const int signal = ::sigwaitinfo(&watched_, nullptr);
    if (signal < 0) continue;  // EINTR
    if (signal == wake_signal()) {
      if (const int handed = g_handed_signal.load(); handed != 0) remove_all_and_end(handed);
      if (ending_.load()) return;
    }
    remove_all_and_end(signal);
  }
}

}  // namespace zarnex::cli
