#include "zarnex/zarnex.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "api/check_api.h"
#include "api/context_state.h"
#include "api/failure.h"
#include "api/sequence_prefix.h"
#include "base/format_text.h"
#include "base/utf8.h"
#include "base/xml_text.h"
#include "code/envelope.h"
#include "code/field_sequence.h"
#include "error/error.h"
#include "json/json.h"
#include "model/document.h"
#include "validate/document_rules.h"
#include "xml/xml.h"

namespace zarnex {
namespace {

// The error text of @a status whose text without the name is @a message:
// the name, ": " where the error texts put it, and the message.
std::string joined_error(int status, std::string_view message) {
  std::string text = compose_error_text(status, "", "");
  // compose_error_text ends an empty detail with its separator blank.
  text.pop_back();
  text.append(message);
  return text;
}

// @a error without the error name (and its ": ") it begins with.
std::string_view without_name(std::string_view error, std::string_view name) {
  if (error.substr(0, name.size()) != name) return error;
  error.remove_prefix(name.size());
  if (error.substr(0, 2) == ": ") error.remove_prefix(2);
  return error;
}

}  // namespace

void api::clear_result(Result& result) noexcept {
  result.status = 0;
  result.output.clear();
  result.error.clear();
  result.error_name.clear();
  result.subject.clear();
  result.message.clear();
  result.has_invoice_id = false;
  result.invoice_id.clear();
  result.header = Header{};
  result.position = 0;
  result.findings.clear();
}

void api::fill_failure(Result& result, int status) {
  result.status = status;
  result.error_name = code_name(status);
  // ERROR_QR's subjects carry the ": " that its name goes without.
  std::string_view subject = error_subject();
  if (subject.starts_with(": ")) subject.remove_prefix(2);
  result.subject = subject;
  result.error = error_text();
  result.message = without_name(result.error, result.error_name);
}

Result api::failure(int status) {
  Result result;
  fill_failure(result, status);
  return result;
}

namespace {

using api::clear_result;
using api::fill_failure;

// Fills @a result with the failure @a status (the recorded error) and
// returns it.
int failed(Result& result, int status) {
  fill_failure(result, status);
  return status;
}

// Whether the InvoiceID holds a byte that would break its line in front of
// the code: the tab that separates the two, or a line end.
bool breaks_id_line(std::string_view id) {
  return id.find_first_of("\t\n\r") != std::string_view::npos;
}

// Encodes a document into @a code; with @a with_invoice_id also checks that
// its InvoiceID can stand in front of the code. Returns 0 or the failing
// status, with the error recorded.
int encode_checked(const Document* document, bool with_invoice_id,
                   std::string* code) {
  int status = code::encode_document(document, code);
  if (status != 0 || !with_invoice_id) return status;
  if (!document->InvoiceID)
    return set_error_detail(ErrorCode::kNullPointer, "InvoiceID",
                            " cannot be NULL. ");
  if (breaks_id_line(*document->InvoiceID))
    return set_error_detail(
        ErrorCode::kInvalidValue, "InvoiceID",
        " holds a tab or a line break and cannot stand in front of the "
        "code. ");
  return 0;
}

// Refuses a field-sequence text that holds bytes XML cannot carry (not UTF-8,
// or control characters): the decoded document's XML would not be
// well-formed, so such a code could never be read back as a document. XML
// input cannot hold them, since the parser refuses them. The text ends at its
// first NUL, as the fields are split.
int check_field_texts(std::string_view fields) {
  fields = fields.substr(0, fields.find('\0'));
  std::size_t bad = first_unwritable(fields);
  if (bad == std::string_view::npos) return 0;
  auto before = fields.substr(0, bad);
  std::size_t field = 1 + std::count(before.begin(), before.end(), '\t');
  std::string detail = " ";
  detail.append(std::to_string(field)).append(kNotXmlText);
  return set_error_detail_owned(ErrorCode::kInvalidValue, "Field",
                                std::move(detail));
}

int document_from_sequence(std::string_view line, DocumentPtr* document) {
  DocumentHeader header;
  std::size_t start = 0;
  int status = api::read_sequence_prefix(line, &header, &start);
  if (status != 0) return status;
  status = check_field_texts(line.substr(start));
  if (status != 0) return status;
  code::FieldSequence sequence;
  sequence.header = header;
  code::split(sequence, line.substr(start));
  return code::read_document(sequence, document);
}

// Records ERROR_ILLEGAL_ARGUMENT for an Options::form that names no form
// the call reads (or, for decoding, writes).
int bad_form(bool writing) {
  return set_error_detail(ErrorCode::kIllegalArgument, "Options.form",
                          writing ? " names no form decode writes (XML or "
                                    "JSON). "
                                  : " names no input form (XML, JSON or "
                                    "field sequence). ");
}

bool known_form(Form form) {
  return form == Form::kXml || form == Form::kJson || form == Form::kSequence;
}

// Puts a strict reading's refusal into @a result and returns its status.
int refused(Result& result, api::Refusal&& refusal) {
  result.status = refusal.status;
  result.error_name = std::move(refusal.error_name);
  result.subject = std::move(refusal.subject);
  result.error = std::move(refusal.error);
  result.message = without_name(result.error, result.error_name);
  return result.status;
}

// Reads @a text in options.form into @a document, strictly when asked.
// Returns 0, or the failing status with the error put into @a result (a
// document that strict reading refuses is not read).
int read_input(std::string_view text, const Options& options,
               DocumentPtr* document, Result& result) {
  int status = 0;
  switch (options.form) {
    case Form::kXml:
      if (options.strict) {
        if (auto refusal = api::strict_refusal_xml(text))
          return refused(result, std::move(*refusal));
      }
      status = xml::document_from_xml(text, document);
      break;
    case Form::kJson:
      if (options.strict) {
        if (auto refusal = api::strict_refusal_json(text))
          return refused(result, std::move(*refusal));
      }
      status = json::document_from_json(text, document);
      break;
    case Form::kSequence:
      status = document_from_sequence(text, document);
      break;
    default:
      status = bad_form(false);
      break;
  }
  if (status != 0) return failed(result, status);
  return 0;
}

// Tells @a result the InvoiceID of @a document (none without a document).
void tell_id(const Document* document, Result& result) {
  result.has_invoice_id =
      document != nullptr && document->InvoiceID.has_value();
  if (result.has_invoice_id) result.invoice_id = *document->InvoiceID;
}

void tell_header(const DocumentHeader& header, Result& result) {
  result.header.type = header.type();
  result.header.version = header.version();
  result.header.sub_kind = header.sub_kind();
}

int encode_appending(std::string_view text, const Options& options,
                     TextBuffer& out, Result& result) {
  clear_result(result);
  DocumentPtr document;
  int status = read_input(text, options, &document, result);
  tell_id(document.get(), result);
  if (status != 0) return status;
  std::string code;
  status = encode_checked(document.get(), options.with_invoice_id, &code);
  if (status != 0) return failed(result, status);
  if (options.with_invoice_id) {
    out.append(*document->InvoiceID);
    out.append('\t');
  }
  out.append(code);
  tell_header(document->header, result);
  return 0;
}

Result encode_returning(std::string_view text, const Options& options) {
  Result result;
  DocumentPtr document;
  int status = read_input(text, options, &document, result);
  tell_id(document.get(), result);
  if (status != 0) return result;
  status = encode_checked(document.get(), options.with_invoice_id,
                          &result.output);
  if (status != 0) {
    result.output.clear();
    failed(result, status);
    return result;
  }
  if (options.with_invoice_id) {
    std::string line;
    line.reserve(document->InvoiceID->size() + 1 + result.output.size());
    line.append(*document->InvoiceID).append(1, '\t').append(result.output);
    result.output = std::move(line);
  }
  tell_header(document->header, result);
  return result;
}

// Writes a decoded document in options.form to @a out (a std::string* or a
// TextBuffer&). Returns 0 or the failing status, with the error recorded.
template <typename Out>
int write_document(const Document& document, const Options& options,
                   Out out) {
  switch (options.form) {
    case Form::kXml: return xml::document_to_xml(document, out);
    case Form::kJson: return json::document_to_json(document, out);
    default: return bad_form(true);
  }
}

// Writes @a document, read from a code with @a status, appending to
// @a out; on failure takes back what was appended.
int write_decoded(int status, const DocumentPtr& document,
                  const Options& options, TextBuffer& out, Result& result) {
  tell_id(document.get(), result);
  const std::size_t start = out.size();
  if (status == 0) status = write_document<TextBuffer&>(*document, options, out);
  if (status != 0) {
    out.truncate(start);
    return failed(result, status);
  }
  tell_header(document->header, result);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- UnpackedCode

struct UnpackedCode::State {
  bool filled = false;  // unpack() has been given a code
  int status = 0;       // of the first step
  Result failure;       // the first step's error when status is not 0
  code::UnpackedCode code;
};

UnpackedCode::UnpackedCode() : state_(std::make_unique<State>()) {}
UnpackedCode::~UnpackedCode() = default;
UnpackedCode::UnpackedCode(UnpackedCode&&) noexcept = default;
UnpackedCode& UnpackedCode::operator=(UnpackedCode&&) noexcept = default;

// ---------------------------------------------------------------- Context

Context::Context() : state_(std::make_unique<State>()) {}
Context::~Context() = default;
Context::Context(Context&&) noexcept = default;
Context& Context::operator=(Context&&) noexcept = default;

Context::State& Context::state() {
  // A Context moved from has no state; it makes a new one when used again.
  if (!state_) state_ = std::make_unique<State>();
  return *state_;
}

Result Context::encode(std::string_view document, const Options& options) {
  const api::StateScope scope(state());
  return encode_returning(document, options);
}

int Context::encode(std::string_view document, const Options& options,
                    TextBuffer& out, Result& result) {
  const api::StateScope scope(state());
  return encode_appending(document, options, out, result);
}

Result Context::decode(std::string_view code_text, const Options& options) {
  const api::StateScope scope(state());
  Result result;
  DocumentPtr document;
  int status = code::decode_document(code_text, &document);
  tell_id(document.get(), result);
  if (status == 0)
    status = write_document<std::string*>(*document, options, &result.output);
  if (status != 0) {
    result.output.clear();
    failed(result, status);
    return result;
  }
  tell_header(document->header, result);
  return result;
}

int Context::decode(std::string_view code_text, const Options& options,
                    TextBuffer& out, Result& result) {
  const api::StateScope scope(state());
  clear_result(result);
  DocumentPtr document;
  const int status = code::decode_document(code_text, &document);
  return write_decoded(status, document, options, out, result);
}

int Context::unpack(std::string_view code_text, UnpackedCode& unpacked) {
  const api::StateScope scope(state());
  if (!unpacked.state_) unpacked.state_ = std::make_unique<UnpackedCode::State>();
  UnpackedCode::State& unpacked_state = *unpacked.state_;
  unpacked_state.filled = true;
  unpacked_state.status = code::unpack_code(code_text, &unpacked_state.code);
  if (unpacked_state.status != 0)
    fill_failure(unpacked_state.failure, unpacked_state.status);
  return unpacked_state.status;
}

int Context::decode(const UnpackedCode& unpacked, const Options& options,
                    TextBuffer& out, Result& result) {
  // One moved from, or never unpacked into, decodes as the empty code.
  if (!unpacked.state_ || !unpacked.state_->filled)
    return decode(std::string_view(), options, out, result);
  const api::StateScope scope(state());
  clear_result(result);
  const UnpackedCode::State& unpacked_state = *unpacked.state_;
  if (unpacked_state.status != 0) {
    const Result& failure = unpacked_state.failure;
    result.status = failure.status;
    result.error = failure.error;
    result.error_name = failure.error_name;
    result.subject = failure.subject;
    result.message = failure.message;
    return result.status;
  }
  DocumentPtr document;
  const int status = code::read_unpacked(unpacked_state.code, &document);
  return write_decoded(status, document, options, out, result);
}

Result Context::check(std::string_view document, const Options& options) {
  const api::StateScope scope(state());
  Result result;
  if (options.form == Form::kSequence || !known_form(options.form)) {
    // A field-sequence line holds no elements to point at: its one problem
    // is the failure of encoding it, about the document as a whole.
    TextBuffer code;
    Result encoded;
    Options encoding = options;
    encoding.with_invoice_id = false;
    if (encode_appending(document, encoding, code, encoded) != 0) {
      Finding finding;
      finding.path = "(document)";
      finding.status = encoded.status;
      finding.error_name = encoded.error_name;
      finding.subject = encoded.subject;
      finding.message = encoded.message;
      result.findings.push_back(std::move(finding));
    }
  } else {
    const api::ReadOptions read{options.strict};
    api::CheckResult checked = options.form == Form::kXml
                                   ? api::check_xml(document, read)
                                   : api::check_json(document, read);
    result.findings.reserve(checked.problems.size() + checked.warnings.size());
    auto add = [&result](api::Problem&& problem, Severity severity) {
      Finding finding;
      finding.path = std::move(problem.path);
      finding.line = problem.line;
      finding.status = problem.status;
      finding.error_name = std::move(problem.error_name);
      finding.subject = std::move(problem.subject);
      finding.message = std::move(problem.message);
      finding.severity = severity;
      result.findings.push_back(std::move(finding));
    };
    for (api::Problem& problem : checked.problems)
      add(std::move(problem), Severity::kProblem);
    for (api::Problem& warning : checked.warnings)
      add(std::move(warning), Severity::kWarning);
  }
  if (!result.findings.empty() &&
      result.findings.front().severity == Severity::kProblem) {
    const Finding& first = result.findings.front();
    result.status = first.status;
    result.error_name = first.error_name;
    result.subject = first.subject;
    result.message = first.message;
    result.error = joined_error(first.status, first.message);
  }
  return result;
}

Result Context::validate(std::string_view document, const Options& options) {
  const api::StateScope scope(state());
  Result result;
  DocumentPtr read;
  int status = read_input(document, options, &read, result);
  tell_id(read.get(), result);
  if (status != 0) return result;
  status = document_validate(read.get());
  if (status != 0) {
    failed(result, status);
    return result;
  }
  tell_header(read->header, result);
  return result;
}

Result Context::header(std::string_view input, const Options& options) {
  const api::StateScope scope(state());
  Result result;
  DocumentHeader header;
  int status = 0;
  if (options.form == Form::kSequence) {
    status = api::read_sequence_prefix(input, &header, &result.position);
  } else if (known_form(options.form)) {
    status = code::read_code_header(input, &header);
  } else {
    status = bad_form(false);
  }
  if (status != 0) {
    failed(result, status);
    return result;
  }
  tell_header(header, result);
  return result;
}

// ---------------------------------------------------------------- free calls

namespace {

// The calling thread's own Context, made on its first call and destroyed
// (with everything it holds) when the thread ends.
Context& thread_context() {
  thread_local Context context;
  return context;
}

}  // namespace

Result encode(std::string_view document, const Options& options) {
  return thread_context().encode(document, options);
}

int encode(std::string_view document, const Options& options, TextBuffer& out,
           Result& result) {
  return thread_context().encode(document, options, out, result);
}

Result decode(std::string_view code_text, const Options& options) {
  return thread_context().decode(code_text, options);
}

int decode(std::string_view code_text, const Options& options, TextBuffer& out,
           Result& result) {
  return thread_context().decode(code_text, options, out, result);
}

int unpack(std::string_view code_text, UnpackedCode& unpacked) {
  return thread_context().unpack(code_text, unpacked);
}

int decode(const UnpackedCode& unpacked, const Options& options,
           TextBuffer& out, Result& result) {
  return thread_context().decode(unpacked, options, out, result);
}

Result check(std::string_view document, const Options& options) {
  return thread_context().check(document, options);
}

Result validate(std::string_view document, const Options& options) {
  return thread_context().validate(document, options);
}

Result header(std::string_view input, const Options& options) {
  return thread_context().header(input, options);
}

Result render_qr(std::string_view code_text, const Options& options) {
  return thread_context().render_qr(code_text, options);
}

// ---------------------------------------------------------------- texts

const char* error_name(int status) { return code_name(status); }

std::string error_text(int status, std::string_view subject,
                       std::string_view detail) {
  return compose_error_text(status, subject, detail);
}

std::string escaped_text(std::string_view text) { return escape_controls(text); }

std::size_t utf8_length(std::string_view text) {
  return text.empty() ? 0 : decode_utf8(text, 0).length;
}

void append_json_text(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = utf8_length(text.substr(i));
      if (length == 0) {
        out.append("\\ufffd");
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out.append("\\u00");
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
}

const char* version() { return ZARNEX_VERSION; }

int version_number() { return ZARNEX_VERSION_NUMBER; }

}  // namespace zarnex
