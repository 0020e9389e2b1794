/* zarnex on paper: the C interface of libzarnex_pdf (zarnex/pdf.hpp tells
 * what stamping does). Each call is independent; calls may run concurrently
 * on different threads. */
#ifndef ZARNEX_PDF_H_
#define ZARNEX_PDF_H_

#include <stddef.h>

#include "zarnex/zarnex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Pages: a number from 1, or one of these. */
enum { ZARNEX_PAGE_NEW = 0, ZARNEX_PAGE_LAST = -1 };
enum { ZARNEX_SLIP_A4 = 0, ZARNEX_SLIP_A6 = 1 };

/* The options of a stamp, as zarnex::StampOptions. A caller sets size to
 * sizeof(zarnex_pdf_options) (zarnex_pdf_options_init does, with the
 * defaults); members a later version adds at the end are read only from a
 * caller that knows them, as for zarnex_options. A size below this first
 * version's gives ZARNEX_ERROR_ILLEGAL_ARGUMENT. */
typedef struct zarnex_pdf_options {
  size_t size;
  int input_is_code;  /* non-zero: the input is a code, not a document */
  int form;           /* ZARNEX_FORM_XML or ZARNEX_FORM_JSON (a document) */
  int strict;         /* non-zero: strict reading of the document */
  int page;           /* from 1, ZARNEX_PAGE_LAST or ZARNEX_PAGE_NEW */
  int auto_place;     /* non-zero: find free room; else at x_mm, y_mm */
  double x_mm;
  double y_mm;
  double margin_mm;   /* from every mark of the page, when found */
  double size_mm;     /* the symbol's side; 0 for the default */
  int read_back;      /* non-zero: read the stamped symbol back */
  int allow_signed;   /* non-zero: stamp a signed file (breaking them) */
  int slip_size;      /* ZARNEX_SLIP_A4 or ZARNEX_SLIP_A6 */
  size_t max_file_size;
  int max_pages;
  unsigned long long max_pixels;
} zarnex_pdf_options;

/* Fills *options with the defaults and size; NULL is ignored. */
ZARNEX_C_API void zarnex_pdf_options_init(zarnex_pdf_options* options);

/* The result of a call: the PDF file made, or the error. */
typedef struct zarnex_pdf_result zarnex_pdf_result;

/* The error of a result whole and in parts, as zarnex_result gives them:
 * text "ERROR_PDF: Not a PDF file. ", name "ERROR_PDF", subject "Not a PDF
 * file.", message "Not a PDF file. "; each "" on success. The texts belong
 * to the result. */
typedef struct zarnex_pdf_error {
  const char* text;
  const char* name;
  const char* subject;
  const char* message;
} zarnex_pdf_error;

ZARNEX_C_API void zarnex_pdf_result_free(zarnex_pdf_result* result);
/* The status; ZARNEX_ERROR_NULL_POINTER for a NULL result. */
ZARNEX_C_API int zarnex_pdf_result_status(const zarnex_pdf_result* result);
/* The PDF file's bytes and their number (length may be NULL); "" on
 * failure. */
ZARNEX_C_API const char* zarnex_pdf_result_output(const zarnex_pdf_result* result,
                                                  size_t* length);
/* Fills *error (NULL is ignored); a NULL result gives empty texts. */
ZARNEX_C_API void zarnex_pdf_result_error(const zarnex_pdf_result* result,
                                          zarnex_pdf_error* error);

/* Stamps the box of input (a document or a code) onto the PDF file pdf;
 * options NULL for the defaults. Returns the result's status, or
 * ZARNEX_ERROR_NULL_POINTER when result is NULL (or data NULL with a size),
 * ZARNEX_ERROR_ILLEGAL_ARGUMENT for an options size below this version's,
 * ZARNEX_ERROR_NO_MEMORY when memory ran out (*result is then NULL);
 * *result otherwise receives a new result, to be released with
 * zarnex_pdf_result_free(). */
ZARNEX_C_API int zarnex_stamp(const char* pdf, size_t pdf_size, const char* input,
                              size_t input_size, const zarnex_pdf_options* options,
                              zarnex_pdf_result** result);
/* A one-page PDF file holding the box of input alone; as zarnex_stamp. */
ZARNEX_C_API int zarnex_slip(const char* input, size_t input_size,
                             const zarnex_pdf_options* options,
                             zarnex_pdf_result** result);

/* The XML of the EN 16931 invoice attached to the hybrid PDF file pdf, as
 * zarnex::einvoice_attachment finds it with its default bounds: the
 * result's output holds its bytes. Returns as zarnex_stamp. */
ZARNEX_C_API int zarnex_pdf_einvoice(const char* pdf, size_t pdf_size,
                                     zarnex_pdf_result** result);

#ifdef __cplusplus
}
#endif

#endif /* ZARNEX_PDF_H_ */
