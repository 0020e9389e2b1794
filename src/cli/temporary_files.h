#ifndef ZARNEX_CLI_TEMPORARY_FILES_H_
#define ZARNEX_CLI_TEMPORARY_FILES_H_

// The temporary files of the tool (see ReplacementFile) and what becomes of
// them when a signal stops the tool.
//
// Every temporary file is created, renamed and removed through the functions
// below, which record it, process-wide, while it exists. While a StopGuard
// lives, SIGINT, SIGTERM and SIGHUP are held back from every thread and one
// thread of the guard's own waits for them. When one arrives, that thread
// removes every temporary file recorded, lets no other be created or
// renamed, and ends the process by the same signal with its default action:
// the files the run would have replaced keep what they had, and the parent
// sees the status of a process stopped by that signal.

#include <sys/types.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>

namespace zarnex::cli {

/// Creates the file @a name in the open folder @a folder (openat with
/// O_CREAT | O_EXCL added to @a flags, and @a mode) and records it. Returns
/// its descriptor, or -1 with errno set.
int create_temporary(int folder, const std::string& name, int flags, mode_t mode);

/// Renames the recorded file @a name over @a target in the same folder and
/// forgets it. Returns 0, or the errno of the rename (the file is then
/// still recorded).
int rename_temporary(int folder, const std::string& name, const std::string& target);

/// Removes the recorded file @a name and forgets it.
void remove_temporary(int folder, const std::string& name);

/// The number of temporary files recorded now.
std::size_t temporary_count();

/// Removes, while SIGINT, SIGTERM or SIGHUP stop the tool, every temporary
/// file first (see above). Only a signal whose action is the default one
/// when the guard starts is watched: one that the caller's parent had the
/// tool ignore stays ignored. SIGPIPE, when its action is the default one,
/// is watched too: the thread whose write raised it waits while the guard's
/// thread removes the files and ends the process by SIGPIPE. Start it
/// before any other thread, since threads take the signals they hold back
/// from the thread that starts them. When the guard ends, the signals are
/// let through again: one that arrived since the run was done then takes
/// its usual course.
class StopGuard {
 public:
  StopGuard();
  ~StopGuard();
  StopGuard(const StopGuard&) = delete;
  StopGuard& operator=(const StopGuard&) = delete;

 private:
  void watch();

  sigset_t watched_;   // the stopping signals and the guard's own wake-up
  sigset_t previous_;  // the calling thread's mask before the guard
  bool broken_pipe_ = false;  // SIGPIPE is handed to the guard's thread
  std::atomic<bool> ending_{false};
  std::thread watcher_;
};

}  // namespace zarnex::cli

#endif  // ZARNEX_CLI_TEMPORARY_FILES_H_
