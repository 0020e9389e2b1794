#ifndef ZARNEX_CLI_DOCUMENT_FILES_H_
#define ZARNEX_CLI_DOCUMENT_FILES_H_

// Bulk runs over files (--paths): each input line names a file that holds
// one input (a document, a code or a field-sequence line), read whole.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "cli/input.h"
#include "cli/symbol_file.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::cli {

/// Prepares one input line as a file name: returns false when the line is
/// to be skipped (empty, or only bytes of code 0x20 or less); otherwise
/// removes its line feed and a carriage return before it (a last line may
/// end in the carriage return alone), and nothing else
/// (blanks and tabs at either end belong to the name), and returns true.
bool prepare_path(std::string& line);

/// Reads the whole file @a path into @a text. Returns 0, or ERROR_STREAM with
/// @a error set to its error text ("ERROR_STREAM: Cannot read the file: No
/// such file or directory. ", "...: Is a FIFO, not a regular file. ": only a
/// regular file is read, and never waited for; or the file is longer than
/// kMaxInput, the
/// bound of every input); @a text is then empty. The name is left out of the
/// text: the caller puts it in front of the line.
int read_document_file(const std::string& path, std::string& text,
                       std::string& error);

/// The names of the QR symbol files of a run over files, handed out in input
/// order: the file's base name without its last extension, and the format's
/// extension ("invoices/march/FV-0142.xml" -> "FV-0142.png"). A name that an
/// earlier file of the run took gets "-2", "-3", ... before the extension
/// ("FV-0142-2.png"), so no symbol overwrites another. A base name that is
/// empty or "." or ".." is named "document".
class SymbolFileNames {
 public:
  explicit SymbolFileNames(QrFormat format)
      : extension_(format_extension(format)) {}
  /// Names with another extension (".pdf").
  explicit SymbolFileNames(std::string extension) : extension_(std::move(extension)) {}
  std::string next(std::string_view path);

 private:
  std::string extension_;
  std::set<std::string> taken_;
};

}  // namespace zarnex::cli

#endif  // ZARNEX_CLI_DOCUMENT_FILES_H_
