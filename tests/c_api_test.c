/* Calls the C interface from C as a host would: encoding and decoding with
 * options, options structs of other sizes, NULL arguments, one
 * result reused across calls, contexts, two-step decoding and the findings
 * of a check. (c_api_matches_test.cc holds every call against the C++ one.)
 *
 *   zarnex_c_api_test EXAMPLES_DIR */
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/c_read_file.h"
#include "zarnex/zarnex.h"

/* Counts failed checks instead of stopping at the first one; main turns the count into the exit
   status. */
static int failures = 0;

#define CHECK(condition)                                              \
  do {                                                                \
    if (!(condition)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

/* Evaluates text only once; a NULL is reported as "(NULL)" and counted as a failure instead of
   being passed to strcmp. */
#define CHECK_TEXT(text, expected)                                          \
  do {                                                                      \
    const char* got_ = (text);                                              \
    if (got_ == NULL || strcmp(got_, (expected)) != 0) {                    \
      fprintf(stderr, "%s:%d: %s is \"%s\", not \"%s\"\n", __FILE__, __LINE__, \
              #text, got_ == NULL ? "(NULL)" : got_, (expected));           \
      ++failures;                                                           \
    }                                                                       \
  } while (0)

/* A copy of the result's output, freed by the caller. */
static char* output_copy(const zarnex_result* result) {
  /* Copies length + 1 bytes, so it relies on the output carrying a NUL just past its length. The
     copy survives the next call, which overwrites the result's buffers. */
  size_t length = 0;
  const char* output = zarnex_result_output(result, &length);
  char* copy = malloc(length + 1);
  if (copy == NULL) exit(1);
  memcpy(copy, output, length + 1);
  return copy;
}

/* Every text of a result after success: empty, output excepted. */
static void check_success(const zarnex_result* result) {
  CHECK(zarnex_result_status(result) == 0);
  CHECK_TEXT(zarnex_result_error(result), "");
  CHECK_TEXT(zarnex_result_error_name(result), "");
  CHECK_TEXT(zarnex_result_subject(result), "");
  CHECK_TEXT(zarnex_result_message(result), "");
}

/* A failure: the status, the whole error text, and its parts. */
static void check_failure(const zarnex_result* result, int status,
                          const char* error, const char* subject) {
  /* The whole error text has the form "NAME: message": the error name must match the table for the
     status, and the message must be the text after the name. */
  CHECK(zarnex_result_status(result) == status);
  CHECK_TEXT(zarnex_result_error(result), error);
  CHECK_TEXT(zarnex_result_error_name(result), zarnex_error_name(status));
  CHECK_TEXT(zarnex_result_subject(result), subject);
  size_t name_length = strlen(zarnex_error_name(status));
  /* Guards the offset used next. For "ERROR_NULL_POINTER: Code cannot be NULL. " the name has 18
     characters, so the message starts at offset 20 with "Code cannot be NULL. ". */
  CHECK(strlen(error) > name_length + 2);
  CHECK_TEXT(zarnex_result_message(result), error + name_length + 2);
  /* Seeded with 1 so the check below proves the accessor writes 0, rather than leaving the value
     alone. */
  size_t length = 1;
  CHECK_TEXT(zarnex_result_output(result, &length), "");
  CHECK(length == 0);
  /* A failure may carry findings only when its status is positive. */
  CHECK(zarnex_result_finding_count(result) == 0 || status > 0);
}

/* Encoding and decoding with options; the error texts of known failures. */
static void encode_and_decode(const char* dir, zarnex_result* result) {
  size_t length = 0;
  /* The defaults: size equal to the struct's own size, XML form, strict off, no InvoiceID, PNG at
     level M, module size 4 and margin 4. */
  char* xml = read_example(dir, "pay-one-off.xml", &length);
  zarnex_options options;
  zarnex_options_init(&options);
  CHECK(options.size == sizeof options && options.form == ZARNEX_FORM_XML &&
        options.strict == 0 && options.with_invoice_id == 0 &&
        options.qr_format == ZARNEX_QR_PNG && options.qr_level == ZARNEX_QR_M &&
        options.qr_module_size == 4 && options.qr_margin == 4);

  /* NULL options stand for these defaults. */
  CHECK(zarnex_encode(NULL, xml, length, NULL, result) == 0);
  check_success(result);
  char* code = output_copy(result);
  CHECK(code[0] == '0');
  CHECK_TEXT(zarnex_result_invoice_id(result), "FV-2026-0142");

  /* With InvoiceID on, the output is the 12-character id, a tab and then the unchanged code: 13
     more characters than the plain code. */
  options.with_invoice_id = 1;
  options.strict = 1;
  CHECK(zarnex_encode(NULL, xml, length, &options, result) == 0);
  size_t with_id_length = 0;
  const char* with_id = zarnex_result_output(result, &with_id_length);
  CHECK(with_id_length == 13 + strlen(code));
  CHECK(strncmp(with_id, "FV-2026-0142\t", 13) == 0 && strcmp(with_id + 13, code) == 0);

  /* Decoding recovers the InvoiceID from the code alone, and with NULL options it writes XML. */
  CHECK(zarnex_decode(NULL, code, strlen(code), NULL, result) == 0);
  check_success(result);
  CHECK(strncmp(zarnex_result_output(result, NULL),
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><Pay ", 43) == 0);
  CHECK_TEXT(zarnex_result_invoice_id(result), "FV-2026-0142");
  int type = -1, version = -1, sub_kind = -1;
  zarnex_result_header(result, &type, &version, &sub_kind);
  CHECK(type == 0 && version == 0 && sub_kind == 0);

  /* JSON out and back in gives the same code. */
  zarnex_options_init(&options);
  /* Round trip: decoding to JSON and encoding that JSON with the JSON form must rebuild exactly
     the same code. */
  options.form = ZARNEX_FORM_JSON;
  CHECK(zarnex_decode(NULL, code, strlen(code), &options, result) == 0);
  char* json = output_copy(result);
  CHECK(strncmp(json, "{\"type\":\"Pay\",", 14) == 0);
  CHECK(zarnex_encode(NULL, json, strlen(json), &options, result) == 0);
  CHECK_TEXT(zarnex_result_output(result, NULL), code);

  /* Known failures, whole and in parts. */
  CHECK(zarnex_decode(NULL, "abc", 3, NULL, result) == ZARNEX_ERROR_UNKNOWN_DOCUMENT);
  check_failure(result, ZARNEX_ERROR_UNKNOWN_DOCUMENT,
                "ERROR_UNKNOWN_DOCUMENT: Header not found.  ", "Header not found. ");
  /* The failed decode clears the InvoiceID that the previous successful calls had set. */
  CHECK(zarnex_result_invoice_id(result) == NULL);
  options.form = ZARNEX_FORM_SEQUENCE;
  /* "0\t0\t" has 4 bytes. Its empty payments list is refused with INVALID_VALUE, and the subject
     names only the field. */
  CHECK(zarnex_encode(NULL, "0\t0\t", 4, &options, result) == ZARNEX_ERROR_INVALID_VALUE);
  check_failure(result, ZARNEX_ERROR_INVALID_VALUE,
                "ERROR_INVALID_VALUE: Payments list cannot be empty. ",
                "Payments");
  options.form = ZARNEX_FORM_JSON;
  /* The input `{"type":` is 8 bytes long, so the reported offset 8 is its end, where a value was
     expected. */
  CHECK(zarnex_encode(NULL, "{\"type\":", 8, &options, result) == ZARNEX_ERROR_JSON);
  CHECK(strncmp(zarnex_result_error(result), "ERROR_JSON: JSON parse error at offset 8", 40) == 0);

  /* The header of a code and of a field-sequence line. */
  CHECK(zarnex_header(NULL, code, strlen(code), NULL, result) == 0);
  zarnex_result_header(result, &type, &version, &sub_kind);
  CHECK(type == 0 && version == 0 && sub_kind == 0);
  options.form = ZARNEX_FORM_SEQUENCE;
  /* In "1\t3\tFV-1", the characters '1', tab, '3' and tab fill indices 0 to 3, so position 4 is
     where the third field begins. In "1\tx\t" the bad field 'x' sits at position 2. */
  CHECK(zarnex_header(NULL, "1\t3\tFV-1", 8, &options, result) == 0);
  zarnex_result_header(result, &type, &version, &sub_kind);
  CHECK(type == 1 && sub_kind == 3 && zarnex_result_position(result) == 4);
  CHECK(zarnex_header(NULL, "1\tx\t", 4, &options, result) == ZARNEX_ERROR_BAD_FORMAT);
  CHECK(zarnex_result_position(result) == 2);

  /* A QR symbol: PNG bytes (with NULs, counted by the length) or SVG. */
  zarnex_options_init(&options);
  /* PNG output contains NUL bytes, so only the reported length measures it; the check compares the
     8-byte PNG signature. */
  size_t png_length = 0;
  CHECK(zarnex_render_qr(NULL, code, strlen(code), &options, result) == 0);
  const char* png = zarnex_result_output(result, &png_length);
  CHECK(png_length > 8 && memcmp(png, "\x89PNG\r\n\x1a\n", 8) == 0);
  options.qr_format = ZARNEX_QR_SVG;
  CHECK(zarnex_render_qr(NULL, code, strlen(code), &options, result) == 0);
  CHECK(strstr(zarnex_result_output(result, NULL), "<svg") != NULL);
  /* A module size of 65 is outside the accepted range and is refused as a QR error. */
  options.qr_module_size = 65;
  CHECK(zarnex_render_qr(NULL, code, strlen(code), &options, result) == ZARNEX_ERROR_QR);

  /* Validation succeeds with an empty output. */
  CHECK(zarnex_validate(NULL, xml, length, NULL, result) == 0);
  check_success(result);
  CHECK(zarnex_result_output(result, NULL)[0] == '\0');

  free(json);
  free(code);
  free(xml);
}

/* Options structs of other sizes: a later version's, longer, is read for
 * the members this one knows; one shorter than this first version is
 * refused, since its padding would be read as members. */
static void options_sizes(const char* dir, zarnex_result* result) {
  size_t length = 0;
  char* json = read_example(dir, "json/pay-one-off.json", &length);
  zarnex_options full;
  zarnex_options_init(&full);
  full.form = ZARNEX_FORM_JSON;
  CHECK(zarnex_encode(NULL, json, length, &full, result) == 0);
  char* code = output_copy(result);

  /* A struct of a later version: its own members are not read. */
  struct {
    /* The library sees only the first member; size declares the larger struct, and the trailing
       ints are filled with 12345 to show they are never read. */
    zarnex_options known;
    int later[3];
  } longer;
  zarnex_options_init(&longer.known);
  longer.known.size = sizeof longer;
  longer.known.form = ZARNEX_FORM_JSON;
  longer.known.with_invoice_id = 1;
  longer.later[0] = longer.later[1] = longer.later[2] = 12345;
  /* with_invoice_id set in the known part still takes effect, giving the id and a tab before the
     same code. */
  CHECK(zarnex_encode(NULL, json, length, &longer.known, result) == 0);
  CHECK(strncmp(zarnex_result_output(result, NULL), "FV-2026-0142\t", 13) == 0);
  CHECK_TEXT(zarnex_result_output(result, NULL) + 13, code);

  /* Too short: no size at all, size and form only (whose padding lies
   * where strict is), everything but qr_margin. */
  struct {
    size_t size;
    int form;
  } least = {sizeof least, ZARNEX_FORM_JSON};
  /* The library must read size first and refuse the struct before reading any member beyond it. */
  CHECK(zarnex_encode(NULL, json, length, (const zarnex_options*)&least, result) ==
        ZARNEX_ERROR_ILLEGAL_ARGUMENT);
  CHECK_TEXT(zarnex_result_subject(result), "Options");
  CHECK(strncmp(zarnex_result_error(result), "ERROR_ILLEGAL_ARGUMENT: Options size ", 37) == 0);
  /* Refused sizes: zero, the size member alone, everything up to qr_margin, and one byte short of
     the full struct. */
  const size_t refused[] = {0, sizeof(size_t), offsetof(zarnex_options, qr_margin),
                            sizeof(zarnex_options) - 1};
  for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
    full.size = refused[i];
    CHECK(zarnex_encode(NULL, json, length, &full, result) == ZARNEX_ERROR_ILLEGAL_ARGUMENT);
    /* check refuses the options before it produces any finding, so the count stays zero. */
    CHECK(zarnex_check(NULL, json, length, &full, result) == ZARNEX_ERROR_ILLEGAL_ARGUMENT);
    CHECK(zarnex_result_finding_count(result) == 0);
    CHECK(zarnex_render_qr(NULL, code, strlen(code), &full, result) ==
          ZARNEX_ERROR_ILLEGAL_ARGUMENT);
    /* With a NULL unpacked code, the NULL is reported before the short options are looked at. */
    CHECK(zarnex_decode_unpacked(NULL, NULL, &full, result) == ZARNEX_ERROR_NULL_POINTER);
  }

  /* Values out of range are refused as the C++ calls refuse them. */
  zarnex_options_init(&full);
  /* A form value past the known ones is refused with subject "Options.form". */
  full.form = 3;
  CHECK(zarnex_check(NULL, json, length, &full, result) == ZARNEX_ERROR_ILLEGAL_ARGUMENT);
  CHECK_TEXT(zarnex_result_subject(result), "Options.form");
  /* The sequence form is valid for reading documents, but decoding refuses it as an output form. */
  full.form = ZARNEX_FORM_SEQUENCE;
  CHECK(zarnex_decode(NULL, code, strlen(code), &full, result) == ZARNEX_ERROR_ILLEGAL_ARGUMENT);
  zarnex_options_init(&full);
  /* An out-of-range QR level surfaces as a QR error rather than ILLEGAL_ARGUMENT, as on the C++
     side. */
  full.qr_level = 4;
  CHECK(zarnex_render_qr(NULL, code, strlen(code), &full, result) == ZARNEX_ERROR_QR);

  free(code);
  free(json);
}

/* NULL arguments: refused with a status, never followed. */
static void null_arguments(zarnex_result* result) {
  /* NULL input with a nonzero length is refused, and the subject names the argument: Document for
     encode, Code for decode, Input for header. */
  CHECK(zarnex_encode(NULL, NULL, 5, NULL, result) == ZARNEX_ERROR_NULL_POINTER);
  check_failure(result, ZARNEX_ERROR_NULL_POINTER,
                "ERROR_NULL_POINTER: Document cannot be NULL. ", "Document");
  CHECK(zarnex_decode(NULL, NULL, 1, NULL, result) == ZARNEX_ERROR_NULL_POINTER);
  check_failure(result, ZARNEX_ERROR_NULL_POINTER,
                "ERROR_NULL_POINTER: Code cannot be NULL. ", "Code");
  CHECK(zarnex_check(NULL, NULL, 1, NULL, result) == ZARNEX_ERROR_NULL_POINTER);
  CHECK(zarnex_result_finding_count(result) == 0);
  CHECK(zarnex_validate(NULL, NULL, 1, NULL, result) == ZARNEX_ERROR_NULL_POINTER);
  CHECK(zarnex_header(NULL, NULL, 1, NULL, result) == ZARNEX_ERROR_NULL_POINTER);
  CHECK_TEXT(zarnex_result_subject(result), "Input");
  CHECK(zarnex_render_qr(NULL, NULL, 1, NULL, result) == ZARNEX_ERROR_NULL_POINTER);

  /* NULL with no length is the empty input, as "" is. */
  CHECK(zarnex_decode(NULL, NULL, 0, NULL, result) == zarnex_decode(NULL, "", 0, NULL, result));
  CHECK(zarnex_result_status(result) == ZARNEX_ERROR_UNKNOWN_DOCUMENT);
  CHECK(zarnex_header(NULL, NULL, 0, NULL, result) == ZARNEX_ERROR_UNKNOWN_DOCUMENT);
  CHECK(zarnex_encode(NULL, NULL, 0, NULL, result) == zarnex_encode(NULL, "", 0, NULL, result));
  CHECK(zarnex_result_status(result) == ZARNEX_ERROR_XML);

  /* No result to fill. */
  CHECK(zarnex_encode(NULL, "<Pay/>", 6, NULL, NULL) == ZARNEX_ERROR_NULL_POINTER);
  CHECK(zarnex_decode(NULL, "0", 1, NULL, NULL) == ZARNEX_ERROR_NULL_POINTER);
  CHECK(zarnex_check(NULL, "<Pay/>", 6, NULL, NULL) == ZARNEX_ERROR_NULL_POINTER);
  CHECK(zarnex_validate(NULL, "<Pay/>", 6, NULL, NULL) == ZARNEX_ERROR_NULL_POINTER);
  CHECK(zarnex_header(NULL, "0", 1, NULL, NULL) == ZARNEX_ERROR_NULL_POINTER);
  CHECK(zarnex_render_qr(NULL, "0", 1, NULL, NULL) == ZARNEX_ERROR_NULL_POINTER);
  CHECK(zarnex_unpack(NULL, "0", 1, NULL) == ZARNEX_ERROR_NULL_POINTER);
  CHECK(zarnex_decode_unpacked(NULL, NULL, NULL, NULL) == ZARNEX_ERROR_NULL_POINTER);
  CHECK(zarnex_decode_unpacked(NULL, NULL, NULL, result) == ZARNEX_ERROR_NULL_POINTER);

  /* The accessors of a NULL result. */
  size_t length = 7;
  CHECK(zarnex_result_status(NULL) == ZARNEX_ERROR_NULL_POINTER);
  CHECK_TEXT(zarnex_result_output(NULL, &length), "");
  CHECK(length == 0);
  CHECK_TEXT(zarnex_result_error(NULL), "");
  CHECK_TEXT(zarnex_result_error_name(NULL), "");
  CHECK_TEXT(zarnex_result_subject(NULL), "");
  CHECK_TEXT(zarnex_result_message(NULL), "");
  CHECK(zarnex_result_invoice_id(NULL) == NULL);
  int type = 9;
  zarnex_result_header(NULL, &type, NULL, NULL);
  CHECK(type == 0);
  zarnex_result_header(result, NULL, NULL, NULL);
  CHECK(zarnex_result_position(NULL) == 0);
  CHECK(zarnex_result_finding_count(NULL) == 0);
  zarnex_finding finding;
  CHECK(zarnex_result_finding(NULL, 0, &finding) == ZARNEX_ERROR_NULL_POINTER);
  CHECK(zarnex_result_finding(result, 0, NULL) == ZARNEX_ERROR_NULL_POINTER);

  /* The free functions and options_init take NULL and do nothing. */
  zarnex_result_free(NULL);
  zarnex_context_free(NULL);
  zarnex_unpacked_free(NULL);
  zarnex_options_init(NULL);
}

/* The findings of a check: a spoiled amount in the second payment. */
static void findings(const char* dir, zarnex_result* result) {
  size_t length = 0;
  char* xml = read_example(dir, "pay-several.xml", &length);
  /* A clean document passes the check but may still carry findings; every one of them must be a
     warning with status 0. */
  CHECK(zarnex_check(NULL, xml, length, NULL, result) == 0);
  check_success(result);
  size_t clean = zarnex_result_finding_count(result);
  for (size_t i = 0; i < clean; ++i) {
    zarnex_finding finding;
    CHECK(zarnex_result_finding(result, i, &finding) == 0);
    CHECK(finding.severity == ZARNEX_WARNING && finding.status == 0);
  }

  char* amount = strstr(xml, "<Amount>18.5</Amount>");
  CHECK(amount != NULL);
  /* "<Amount>18,5</Amount>" has the same 21 bytes as the original, so the document keeps its
     length and its terminating NUL. */
  if (amount != NULL) memcpy(amount, "<Amount>18,5</Amount>", 21);
  int status = zarnex_check(NULL, xml, length, NULL, result);
  CHECK(status == ZARNEX_ERROR_XML); /* a decimal mark other than '.' */
  CHECK(zarnex_result_status(result) == status);
  CHECK(zarnex_result_finding_count(result) >= 1);
  zarnex_finding first = {0};
  CHECK(zarnex_result_finding(result, 0, &first) == 0);
  CHECK(first.severity == ZARNEX_PROBLEM && first.status == status);
  CHECK_TEXT(first.error_name, "ERROR_XML");
  CHECK(first.path != NULL && strstr(first.path, "Amount") != NULL);
  CHECK(first.line > 0);
  CHECK(first.message != NULL && first.message[0] != '\0');
  CHECK(first.subject != NULL && first.subject[0] != '\0');
  /* The result's error fields are those of the first problem. */
  CHECK_TEXT(zarnex_result_subject(result), first.subject);
  CHECK_TEXT(zarnex_result_message(result), first.message);

  /* Encoding the same document fails with the same status. */
  CHECK(zarnex_encode(NULL, xml, length, NULL, result) == status);

  /* Sentinel values show that asking for index count, one past the last finding, is refused with
     ILLEGAL_ARGUMENT and leaves the struct unwritten. */
  zarnex_finding untouched = {"unset", -7, -7, NULL, NULL, NULL, -7};
  CHECK(zarnex_check(NULL, xml, length, NULL, result) == status);
  size_t count = zarnex_result_finding_count(result);
  CHECK(zarnex_result_finding(result, count, &untouched) == ZARNEX_ERROR_ILLEGAL_ARGUMENT);
  CHECK(untouched.line == -7 && strcmp(untouched.path, "unset") == 0);
  free(xml);
}

/* One result through calls of every kind: each call replaces everything the
 * last one left, successes and failures alike. */
static void reused_result(const char* dir, zarnex_result* result) {
  size_t length = 0;
  char* xml = read_example(dir, "invoice.xml", &length);
  CHECK(zarnex_encode(NULL, xml, length, NULL, result) == 0);
  char* code = output_copy(result);
  /* Three rounds, so that what the last call of one round leaves behind meets the first call of
     the next. */
  for (int round = 0; round < 3; ++round) {
    CHECK(zarnex_decode(NULL, "0123", 4, NULL, result) != 0);
    CHECK(zarnex_result_error(result)[0] != '\0');
    CHECK(zarnex_encode(NULL, xml, length, NULL, result) == 0);
    check_success(result);
    CHECK_TEXT(zarnex_result_output(result, NULL), code);
    int type = -1;
    zarnex_result_header(result, &type, NULL, NULL);
    /* The invoice example's code has header type 1. */
    CHECK(type == 1);
    CHECK(zarnex_check(NULL, "<Pay", 4, NULL, result) == ZARNEX_ERROR_XML);
    CHECK(zarnex_result_finding_count(result) >= 1);
    /* The check of "<Pay" left findings behind; this successful decode must clear them to zero. */
    CHECK(zarnex_decode(NULL, code, strlen(code), NULL, result) == 0);
    check_success(result);
    CHECK(zarnex_result_finding_count(result) == 0);
    CHECK(strstr(zarnex_result_output(result, NULL), "<Invoice ") != NULL);
    /* header produces no output, and it drops the InvoiceID that the decode before it had set. */
    CHECK(zarnex_header(NULL, code, strlen(code), NULL, result) == 0);
    CHECK_TEXT(zarnex_result_output(result, NULL), "");
    CHECK(zarnex_result_invoice_id(result) == NULL);
  }
  free(code);
  free(xml);
}

/* Contexts give what the thread's own gives; two-step decoding gives what
 * decoding in one step gives, its errors included. */
static void contexts_and_unpacking(const char* dir) {
  size_t length = 0;
  char* xml = read_example(dir, "invoice-items.xml", &length);
  zarnex_context* context = zarnex_context_new();
  zarnex_unpacked* unpacked = zarnex_unpacked_new();
  zarnex_result* own = zarnex_result_new();
  zarnex_result* kept = zarnex_result_new();
  CHECK(context != NULL && unpacked != NULL && own != NULL && kept != NULL);
  if (context == NULL || unpacked == NULL || own == NULL || kept == NULL) exit(1);

  CHECK(zarnex_encode(NULL, xml, length, NULL, own) == 0);
  CHECK(zarnex_encode(context, xml, length, NULL, kept) == 0);
  char* code = output_copy(own);
  CHECK_TEXT(zarnex_result_output(kept, NULL), code);
  CHECK(zarnex_check(context, xml, length, NULL, kept) == 0);
  CHECK(zarnex_validate(context, xml, length, NULL, kept) == 0);

  /* Flipping the lowest bit of the middle character turns, for example, 'A' (0x41) into '@'
     (0x40). The 1024-byte buffer assumes a shorter code. */
  char spoiled[1024];
  snprintf(spoiled, sizeof spoiled, "%s", code);
  spoiled[strlen(spoiled) / 2] ^= 1;
  const char* codes[] = {code, spoiled, "", "abc", "0000", "VVVV", "0!"};
  zarnex_options json;
  zarnex_options_init(&json);
  json.form = ZARNEX_FORM_JSON;
  for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
    for (int as_json = 0; as_json < 2; ++as_json) {
      const zarnex_options* options = as_json ? &json : NULL;
      /* The one-step decode without a context gives the reference status, output and error for
         each code and form. */
      int status = zarnex_decode(NULL, codes[i], strlen(codes[i]), options, own);
      CHECK(zarnex_decode(context, codes[i], strlen(codes[i]), options, kept) == status);
      CHECK_TEXT(zarnex_result_output(kept, NULL), zarnex_result_output(own, NULL));
      CHECK_TEXT(zarnex_result_error(kept), zarnex_result_error(own));

      /* Unpacking alternates between a context and NULL by index parity. It may succeed where
         decode later fails; if it fails, it must fail with decode's status. */
      int unpacked_status = zarnex_unpack(i % 2 ? context : NULL, codes[i],
                                          strlen(codes[i]), unpacked);
      CHECK(unpacked_status == 0 || unpacked_status == status);
      /* The second step always ends with decode's status, so a failure from unpack is carried
         inside the unpacked object. */
      CHECK(zarnex_decode_unpacked(context, unpacked, options, kept) == status);
      CHECK_TEXT(zarnex_result_output(kept, NULL), zarnex_result_output(own, NULL));
      CHECK_TEXT(zarnex_result_error(kept), zarnex_result_error(own));
      CHECK_TEXT(zarnex_result_subject(kept), zarnex_result_subject(own));
    }
  }
  CHECK(zarnex_decode(NULL, code, strlen(code), NULL, own) == 0);
  CHECK(zarnex_result_invoice_id(own) != NULL);
  /* After the loop, unpacked still holds the last code, "0!", and decoding it fails again. */
  CHECK(zarnex_decode_unpacked(NULL, unpacked, NULL, kept) != 0);  /* "0!" */

  /* A NULL code is kept for the second step, as decode reports it. */
  CHECK(zarnex_unpack(context, NULL, 3, unpacked) == ZARNEX_ERROR_NULL_POINTER);
  CHECK(zarnex_decode_unpacked(context, unpacked, NULL, kept) == ZARNEX_ERROR_NULL_POINTER);
  CHECK_TEXT(zarnex_result_error(kept), "ERROR_NULL_POINTER: Code cannot be NULL. ");
  CHECK(zarnex_unpack(context, code, strlen(code), unpacked) == 0);
  CHECK(zarnex_decode_unpacked(context, unpacked, NULL, kept) == 0);
  CHECK(zarnex_decode(NULL, code, strlen(code), NULL, own) == 0);
  CHECK_TEXT(zarnex_result_output(kept, NULL), zarnex_result_output(own, NULL));

  /* A fresh unpacked code decodes as the empty code. */
  zarnex_unpacked* fresh = zarnex_unpacked_new();
  CHECK(zarnex_decode_unpacked(NULL, fresh, NULL, kept) == zarnex_decode(NULL, "", 0, NULL, own));
  CHECK_TEXT(zarnex_result_error(kept), zarnex_result_error(own));
  zarnex_unpacked_free(fresh);

  zarnex_result_free(kept);
  zarnex_result_free(own);
  zarnex_unpacked_free(unpacked);
  zarnex_context_free(context);
  free(code);
  free(xml);
}

static void names_and_version(void) {
  /* Status 0 has an empty name, and values outside the table, 16 and -5 here, share one fallback
     name. */
  CHECK_TEXT(zarnex_error_name(0), "");
  CHECK_TEXT(zarnex_error_name(ZARNEX_ERROR_CHECKSUM), "ERROR_CHECKSUM");
  CHECK_TEXT(zarnex_error_name(ZARNEX_ERROR_NO_MEMORY), "ERROR_NO_MEMORY");
  CHECK_TEXT(zarnex_error_name(ZARNEX_ERROR_ILLEGAL_ARGUMENT), "ERROR_ILLEGAL_ARGUMENT");
  CHECK_TEXT(zarnex_error_name(ZARNEX_ERROR_SCAN), "ERROR_SCAN");
  CHECK_TEXT(zarnex_error_name(ZARNEX_ERROR_PDF), "ERROR_PDF");
  CHECK_TEXT(zarnex_error_name(16), "ZARNEX_ERROR_UNKNOWN");
  CHECK_TEXT(zarnex_error_name(-5), "ZARNEX_ERROR_UNKNOWN");
  CHECK_TEXT(zarnex_version(), "2.1.0");
  /* The version number compiled into the library must match the header's macro. */
  CHECK(zarnex_version_number() == ZARNEX_VERSION_NUMBER);
}

/* argv[1] is the examples folder; a missing argument exits with 2. The first five groups share one
   result in this order, so each one starts from whatever the group before it left. */
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* dir = argv[1];
  zarnex_result* result = zarnex_result_new();
  CHECK(result != NULL);
  if (result == NULL) return 1;
  /* A fresh result already reads as a success with empty texts. */
  check_success(result);

  encode_and_decode(dir, result);
  options_sizes(dir, result);
  null_arguments(result);
  findings(dir, result);
  reused_result(dir, result);
  contexts_and_unpacking(dir);
  names_and_version();

  zarnex_result_free(result);
  if (failures == 0) printf("C interface: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
