#include "cli/scan_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace zarnex::cli {
namespace {

// The folder of the running tool, with its slash; empty when unknown.
std::string tool_folder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string folder(path, static_cast<std::size_t>(length));
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

struct Loaded {
  ScanCalls calls;
  std::string error;
};

Loaded load() {
  Loaded loaded;
  const std::string folder = tool_folder();
  std::vector<std::string> candidates;
  if (!folder.empty()) {
    candidates.push_back(folder + ZARNEX_SCAN_SONAME);
    candidates.push_back(folder + ZARNEX_SCAN_FROM_BIN + "/" + ZARNEX_SCAN_SONAME);
  }
  candidates.emplace_back(ZARNEX_SCAN_SONAME);
  void* handle = nullptr;
  for (const std::string& candidate : candidates) {
    // A path with a slash is opened as it is; only the bare name is
    // searched for. The first error is the most telling one for a tool
    // run from its build tree, the last for an installed one.
    handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
    const char* error = ::dlerror();
    loaded.error = error != nullptr ? error : candidate;
  }
  if (handle == nullptr) return loaded;
  // POSIX guarantees that a symbol's address converts to a function pointer
  // of its type.
  loaded.calls.settings_init = reinterpret_cast<decltype(loaded.calls.settings_init)>(
      ::dlsym(handle, "zarnex_scan_settings_init"));
  loaded.calls.scan =
      reinterpret_cast<decltype(loaded.calls.scan)>(::dlsym(handle, "zarnex_scan_with"));
  loaded.calls.free =
      reinterpret_cast<decltype(loaded.calls.free)>(::dlsym(handle, "zarnex_scan_free"));
  if (loaded.calls.settings_init == nullptr || loaded.calls.scan == nullptr ||
      loaded.calls.free == nullptr) {
    loaded.error = std::string(ZARNEX_SCAN_SONAME) + " lacks the scanning calls";
    loaded.calls = ScanCalls();
  } else {
    loaded.error.clear();
  }
  return loaded;
}

}  // namespace

const ScanCalls* scan_library(std::string& why) {
  static const Loaded loaded = load();
  if (loaded.calls.scan == nullptr) {
    why = loaded.error;
    return nullptr;
  }
  return &loaded.calls;
}

}  // namespace zarnex::cli
