/* zarnex scanning: the C interface of libzarnex_scan (zarnex/scan.hpp tells
 * what a scan does). Each call is independent; calls may run concurrently on
 * different threads. */
#ifndef ZARNEX_SCAN_H_
#define ZARNEX_SCAN_H_

#include <stddef.h>

#include "zarnex/zarnex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The bounds of a scan, for zarnex_scan(); zarnex_scan_default_options()
 * fills in the defaults (64 MiB, 100 million pixels, 1000 pages, 300 dpi,
 * retries on, XML). This struct cannot grow: new programs use
 * zarnex_scan_settings and zarnex_scan_with() below. */
typedef struct zarnex_scan_options {
  size_t max_file_size;
  unsigned long long max_pixels;
  int max_pages;
  int dpi;
  int retry; /* non-zero: look at an image or page again when it gave nothing */
  int json;  /* non-zero: documents as JSON instead of XML */
} zarnex_scan_options;

ZARNEX_C_API void zarnex_scan_default_options(zarnex_scan_options* options);

/* One symbol found: page from 1, the top-left corner of its box in pixels,
 * its text (NUL-terminated), whether it holds a code, and the decoded
 * document (status 0) or the error text of the symbol (status non-zero). */
typedef struct zarnex_scan_symbol {
  int page;
  int x;
  int y;
  char* text;
  int is_code;
  int status;
  char* document; /* NULL unless status is 0 */
  char* error;    /* NULL when status is 0 */
} zarnex_scan_symbol;

/* The outcome of a scan: status 0, or the error of the file as a whole with
 * its text, name, subject and message (as a zarnex_result has them); the
 * symbols in order of pages and positions. The library allocates results,
 * so members are only ever added at the end. */
typedef struct zarnex_scan_result {
  int status;
  char* error; /* NULL when status is 0 */
  int pages;
  size_t count;
  zarnex_scan_symbol* symbols;
  /* From 2.1: NULL when status is 0. */
  char* error_name; /* "ERROR_SCAN" */
  char* subject;    /* "No QR symbol found." */
  char* message;    /* "No QR symbol found. " (the text after the name) */
} zarnex_scan_result;

/* Scans the bytes of a PNG, JPEG or PDF file; options NULL for the
 * defaults. Returns the result's status, or ZARNEX_ERROR_NULL_POINTER when
 * result is NULL (or data NULL with a size), or ZARNEX_ERROR_NO_MEMORY when
 * memory ran out (*result is then NULL); *result otherwise receives a new
 * result, to be released with zarnex_scan_free(). */
ZARNEX_C_API int zarnex_scan(const char* data, size_t size,
                             const zarnex_scan_options* options,
                             zarnex_scan_result** result);

/* The options of a scan, as zarnex::ScanOptions, versioned by their size as
 * zarnex_options is: a caller sets size to sizeof(zarnex_scan_settings)
 * (zarnex_scan_settings_init does, with the defaults); members that a later
 * version adds at the end are read only from a caller whose size covers
 * them, and take their defaults otherwise; a larger size than a library
 * knows is accepted, its unknown members not read. A size below this first
 * version's (0 among them) gives ZARNEX_ERROR_ILLEGAL_ARGUMENT. */
typedef struct zarnex_scan_settings {
  size_t size;
  int form;      /* ZARNEX_FORM_XML or ZARNEX_FORM_JSON: the documents' form */
  int retry;     /* non-zero: look at an image or page again when it gave nothing */
  int dpi;       /* 72 to 1200 */
  int max_pages;
  int threads;   /* threads reading the pages of one PDF file; 1 by default */
  unsigned long long max_pixels;
  size_t max_file_size;
} zarnex_scan_settings;

/* Fills *settings with the defaults and size; it writes the members above
 * only, in every later version too. NULL is ignored. */
ZARNEX_C_API void zarnex_scan_settings_init(zarnex_scan_settings* settings);

/* As zarnex_scan(), with settings (NULL for the defaults). A size below the
 * first version's gives ZARNEX_ERROR_ILLEGAL_ARGUMENT with a result that
 * says so, as does a form other than XML or JSON. */
ZARNEX_C_API int zarnex_scan_with(const char* data, size_t size,
                                  const zarnex_scan_settings* settings,
                                  zarnex_scan_result** result);

/* Releases a result of zarnex_scan(); NULL is ignored. */
ZARNEX_C_API void zarnex_scan_free(zarnex_scan_result* result);

#ifdef __cplusplus
}
#endif

#endif /* ZARNEX_SCAN_H_ */
