#ifndef ZARNEX_CLI_SCAN_LIBRARY_H_
#define ZARNEX_CLI_SCAN_LIBRARY_H_

#include <string>

#include "zarnex/scan.h"

namespace zarnex::cli {

/// The calls of the scanning library (zarnex/scan.h). The tool loads the
/// library when --scan first needs it rather than at start: it brings a QR
/// reader and a PDF renderer with their own libraries, which would slow the
/// start of every other run.
struct ScanCalls {
  void (*settings_init)(zarnex_scan_settings*) = nullptr;
  int (*scan)(const char*, size_t, const zarnex_scan_settings*, zarnex_scan_result**) = nullptr;
  void (*free)(zarnex_scan_result*) = nullptr;
};

/// The calls, or nullptr with the reason in @a why when the library cannot
/// be loaded. It is looked for beside the tool (a build tree), in the library
/// folder seen from the tool's installed folder, then where the dynamic
/// loader looks; once loaded it stays loaded.
const ScanCalls* scan_library(std::string& why);

}  // namespace zarnex::cli

#endif  // ZARNEX_CLI_SCAN_LIBRARY_H_
