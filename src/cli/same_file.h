#ifndef ZARNEX_CLI_SAME_FILE_H_
#define ZARNEX_CLI_SAME_FILE_H_

// The files that the options of one run name must all be different: an
// output written over the input, or two outputs written over each other,
// would lose one of them.

#include <optional>
#include <string>

#include "cli/output.h"

namespace zarnex::cli {

struct Options;

/// Whether @a a and @a b name the same file. Files that exist are compared
/// by device and inode, links followed; names of files that do not exist
/// yet by their absolute path, with the links of the folders on the way
/// resolved and "." and ".." taken out. A file that exists never equals one
/// that does not.
bool same_file(const std::string& a, const std::string& b);

/// The first two of --input, --scan, --output, --report and --qr (a file in
/// single mode, a folder in bulk mode) that name the same file, as an ERROR_STREAM
/// failure: "--output 'out.txt' and --report 'out.txt' name the same file.
/// "; nothing when all differ. "-" for --input, --scan or --output, the
/// standard stream, names no file.
std::optional<StreamFailure> colliding_files(const Options& options);

}  // namespace zarnex::cli

#endif  // ZARNEX_CLI_SAME_FILE_H_
