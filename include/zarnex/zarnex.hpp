// zarnex: XML (or JSON) payment orders, invoices and invoice lines to Zarnex
// codes and back. The C++ interface of the library.
//
// Every call takes its input and one Options value and gives one Result.
// No call keeps state between calls that a caller can see. The free
// functions may be called from any thread at any time: each thread uses a
// Context of its own (see Context), released when the thread ends. The
// library reports every failure through the Result; it throws no exception
// but std::bad_alloc when memory runs out.
#ifndef ZARNEX_ZARNEX_HPP_
#define ZARNEX_ZARNEX_HPP_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zarnex/text_buffer.hpp"

namespace zarnex {

/// The error codes: the status of every call, and the exit status of the
/// command-line tool. The C interface has the same values (ZARNEX_ERROR_...).
enum class Error : int {
  kNoMemory = -4,                   // memory ran out: returned by the C interfaces
                                    // (zarnex.h, scan.h); C++ calls throw std::bad_alloc
  kIo = -3,                         // reserved: no call returns it
  kNullPointer = -2,                // a missing input: encode with with_invoice_id
                                    // of a document without an InvoiceID; in C a NULL
                                    // input with a length, or a NULL result, unpacked
                                    // code or finding; in scan.h a NULL result or data
  kIllegalArgument = -1,            // an argument out of range: an Options::form the
                                    // call does not take; in C also an options size
                                    // below the first version's, a finding index past the
                                    // last, and an exception other than memory running
                                    // out (a fault of the library, its text the message)
  kOk = 0,
  kBase32hex = 1,                   // a character outside the code's alphabet
  kChecksum = 2,                    // a checksum that is missing or does not match
  kCompression = 3,                 // compressed data that is missing or corrupt
  kInvalidValue = 4,                // a value that breaks the rules of its document
  kBadFormat = 5,                   // a field-sequence line with a malformed prefix
  kMaxPriorityReached = 6,          // reserved: no call returns it
  kSequenceLimitExceeded = 7,       // a document longer than 550 bytes
  kUnknownDocument = 8,             // a code too short to hold a header
  kXml = 9,                         // XML that cannot be read or written
  kMissingLogo = 10,                // reserved: no call returns it
  kQr = 11,                         // a QR symbol that cannot be made or written
  kStream = 12,                     // the command-line tool's input that cannot be
                                    // read, or output not written; no library call
                                    // returns it
  kJson = 13,                       // JSON that cannot be read
  kScan = 14,                       // an image or PDF without a readable code
                                    // (zarnex/scan.hpp, scan.h, the tool's --scan)
  kPdf = 15,                        // a PDF file that cannot be stamped, or a stamp
                                    // that does not read back (zarnex/pdf.hpp, pdf.h,
                                    // the tool's --stamp)
};

/// The name of an error code without its separator ("ERROR_CHECKSUM");
/// "" for 0 and "ZARNEX_ERROR_UNKNOWN" for any code not listed above.
ZARNEX_API const char* error_name(int status);

/// The one-line error text of @a status: its name, ": " (not after
/// ERROR_QR, nor after the name of an unknown code), @a subject, one blank
/// unless @a detail begins with a blank, and @a detail. Every error text of
/// the library is made by this rule; front-ends that report failures of
/// their own (a stream that cannot be read, an option out of range) make
/// theirs with it too: error_text(12, "Cannot read", " standard input: Is
/// a directory. ") is "ERROR_STREAM: Cannot read standard input: Is a
/// directory. ".
ZARNEX_API std::string error_text(int status, std::string_view subject,
                                  std::string_view detail = {});

/// @a text with its control characters (bytes below 0x20, and 0x7F)
/// escaped as in a JSON string: \n, \t, \r, and \u00XX for the others;
/// every other byte is kept. Error texts quote names and words taken from
/// the input in this form, so that an error stays one line and no control
/// sequence reaches a terminal; front-ends quoting input in texts of their
/// own use it too.
ZARNEX_API std::string escaped_text(std::string_view text);

/// The length in bytes of the UTF-8 character that @a text starts with: 1
/// to 4 for the well-formed, shortest sequence of a Unicode scalar value
/// (not a surrogate, at most U+10FFFF), 0 when the text is empty or does
/// not start with one. The library reads and writes texts by the same
/// rule; front-ends that write texts of their own as JSON (with the bytes
/// that are not UTF-8 replaced) use it to tell them apart.
ZARNEX_API std::size_t utf8_length(std::string_view text);

/// How a call reads its input or writes its output.
///   kXml:      an XML document (root Pay, Invoice or InvoiceItems); decode
///              writes one line of XML.
///   kJson:     a JSON document (docs/json.md: one object whose "type" names
///              the kind, with the XML element names as member names); the
///              same document gives the same code as in XML. decode writes
///              one line of JSON holding the values decode writes as XML.
///   kSequence: a field-sequence line: a type digit (0 Pay, 1 Invoice,
///              2 InvoiceItems), a tab, a sub-kind digit, a tab and the
///              document's values separated by tabs. Not a form decode
///              writes.
enum class Form { kXml = 0, kJson = 1, kSequence = 2 };

/// QR symbols: the image format and the error-correction level.
enum class QrFormat { kSvg = 0, kPng = 1 };
enum class QrLevel { kL = 0, kM = 1, kQ = 2, kH = 3 };  // about 7, 15, 25, 30 %

/// The largest module size and quiet zone render_qr accepts.
inline constexpr int kMaxQrModuleSize = 64;
inline constexpr int kMaxQrMargin = 64;

/// The one options value of every call. Each call reads the members that
/// concern it and ignores the rest, so one value can be kept for a whole
/// run. The defaults are the command-line tool's.
struct Options {
  /// The form of the document read (encode, check, validate, header) or
  /// written (decode: kXml or kJson).
  Form form = Form::kXml;

  /// How a document is read (encode, check, validate). The default reading
  /// finds the elements it knows and skips the rest (an older tool reads
  /// newer documents). Strict reading refuses what the default one skips
  /// (elements of unknown names or outside the namespace
  /// urn:zarnex:document:1, a second element of a name that does not
  /// repeat, unknown words or separators other than a single blank in a
  /// flag set, text where elements belong) and checks what the rules let
  /// through: dates of the calendar, IBAN check digits (ISO 13616) and
  /// length per country, the ISO 9362 form of a BIC, active ISO 4217
  /// currency codes, ISO 3166-1 alpha-3 country codes, and decimals of at
  /// most the eight places a code carries. A document that strict reading
  /// accepts gives the same code as in default reading. Strict reading
  /// applies to kXml and kJson; a field sequence is always read as it is.
  bool strict = false;

  /// encode: the output is the document's InvoiceID, a tab and the code,
  /// instead of the code alone. A document without an InvoiceID, or with a
  /// tab or line break in it, then fails.
  bool with_invoice_id = false;

  /// render_qr: the image and the symbol.
  QrFormat qr_format = QrFormat::kPng;
  QrLevel qr_level = QrLevel::kM;  // error-correction level
  int qr_module_size = 4;          // pixels per module, 1 to kMaxQrModuleSize
  int qr_margin = 4;               // white quiet zone in modules, 0 to kMaxQrMargin
};

/// The header of a code (or the prefix of a field-sequence line).
struct Header {
  int type = 0;      // 0 Pay, 1 Invoice, 2 InvoiceItems
  int version = 0;   // 0 for every code this library writes
  int sub_kind = 0;  // for invoices: 0 Invoice, 1 ProformaInvoice,
                     // 2 CreditNote, 3 DebitNote, 4 AdvanceInvoice
};

/// One finding of a check: a problem (what encoding refuses) or a warning
/// (what encoding accepts but a person should look at).
enum class Severity { kProblem = 0, kWarning = 1 };

struct Finding {
  /// The element the finding is about, from below the root: in XML
  /// "Payments/Payment[2]/Amount", in JSON "Payments[2].Amount"; repeated
  /// elements counted from 1 in both. "(document)" for the document as a
  /// whole (it is not XML or JSON, or too long for a code).
  std::string path;
  int line = 0;            // the XML line; 0 for JSON and when unknown
  int status = 0;          // the error code; 0 for a warning
  std::string error_name;  // "ERROR_INVALID_VALUE"; "warning" for a warning
  std::string subject;     // the element name, or the message's sentence
  std::string message;     // the error text without its name
  Severity severity = Severity::kProblem;
};

/// The one result form of every call.
///
/// On success status is 0 and output holds what the call made (the code,
/// the decoded document, the image's bytes; empty for check, validate and
/// header). On failure status is the non-zero error code (the exit status
/// of the command-line tool) and the error is given whole and in parts:
///   error       "ERROR_INVALID_VALUE: IBAN cannot be NULL. "
///   error_name  "ERROR_INVALID_VALUE"
///   subject     "IBAN": the field or element the message is about, or the
///               whole sentence of a message that names none
///   message     "IBAN cannot be NULL. ": the error text without its name
/// and output is empty.
///
/// A Result owns all its texts. The appending forms of the calls (those
/// that take a TextBuffer) fill a Result the caller keeps from call to
/// call: its texts are cleared and refilled, so that after the first few
/// calls a result costs no allocation.
struct Result {
  int status = 0;
  std::string output;
  std::string error;
  std::string error_name;
  std::string subject;
  std::string message;

  /// encode, decode and validate: whether the document read has an
  /// InvoiceID, and its value. Set when the input was read into a document that has one,
  /// also when a later step then failed (the rules, the length of the
  /// code), so that a caller can list each document's outcome beside its
  /// InvoiceID; clear when the input could not be read or has none.
  bool has_invoice_id = false;
  std::string invoice_id;

  /// header, and every successful encode, decode and validate: the
  /// document's type, version and sub-kind.
  Header header;

  /// header with Form::kSequence: where the field sequence starts (4) on
  /// success; on failure the first byte that could not be read as part of
  /// the prefix, so that a caller can show the rest of the line.
  std::size_t position = 0;

  /// check: every finding, problems and warnings, in the order described
  /// at check(). Empty for the other calls.
  std::vector<Finding> findings;

  bool ok() const { return status == 0; }
  explicit operator bool() const { return ok(); }
  Error code() const { return static_cast<Error>(status); }
};

/// Decoding in two steps, for callers that decode many codes in a row:
/// Context::unpack() takes a code apart up to its document's values (the
/// alphabet, the header's length field, the compressed stream and its
/// checksum), and Context::decode() of the UnpackedCode reads, checks and
/// writes the document. Together they give exactly what decode() gives, its
/// errors in the same order and with the same texts, whichever step finds
/// them. A bulk run unpacks a block of codes before it writes any of them:
/// the decompressor and the writer then each run many times in a row, which
/// keeps their code in the processor's cache. An UnpackedCode holds one
/// code's state and can be unpacked into again and again; one that was never
/// unpacked into decodes as the empty code. It is not tied to the Context
/// that unpacked it.
class ZARNEX_API UnpackedCode {
 public:
  UnpackedCode();
  ~UnpackedCode();
  UnpackedCode(UnpackedCode&&) noexcept;
  UnpackedCode& operator=(UnpackedCode&&) noexcept;
  UnpackedCode(const UnpackedCode&) = delete;
  UnpackedCode& operator=(const UnpackedCode&) = delete;

  struct State;

 private:
  friend class Context;
  std::unique_ptr<State> state_;
};

/// What the library reuses from call to call: the LZMA encoder and decoder,
/// the arena that holds a document's records, and the buffers of the
/// readers and writers. Making them costs more than a small document's
/// whole encoding, so a caller that makes many calls keeps a Context.
///
/// A Context may be used by one thread at a time (it may pass from thread
/// to thread between calls); two threads need two Contexts. Destroying it
/// releases everything it holds. Its calls give exactly what the free
/// functions of the same names give.
///
/// Every call comes in one form that returns a Result, and where bulk runs
/// need it one that appends its output to a caller's TextBuffer and fills a
/// caller's Result (whose output stays empty): it returns the status, and
/// on failure appends nothing.
class ZARNEX_API Context {
 public:
  Context();
  ~Context();
  Context(Context&&) noexcept;
  Context& operator=(Context&&) noexcept;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  /// Encodes @a document, read in options.form (strictly with
  /// options.strict), into a code; with options.with_invoice_id the output
  /// is "InvoiceID<TAB>code". Fails with the first problem found, as the
  /// command-line tool does: strict reading names the element by its path
  /// and, for XML, its line ("ERROR_INVALID_VALUE: Payments/Payment[1]/
  /// BankAccounts/BankAccount[1]/IBAN (line 9): IBAN has wrong check digits
  /// (ISO 13616 modulo 97). ", subject the path).
  Result encode(std::string_view document, const Options& options = {});
  int encode(std::string_view document, const Options& options,
             TextBuffer& out, Result& result);

  /// Decodes @a code into one line of XML or JSON (options.form), with the
  /// amounts that the code does not carry computed again. Form::kSequence
  /// gives ERROR_ILLEGAL_ARGUMENT.
  Result decode(std::string_view code, const Options& options = {});
  int decode(std::string_view code, const Options& options, TextBuffer& out,
             Result& result);

  /// The two steps of decode (see UnpackedCode). unpack returns 0, or the
  /// status decode would fail with in this step (the error is kept in
  /// @a unpacked for the second step, which reports it).
  int unpack(std::string_view code, UnpackedCode& unpacked);
  int decode(const UnpackedCode& unpacked, const Options& options,
             TextBuffer& out, Result& result);

  /// Reads @a document (options.form, options.strict) once and reports
  /// every finding in result.findings, each at the element it is about,
  /// without encoding it. First the problems, in this order: a text that is
  /// not XML or JSON (one problem, path "(document)"); with strict reading,
  /// the findings of strict reading in document order; the values the
  /// default reader refuses (each left out, the reading going on), in the
  /// order it reads them; the failing rules of the document's kind (each
  /// rule that ties elements together reported at the element it finds
  /// wrong; once a rule of a group that the next ones rely on fails, such
  /// as one payment's bank account or the supplier, the rest of that group
  /// is not examined; a rule about a value the reader refused is left out);
  /// and a document whose field sequence is longer than a code holds
  /// (ERROR_SEQUENCE_LIMIT_EXCEEDED at the root). Then the warnings
  /// (status 0, error_name "warning"): without strict reading, what reading
  /// drops or changes without refusing it (elements it does not know, a
  /// second element of a name that does not repeat, flag words that are no
  /// name, decimals of more than eight places), and amounts of an invoice
  /// that do not add up (a tax amount against its rate times its base, line
  /// totals against quantity times unit price, totals against the sum of
  /// the tax summaries, the payable amount against its parts; a cent of
  /// rounding allowed per summary or line), which encoding does not refuse.
  /// With strict reading all of these are problems instead, the sums
  /// ERROR_INVALID_VALUE after every other problem. status is 0 when there
  /// is no problem, else the status encode gives for the same document
  /// (with strict reading, a document whose only problems are sums is the
  /// one exception: strict encoding accepts it); the error fields are those
  /// of the first problem. A field-sequence line (Form::kSequence) has no
  /// elements to point at: its one possible finding is the failure of
  /// encoding it, at the path "(document)".
  Result check(std::string_view document, const Options& options = {});

  /// Reads @a document and checks it by the rules of its kind without
  /// encoding it: status 0 with an empty output, or the first rule it
  /// breaks (the error encode gives before it writes the code; the
  /// 550-byte limit of the code is not checked).
  Result validate(std::string_view document, const Options& options = {});

  /// Reads the header of @a input without decompressing or reading the
  /// document: of a code (options.form kXml or kJson), failing with the
  /// status and text decode gives for the code's header (a code too short,
  /// outside the alphabet or without its payload length, a type, sub-kind
  /// or version that no document has; the reserved bits are not
  /// examined); or of a field-sequence line (kSequence): a type digit 0 to
  /// 2, a tab, a sub-kind digit 0 to 4 (other than 0 only for invoices)
  /// and a tab, failing with ERROR_BAD_FORMAT as encode does, read up to
  /// the line's first NUL. See Result::header and Result::position.
  Result header(std::string_view input, const Options& options = {});

  /// Renders @a code (a code, without an InvoiceID in front) as a QR symbol
  /// in the alphanumeric mode, with options.qr_*: the output holds the SVG
  /// text or the PNG file's bytes, what the tool's --qr writes. A text
  /// outside the code's alphabet, too long for any symbol, or options out
  /// of range give ERROR_QR (11).
  Result render_qr(std::string_view code, const Options& options = {});

  struct State;

 private:
  State& state();

  std::unique_ptr<State> state_;
};

/// The same calls on the calling thread's own Context, made on its first
/// call and released when the thread ends. Any thread may call them at any
/// time.
ZARNEX_API Result encode(std::string_view document, const Options& options = {});
ZARNEX_API int encode(std::string_view document, const Options& options,
                      TextBuffer& out, Result& result);
ZARNEX_API Result decode(std::string_view code, const Options& options = {});
ZARNEX_API int decode(std::string_view code, const Options& options,
                      TextBuffer& out, Result& result);
ZARNEX_API int unpack(std::string_view code, UnpackedCode& unpacked);
ZARNEX_API int decode(const UnpackedCode& unpacked, const Options& options,
                      TextBuffer& out, Result& result);
ZARNEX_API Result check(std::string_view document, const Options& options = {});
ZARNEX_API Result validate(std::string_view document, const Options& options = {});
ZARNEX_API Result header(std::string_view input, const Options& options = {});
ZARNEX_API Result render_qr(std::string_view code, const Options& options = {});

/// The library's version, "2.0.0" (a static text).
ZARNEX_API const char* version();

}  // namespace zarnex

#endif  // ZARNEX_ZARNEX_HPP_
