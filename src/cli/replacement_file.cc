#include "cli/replacement_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "cli/output.h"
#include "cli/temporary_files.h"

namespace zarnex::cli {
namespace {

// The temporary name: a fixed short prefix and six random letters or
// digits, 14 bytes in all, so that it fits wherever the final name fits
// (any name up to NAME_MAX). Unpredictable, so that nobody can take the
// names in advance; the file is created with O_EXCL all the same.
std::string temporary_name() {
  static constexpr char kLetters[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits) {
    // No entropy at hand: the time, the process and a counter, mixed.
    bits = static_cast<std::uint64_t>(
               std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(::getpid()) << 40) ^
           (counter.fetch_add(1) * 0x9E3779B97F4A7C15u);
    bits ^= bits >> 31;
    bits *= 0xBF58476D1CE4E5B9u;
    bits ^= bits >> 29;
  }
  std::string name = ".zarnex-";
  for (int i = 0; i < 6; ++i, bits /= 62) name += kLetters[bits % 62];
  return name;
}

struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

// The descriptor that @a path names when it is one of the names of the
// process's own descriptors ("/dev/stdout", "/dev/fd/3"), or -1.
int own_descriptor(std::string_view path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(folder)) continue;
    std::string_view digits = path.substr(folder.size());
    if (digits.empty() || digits.size() > 9) return -1;
    int fd = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return -1;
      fd = fd * 10 + (c - '0');
    }
    return fd;
  }
  return -1;
}

// The descriptor named by @a path or by a chain of symbolic links from it
// (a link to /dev/stdout), or -1. The links are read one by one, since
// following them to their end would lead through /proc/self/fd/N to the
// file behind the descriptor.
int descriptor_behind(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    if (int fd = own_descriptor(path); fd >= 0) return fd;
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof target) return -1;
    std::string next(target, static_cast<std::size_t>(n));
    if (next.front() != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = std::move(next);
  }
  return -1;
}

bool streams_through(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode); }

}  // namespace


ReplacementFile::~ReplacementFile() {
  abandon();
  if (folder_ >= 0) ::close(folder_);
}

bool ReplacementFile::fail(int error) {
  reason_ = std::strerror(error);
  abandon();
  return false;
}

bool ReplacementFile::refuse(std::string reason) {
  reason_ = std::move(reason);
  abandon();
  return false;
}

void ReplacementFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  direct_ = false;
  fd_ = -1;
  if (!temp_name_.empty()) remove_temporary(folder_, temp_name_);
  temp_name_.clear();
}

// Checks, in the open folder, that the target's entry is missing or a
// regular file; it may have been changed since it was first looked at.
// @a found, when given, receives the regular file's status, or nothing for
// a missing entry.
bool ReplacementFile::check_entry(std::optional<struct stat>* found) {
  struct stat info;
  if (::fstatat(folder_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return fail(errno);
    if (found != nullptr) found->reset();
    return true;
  }
  if (!S_ISREG(info.st_mode)) return refuse(not_regular(info.st_mode));
  if (found != nullptr) *found = info;
  return true;
}

// Gives the temporary file the owner, group and permission bits of @a old,
// as far as the process may (see the header).
bool ReplacementFile::take_rights(const struct stat& old) {
  mode_t mode = old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
  if (::geteuid() == 0) {
    // An owner that the file system will not take (a root squashed by
    // NFS) leaves the file the tool's: no right is given to anybody new.
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) mode &= ~(S_IRWXG | S_IRWXO);
  } else if (old.st_gid != ::getegid()) {
    if (::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) mode &= ~S_IRWXG;
  }
  if (::fchmod(fd_, mode) != 0) return fail(errno);
  return true;
}

// Opens @a path for writing in place when it streams through (see the
// header); *opened tells whether it did. False, with reason() set, when
// such a name cannot be opened.
bool ReplacementFile::open_directly(const std::string& path, bool* opened) {
  *opened = false;
  if (const int own = descriptor_behind(path); own >= 0) {
    fd_ = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) return fail(errno);
  } else {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !streams_through(info.st_mode)) return true;
    // A FIFO waits here for its reader, as with any filter.
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return fail(errno);
    // Swapped for another kind of file meanwhile: the usual rule decides.
    if (::fstat(fd_, &info) != 0 || !streams_through(info.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      return true;
    }
  }
  direct_ = true;
  *opened = true;
  return true;
}

bool ReplacementFile::open(const std::string& path, Links links) {
  abandon();
  if (links == Links::kFollow) {
    bool opened = false;
    if (!open_directly(path, &opened)) return false;
    if (opened) return true;
  }
  // Where the new file goes: the path itself when it is missing or a
  // regular file; the file a symbolic link leads to when that is a regular
  // file.
  std::string target = path;
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    // A new file; a missing folder shows when it is opened.
    if (errno != ENOENT) return fail(errno);
  } else if (S_ISLNK(info.st_mode)) {
    if (links == Links::kRefuse) return refuse(not_regular(info.st_mode));
    if (::stat(path.c_str(), &info) != 0) {
      const int error = errno;
      if (error == ENOENT) return refuse("Is a dangling symbolic link");
      return refuse(std::string("Is a symbolic link that cannot be followed (") +
                    std::strerror(error) + ")");
    }
    if (!S_ISREG(info.st_mode)) {
      return refuse(std::string("Is a symbolic link to ") + file_kind(info.st_mode) +
                    ", not to a regular file");
    }
    std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.c_str(), nullptr));
    if (!resolved) return fail(errno);
    target = resolved.get();
  } else if (!S_ISREG(info.st_mode)) {
    return refuse(not_regular(info.st_mode));
  }

  const std::size_t slash = target.rfind('/');
  const std::string folder_path =
      slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  name_ = slash == std::string::npos ? target : target.substr(slash + 1);
  // "folder/" names no file (an existing folder was refused above).
  if (name_.empty()) return fail(ENOENT);
  // The folder is held open for the *at() calls, so that the checks, the
  // temporary file and the rename all meet the same folder even when its
  // path is changed meanwhile.
#ifdef O_PATH
  const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;  // needs no read right
#else
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  if (folder_ >= 0) ::close(folder_);
  folder_ = ::open(folder_path.c_str(), flags);
  if (folder_ < 0) return fail(errno);
  // The entry again, now in the folder that is held open: a link found
  // above led here, and whatever stands here now must still be a regular
  // file.
  std::optional<struct stat> old;
  if (!check_entry(&old)) return false;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    std::string name = temporary_name();
    fd_ = create_temporary(folder_, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_name_ = std::move(name);
    } else if (errno != EEXIST) {
      return fail(errno);
    }
  }
  if (fd_ < 0) return fail(EEXIST);
  return !old || take_rights(*old);
}

bool ReplacementFile::write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReplacementFile::commit() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail(errno);
  if (direct_) {
    direct_ = false;
    return true;
  }
  // Last look before the rename. What is left between the two is the
  // entry's being swapped in that instant; rename() never follows a link
  // there, so only the swapped-in entry itself could be replaced.
  if (!check_entry()) return false;
  if (int error = rename_temporary(folder_, temp_name_, name_); error != 0)
    return fail(error);
  temp_name_.clear();
  return true;
}

}  // namespace zarnex::cli
