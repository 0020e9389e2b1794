#include "pdf/scanning.h"

#include <dlfcn.h>

#include <vector>

// The calls as this library sees them: weak, so that they are the process's
// own when it is linked with the scanning library and null otherwise.
namespace zarnex {
[[gnu::weak]] ScanResult scan(std::string_view file, const ScanOptions& options);
[[gnu::weak]] PageImage render_page(std::string_view pdf, int page, const ScanOptions& options);
}  // namespace zarnex

namespace zarnex::pdf {
namespace {

// The calls' names in the library (the C++ ABI's): a change of their
// parameters changes the names, and loading then fails rather than calling
// a function of another shape.
constexpr char kScanName[] =
    "_ZN6zarnex4scanESt17basic_string_viewIcSt11char_traitsIcEERKNS_11ScanOptionsE";
constexpr char kRenderPageName[] =
    "_ZN6zarnex11render_pageESt17basic_string_viewIcSt11char_traitsIcEEiRKNS_11ScanOptionsE";

// The folder of the file this code was loaded from, with its slash; empty
// when unknown.
std::string own_folder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&scanning), &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  const std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Scanning load() {
  Scanning calls;
  if (&zarnex::scan != nullptr && &zarnex::render_page != nullptr) {
    calls.scan = &zarnex::scan;
    calls.render_page = &zarnex::render_page;
    return calls;
  }
  std::vector<std::string> candidates;
  const std::string folder = own_folder();
  if (!folder.empty()) candidates.push_back(folder + ZARNEX_SCAN_SONAME);
  candidates.emplace_back(ZARNEX_SCAN_SONAME);
  for (const std::string& candidate : candidates) {
    // Kept loaded for the process's life, as the calls are handed out.
    // Functions are bound when first called: binding the thousands a
    // library and those it brings hold but a run never calls was a tenth of
    // a stamp.
    void* handle = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = ::dlerror();
      calls.error = error != nullptr ? error : candidate;
      continue;
    }
    calls.scan = reinterpret_cast<decltype(calls.scan)>(::dlsym(handle, kScanName));
    calls.render_page =
        reinterpret_cast<decltype(calls.render_page)>(::dlsym(handle, kRenderPageName));
    if (calls) return calls;
    calls = Scanning{};
    calls.error = candidate + " lacks the scanning calls";
  }
  return calls;
}

}  // namespace

const Scanning& scanning() {
  static const Scanning calls = load();
  return calls;
}

}  // namespace zarnex::pdf
