#ifndef ZARNEX_CLI_TOOL_LIBRARY_H_
#define ZARNEX_CLI_TOOL_LIBRARY_H_

#include <string>

namespace zarnex::cli {

/// Opens a library of the tool's own that it loads only when an option
/// needs it (scanning, stamping), by its name (SONAME): looked for beside
/// the tool (a build tree), in the library folder seen from the tool's
/// installed folder, then where the dynamic loader looks. The handle (with
/// @a why cleared), or nullptr with the loader's reason in @a why.
void* open_tool_library(const char* soname, std::string& why);

}  // namespace zarnex::cli

#endif  // ZARNEX_CLI_TOOL_LIBRARY_H_
