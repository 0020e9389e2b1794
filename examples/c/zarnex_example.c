/* The C interface of libzarnex in one program: encodes a document (XML, or
 * JSON when its name ends in .json), prints its code, decodes the code, and
 * checks the document once more with its first decimal point written as a
 * decimal comma, printing each finding.
 *
 *   cc zarnex_example.c $(pkg-config --cflags --libs zarnex) -o zarnex_example
 *   ./zarnex_example [DOCUMENT]      (examples/invoice.xml by default) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zarnex/zarnex.h>

/* The whole file at @a path, NUL-terminated, in memory the caller frees. */
static char* read_document(const char* path, size_t* length) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  size_t size = 0, capacity = 1 << 16;
  char* text = malloc(capacity);
  while (text != NULL) {
    size += fread(text + size, 1, capacity - size - 1, file);
    if (size < capacity - 1) break;
    char* larger = realloc(text, capacity *= 2);
    if (larger == NULL) free(text);
    text = larger;
  }
  fclose(file);
  if (text != NULL) text[size] = '\0';
  *length = size;
  return text;
}

/* Prints the failure a result holds, and returns its status. */
static int report(const char* what, const zarnex_result* result) {
  fprintf(stderr, "%s failed: %s\n  (name %s, subject \"%s\")\n", what,
          zarnex_result_error(result), zarnex_result_error_name(result),
          zarnex_result_subject(result));
  return zarnex_result_status(result);
}

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "examples/invoice.xml";
  size_t length = 0;
  char* document = read_document(path, &length);
  if (document == NULL) {
    perror(path);
    return 1;
  }
  zarnex_options options;
  zarnex_options_init(&options);
  const char* dot = strrchr(path, '.');
  if (dot != NULL && strcmp(dot, ".json") == 0) options.form = ZARNEX_FORM_JSON;

  /* One result serves every call: each call refills it. */
  zarnex_result* result = zarnex_result_new();
  if (result == NULL) return ZARNEX_ERROR_NO_MEMORY;
  int status = zarnex_encode(NULL, document, length, &options, result);
  if (status != 0) return report("encode", result);
  char* code = strdup(zarnex_result_output(result, NULL));
  if (code == NULL) return ZARNEX_ERROR_NO_MEMORY;
  const char* id = zarnex_result_invoice_id(result);
  printf("code of %s (InvoiceID %s):\n%s\n", path, id ? id : "none", code);

  status = zarnex_decode(NULL, code, strlen(code), &options, result);
  if (status != 0) return report("decode", result);
  int type = 0, sub_kind = 0;
  zarnex_result_header(result, &type, NULL, &sub_kind);
  printf("decoded (type %d, sub-kind %d):\n%s\n", type, sub_kind,
         zarnex_result_output(result, NULL));

  /* The document spoiled: its first decimal point after the root becomes a
   * comma. A check reads the whole document and lists every finding. */
  char* root = strstr(document, options.form == ZARNEX_FORM_JSON ? "{" : "?>");
  for (char* c = root ? root : document; c && *c != '\0'; ++c) {
    if (*c == '.' && c > document && c[-1] >= '0' && c[-1] <= '9' &&
        c[1] >= '0' && c[1] <= '9') {
      *c = ',';
      break;
    }
  }
  status = zarnex_check(NULL, document, length, &options, result);
  size_t count = zarnex_result_finding_count(result);
  printf("check of the spoiled document: status %d (%s), %zu finding%s\n",
         status, status ? zarnex_error_name(status) : "no problem", count,
         count == 1 ? "" : "s");
  for (size_t i = 0; i < count; ++i) {
    zarnex_finding finding;
    if (zarnex_result_finding(result, i, &finding) != 0) break;
    printf("  %s:%d: %s %s: %s\n", finding.path, finding.line,
           finding.severity == ZARNEX_PROBLEM ? "problem" : "warning",
           finding.error_name, finding.message);
  }

  /* Encoding refuses what the check found, with the same status. */
  int refused = zarnex_encode(NULL, document, length, &options, result);
  printf("encoding it gives status %d: %s\n", refused, zarnex_result_error(result));

  free(code);
  zarnex_result_free(result);
  free(document);
  return refused == status ? 0 : 1;
}
