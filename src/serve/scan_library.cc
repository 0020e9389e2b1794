/*
 * Loads the scanning library on first use and calls it through function pointers found with dlsym.
 * load tries each candidate path in order and keeps either all three calls or none, together with
 * a reason; scan_picture caches that outcome in a function-local static for the life of the
 * process.
 */
#include "serve/scan_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace zarnex::serve {
namespace {

struct ScanCalls {
  void (*default_options)(zarnex_scan_options*) = nullptr;
  int (*scan)(const char*, size_t, const zarnex_scan_options*, zarnex_scan_result**) = nullptr;
  void (*free)(zarnex_scan_result*) = nullptr;
  std::string error;
};

// Returns the running executable's folder with its trailing slash, or empty when it cannot be
// read; readlink adds no terminator, so the length it returns bounds the string.
std::string program_folder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string folder(path, static_cast<std::size_t>(length));
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

ScanCalls load() {
  ScanCalls calls;
  const std::string folder = program_folder();
  std::vector<std::string> candidates;
  if (!folder.empty()) {
    candidates.push_back(folder + ZARNEX_SCAN_SONAME);
    candidates.push_back(folder + ZARNEX_SCAN_FROM_BIN + "/" + ZARNEX_SCAN_SONAME);
  }
  candidates.emplace_back(ZARNEX_SCAN_SONAME);
  void* handle = nullptr;
  for (const std::string& candidate : candidates) {
    // RTLD_NOW resolves all of the library's symbols at once, so a missing dependency fails here
    // rather than during a scan.
    handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
    const char* error = ::dlerror();
    calls.error = error != nullptr ? error : candidate;
  }
  if (handle == nullptr) return calls;
  // The library stays loaded for the life of the process.
  calls.default_options = reinterpret_cast<decltype(calls.default_options)>(
      ::dlsym(handle, "zarnex_scan_default_options"));
  calls.scan = reinterpret_cast<decltype(calls.scan)>(::dlsym(handle, "zarnex_scan"));
  calls.free = reinterpret_cast<decltype(calls.free)>(::dlsym(handle, "zarnex_scan_free"));
  if (calls.default_options == nullptr || calls.scan == nullptr || calls.free == nullptr) {
    // Clearing every pointer leaves calls.scan null, which is the one check scan_picture makes.
    calls = ScanCalls();
    calls.error = std::string(ZARNEX_SCAN_SONAME) + " lacks the scanning calls";
  }
  return calls;
}

}  // namespace

ScanResultPtr scan_picture(std::string_view file, std::size_t max_file_size, bool json,
                           std::string& why) {
  // Initialised once, even when the first calls come at the same time; a failed load is never
  // retried.
  static const ScanCalls calls = load();
  if (calls.scan == nullptr) {
    why = calls.error;
    return nullptr;
  }
  zarnex_scan_options options;
  calls.default_options(&options);
  options.max_file_size = max_file_size;
  options.json = json ? 1 : 0;
  zarnex_scan_result* result = nullptr;
  calls.scan(file.data(), file.size(), &options, &result);
  ScanResultPtr owned(result, ScanResultFree{calls.free});
  if (!owned) why = "the scanning library gave no result";
  return owned;
}

}  // namespace zarnex::serve
