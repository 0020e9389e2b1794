/*
 * Loads the scanning library on first use and looks up its three calls with dlsym. scan_library
 * keeps the result in a function-local static, so loading is tried once per process, and a failure
 * is remembered with its reason.
 */
#include "cli/scan_library.h"

#include <dlfcn.h>

#include <string>

#include "cli/tool_library.h"

namespace zarnex::cli {
namespace {

struct Loaded {
  ScanCalls calls;
  std::string error;
};

Loaded load() {
  Loaded loaded;
  void* handle = open_tool_library(ZARNEX_SCAN_SONAME, loaded.error);
  // The calls stay null, with the reason open_tool_library left in error.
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
    // Any missing call resets all three, so callers never get a partial set.
    loaded.calls = ScanCalls();
  }
  return loaded;
}

}  // namespace

const ScanCalls* scan_library(std::string& why) {
  static const Loaded loaded = load();
  // Testing scan alone is enough, as load leaves all three calls set or none.
  if (loaded.calls.scan == nullptr) {
    why = loaded.error;
    return nullptr;
  }
  return &loaded.calls;
}

}  // namespace zarnex::cli
