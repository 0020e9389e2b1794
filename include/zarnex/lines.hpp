// zarnex: the line rule of every bulk input, one document, code or field
// sequence per line: the command-line tool's --lines, the service's bulk
// endpoints, the Python package's python -m zarnex, and any front-end to
// come, so that the same lines give the same outcomes everywhere.
#ifndef ZARNEX_LINES_HPP_
#define ZARNEX_LINES_HPP_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zarnex/export.h"

namespace zarnex {

/// The input that one line of a bulk input holds. @a line is the line with
/// its line feed, when it has one. A line whose every byte is 0x20 or below
/// (empty; blanks, tabs, carriage returns, form feeds, other control bytes,
/// the EOT byte 4 that ends a stream kept open) is skipped: nothing. Any
/// other line gives itself without at most two such bytes at its end (its
/// line feed and the carriage return or blank before it); its leading
/// blanks are kept, and so is the rest, which its call then judges.
/// Lines are counted from 1, skipped ones included.
ZARNEX_API std::optional<std::string_view> bulk_line(std::string_view line);

/// The longest line of a bulk input, its line feed included: 64 MiB. A
/// longer line, blank or not, is one input that fails with the text of
/// bulk_line_too_long(); it is counted like any other line and the run goes
/// on with the next one.
inline constexpr std::size_t kMaxBulkLine = std::size_t{64} << 20;

/// "ERROR_STREAM: Line is longer than 64 MiB (67108864 bytes). ", the
/// error text of a line longer than kMaxBulkLine.
ZARNEX_API std::string bulk_line_too_long();

/// Appends the record of one line of a bulk run (docs/bulk-records.md), as
/// the tool's --report and the service's bulk answers write it, without its
/// closing brace, so that a caller can add members of its own:
///
///   {"line":1,"status":0,"invoice_id":"FV-2026-0142"
///   {"line":3,"status":4,"error":"ERROR_INVALID_VALUE","message":"Amount is ..."
///
/// @a line counts from 1, skipped lines included; @a path, when not empty,
/// names the file the line named ("path" after "line"); @a status is 0 or
/// the line's error code, with @a error_text its whole error text (the name
/// and its separator are left out of "message"); @a invoice_id is the
/// document's InvoiceID when it was read that far, or null.
ZARNEX_API void append_line_record(std::string& out, std::size_t line,
                                   std::string_view path, int status,
                                   std::string_view error_text,
                                   const std::string* invoice_id);

}  // namespace zarnex

#endif  // ZARNEX_LINES_HPP_
