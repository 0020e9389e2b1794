// zarnex: the line rule of every bulk input, one document, code or field
// sequence per line: the command-line tool's --lines, the service's bulk
// endpoints, the Python package's python -m zarnex, and any front-end to
// come, so that the same lines give the same outcomes everywhere.
#ifndef ZARNEX_LINES_HPP_
#define ZARNEX_LINES_HPP_

#include <optional>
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

}  // namespace zarnex

#endif  // ZARNEX_LINES_HPP_
