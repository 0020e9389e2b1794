// Contexts: what the library reuses from call to call belongs to a Context
// (or to the calling thread's own one) and goes when it goes, and a Context
// gives what the free functions give, whichever thread uses it.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "zarnex/zarnex.hpp"

namespace zarnex {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::string read_example(const std::string& name) {
  std::ifstream file(std::string(ZARNEX_SOURCE_DIR) + "/examples/" + name,
                     std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The resident memory of the process in bytes.
long resident_bytes() {
  long size = 0, resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
  std::fclose(statm);
  return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

struct Inputs {
  std::string xml = read_example("pay-several.xml");
  std::string json = read_example("json/invoice.json");
  std::string code = encode(read_example("invoice-items.xml")).output;
  std::string bad_xml = read_example("pay-one-off.xml") + "<";
};

Options json_form() {
  Options options;
  options.form = Form::kJson;
  return options;
}

// A few calls of every kind that touch every reused part (encoder, decoder,
// record pool, the XML and JSON readers and writers); false on a wrong
// answer.
template <typename Calls>
bool make_calls(Calls& calls, const Inputs& in) {
  bool ok = calls.encode(in.xml, Options{}).ok();
  ok &= calls.encode(in.json, json_form()).ok();
  ok &= calls.decode(in.code, Options{}).ok();
  ok &= calls.decode(in.code, json_form()).ok();
  ok &= calls.check(in.xml, Options{}).ok();
  ok &= calls.check(in.bad_xml, Options{}).status == 9;
  return ok;
}

// The free functions, called as a Context's.
struct FreeCalls {
  Result encode(std::string_view text, const Options& o) {
    return zarnex::encode(text, o);
  }
  Result decode(std::string_view text, const Options& o) {
    return zarnex::decode(text, o);
  }
  Result check(std::string_view text, const Options& o) {
    return zarnex::check(text, o);
  }
};

// Runs @a total threads, @a together at a time, each making the calls
// once; returns how many answered wrong.
int run_threads(int total, int together, const Inputs& in) {
  int wrong = 0;
  for (int started = 0; started < total; started += together) {
    std::vector<std::thread> threads;
    std::vector<char> ok(together, 0);
    for (int i = 0; i < together; ++i) {
      threads.emplace_back([&in, &ok, i] {
        FreeCalls calls;
        ok[i] = make_calls(calls, in);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (char answer : ok) wrong += answer ? 0 : 1;
  }
  return wrong;
}

// No leak of a thread's state would hide in this: a thread's encoder alone
// touches about 2.5 MiB, so keeping one per ended thread would grow the
// process by gigabytes over 9,000 threads.
constexpr long kFlatBound = 32L << 20;

TEST(Contexts, ThreadsThatEndReleaseTheirState) {
  const Inputs in;
  // The sanitizer build keeps freed memory in quarantine, which the
  // resident size shows; there its leak checker judges, on fewer threads.
  const int total = kSanitized ? 1000 : 10000;
  ASSERT_EQ(run_threads(1000, 4, in), 0);
  const long after_first = resident_bytes();
  ASSERT_GT(after_first, 0);
  ASSERT_EQ(run_threads(total - 1000, 4, in), 0);
  const long after_all = resident_bytes();
  RecordProperty("resident_after_first", std::to_string(after_first));
  RecordProperty("resident_after_all", std::to_string(after_all));
  if (kSanitized) return;
  EXPECT_LT(after_all - after_first, kFlatBound)
      << "resident after 1,000 threads " << after_first << " bytes, after "
      << total << " threads " << after_all;
}

TEST(Contexts, DestroyedContextsReleaseTheirState) {
  const Inputs in;
  const int total = kSanitized ? 1000 : 10000;
  auto use_contexts = [&in](int count) {
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
      Context context;
      // Every context decodes and checks; every tenth encodes as well, each
      // making its encoder of a few MiB.
      wrong += context.decode(in.code).ok() ? 0 : 1;
      wrong += context.check(in.json, json_form()).ok() ? 0 : 1;
      if (i % 10 == 0) wrong += context.encode(in.xml).ok() ? 0 : 1;
    }
    return wrong;
  };
  ASSERT_EQ(use_contexts(1000), 0);
  const long after_first = resident_bytes();
  ASSERT_EQ(use_contexts(total - 1000), 0);
  const long after_all = resident_bytes();
  RecordProperty("resident_after_first", std::to_string(after_first));
  RecordProperty("resident_after_all", std::to_string(after_all));
  if (kSanitized) return;
  EXPECT_LT(after_all - after_first, kFlatBound)
      << "resident after 1,000 contexts " << after_first << " bytes, after "
      << total << " contexts " << after_all;
}

// Everything a call gives, as one text to compare.
std::string outcome(const Result& result) {
  std::string text = std::to_string(result.status) + "|" + result.output +
                     "|" + result.error + "|" + result.error_name + "|" +
                     result.subject + "|" + result.message + "|" +
                     (result.has_invoice_id ? "id:" + result.invoice_id : "-") +
                     "|" + std::to_string(result.header.type) + "." +
                     std::to_string(result.header.sub_kind);
  for (const Finding& finding : result.findings) {
    text += "|" + finding.path + ":" + std::to_string(finding.line) + ":" +
            finding.error_name + ":" + finding.message;
  }
  return text;
}

// Encodes, decodes and checks every example through @a calls, with the
// decoding calls appending into a kept buffer and Result as a bulk run
// does, and gives all the outcomes.
template <typename Context>
std::vector<std::string> every_example(Context& calls) {
  const char* kExamples[] = {"pay-one-off", "pay-several", "invoice",
                             "invoice-items-full", "credit-note"};
  std::vector<std::string> outcomes;
  TextBuffer out;
  Result kept;
  for (const char* name : kExamples) {
    const std::string xml = read_example(std::string(name) + ".xml");
    const std::string json = read_example(std::string("json/") + name + ".json");
    Options with_id;
    with_id.with_invoice_id = true;
    const Result code = calls.encode(xml, with_id);
    outcomes.push_back(outcome(code));
    const Result plain = calls.encode(json, json_form());
    outcomes.push_back(outcome(plain));
    outcomes.push_back(outcome(calls.decode(plain.output, json_form())));
    out.clear();
    const int status = calls.decode(plain.output, Options{}, out, kept);
    outcomes.push_back(std::to_string(status) + std::string(out.view()) +
                       outcome(kept));
    Options strict;
    strict.strict = true;
    outcomes.push_back(outcome(calls.check(xml + "<!-- -->", strict)));
    outcomes.push_back(outcome(calls.check(xml.substr(0, xml.size() / 2))));
    outcomes.push_back(outcome(calls.validate(json, json_form())));
    outcomes.push_back(outcome(calls.header(plain.output)));
  }
  return outcomes;
}

// The free functions with a Context's members.
struct FreeFunctions {
  Result encode(std::string_view t, const Options& o = {}) {
    return zarnex::encode(t, o);
  }
  Result decode(std::string_view t, const Options& o = {}) {
    return zarnex::decode(t, o);
  }
  int decode(std::string_view t, const Options& o, TextBuffer& out, Result& r) {
    return zarnex::decode(t, o, out, r);
  }
  Result check(std::string_view t, const Options& o = {}) {
    return zarnex::check(t, o);
  }
  Result validate(std::string_view t, const Options& o = {}) {
    return zarnex::validate(t, o);
  }
  Result header(std::string_view t, const Options& o = {}) {
    return zarnex::header(t, o);
  }
};

// Two Contexts used in turn, call by call, on one thread.
struct Alternating {
  Context first, second;
  bool turn = false;
  Context& next() {
    turn = !turn;
    return turn ? first : second;
  }
  Result encode(std::string_view t, const Options& o = {}) {
    return next().encode(t, o);
  }
  Result decode(std::string_view t, const Options& o = {}) {
    return next().decode(t, o);
  }
  int decode(std::string_view t, const Options& o, TextBuffer& out, Result& r) {
    return next().decode(t, o, out, r);
  }
  Result check(std::string_view t, const Options& o = {}) {
    return next().check(t, o);
  }
  Result validate(std::string_view t, const Options& o = {}) {
    return next().validate(t, o);
  }
  Result header(std::string_view t, const Options& o = {}) {
    return next().header(t, o);
  }
};

TEST(Contexts, TwoContextsInTurnGiveWhatTheFreeFunctionsGive) {
  FreeFunctions free_functions;
  const std::vector<std::string> expected = every_example(free_functions);
  Alternating alternating;
  EXPECT_EQ(every_example(alternating), expected);
  // Once more, with every part of both contexts made.
  EXPECT_EQ(every_example(alternating), expected);
}

TEST(Contexts, OneContextPassedBetweenThreads) {
  FreeFunctions free_functions;
  const std::vector<std::string> expected = every_example(free_functions);
  Context context;
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string> got;
    std::thread([&context, &got] { got = every_example(context); }).join();
    EXPECT_EQ(got, expected) << "round " << round;
  }
  // A Context moved from makes a new state when it is used again.
  Context moved = std::move(context);
  EXPECT_EQ(every_example(moved), expected);
  EXPECT_EQ(every_example(context), expected);  // NOLINT(bugprone-use-after-move)
}

// Decoding in two steps on two Contexts: an UnpackedCode is not tied to the
// Context that unpacked it.
TEST(Contexts, UnpackedCodeDecodesOnAnotherContext) {
  const std::string code = encode(read_example("invoice.xml")).output;
  Context unpacking, decoding;
  UnpackedCode unpacked;
  ASSERT_EQ(unpacking.unpack(code, unpacked), 0);
  TextBuffer out;
  Result result;
  ASSERT_EQ(decoding.decode(unpacked, Options{}, out, result), 0);
  EXPECT_EQ(std::string(out.view()), decode(code).output);
  EXPECT_EQ(result.header.type, 1);
}

}  // namespace
}  // namespace zarnex
