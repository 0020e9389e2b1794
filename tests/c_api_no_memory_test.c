/* The C interface when memory runs out: every allocation of the library's
 * C++ side made by a call fails in turn (failing_new.cc throws
 * std::bad_alloc at it), and each call gives ZARNEX_ERROR_NO_MEMORY with
 * its error name, or what it gives with memory to spare: never a crash, an
 * exception out of the library, or status 0 without the output. Then the
 * same with every allocation from one on failing, and with the first call
 * of a fresh thread, which makes the thread's own state.
 *
 *   zarnex_c_api_no_memory_test EXAMPLES_DIR */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/c_read_file.h"
#include "tests/failing_new.h"
#include "zarnex/zarnex.h"

static int failures = 0;

#define CHECK(condition)                                                  \
  do {                                                                    \
    if (!(condition)) {                                                   \
      fprintf(stderr, "%s:%d: %s: %s (allocation %ld)\n", __FILE__, __LINE__, \
              where, #condition, n);                                      \
      ++failures;                                                         \
    }                                                                     \
  } while (0)

/* One call of the C interface: its inputs and what it gave unhindered. */
struct Call {
  const char* name;
  int (*run)(const struct Call* call, zarnex_context* context, zarnex_result* result);
  const char* input;
  size_t length;
  zarnex_options options;
  int status;
  char* output;
  size_t output_length;
};

static int run_encode(const struct Call* c, zarnex_context* x, zarnex_result* r) {
  return zarnex_encode(x, c->input, c->length, &c->options, r);
}
static int run_decode(const struct Call* c, zarnex_context* x, zarnex_result* r) {
  return zarnex_decode(x, c->input, c->length, &c->options, r);
}
static int run_check(const struct Call* c, zarnex_context* x, zarnex_result* r) {
  return zarnex_check(x, c->input, c->length, &c->options, r);
}
static int run_validate(const struct Call* c, zarnex_context* x, zarnex_result* r) {
  return zarnex_validate(x, c->input, c->length, &c->options, r);
}
static int run_header(const struct Call* c, zarnex_context* x, zarnex_result* r) {
  return zarnex_header(x, c->input, c->length, &c->options, r);
}
static int run_render_qr(const struct Call* c, zarnex_context* x, zarnex_result* r) {
  return zarnex_render_qr(x, c->input, c->length, &c->options, r);
}
/* Both steps of decoding, into one unpacked code made beforehand. */
static zarnex_unpacked* g_unpacked;
static int run_two_steps(const struct Call* c, zarnex_context* x, zarnex_result* r) {
  zarnex_unpack(x, c->input, c->length, g_unpacked);
  return zarnex_decode_unpacked(x, g_unpacked, &c->options, r);
}

/* Checks what @a call gave into @a result, given that an allocation failed
 * in it (@a fired) or not. */
static void check_outcome(const struct Call* call, const zarnex_result* result,
                          int status, int fired, const char* where, long n) {
  size_t length = 0;
  const char* output = zarnex_result_output(result, &length);
  CHECK(zarnex_result_status(result) == status);
  if (status == ZARNEX_ERROR_NO_MEMORY) {
    CHECK(fired);
    CHECK(length == 0 && output[0] == '\0');
    CHECK(strcmp(zarnex_result_error_name(result), "ERROR_NO_MEMORY") == 0);
    CHECK(zarnex_result_finding_count(result) == 0);
    return;
  }
  /* Otherwise the call gave exactly what it gives with memory to spare. */
  CHECK(status == call->status);
  CHECK(length == call->output_length && memcmp(output, call->output, length) == 0);
}

/* Fails allocation 0, 1, 2, ... of @a call in turn (or every allocation
 * from there on) until the call makes no more. */
static void fail_each(const struct Call* call, zarnex_context* context, int every) {
  char where[128];
  snprintf(where, sizeof where, "%s%s%s", call->name, context ? " (context)" : "",
           every ? " (all from one on)" : "");
  zarnex_result* result = zarnex_result_new();
  long n = 0;
  if (result == NULL) {
    CHECK(result != NULL);
    return;
  }
  for (;; ++n) {
    failing_new_arm(n, every);
    int status = call->run(call, context, result);
    int fired = failing_new_fired();
    failing_new_disarm();
    check_outcome(call, result, status, fired, where, n);
    /* The result and context work on as before. */
    if (fired) {
      int again = call->run(call, context, result);
      check_outcome(call, result, again, 0, where, n);
    } else {
      break;
    }
  }
  if (n == 0) {
    CHECK(n > 0); /* the call allocated nothing: the test tests nothing */
  }
  printf("%s: %ld allocations failed in turn\n", where, n);
  zarnex_result_free(result);
}

/* The first call of a fresh thread, allocation n failing. */
struct FirstCall {
  const struct Call* call;
  long n;
  int fired;
  int failures;
};

static void* first_call(void* data) {
  struct FirstCall* first = data;
  zarnex_result* result = zarnex_result_new();
  if (result == NULL) return NULL;
  const char* where = "first call of a thread";
  long n = first->n;
  int before = failures;
  failing_new_arm(n, 0);
  int status = first->call->run(first->call, NULL, result);
  first->fired = failing_new_fired();
  failing_new_disarm();
  check_outcome(first->call, result, status, first->fired, where, n);
  status = first->call->run(first->call, NULL, result);
  check_outcome(first->call, result, status, 0, where, n);
  first->failures = failures - before;
  zarnex_result_free(result);
  return NULL;
}

/* Runs @a call unhindered and keeps what it gave. */
static void reference(struct Call* call) {
  zarnex_result* result = zarnex_result_new();
  if (result == NULL) exit(1);
  call->status = call->run(call, NULL, result);
  const char* output = zarnex_result_output(result, &call->output_length);
  call->output = malloc(call->output_length + 1);
  if (call->output == NULL) exit(1);
  memcpy(call->output, output, call->output_length + 1);
  zarnex_result_free(result);
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  /* A tool that replaces operator new itself (valgrind does) leaves nothing
   * to test: the run is skipped (77), not passed. */
  failing_new_arm(0, 0);
  zarnex_result* probe = zarnex_result_new();
  int ours = failing_new_fired();
  failing_new_disarm();
  zarnex_result_free(probe);
  if (!ours) {
    printf("operator new is not this program's: skipped\n");
    return 77;
  }
  size_t xml_length = 0, json_length = 0, spoiled_length = 0;
  char* xml = read_example(argv[1], "invoice.xml", &xml_length);
  char* json = read_example(argv[1], "json/pay-several.json", &json_length);
  char* spoiled = read_example(argv[1], "pay-several.xml", &spoiled_length);
  char* amount = strstr(spoiled, "<Amount>18.5</Amount>");
  if (amount != NULL) memcpy(amount, "<Amount>18,5</Amount>", 21);

  zarnex_options defaults, as_json, strict;
  zarnex_options_init(&defaults);
  as_json = defaults;
  as_json.form = ZARNEX_FORM_JSON;
  strict = defaults;
  strict.strict = 1;

  /* The code of the invoice, for the calls that read codes. */
  zarnex_result* made = zarnex_result_new();
  if (made == NULL || zarnex_encode(NULL, xml, xml_length, NULL, made) != 0) return 1;
  size_t code_length = 0;
  const char* code = zarnex_result_output(made, &code_length);

  struct Call calls[] = {
      {"encode XML", run_encode, xml, xml_length, strict, 0, NULL, 0},
      {"encode JSON", run_encode, json, json_length, as_json, 0, NULL, 0},
      {"decode", run_decode, code, code_length, defaults, 0, NULL, 0},
      {"decode to JSON", run_decode, code, code_length, as_json, 0, NULL, 0},
      {"two-step decode", run_two_steps, code, code_length, defaults, 0, NULL, 0},
      {"check", run_check, spoiled, spoiled_length, defaults, 0, NULL, 0},
      {"validate", run_validate, xml, xml_length, defaults, 0, NULL, 0},
      {"header", run_header, code, code_length, defaults, 0, NULL, 0},
      {"render_qr", run_render_qr, code, code_length, defaults, 0, NULL, 0},
  };
  const size_t count = sizeof calls / sizeof calls[0];
  g_unpacked = zarnex_unpacked_new();
  if (g_unpacked == NULL) return 1;
  for (size_t i = 0; i < count; ++i) reference(&calls[i]);

  zarnex_context* context = zarnex_context_new();
  if (context == NULL) return 1;
  for (size_t i = 0; i < count; ++i) {
    fail_each(&calls[i], NULL, 0);
    fail_each(&calls[i], context, 0);
    fail_each(&calls[i], NULL, 1);
  }

  /* The first call of a thread makes the thread's state. */
  for (long n = 0;; ++n) {
    struct FirstCall first = {&calls[0], n, 0, 0};
    pthread_t thread;
    if (pthread_create(&thread, NULL, first_call, &first) != 0) return 1;
    pthread_join(thread, NULL);
    if (!first.fired) break;
  }

  /* Making the objects of the interface: NULL when memory runs out; a
   * context made works as any other. */
  const char* where = "making objects";
  for (long n = 0;; ++n) {
    failing_new_arm(n, 0);
    zarnex_context* made_context = zarnex_context_new();
    int fired = failing_new_fired();
    failing_new_disarm();
    CHECK(fired || made_context != NULL);
    if (made_context != NULL) {
      zarnex_result* result = zarnex_result_new();
      if (result == NULL) return 1;
      check_outcome(&calls[0], result, calls[0].run(&calls[0], made_context, result),
                    0, where, n);
      zarnex_result_free(result);
      zarnex_context_free(made_context);
    }
    if (!fired) break;
  }
  for (long n = 0; n < 2; ++n) {
    failing_new_arm(n, 0);
    zarnex_result* made_result = zarnex_result_new();
    zarnex_unpacked* made_unpacked = zarnex_unpacked_new();
    int fired = failing_new_fired();
    failing_new_disarm();
    CHECK(fired);
    CHECK((made_result == NULL) == (n == 0) && (made_unpacked == NULL) == (n == 1));
    zarnex_result_free(made_result);
    zarnex_unpacked_free(made_unpacked);
  }

  /* An exception of another kind (a fault of the library) does not pass
   * either: decoding, whose allocations run in no C library's frame, gives
   * ZARNEX_ERROR_ILLEGAL_ARGUMENT with the exception's text. */
  where = "another exception";
  for (long n = 0;; ++n) {
    zarnex_result* result = zarnex_result_new();
    if (result == NULL) return 1;
    failing_new_arm_other(n);
    int status = zarnex_decode(NULL, code, code_length, NULL, result);
    int fired = failing_new_fired();
    failing_new_disarm();
    if (fired) {
      CHECK(status == ZARNEX_ERROR_ILLEGAL_ARGUMENT);
      CHECK(strcmp(zarnex_result_error(result),
                   "ERROR_ILLEGAL_ARGUMENT: Internal error: injected fault") == 0);
    } else {
      CHECK(status == 0);
    }
    zarnex_result_free(result);
    if (!fired) break;
  }

  zarnex_context_free(context);
  zarnex_unpacked_free(g_unpacked);
  for (size_t i = 0; i < count; ++i) free(calls[i].output);
  zarnex_result_free(made);
  free(spoiled);
  free(json);
  free(xml);
  if (failures == 0) printf("C interface out of memory: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
