#ifndef ZARNEX_CLI_SCAN_MODE_H_
#define ZARNEX_CLI_SCAN_MODE_H_

#include "cli/lines.h"
#include "cli/options.h"
#include "cli/report.h"

namespace zarnex::cli {

/// Runs --scan. Single mode scans one file (options.scan_path, else the
/// whole input stream, read as bytes: no EOT rule) and writes a line
/// "<page>\t<x>,<y>\t<document>" per code found; bulk mode reads one file
/// path per input line and writes "<path>\t<page>\t<x>,<y>\t<document>".
/// Every failure gives one error line on standard error that names the
/// file, and for a symbol its page and position:
///   "<file>: ERROR_SCAN: No QR symbol found. "
///   "<file>: page 2, symbol at 120,80: ERROR_COMPRESSION: ..."
/// (with format_stderr: the time, a tab, the file, a tab and the rest).
/// Returns the exit status: in single mode 0 when at least one code was
/// decoded and every symbol was, otherwise the first failure's code; in bulk
/// mode 0, or the first failure's code with fail_on_error. ERROR_STREAM for
/// a file or stream that cannot be read or written, ERROR_SCAN when the
/// scanning library cannot be loaded.
/// The report of a scan (--report), or none, and the counts of its files.
struct ScanRun {
  Report* report = nullptr;
  LineCounts* counts = nullptr;  // never null
};

/// With a report, each symbol gives an object (its file, page, position,
/// status, text and the document's InvoiceID, or the error), each file
/// without one an object of its error.
int run_scan(const Options& options, const Streams& streams, const ScanRun& run);

}  // namespace zarnex::cli

#endif  // ZARNEX_CLI_SCAN_MODE_H_
