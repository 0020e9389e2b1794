#ifndef ZARNEX_SERVE_SCAN_LIBRARY_H_
#define ZARNEX_SERVE_SCAN_LIBRARY_H_

#include <memory>
#include <string>
#include <string_view>

#include "zarnex/scan.h"

namespace zarnex::serve {

struct ScanResultFree {
  void (*free)(zarnex_scan_result*) = nullptr;
  void operator()(zarnex_scan_result* result) const {
    if (free != nullptr) free(result);
  }
};
using ScanResultPtr = std::unique_ptr<zarnex_scan_result, ScanResultFree>;

/// Scans a picture with the scanning library (zarnex/scan.h), which is
/// loaded on the first scan rather than at start: it brings a QR reader
/// and a PDF renderer that the other endpoints do not need. It is looked
/// for beside the program, in the library folder seen from the program's
/// installed folder, then where the dynamic loader looks. Returns nullptr,
/// with the reason in @a why, when it cannot be loaded.
ScanResultPtr scan_picture(std::string_view file, std::size_t max_file_size, bool json,
                           std::string& why);

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_SCAN_LIBRARY_H_
