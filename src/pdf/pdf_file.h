#ifndef ZARNEX_PDF_PDF_FILE_H_
#define ZARNEX_PDF_PDF_FILE_H_

// What every call of the PDF library does with the file it is given before
// it reads it: the bounds and the header checked, the file opened with
// qpdf (a broken cross-reference table repaired), an encrypted file
// refused. For the files that include qpdf's headers (C++17).
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <cstddef>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "zarnex/zarnex.hpp"

namespace zarnex::pdf {

/// The ERROR_PDF result of @a sentence ("Not a PDF file."): subject the
/// sentence, message and error text ending in a blank as every error's.
Result pdf_failure(const std::string& sentence);

/// The refusal of a file of more than @a max_file_size bytes, or without
/// "%PDF-" in its first kilobyte; nothing for another.
std::optional<Result> refused_file(std::string_view pdf, std::size_t max_file_size);

/// Opens @a bytes (which @a doc reads in place: they must outlive it) into
/// @a doc, repairing what qpdf can; qpdf's exceptions reach the caller.
void open(QPDF& doc, const char* name, std::string_view bytes);

/// Opens the caller's file @a pdf into @a doc: nothing, or the refusal of a
/// file damaged beyond repair or encrypted (no password is tried).
std::optional<Result> open_input(QPDF& doc, std::string_view pdf);

/// @a make's result, or the failure of an exception it throws (other than
/// running out of memory) as ERROR_PDF.
template <typename Make>
Result guarded(Make make) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const QPDFExc& e) {
    return pdf_failure("The PDF file is damaged beyond repair: " +
                       escaped_text(e.getMessageDetail()) + ".");
  } catch (const std::exception& e) {
    return pdf_failure("The PDF file is damaged beyond repair: " + escaped_text(e.what()) + ".");
  }
}

}  // namespace zarnex::pdf

#endif  // ZARNEX_PDF_PDF_FILE_H_
