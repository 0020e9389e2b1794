#ifndef ZARNEX_CLI_STAMP_MODE_H_
#define ZARNEX_CLI_STAMP_MODE_H_

#include <string>

#include "cli/lines.h"
#include "cli/options.h"
#include "cli/report.h"

namespace zarnex::cli {

/// Single mode: stamps the code of @a input (the document read, or with
/// --decode the code) onto options.stamp.pdf_path. Returns 0 with the
/// stamped file's bytes in @a pdf, or the status with its error text in
/// @a error: the document's or code's own error, ERROR_STREAM for a PDF
/// file that cannot be read ("<path>: ERROR_STREAM: Cannot read the
/// file: ..."), ERROR_PDF for one that cannot be stamped.
int stamp_one(const Options& options, const std::string& input, std::string& pdf,
              std::string& error);

/// Bulk mode: each input line is DOCUMENT<TAB>PDF, two file names; the PDF
/// stamped with the document's code goes to options.stamp.folder under the
/// PDF's base name (".pdf"; "-2", "-3" for a name taken before), on
/// options.threads threads, in input order. Writes one line per stamped file,
/// "<PDF>\t<stamped file>", and one error line per failed line, "<PDF>:
/// <error text>" (with format_stderr: the time, the line and the text);
/// fills @a report (when given) and @a counts. Returns 0, or ERROR_STREAM
/// when the input or output failed.
int stamp_lines(const Options& options, const Streams& streams, Report* report,
                LineCounts& counts);

}  // namespace zarnex::cli

#endif  // ZARNEX_CLI_STAMP_MODE_H_
