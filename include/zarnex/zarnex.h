/* zarnex: XML (or JSON) payment orders, invoices and invoice lines to Zarnex
 * codes and back. The C interface of the library, for C programs and for other
 * languages' foreign-function interfaces. It mirrors the C++ interface of
 * zarnex/zarnex.hpp call for call; the documentation of each call is there.
 *
 * Every call takes its input as a pointer and a length, one options struct
 * (NULL for the defaults) and a result the caller made with
 * zarnex_result_new(), and returns the status: 0, or the non-zero error
 * code, which the result then carries with its name, subject and message.
 * A result is refilled by each call it is given to and owns every text it
 * hands out: they stay valid until the next call that fills it or until
 * zarnex_result_free(). No error is kept anywhere else.
 *
 * An allocation that fails gives ZARNEX_ERROR_NO_MEMORY ("ERROR_NO_MEMORY:
 * Out of memory. ", its texts set as far as memory allows), never status 0
 * without the output; no call lets a C++ exception out (any other than
 * memory running out would be a fault of the library: it gives
 * ZARNEX_ERROR_ILLEGAL_ARGUMENT with the exception's text). A NULL input
 * with a non-zero length, or a NULL result, gives
 * ZARNEX_ERROR_NULL_POINTER; a NULL input of length 0 is the empty input.
 *
 * Threads: the calls taking a NULL context use the calling thread's own,
 * made on its first call and released when the thread ends; any thread may
 * make them at any time. A zarnex_context may be used by one thread at a
 * time; a zarnex_result likewise. */
#ifndef ZARNEX_ZARNEX_H_
#define ZARNEX_ZARNEX_H_

#include <stddef.h>

#if defined(__GNUC__)
#define ZARNEX_C_API __attribute__((visibility("default")))
#else
#define ZARNEX_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The error codes: every call's status, and the command-line tool's exit
 * status. */
enum zarnex_error {
  ZARNEX_ERROR_NO_MEMORY = -4,      /* memory ran out: returned by the C interfaces
                                       (zarnex.h, scan.h); C++ calls throw std::bad_alloc */
  ZARNEX_ERROR_IO = -3,             /* reserved: no call returns it */
  ZARNEX_ERROR_NULL_POINTER = -2,   /* a missing input: encode with with_invoice_id
                                       of a document without an InvoiceID; in C a NULL
                                       input with a length, or a NULL result, unpacked
                                       code or finding; in scan.h a NULL result or data */
  ZARNEX_ERROR_ILLEGAL_ARGUMENT = -1, /* an argument out of range: an Options::form the
                                       call does not take; in C also an options size
                                       below the first version's, a finding index past the
                                       last, and an exception other than memory running
                                       out (a fault of the library, its text the message) */
  ZARNEX_OK = 0,
  ZARNEX_ERROR_BASE32HEX = 1,       /* a character outside the code's alphabet */
  ZARNEX_ERROR_CHECKSUM = 2,        /* a checksum that is missing or does not match */
  ZARNEX_ERROR_COMPRESSION = 3,     /* compressed data that is missing or corrupt */
  ZARNEX_ERROR_INVALID_VALUE = 4,   /* a value that breaks the rules of its document */
  ZARNEX_ERROR_BAD_FORMAT = 5,      /* a field-sequence line with a malformed prefix */
  ZARNEX_ERROR_MAX_PRIORITY_REACHED = 6, /* reserved: no call returns it */
  ZARNEX_ERROR_SEQUENCE_LIMIT_EXCEEDED = 7, /* a document longer than 550 bytes */
  ZARNEX_ERROR_UNKNOWN_DOCUMENT = 8, /* a code too short to hold a header */
  ZARNEX_ERROR_XML = 9,             /* XML that cannot be read or written */
  ZARNEX_ERROR_MISSING_LOGO = 10,   /* reserved: no call returns it */
  ZARNEX_ERROR_QR = 11,             /* a QR symbol that cannot be made or written */
  ZARNEX_ERROR_STREAM = 12,         /* the command-line tool's input that cannot be
                                       read, or output not written; no library call
                                       returns it */
  ZARNEX_ERROR_JSON = 13,           /* JSON that cannot be read */
  ZARNEX_ERROR_SCAN = 14,           /* an image or PDF without a readable code
                                       (zarnex/scan.hpp, scan.h, the tool's --scan) */
  ZARNEX_ERROR_PDF = 15             /* a PDF file that cannot be stamped, or a stamp
                                       that does not read back (zarnex/pdf.hpp, pdf.h,
                                       the tool's --stamp) */
};

/* The name of an error code ("ERROR_CHECKSUM"; "" for 0,
 * "ZARNEX_ERROR_UNKNOWN" for other codes): a static text, not to be freed. */
ZARNEX_C_API const char* zarnex_error_name(int status);

/* Forms, QR formats and levels, severities: the values of the C++ enums. */
enum { ZARNEX_FORM_XML = 0, ZARNEX_FORM_JSON = 1, ZARNEX_FORM_SEQUENCE = 2 };
enum { ZARNEX_QR_SVG = 0, ZARNEX_QR_PNG = 1 };
enum { ZARNEX_QR_L = 0, ZARNEX_QR_M = 1, ZARNEX_QR_Q = 2, ZARNEX_QR_H = 3 };
enum { ZARNEX_PROBLEM = 0, ZARNEX_WARNING = 1 };

/* The options of every call, as zarnex::Options. A caller sets size to
 * sizeof(zarnex_options) (zarnex_options_init does, with the defaults);
 * members that a later version adds at the end are then read only from a
 * caller that knows them, and take their defaults otherwise. They will
 * start after this version's size (its tail padding included), so that the
 * padding of an older caller's struct is never read as one; a larger size
 * than a library knows (a later version's struct) is accepted, its unknown
 * members not read. A size below this first version's (0 among them) gives
 * ZARNEX_ERROR_ILLEGAL_ARGUMENT. Values out of range are refused as the
 * C++ calls refuse them. */
typedef struct zarnex_options {
  size_t size;
  int form;             /* ZARNEX_FORM_... */
  int strict;           /* non-zero: strict reading */
  int with_invoice_id;  /* non-zero: encode gives "InvoiceID<TAB>code" */
  int qr_format;        /* ZARNEX_QR_SVG or ZARNEX_QR_PNG */
  int qr_level;         /* ZARNEX_QR_L to ZARNEX_QR_H */
  int qr_module_size;   /* 1 to 64 pixels per module */
  int qr_margin;        /* 0 to 64 modules of quiet zone */
} zarnex_options;

/* Fills *options with the defaults (those of the command-line tool) and
 * size. It writes the members above only, in every later version too, so
 * that it never writes past the struct of a program built against this
 * header; NULL is ignored. */
ZARNEX_C_API void zarnex_options_init(zarnex_options* options);

/* One finding of a check, as zarnex::Finding. Its texts belong to the
 * result it was read from. */
typedef struct zarnex_finding {
  const char* path;
  int line;
  int status;
  const char* error_name;
  const char* subject;
  const char* message;
  int severity;  /* ZARNEX_PROBLEM or ZARNEX_WARNING */
} zarnex_finding;

/* The result of a call, as zarnex::Result. Its accessors read a NULL
 * result as an empty one, but for the status: ZARNEX_ERROR_NULL_POINTER. */
typedef struct zarnex_result zarnex_result;

/* A new, empty result (status 0), or NULL when memory ran out. */
ZARNEX_C_API zarnex_result* zarnex_result_new(void);
/* Releases a result and every text it handed out; NULL is ignored. */
ZARNEX_C_API void zarnex_result_free(zarnex_result* result);

ZARNEX_C_API int zarnex_result_status(const zarnex_result* result);
/* The output (code, document, image) and its length in bytes (which may
 * be NULL); NUL-terminated, with the NUL not counted. "" on failure. */
ZARNEX_C_API const char* zarnex_result_output(const zarnex_result* result,
                                              size_t* length);
/* The error text, name, subject and message; "" on success. */
ZARNEX_C_API const char* zarnex_result_error(const zarnex_result* result);
ZARNEX_C_API const char* zarnex_result_error_name(const zarnex_result* result);
ZARNEX_C_API const char* zarnex_result_subject(const zarnex_result* result);
ZARNEX_C_API const char* zarnex_result_message(const zarnex_result* result);
/* The InvoiceID of the document read, or NULL when it has none. */
ZARNEX_C_API const char* zarnex_result_invoice_id(const zarnex_result* result);
/* The header read (any pointer may be NULL), and for a field-sequence
 * prefix the position, as zarnex::Result. */
ZARNEX_C_API void zarnex_result_header(const zarnex_result* result, int* type,
                                       int* version, int* sub_kind);
ZARNEX_C_API size_t zarnex_result_position(const zarnex_result* result);
/* The findings of a check: their number, and the one at index (0 to
 * count - 1) put into *finding; returns 0, or ZARNEX_ERROR_ILLEGAL_ARGUMENT
 * for an index out of range and ZARNEX_ERROR_NULL_POINTER for a NULL result
 * or finding (*finding is then left as it was). */
ZARNEX_C_API size_t zarnex_result_finding_count(const zarnex_result* result);
ZARNEX_C_API int zarnex_result_finding(const zarnex_result* result, size_t index,
                                       zarnex_finding* finding);

/* A context (zarnex::Context), or NULL when memory ran out. */
typedef struct zarnex_context zarnex_context;
ZARNEX_C_API zarnex_context* zarnex_context_new(void);
ZARNEX_C_API void zarnex_context_free(zarnex_context* context);

/* The calls. context may be NULL (the thread's own), options may be NULL
 * (the defaults). */
ZARNEX_C_API int zarnex_encode(zarnex_context* context, const char* document,
                               size_t length, const zarnex_options* options,
                               zarnex_result* result);
ZARNEX_C_API int zarnex_decode(zarnex_context* context, const char* code,
                               size_t length, const zarnex_options* options,
                               zarnex_result* result);
ZARNEX_C_API int zarnex_check(zarnex_context* context, const char* document,
                              size_t length, const zarnex_options* options,
                              zarnex_result* result);
ZARNEX_C_API int zarnex_validate(zarnex_context* context, const char* document,
                                 size_t length, const zarnex_options* options,
                                 zarnex_result* result);
ZARNEX_C_API int zarnex_header(zarnex_context* context, const char* input,
                               size_t length, const zarnex_options* options,
                               zarnex_result* result);
ZARNEX_C_API int zarnex_render_qr(zarnex_context* context, const char* code,
                                  size_t length, const zarnex_options* options,
                                  zarnex_result* result);

/* Two-step decoding (zarnex::UnpackedCode). zarnex_unpack returns 0 or the
 * status decoding fails with in this step; that error, and a NULL code with
 * a length or memory that ran out, is kept in the unpacked code and given
 * in full by zarnex_decode_unpacked, as zarnex_decode gives it. */
typedef struct zarnex_unpacked zarnex_unpacked;
ZARNEX_C_API zarnex_unpacked* zarnex_unpacked_new(void);
ZARNEX_C_API void zarnex_unpacked_free(zarnex_unpacked* unpacked);
ZARNEX_C_API int zarnex_unpack(zarnex_context* context, const char* code,
                               size_t length, zarnex_unpacked* unpacked);
ZARNEX_C_API int zarnex_decode_unpacked(zarnex_context* context,
                                        const zarnex_unpacked* unpacked,
                                        const zarnex_options* options,
                                        zarnex_result* result);

/* The library's version, "2.0.0" (a static text, not to be freed). */
ZARNEX_C_API const char* zarnex_version(void);

#ifdef __cplusplus
}
#endif

#endif /* ZARNEX_ZARNEX_H_ */
