#include "serve/worker.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "serve/service.h"

namespace zarnex::serve {
namespace {

struct FilterFree {
  void operator()(void* filter) const { seccomp_release(filter); }
};

// The calls a job may make, beyond which every other call fails with EPERM
// (a library that probes for something finds it missing) and those of
// kKilled end the worker at once.
constexpr int kAllowed[] = {
    SCMP_SYS(read), SCMP_SYS(write), SCMP_SYS(readv), SCMP_SYS(writev), SCMP_SYS(pread64),
    SCMP_SYS(close), SCMP_SYS(lseek), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(statx),
    SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(fstatfs), SCMP_SYS(statfs), SCMP_SYS(access),
    SCMP_SYS(faccessat), SCMP_SYS(faccessat2), SCMP_SYS(readlink), SCMP_SYS(readlinkat),
    SCMP_SYS(getdents64), SCMP_SYS(getcwd), SCMP_SYS(fcntl), SCMP_SYS(dup), SCMP_SYS(poll),
    // The sanitizers test whether memory is readable through a pipe.
    SCMP_SYS(pipe), SCMP_SYS(pipe2),
    SCMP_SYS(ppoll), SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap),
    SCMP_SYS(mprotect), SCMP_SYS(madvise), SCMP_SYS(mincore), SCMP_SYS(futex),
    SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_yield),
    SCMP_SYS(sched_getaffinity), SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack), SCMP_SYS(getpid), SCMP_SYS(gettid),
    SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid), SCMP_SYS(getegid),
    SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep), SCMP_SYS(gettimeofday), SCMP_SYS(getrandom), SCMP_SYS(sysinfo),
    SCMP_SYS(uname), SCMP_SYS(getrusage), SCMP_SYS(exit), SCMP_SYS(exit_group),
};
constexpr int kKilled[] = {
    SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork),
    SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind),
    SCMP_SYS(listen), SCMP_SYS(accept), SCMP_SYS(accept4), SCMP_SYS(sendto),
    SCMP_SYS(sendmsg), SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev), SCMP_SYS(kill), SCMP_SYS(tkill), SCMP_SYS(setrlimit),
    SCMP_SYS(setuid), SCMP_SYS(setgid), SCMP_SYS(mount), SCMP_SYS(unshare),
    SCMP_SYS(setns), SCMP_SYS(pidfd_open), SCMP_SYS(pidfd_send_signal),
};

// A condition on argument @a index of a call (libseccomp's SCMP_A0... are
// compound literals, which C++ does not have).
scmp_arg_cmp argument(unsigned index, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
  return scmp_arg_cmp{index, op, a, b};
}

bool install_filter() {
  std::unique_ptr<void, FilterFree> filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
  if (!filter) return false;
  void* f = filter.get();
  bool ok = true;
  for (int call : kAllowed) ok = ok && seccomp_rule_add(f, SCMP_ACT_ALLOW, call, 0) == 0;
  for (int call : kKilled) ok = ok && seccomp_rule_add(f, SCMP_ACT_KILL_PROCESS, call, 0) == 0;
  // Files are opened for reading only (fonts, the sanitizers' reads of /proc).
  ok = ok && seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                              argument(2, SCMP_CMP_MASKED_EQ, O_ACCMODE, O_RDONLY)) == 0;
  ok = ok && seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                              argument(1, SCMP_CMP_MASKED_EQ, O_ACCMODE, O_RDONLY)) == 0;
  // Threads, not processes: clone3 hides its flags from the filter, so the
  // C library is told it is missing and falls back on clone.
  ok = ok && seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                              argument(0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0;
  ok = ok && seccomp_rule_add(f, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
  // Signals only to itself (abort()), limits only read.
  const auto self = static_cast<scmp_datum_t>(::getpid());
  ok = ok && seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                              argument(0, SCMP_CMP_EQ, self)) == 0;
  ok = ok && seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1,
                              argument(2, SCMP_CMP_EQ, 0)) == 0;
  ok = ok && seccomp_rule_add(f, SCMP_ACT_ALLOW, SCMP_SYS(getrlimit), 0) == 0;
  return ok && seccomp_load(f) == 0;
}

// Reads or writes (@a call, ::read or ::write) all @a size bytes at
// @a data; false when the socket closes first.
template <typename Pointer>
bool transfer(ssize_t (*call)(int, Pointer, std::size_t), int fd, Pointer data,
              std::size_t size) {
  using Byte = std::conditional_t<std::is_const_v<std::remove_pointer_t<Pointer>>, const char,
                                  char>;
  auto* at = static_cast<Byte*>(data);
  while (size > 0) {
    const ssize_t n = call(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_all(int fd, void* out, std::size_t size) { return transfer(::read, fd, out, size); }

bool write_all(int fd, const void* data, std::size_t size) {
  return transfer(::write, fd, data, size);
}

}  // namespace

std::string run_job(JobKind kind, std::string_view input) {
  switch (kind) {
    case JobKind::kScan: return scan_job(input);
    case JobKind::kStamp: return stamp_job(input);
  }
  return std::string();
}

int run_worker(std::string_view argument) {
  argument.remove_prefix(kWorkerArgument.size());
  std::size_t memory = 0;
  const auto [end, ec] =
      std::from_chars(argument.data(), argument.data() + argument.size(), memory);
  if (ec != std::errc() || end != argument.data() + argument.size()) return 2;

  // Nothing of the service but the socket and the standard streams.
  ::syscall(SYS_close_range, kWorkerSocket + 1, ~0U, 0);
  // The worker dies with the service (its socket's end also tells it).
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  const rlimit address_space{memory, memory};
  if (!kAddressSanitizer && ::setrlimit(RLIMIT_AS, &address_space) != 0) return 2;
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || !install_filter()) return 2;

  const int fd = kWorkerSocket;
  if (!write_all(fd, "R", 1)) return 0;
  for (;;) {
    char header[12];
    if (!read_all(fd, header, sizeof header)) break;
    std::uint32_t kind = 0;
    std::uint64_t size = 0;
    std::memcpy(&kind, header, sizeof kind);
    std::memcpy(&size, header + sizeof kind, sizeof size);
    try {
      std::string input(size, '\0');
      if (!read_all(fd, input.data(), input.size()) || !write_all(fd, "A", 1)) break;
      const std::string answer = run_job(static_cast<JobKind>(kind), input);
      const std::uint64_t answer_size = answer.size();
      if (!write_all(fd, &answer_size, sizeof answer_size) ||
          !write_all(fd, answer.data(), answer.size()))
        break;
    } catch (const std::bad_alloc&) {
      ::_exit(kWorkerOutOfMemory);
    }
  }
  // The exit skips the sanitizers' leak check, whose threads the filter
  // does not allow to trace the process.
  ::_exit(0);
}

}  // namespace zarnex::serve
