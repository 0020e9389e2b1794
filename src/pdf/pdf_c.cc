// The C interface of stamping over zarnex::stamp and zarnex::slip: a result
// is a zarnex::Result behind an opaque handle.
#include "zarnex/pdf.h"

#include <new>
#include <string_view>

#include "zarnex/pdf.hpp"

// The handle a C caller holds: made with new by call and released only by zarnex_pdf_result_free.
// Its strings back every pointer the accessors return, so those pointers stay valid until that
// free.
struct zarnex_pdf_result {
  zarnex::Result result;
};

namespace {

// The fewest bytes a caller's options may declare: the struct up to the end of max_pixels, the
// last field from_c reads. A struct with a smaller size is refused before any field is read.
constexpr std::size_t kFirstSize = offsetof(zarnex_pdf_options, max_pixels) +
                                   sizeof(unsigned long long);

// The C++ options of a C caller's (of this version's size at least).
zarnex::StampOptions from_c(const zarnex_pdf_options& c) {
  zarnex::Options document;
  // The C int is cast to zarnex::Form as it stands.
  document.form = static_cast<zarnex::Form>(c.form);
  document.strict = c.strict != 0;
  return {.input_is_code = c.input_is_code != 0,
          .document = document,
          .page = c.page,
          .auto_place = c.auto_place != 0,
          .x_mm = c.x_mm,
          .y_mm = c.y_mm,
          .margin_mm = c.margin_mm,
          .size_mm = c.size_mm,
          .read_back = c.read_back != 0,
          .allow_signed = c.allow_signed != 0,
          .slip_size = static_cast<zarnex::SlipSize>(c.slip_size),
          .max_file_size = c.max_file_size,
          .max_pages = c.max_pages,
          .max_pixels = c.max_pixels};
}

// Clears the caller's out pointer when one is given, so an early return leaves *result NULL, and
// passes the status through.
int argument(int status, zarnex_pdf_result** result) {
  if (result != nullptr) *result = nullptr;
  return status;
}

// A null pointer is accepted only with size 0, so empty input may be given as NULL, 0.
bool readable(const char* data, std::size_t size) { return data != nullptr || size == 0; }

// The call behind the C barrier: NULL checks, the options, and memory that
// runs out reported as a status.
template <typename Call>
int call(const zarnex_pdf_options* options, zarnex_pdf_result** result, Call run) {
  // With no place to put a handle, nothing is made and there is nothing to free.
  if (result == nullptr) return static_cast<int>(zarnex::Error::kNullPointer);
  *result = nullptr;
  zarnex::StampOptions stamp;
  // NULL options mean a default-built StampOptions, the same values zarnex_pdf_options_init
  // writes.
  if (options != nullptr) {
    if (options->size < kFirstSize)
      return argument(static_cast<int>(zarnex::Error::kIllegalArgument), result);
    stamp = from_c(*options);
  }
  // A handle is made for every result that comes back, failed ones too, so the caller frees it
  // whatever the returned status; only std::bad_alloc is turned into a status here.
  try {
    *result = new zarnex_pdf_result{run(stamp)};
    return (*result)->result.status;
  } catch (const std::bad_alloc&) {
    *result = nullptr;
    return static_cast<int>(zarnex::Error::kNoMemory);
  }
}

// Reads one string member through a pointer to member; a NULL result gives "", a literal that
// needs no freeing.
const char* text_of(const zarnex_pdf_result* result, std::string zarnex::Result::*member) {
  return result == nullptr ? "" : (result->result.*member).c_str();
}

}  // namespace

extern "C" {

// size is set to this build's struct size so call accepts the struct, and every other field comes
// from a default StampOptions.
void zarnex_pdf_options_init(zarnex_pdf_options* options) {
  if (options == nullptr) return;
  const zarnex::StampOptions d;
  *options = {.size = sizeof(zarnex_pdf_options),
              .input_is_code = d.input_is_code,
              .form = static_cast<int>(d.document.form),
              .strict = d.document.strict,
              .page = d.page,
              .auto_place = d.auto_place,
              .x_mm = d.x_mm,
              .y_mm = d.y_mm,
              .margin_mm = d.margin_mm,
              .size_mm = d.size_mm,
              .read_back = d.read_back,
              .allow_signed = d.allow_signed,
              .slip_size = static_cast<int>(d.slip_size),
              .max_file_size = d.max_file_size,
              .max_pages = d.max_pages,
              .max_pixels = d.max_pixels};
}

// Deleting NULL does nothing, so freeing a NULL handle is harmless.
void zarnex_pdf_result_free(zarnex_pdf_result* result) { delete result; }

int zarnex_pdf_result_status(const zarnex_pdf_result* result) {
  return result == nullptr ? static_cast<int>(zarnex::Error::kNullPointer) : result->result.status;
}

// Read *length bytes rather than up to the first NUL, since the output is a std::string and may
// hold NUL bytes.
const char* zarnex_pdf_result_output(const zarnex_pdf_result* result, size_t* length) {
  if (length != nullptr) *length = result == nullptr ? 0 : result->result.output.size();
  return text_of(result, &zarnex::Result::output);
}

void zarnex_pdf_result_error(const zarnex_pdf_result* result, zarnex_pdf_error* error) {
  if (error == nullptr) return;
  error->text = text_of(result, &zarnex::Result::error);
  error->name = text_of(result, &zarnex::Result::error_name);
  error->subject = text_of(result, &zarnex::Result::subject);
  error->message = text_of(result, &zarnex::Result::message);
}

int zarnex_stamp(const char* pdf, size_t pdf_size, const char* input, size_t input_size,
                 const zarnex_pdf_options* options, zarnex_pdf_result** result) {
  // Checked before call so a NULL buffer with a nonzero size returns kNullPointer with *result
  // cleared.
  if (!readable(pdf, pdf_size) || !readable(input, input_size))
    return argument(static_cast<int>(zarnex::Error::kNullPointer), result);
  return call(options, result, [&](const zarnex::StampOptions& stamp) {
    return zarnex::stamp(std::string_view(pdf, pdf_size), std::string_view(input, input_size),
                         stamp);
  });
}

int zarnex_slip(const char* input, size_t input_size, const zarnex_pdf_options* options,
                zarnex_pdf_result** result) {
  if (!readable(input, input_size))
    return argument(static_cast<int>(zarnex::Error::kNullPointer), result);
  return call(options, result, [&](const zarnex::StampOptions& stamp) {
    return zarnex::slip(std::string_view(input, input_size), stamp);
  });
}

int zarnex_pdf_einvoice(const char* pdf, size_t pdf_size, zarnex_pdf_result** result) {
  if (!readable(pdf, pdf_size))
    return argument(static_cast<int>(zarnex::Error::kNullPointer), result);
  // No options are taken here; passing nullptr skips the size check and the lambda ignores the
  // defaults.
  return call(nullptr, result, [&](const zarnex::StampOptions&) {
    return zarnex::einvoice_attachment(std::string_view(pdf, pdf_size));
  });
}

}  // extern "C"
