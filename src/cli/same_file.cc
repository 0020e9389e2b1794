#include "cli/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/options.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::cli {
namespace {

// What a name stands for: an existing file's device and inode, or the
// normalised absolute path of a file that is not there.
struct Identity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool streams = false;  // a character device or FIFO, written directly
  std::string path;
};

Identity identify(const std::string& name) {
  Identity identity;
  struct stat info;
  if (::stat(name.c_str(), &info) == 0) {
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.streams = S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
    return identity;
  }
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path absolute = fs::absolute(name, error);
  fs::path path = absolute.empty() ? fs::path(name) : absolute;
  fs::path resolved = fs::weakly_canonical(path, error);
  // A folder on the way that cannot be looked at: the path as written.
  path = error ? path.lexically_normal() : resolved;
  identity.path = path.string();
  // "out/" and "out" name the same entry.
  while (identity.path.size() > 1 && identity.path.back() == '/') identity.path.pop_back();
  return identity;
}

bool same(const Identity& a, const Identity& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.inode == b.inode;
  return a.path == b.path;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  return same(identify(a), identify(b));
}

std::optional<StreamFailure> colliding_files(const Options& options) {
  struct Named {
    std::string_view option;
    const std::string& path;
    Identity identity;
    bool output;
  };
  std::vector<Named> files;
  // "-" is a standard stream for --input and --output only.
  const auto add = [&files](std::string_view option, const std::string& path,
                            bool dash_is_stream, bool output) {
    if (path.empty() || (dash_is_stream && path == "-")) return;
    files.push_back({option, path, identify(path), output});
  };
  add("--input", options.input_path, true, false);
  add("--scan", options.scan_path, true, false);
  add("--output", options.output_path, true, true);
  add("--report", options.report_path, false, true);
  add("--qr", options.qr.path, false, true);
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      if (!same(files[i].identity, files[j].identity)) continue;
      // Outputs that only stream through (/dev/null, a terminal) replace
      // nothing: both are written there.
      const Named& a = files[i];
      const Named& b = files[j];
      if (a.output && b.output && a.identity.streams && b.identity.streams) continue;
      std::string subject;
      subject.append(files[i].option).append(" '").append(files[i].path).append("' and ");
      subject.append(files[j].option).append(" '").append(files[j].path).append("'");
      constexpr int kStream = static_cast<int>(Error::kStream);
      return StreamFailure{kStream, error_text(kStream, subject, " name the same file. ")};
    }
  }
  return std::nullopt;
}

}  // namespace zarnex::cli
