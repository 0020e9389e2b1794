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

/* The bounds of a scan; zarnex_scan_default_options() fills in the defaults
 * (64 MiB, 100 million pixels, 1000 pages, 300 dpi, retries on, XML). */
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
 * its text; the symbols in order of pages and positions. */
typedef struct zarnex_scan_result {
  int status;
  char* error; /* NULL when status is 0 */
  int pages;
  size_t count;
  zarnex_scan_symbol* symbols;
} zarnex_scan_result;

/* Scans the bytes of a PNG, JPEG or PDF file; options NULL for the
 * defaults. Returns the result's status, or ZARNEX_ERROR_NULL_POINTER when
 * result is NULL (or data NULL with a size), or ZARNEX_ERROR_NO_MEMORY when
 * memory ran out (*result is then NULL); *result otherwise receives a new
 * result, to be released with zarnex_scan_free(). */
ZARNEX_C_API int zarnex_scan(const char* data, size_t size,
                             const zarnex_scan_options* options,
                             zarnex_scan_result** result);

/* Releases a result of zarnex_scan(); NULL is ignored. */
ZARNEX_C_API void zarnex_scan_free(zarnex_scan_result* result);

#ifdef __cplusplus
}
#endif

#endif /* ZARNEX_SCAN_H_ */
