#ifndef ZARNEX_CLI_OPTIONS_H_
#define ZARNEX_CLI_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zarnex/zarnex.hpp"

namespace zarnex::cli {

/// The run-mode operation that the options select.
enum class Mode {
  kNone,
  kEncodeXml,
  kEncodeXmlWithId,
  kDecodeToXml,
  kEncodeSequence,
  kEncodeSequenceWithId,
  kCheck,  // --check: every problem of the input, nothing encoded
  kScan,   // --scan: the codes of images and PDF files, decoded
  kEInvoice,  // --einvoice alone: the document an e-invoice becomes
};

/// --einvoice: the input is an EN 16931 invoice (XML, or a hybrid PDF),
/// read into a document (zarnex/einvoice.hpp) before --encode or --check
/// take it, or written as it is.
struct EInvoiceRequest {
  bool given = false;
  bool invoice = false;       // --einvoice=invoice: an Invoice, not a Pay
  std::string bic;            // --einvoice_bic
  std::string accounts_path;  // --einvoice_accounts: lines IBAN<TAB>BIC
  bool allow_credit = false;  // --einvoice_allow_credit
};

/// QR symbols of the produced codes (--qr and the options that tune it).
struct QrOutput {
  std::string path;     // the file (single mode) or folder (bulk mode); empty: none
  zarnex::Options settings;  // qr_*; the format is settled once all
                             // options are read
  bool pdf = false;          // a PDF slip of the code instead of an image
};

/// --stamp: the code's payment box put onto a page of a PDF file (the
/// stamping library, zarnex/pdf.h, does the work).
struct StampRequest {
  bool given = false;
  std::string pdf_path;  // single mode: the PDF file; bulk mode: empty
  std::string folder;    // bulk mode: where the stamped files go
  int page = 1;          // from 1; -1 the last page; 0 a new page at the end
  bool auto_place = true;
  double x_mm = 0;       // without auto_place: the box's lower-left corner
  double y_mm = 0;
  double size_mm = 0;    // the symbol's side; 0: the library's default
  bool read_back = true; // read the stamped symbol back before writing
};

/// The run settings, filled from the options left to right.
struct Options {
  Mode mode = Mode::kNone;
  bool invoice_id = false;     // put the InvoiceID and a tab before each code
  bool bulk = false;           // one input per line of standard input
  bool format_stderr = false;  // error lines with timestamp and input
  bool json = false;           // JSON in (--encode) and out (--decode), not XML
  bool strict = false;         // --strict: strict reading for --encode, --check
  std::optional<std::string> input;  // input given as an option value
  // --input=PATH and --output=PATH; "-" or none: the standard stream.
  std::string input_path;
  std::string output_path;
  // --scan=PATH: the one image or PDF file to scan (single mode); empty:
  // the input (standard input or --input).
  std::string scan_path;
  QrOutput qr;
  StampRequest stamp;
  EInvoiceRequest einvoice;
  // Bulk mode only: the number of threads (0: one per processor), the
  // report file (empty: none), a non-zero exit status when a line failed,
  // and a progress line on a terminal.
  int threads = 1;
  std::string report_path;
  bool fail_on_error = false;
  bool progress = false;
  // Bulk mode only: each line names a file holding one input (--paths);
  // one output line per non-blank line, empty for a failed one (--keep_lines).
  bool paths = false;
  bool keep_lines = false;
};

/// The most threads --threads takes.
inline constexpr int kMaxThreads = 1024;

/// Result of reading the arguments.
struct ParsedOptions {
  enum class Action { kRun, kUsage, kHelp, kVersion, kFail };
  Action action = Action::kRun;
  Options options;
  std::string message;  // for kFail: the line for standard error
  int status = 1;       // for kFail: the exit status (ERROR_QR for QR options)
};

/// Cuts an argument at its first "=": the name before it, the value after
/// it (empty without "=").
std::pair<std::string_view, std::string_view> split_option(std::string_view argument);

/// Reads the arguments (without the program name) left to right. Does no
/// work: the caller prints the usage text or the message and runs the mode.
ParsedOptions parse_options(int argc, const char* const* argv);

/// The usage text printed when the tool runs without arguments.
std::string usage_text();

/// The --help text: the usage text, then the options beyond it.
std::string help_text();

/// The tool's version, which its usage and --version texts give. The tool
/// keeps its own: it changes with the tool's options, outputs and error
/// lines, while zarnex::version() is the library's interface.
inline constexpr char kToolVersion[] = "1.0.10";

/// The --version text: the tool's name and version.
std::string version_text();

}  // namespace zarnex::cli

#endif  // ZARNEX_CLI_OPTIONS_H_
