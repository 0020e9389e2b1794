#include "cli/tool_library.h"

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

}  // namespace

void* open_tool_library(const char* soname, std::string& why) {
  const std::string folder = tool_folder();
  std::vector<std::string> candidates;
  if (!folder.empty()) {
    candidates.push_back(folder + soname);
    candidates.push_back(folder + ZARNEX_SCAN_FROM_BIN + "/" + soname);
  }
  candidates.emplace_back(soname);
  for (const std::string& candidate : candidates) {
    // A path with a slash is opened as it is; only the bare name is
    // searched for. The first error is the most telling one for a tool
    // run from its build tree, the last for an installed one.
    // Functions are bound when first called: binding the thousands a
    // library and those it brings hold but a run never calls was a tenth of
    // a stamp.
    void* handle = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle != nullptr) {
      // An installed tool finds its libraries only at a later candidate:
      // the earlier ones' failures are no reason of its.
      why.clear();
      return handle;
    }
    const char* error = ::dlerror();
    why = error != nullptr ? error : candidate;
  }
  return nullptr;
}

}  // namespace zarnex::cli
