#ifndef ZARNEX_PDF_SCANNING_H_
#define ZARNEX_PDF_SCANNING_H_

#include <string>
#include <string_view>

#include "zarnex/scan.hpp"

namespace zarnex::pdf {

/// The calls of the scanning library that stamping makes: rendering a page
/// to see where it has marks, and scanning the stamped page back.
///
/// libzarnex_pdf does not link libzarnex_scan: loading poppler and the QR
/// reader was a third of a stamp that renders nothing. A process linked
/// with the scanning library (the service, the packages, the tests) uses
/// its calls; any other loads the library, from beside this one or where
/// the dynamic loader looks, on the first call that renders.
struct Scanning {
  ScanResult (*scan)(std::string_view, const ScanOptions&) = nullptr;
  PageImage (*render_page)(std::string_view, int, const ScanOptions&) = nullptr;
  /// Why the library could not be loaded, when the calls are null.
  std::string error;

  explicit operator bool() const { return scan != nullptr && render_page != nullptr; }
};

/// The calls, loaded once for the process (safe on any thread).
const Scanning& scanning();

}  // namespace zarnex::pdf

#endif  // ZARNEX_PDF_SCANNING_H_
