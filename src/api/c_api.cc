// The C interface over the C++ one, call for call. Each handle of zarnex.h is
// a C++ object here: zarnex_result holds a zarnex::Result (and the buffer the
// encoders and decoders append to), zarnex_context a zarnex::Context,
// zarnex_unpacked a zarnex::UnpackedCode. Every entry point catches every
// exception: none may unwind into a C caller.

#include "zarnex/zarnex.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "api/failure.h"
#include "zarnex/text_buffer.hpp"
#include "zarnex/zarnex.hpp"

struct zarnex_result {
  zarnex::Result result;
  // encode and decode append their output here (the bulk form of the C++
  // calls), so that a result reused from call to call stops allocating; it
  // ends in a NUL that output() does not count.
  zarnex::TextBuffer buffer;
  bool buffered = false;
};

struct zarnex_context {
  zarnex::Context context;
};

struct zarnex_unpacked {
  zarnex::UnpackedCode code;
  // A status the C layer found while unpacking (a NULL code, memory that ran
  // out), reported by the second step as decode() would report it; 0 when
  // the C++ unpack ran.
  int refused = 0;
};

namespace {

using zarnex::Form;
using zarnex::Result;

// The values of the two interfaces' codes and enums are one list.
template <typename Enum>
constexpr bool same(int c, Enum e) {
  return c == static_cast<int>(e);
}
using zarnex::Error;
static_assert(same(ZARNEX_ERROR_NO_MEMORY, Error::kNoMemory));
static_assert(same(ZARNEX_ERROR_IO, Error::kIo));
static_assert(same(ZARNEX_ERROR_NULL_POINTER, Error::kNullPointer));
static_assert(same(ZARNEX_ERROR_ILLEGAL_ARGUMENT, Error::kIllegalArgument));
static_assert(same(ZARNEX_OK, Error::kOk));
static_assert(same(ZARNEX_ERROR_BASE32HEX, Error::kBase32hex));
static_assert(same(ZARNEX_ERROR_CHECKSUM, Error::kChecksum));
static_assert(same(ZARNEX_ERROR_COMPRESSION, Error::kCompression));
static_assert(same(ZARNEX_ERROR_INVALID_VALUE, Error::kInvalidValue));
static_assert(same(ZARNEX_ERROR_BAD_FORMAT, Error::kBadFormat));
static_assert(same(ZARNEX_ERROR_MAX_PRIORITY_REACHED, Error::kMaxPriorityReached));
static_assert(same(ZARNEX_ERROR_SEQUENCE_LIMIT_EXCEEDED, Error::kSequenceLimitExceeded));
static_assert(same(ZARNEX_ERROR_UNKNOWN_DOCUMENT, Error::kUnknownDocument));
static_assert(same(ZARNEX_ERROR_XML, Error::kXml));
static_assert(same(ZARNEX_ERROR_MISSING_LOGO, Error::kMissingLogo));
static_assert(same(ZARNEX_ERROR_QR, Error::kQr));
static_assert(same(ZARNEX_ERROR_STREAM, Error::kStream));
static_assert(same(ZARNEX_ERROR_JSON, Error::kJson));
static_assert(same(ZARNEX_ERROR_SCAN, Error::kScan));
static_assert(same(ZARNEX_ERROR_PDF, Error::kPdf));
static_assert(same(ZARNEX_FORM_XML, Form::kXml));
static_assert(same(ZARNEX_FORM_JSON, Form::kJson));
static_assert(same(ZARNEX_FORM_SEQUENCE, Form::kSequence));
static_assert(same(ZARNEX_QR_SVG, zarnex::QrFormat::kSvg));
static_assert(same(ZARNEX_QR_PNG, zarnex::QrFormat::kPng));
static_assert(same(ZARNEX_QR_L, zarnex::QrLevel::kL));
static_assert(same(ZARNEX_QR_H, zarnex::QrLevel::kH));
static_assert(same(ZARNEX_PROBLEM, zarnex::Severity::kProblem));
static_assert(same(ZARNEX_WARNING, zarnex::Severity::kWarning));

constexpr char kNoMemoryName[] = "ERROR_NO_MEMORY";
constexpr char kNoMemoryMessage[] = "Out of memory. ";

// Empties every field of @a result without giving back its storage.
void clear(zarnex_result& r) noexcept {
  zarnex::api::clear_result(r.result);
  r.buffer.clear();
  r.buffered = false;
}

// Fills @a r with a failure of the C layer: @a status, the error text made
// by the library's rule from @a subject and @a detail.
int fail(zarnex_result& r, int status, std::string_view subject,
         std::string_view detail) {
  clear(r);
  Result& result = r.result;
  result.status = status;
  result.error_name = zarnex::error_name(status);
  result.subject = subject;
  result.error = zarnex::error_text(status, subject, detail);
  result.message = result.error.substr(result.error_name.size() + 2);
  return status;
}

// Fills @a r with ZARNEX_ERROR_NO_MEMORY. The status comes first and cannot
// fail; the texts follow as far as memory allows (the name and the message
// fit in a string's own storage on the usual libraries, the whole error
// text reuses what the result held before).
int fail_no_memory(zarnex_result& r) noexcept {
  clear(r);
  Result& result = r.result;
  result.status = ZARNEX_ERROR_NO_MEMORY;
  try {
    result.error_name = kNoMemoryName;
    result.message = kNoMemoryMessage;
    result.subject = kNoMemoryMessage;  // a sentence that names no field
    result.error.append(kNoMemoryName).append(": ").append(kNoMemoryMessage);
  } catch (...) {
  }
  return ZARNEX_ERROR_NO_MEMORY;
}

// Runs @a call, which fills @a r and returns its status, behind the barrier
// that keeps exceptions from the C caller: memory that ran out (std::bad_alloc,
// or std::length_error for a size no allocation can hold) gives
// ZARNEX_ERROR_NO_MEMORY, any other exception ZARNEX_ERROR_ILLEGAL_ARGUMENT
// with its text.
template <typename Call>
int guarded(zarnex_result& r, Call&& call) noexcept {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return fail_no_memory(r);
  } catch (const std::length_error&) {
    return fail_no_memory(r);
  } catch (const std::exception& e) {
    try {
      return fail(r, ZARNEX_ERROR_ILLEGAL_ARGUMENT, "Internal error:",
                  e.what());
    } catch (...) {
      return fail_no_memory(r);
    }
  } catch (...) {
    try {
      return fail(r, ZARNEX_ERROR_ILLEGAL_ARGUMENT,
                  "Internal error: an unknown exception.", "");
    } catch (...) {
      return fail_no_memory(r);
    }
  }
}

// The size of the first version of zarnex_options: its members up to
// qr_margin and the struct's tail padding. A caller's struct cannot be read
// member by member below it: the padding after an int of a shorter struct
// lies where the next member would be, so {size, form} and {size, form,
// strict} have the same size. Members that a later version adds therefore
// start at this offset or after it and are read only when size covers them
// whole; a smaller size is refused.
constexpr std::size_t kFirstOptionsSize =
    (offsetof(zarnex_options, qr_margin) + sizeof(int) + alignof(zarnex_options) - 1) /
    alignof(zarnex_options) * alignof(zarnex_options);
static_assert(kFirstOptionsSize == sizeof(zarnex_options),
              "members added to zarnex_options are read by their own size test");

// The C++ options of @a options (NULL for the defaults), or a failure of
// @a r for a size below kFirstOptionsSize. The values are passed on as they
// are: the C++ calls refuse a form or QR option out of range themselves.
std::optional<zarnex::Options> read_options(const zarnex_options* options,
                                            zarnex_result& r) {
  zarnex::Options cxx;
  if (options == nullptr) return cxx;
  const zarnex_options& o = *options;
  if (o.size < kFirstOptionsSize) {
    fail(r, ZARNEX_ERROR_ILLEGAL_ARGUMENT, "Options",
         "size is smaller than that of the first zarnex_options (" +
             std::to_string(kFirstOptionsSize) + " bytes). ");
    return std::nullopt;
  }
  cxx.form = static_cast<Form>(o.form);
  cxx.strict = o.strict != 0;
  cxx.with_invoice_id = o.with_invoice_id != 0;
  cxx.qr_format = static_cast<zarnex::QrFormat>(o.qr_format);
  cxx.qr_level = static_cast<zarnex::QrLevel>(o.qr_level);
  cxx.qr_module_size = o.qr_module_size;
  cxx.qr_margin = o.qr_margin;
  return cxx;
}

// The calling thread's own context, through the free functions, with the
// member functions of zarnex::Context.
struct ThreadCalls {
  int encode(std::string_view d, const zarnex::Options& o,
             zarnex::TextBuffer& out, Result& r) {
    return zarnex::encode(d, o, out, r);
  }
  int decode(std::string_view c, const zarnex::Options& o,
             zarnex::TextBuffer& out, Result& r) {
    return zarnex::decode(c, o, out, r);
  }
  int unpack(std::string_view c, zarnex::UnpackedCode& u) {
    return zarnex::unpack(c, u);
  }
  int decode(const zarnex::UnpackedCode& u, const zarnex::Options& o,
             zarnex::TextBuffer& out, Result& r) {
    return zarnex::decode(u, o, out, r);
  }
  Result check(std::string_view d, const zarnex::Options& o) {
    return zarnex::check(d, o);
  }
  Result validate(std::string_view d, const zarnex::Options& o) {
    return zarnex::validate(d, o);
  }
  Result header(std::string_view i, const zarnex::Options& o) {
    return zarnex::header(i, o);
  }
  Result render_qr(std::string_view c, const zarnex::Options& o) {
    return zarnex::render_qr(c, o);
  }
};

// Runs @a call with @a context's zarnex::Context, or the thread's own.
template <typename Call>
int with_context(zarnex_context* context, Call&& call) {
  if (context != nullptr) return call(context->context);
  ThreadCalls own;
  return call(own);
}

// What the input of a call is named in the error of a NULL input.
constexpr std::string_view kDocument = "Document";
constexpr std::string_view kCode = "Code";
constexpr std::string_view kInput = "Input";

// The shared frame of every call: a NULL result or input refused, the
// options read, then @a call(target, input, options) run behind the barrier.
template <typename Call>
int run(zarnex_context* context, const char* input, std::size_t length,
        std::string_view input_name, const zarnex_options* options,
        zarnex_result* result, Call&& call) noexcept {
  if (result == nullptr) return ZARNEX_ERROR_NULL_POINTER;
  zarnex_result& r = *result;
  return guarded(r, [&]() -> int {
    if (input == nullptr && length != 0)
      return fail(r, ZARNEX_ERROR_NULL_POINTER, input_name, "cannot be NULL. ");
    const std::optional<zarnex::Options> cxx =
        read_options(options, r);
    if (!cxx) return r.result.status;
    const std::string_view text =
        input == nullptr ? std::string_view("", 0) : std::string_view(input, length);
    return with_context(context, [&](auto& target) {
      return call(target, text, *cxx, r);
    });
  });
}

// Puts a returned C++ result into @a r.
int take(zarnex_result& r, Result&& result) {
  clear(r);
  r.result = std::move(result);
  return r.result.status;
}

// Appends the NUL that ends a buffered output. The C++ call appends nothing
// on failure, so the buffer then stays empty and output() gives "".
int end_buffer(zarnex_result& r, int status) {
  if (status == 0) r.buffer.append('\0');
  r.buffered = true;
  return status;
}

}  // namespace

extern "C" {

const char* zarnex_error_name(int status) { return zarnex::error_name(status); }

void zarnex_options_init(zarnex_options* options) {
  if (options == nullptr) return;
  // Only the members of this first version are written, and size is theirs:
  // a later library does the same, so a program built against this header
  // never has more written than its struct holds.
  const zarnex::Options defaults;
  options->size = kFirstOptionsSize;
  options->form = static_cast<int>(defaults.form);
  options->strict = defaults.strict ? 1 : 0;
  options->with_invoice_id = defaults.with_invoice_id ? 1 : 0;
  options->qr_format = static_cast<int>(defaults.qr_format);
  options->qr_level = static_cast<int>(defaults.qr_level);
  options->qr_module_size = defaults.qr_module_size;
  options->qr_margin = defaults.qr_margin;
}

zarnex_result* zarnex_result_new(void) {
  try {
    return std::make_unique<zarnex_result>().release();
  } catch (...) {
    return nullptr;
  }
}

void zarnex_result_free(zarnex_result* result) {
  std::unique_ptr<zarnex_result> owned(result);
}

int zarnex_result_status(const zarnex_result* result) {
  return result == nullptr ? ZARNEX_ERROR_NULL_POINTER : result->result.status;
}

const char* zarnex_result_output(const zarnex_result* result, size_t* length) {
  std::string_view output = "";
  if (result != nullptr) {
    if (!result->buffered) {
      output = std::string_view(result->result.output.c_str(),
                                result->result.output.size());
    } else if (!result->buffer.empty()) {
      output = result->buffer.view();
      output.remove_suffix(1);  // the NUL appended by end_buffer()
    }
  }
  if (length != nullptr) *length = output.size();
  return output.data();
}

const char* zarnex_result_error(const zarnex_result* result) {
  return result == nullptr ? "" : result->result.error.c_str();
}

const char* zarnex_result_error_name(const zarnex_result* result) {
  return result == nullptr ? "" : result->result.error_name.c_str();
}

const char* zarnex_result_subject(const zarnex_result* result) {
  return result == nullptr ? "" : result->result.subject.c_str();
}

const char* zarnex_result_message(const zarnex_result* result) {
  return result == nullptr ? "" : result->result.message.c_str();
}

const char* zarnex_result_invoice_id(const zarnex_result* result) {
  if (result == nullptr || !result->result.has_invoice_id) return nullptr;
  return result->result.invoice_id.c_str();
}

void zarnex_result_header(const zarnex_result* result, int* type, int* version,
                          int* sub_kind) {
  const zarnex::Header header =
      result == nullptr ? zarnex::Header() : result->result.header;
  if (type != nullptr) *type = header.type;
  if (version != nullptr) *version = header.version;
  if (sub_kind != nullptr) *sub_kind = header.sub_kind;
}

size_t zarnex_result_position(const zarnex_result* result) {
  return result == nullptr ? 0 : result->result.position;
}

size_t zarnex_result_finding_count(const zarnex_result* result) {
  return result == nullptr ? 0 : result->result.findings.size();
}

int zarnex_result_finding(const zarnex_result* result, size_t index,
                          zarnex_finding* finding) {
  if (result == nullptr || finding == nullptr) return ZARNEX_ERROR_NULL_POINTER;
  if (index >= result->result.findings.size())
    return ZARNEX_ERROR_ILLEGAL_ARGUMENT;
  const zarnex::Finding& found = result->result.findings[index];
  finding->path = found.path.c_str();
  finding->line = found.line;
  finding->status = found.status;
  finding->error_name = found.error_name.c_str();
  finding->subject = found.subject.c_str();
  finding->message = found.message.c_str();
  finding->severity = static_cast<int>(found.severity);
  return 0;
}

zarnex_context* zarnex_context_new(void) {
  try {
    return std::make_unique<zarnex_context>().release();
  } catch (...) {
    return nullptr;
  }
}

void zarnex_context_free(zarnex_context* context) {
  std::unique_ptr<zarnex_context> owned(context);
}

int zarnex_encode(zarnex_context* context, const char* document, size_t length,
                  const zarnex_options* options, zarnex_result* result) {
  return run(context, document, length, kDocument, options, result,
             [](auto& target, std::string_view text,
                const zarnex::Options& cxx, zarnex_result& r) {
               clear(r);
               return end_buffer(r, target.encode(text, cxx, r.buffer, r.result));
             });
}

int zarnex_decode(zarnex_context* context, const char* code, size_t length,
                  const zarnex_options* options, zarnex_result* result) {
  return run(context, code, length, kCode, options, result,
             [](auto& target, std::string_view text,
                const zarnex::Options& cxx, zarnex_result& r) {
               clear(r);
               return end_buffer(r, target.decode(text, cxx, r.buffer, r.result));
             });
}

int zarnex_check(zarnex_context* context, const char* document, size_t length,
                 const zarnex_options* options, zarnex_result* result) {
  return run(context, document, length, kDocument, options, result,
             [](auto& target, std::string_view text,
                const zarnex::Options& cxx, zarnex_result& r) {
               return take(r, target.check(text, cxx));
             });
}

int zarnex_validate(zarnex_context* context, const char* document,
                    size_t length, const zarnex_options* options,
                    zarnex_result* result) {
  return run(context, document, length, kDocument, options, result,
             [](auto& target, std::string_view text,
                const zarnex::Options& cxx, zarnex_result& r) {
               return take(r, target.validate(text, cxx));
             });
}

int zarnex_header(zarnex_context* context, const char* input, size_t length,
                  const zarnex_options* options, zarnex_result* result) {
  return run(context, input, length, kInput, options, result,
             [](auto& target, std::string_view text,
                const zarnex::Options& cxx, zarnex_result& r) {
               return take(r, target.header(text, cxx));
             });
}

int zarnex_render_qr(zarnex_context* context, const char* code, size_t length,
                     const zarnex_options* options, zarnex_result* result) {
  return run(context, code, length, kCode, options, result,
             [](auto& target, std::string_view text,
                const zarnex::Options& cxx, zarnex_result& r) {
               return take(r, target.render_qr(text, cxx));
             });
}

zarnex_unpacked* zarnex_unpacked_new(void) {
  try {
    return std::make_unique<zarnex_unpacked>().release();
  } catch (...) {
    return nullptr;
  }
}

void zarnex_unpacked_free(zarnex_unpacked* unpacked) {
  std::unique_ptr<zarnex_unpacked> owned(unpacked);
}

int zarnex_unpack(zarnex_context* context, const char* code, size_t length,
                  zarnex_unpacked* unpacked) {
  if (unpacked == nullptr) return ZARNEX_ERROR_NULL_POINTER;
  unpacked->refused = 0;
  if (code == nullptr && length != 0) {
    unpacked->refused = ZARNEX_ERROR_NULL_POINTER;
    return unpacked->refused;
  }
  const std::string_view text =
      code == nullptr ? std::string_view("", 0) : std::string_view(code, length);
  try {
    return with_context(context, [&](auto& target) {
      return target.unpack(text, unpacked->code);
    });
  } catch (const std::bad_alloc&) {
    unpacked->refused = ZARNEX_ERROR_NO_MEMORY;
  } catch (const std::length_error&) {
    unpacked->refused = ZARNEX_ERROR_NO_MEMORY;
  } catch (...) {
    unpacked->refused = ZARNEX_ERROR_ILLEGAL_ARGUMENT;
  }
  // The second step reports it, as it reports the errors of the first.
  return unpacked->refused;
}

int zarnex_decode_unpacked(zarnex_context* context,
                           const zarnex_unpacked* unpacked,
                           const zarnex_options* options,
                           zarnex_result* result) {
  if (result == nullptr) return ZARNEX_ERROR_NULL_POINTER;
  zarnex_result& r = *result;
  return guarded(r, [&]() -> int {
    if (unpacked == nullptr)
      return fail(r, ZARNEX_ERROR_NULL_POINTER, "Unpacked code",
                  "cannot be NULL. ");
    // What the first step refused, reported as zarnex_decode() reports it.
    switch (unpacked->refused) {
      case 0:
        break;
      case ZARNEX_ERROR_NULL_POINTER:
        return fail(r, ZARNEX_ERROR_NULL_POINTER, kCode, "cannot be NULL. ");
      case ZARNEX_ERROR_NO_MEMORY:
        return fail_no_memory(r);
      default:
        return fail(r, unpacked->refused, "Internal error:",
                    "unpacking failed. ");
    }
    const std::optional<zarnex::Options> cxx = read_options(options, r);
    if (!cxx) return r.result.status;
    return with_context(context, [&](auto& target) {
      clear(r);
      return end_buffer(r, target.decode(unpacked->code, *cxx, r.buffer, r.result));
    });
  });
}

const char* zarnex_version(void) { return zarnex::version(); }

}  // extern "C"
