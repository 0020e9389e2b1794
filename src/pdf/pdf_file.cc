/*
 * Checks and opens the caller's PDF file before anything reads it. refused_file bounds the size
 * and looks for the header. open_input loads the file into a QPDF with recovery on, and turns
 * qpdf's failures and encryption into ERROR_PDF results built by pdf_failure.
 */
#include "pdf/pdf_file.h"

#include <qpdf/QPDFExc.hh>

namespace zarnex::pdf {

Result pdf_failure(const std::string& sentence) {
  constexpr int kPdf = static_cast<int>(Error::kPdf);
  Result result;
  result.status = kPdf;
  result.error = error_text(kPdf, sentence);
  result.error_name = error_name(kPdf);
  result.subject = sentence;
  // The trailing blank gives this message the same ending as every other error's.
  result.message = sentence + " ";
  return result;
}

std::optional<Result> refused_file(std::string_view pdf, std::size_t max_file_size) {
  if (pdf.size() > max_file_size) {
    return pdf_failure("File of " + std::to_string(pdf.size()) + " bytes, more than the " +
                       std::to_string(max_file_size) + " that are read.");
  }
  // The header may follow leading bytes, so only its presence within the first kilobyte is
  // checked.
  if (pdf.substr(0, 1024).find("%PDF-") == std::string_view::npos)
    return pdf_failure("Not a PDF file.");
  return std::nullopt;
}

void open(QPDF& doc, const char* name, std::string_view bytes) {
  doc.setSuppressWarnings(true);
  doc.setAttemptRecovery(true);
  doc.processMemoryFile(name, bytes.data(), bytes.size());
}

std::optional<Result> open_input(QPDF& doc, std::string_view pdf) {
  try {
    open(doc, "input", pdf);
  } catch (const QPDFExc& e) {
    // No decryption is tried: a file locked with a password is refused.
    if (e.getErrorCode() == qpdf_e_password) return pdf_failure("The PDF file is encrypted.");
    return pdf_failure("The PDF file is damaged beyond repair: " +
                       escaped_text(e.getMessageDetail()) + ".");
  }
  // Opening can succeed on an encrypted file without throwing, so encryption is checked again
  // afterwards.
  if (doc.isEncrypted()) return pdf_failure("The PDF file is encrypted.");
  return std::nullopt;
}

}  // namespace zarnex::pdf
