// The calls that append to a caller's buffer, one options value for every
// call, the header of a field-sequence line and the error-text rule of the
// public interface: what a front-end writing many results builds on.

#include "zarnex/zarnex.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/sealed_code.h"
#include "tests/tool_runner.h"

namespace zarnex {
namespace {

const char* const kDocuments[] = {
    "examples/pay-one-off.xml", "examples/invoice.xml",
    "examples/credit-note.xml", "examples/invoice-items.xml",
};

const Options kJson{.form = Form::kJson};
const Options kSequence{.form = Form::kSequence};

// Expects the Result an appending call filled to be the one the returning
// call gave, less its output.
void ExpectSameResult(const Result& kept, const Result& expected) {
  EXPECT_EQ(kept.status, expected.status);
  EXPECT_EQ(kept.output, "");
  EXPECT_EQ(kept.error, expected.error);
  EXPECT_EQ(kept.error_name, expected.error_name);
  EXPECT_EQ(kept.subject, expected.subject);
  EXPECT_EQ(kept.message, expected.message);
  EXPECT_EQ(kept.has_invoice_id, expected.has_invoice_id);
  EXPECT_EQ(kept.invoice_id, expected.invoice_id);
  EXPECT_TRUE(kept.findings.empty());
  if (expected.ok()) {
    EXPECT_EQ(kept.header.type, expected.header.type);
    EXPECT_EQ(kept.header.version, expected.header.version);
    EXPECT_EQ(kept.header.sub_kind, expected.header.sub_kind);
  }
}

// One call of encode or decode: the input and the options.
struct Call {
  bool decodes;
  std::string input;
  Options options;
};

std::string Describe(const Call& call) {
  return std::string(call.decodes ? "decode " : "encode ") + "form " +
         std::to_string(static_cast<int>(call.options.form)) +
         (call.options.strict ? " strict" : "") +
         (call.options.with_invoice_id ? " with id" : "") + ": " +
         call.input.substr(0, 60);
}

// Successes and failures of every form, with and without the InvoiceID,
// strict and not.
std::vector<Call> Calls() {
  std::vector<Call> calls;
  for (const char* path : kDocuments) {
    const std::string xml = testing::read_source_file(path);
    const std::string code = encode(xml).output;
    const std::string json = decode(code, kJson).output;
    for (bool strict : {false, true}) {
      for (bool with_id : {false, true}) {
        calls.push_back({false, xml, {.strict = strict, .with_invoice_id = with_id}});
        calls.push_back(
            {false, json,
             {.form = Form::kJson, .strict = strict, .with_invoice_id = with_id}});
      }
    }
    calls.push_back({true, code, {}});
    calls.push_back({true, code, kJson});
  }
  std::string bad_iban = testing::read_source_file(kDocuments[0]);
  bad_iban.replace(bad_iban.find("SK31"), 4, "SK32");
  std::string no_currency = testing::read_source_file(kDocuments[0]);
  no_currency.replace(no_currency.find("<CurrencyCode>EUR"), 17, "<CurrencyCode>");
  const Call kOthers[] = {
      {false, "0\t0\tSK0000000000000000000000\t1.5", kSequence},
      {false, "9\t0\tx", kSequence},
      {false, "<Pay>", {.with_invoice_id = true}},
      {false, "<Pay xsi:type='Pay'></Pay>", {.with_invoice_id = true}},
      {false, "[1]", kJson},
      {false, bad_iban, {.strict = true}},
      {false, bad_iban, {}},
      {false, no_currency, {.with_invoice_id = true}},
      {false, testing::read_source_file("examples/pay-standing-order.xml"),
       {.with_invoice_id = true}},
  };
  calls.insert(calls.end(), std::begin(kOthers), std::end(kOthers));
  for (const std::string bad : {"", "0", "ABCDEF", "00000000000000000000000000"}) {
    calls.push_back({true, bad, {}});
    calls.push_back({true, bad, kJson});
  }
  return calls;
}

// Every result lands after what the buffer held, byte for byte what the
// calls that return a Result give; a failure appends nothing. The kept
// Result is filled as the returned one (its texts cleared between calls),
// by the free functions and by a Context alike.
TEST(BulkApi, AppendsWhatTheReturningCallsGive) {
  TextBuffer out, out_context;
  out.append("head|");
  out_context.append("head|");
  std::string expected = "head|";
  Result kept, kept_context;
  Context context;
  int failures = 0;
  for (const Call& call : Calls()) {
    SCOPED_TRACE(Describe(call));
    const Result returned =
        call.decodes ? decode(call.input, call.options) : encode(call.input, call.options);
    const Result from_context = call.decodes ? context.decode(call.input, call.options)
                                             : context.encode(call.input, call.options);
    EXPECT_EQ(from_context.output, returned.output);
    EXPECT_EQ(from_context.error, returned.error);
    const std::size_t before = out.size();
    const int status = call.decodes ? decode(call.input, call.options, out, kept)
                                    : encode(call.input, call.options, out, kept);
    const int status_context =
        call.decodes ? context.decode(call.input, call.options, out_context, kept_context)
                     : context.encode(call.input, call.options, out_context, kept_context);
    EXPECT_EQ(status, returned.status);
    EXPECT_EQ(status_context, returned.status);
    ExpectSameResult(kept, returned);
    ExpectSameResult(kept_context, returned);
    if (returned.ok()) {
      EXPECT_FALSE(returned.output.empty());
      expected += returned.output;
    } else {
      EXPECT_EQ(returned.output, "");
      EXPECT_EQ(out.size(), before);
      ++failures;
    }
  }
  EXPECT_EQ(out.view(), expected);
  EXPECT_EQ(out_context.view(), expected);
  EXPECT_GE(failures, 10);
}

// Whether the document read has an InvoiceID, for every outcome: set also
// when a later step failed, clear when nothing could be read.
TEST(BulkApi, InvoiceIdOfEveryOutcome) {
  const std::string pay = testing::read_source_file(kDocuments[0]);
  std::string bad_iban = pay;
  bad_iban.replace(bad_iban.find("SK31"), 4, "SK32");
  std::string no_currency = pay;
  no_currency.replace(no_currency.find("<CurrencyCode>EUR"), 17, "<CurrencyCode>");
  std::string too_long = testing::read_source_file("examples/invoice-items-full.xml");
  too_long.replace(too_long.find("30.5 cm"), 7, "30.55 cm");
  const std::string code = encode(pay).output;
  const struct {
    const char* what;
    Result result;
    int status;
    const char* invoice_id;  // null: none
  } kCases[] = {
      {"encoded", encode(pay), 0, "FV-2026-0142"},
      {"encoded with id", encode(pay, {.with_invoice_id = true}), 0, "FV-2026-0142"},
      {"decoded", decode(code), 0, "FV-2026-0142"},
      {"decoded to JSON", decode(code, kJson), 0, "FV-2026-0142"},
      {"rule broken", encode(no_currency), 4, "FV-2026-0142"},
      {"too long", encode(too_long), 7, "FV-2026-0142"},
      {"default reading", encode(bad_iban), 0, "FV-2026-0142"},
      {"refused by strict reading", encode(bad_iban, {.strict = true}), 4, nullptr},
      {"no InvoiceID", encode(testing::read_source_file("examples/pay-standing-order.xml")),
       0, nullptr},
      {"no XML", encode("<Pay>"), 9, nullptr},
      {"no code", decode("ABC"), 8, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result.status, c.status) << c.result.error;
    EXPECT_EQ(c.result.has_invoice_id, c.invoice_id != nullptr);
    EXPECT_EQ(c.result.invoice_id, c.invoice_id != nullptr ? c.invoice_id : "");
  }
}

// One Options value can serve a whole run: each call reads the members that
// concern it and gives what it gives with only those set.
TEST(BulkApi, OneOptionsValueServesEveryCall) {
  const Options all{.form = Form::kJson,
                    .strict = true,
                    .with_invoice_id = true,
                    .qr_format = QrFormat::kSvg,
                    .qr_level = QrLevel::kH,
                    .qr_module_size = 3,
                    .qr_margin = 1};
  const Options reading{.form = Form::kJson, .strict = true};
  const Options qr{.qr_format = QrFormat::kSvg,
                   .qr_level = QrLevel::kH,
                   .qr_module_size = 3,
                   .qr_margin = 1};
  for (const char* path : kDocuments) {
    SCOPED_TRACE(path);
    const std::string code = encode(testing::read_source_file(path)).output;
    const std::string json = decode(code, kJson).output;
    std::string off = json;
    // A member strict reading refuses and default reading skips.
    off.replace(off.find("\"InvoiceID\":"), 12, "\"X\":1,\"InvoiceID\":");
    const std::pair<Result, Result> kSame[] = {
        {encode(json, all), encode(json, {.form = Form::kJson, .strict = true,
                                          .with_invoice_id = true})},
        {decode(code, all), decode(code, kJson)},
        {validate(json, all), validate(json, reading)},
        {validate(off, all), validate(off, reading)},
        {header(code, all), header(code)},
        {render_qr(code, all), render_qr(code, qr)},
        {check(json, all), check(json, reading)},
        {check(off, all), check(off, reading)},
    };
    for (const auto& [got, expected] : kSame) {
      EXPECT_EQ(got.status, expected.status) << expected.error;
      EXPECT_EQ(got.output, expected.output);
      EXPECT_EQ(got.error, expected.error);
      EXPECT_EQ(got.header.type, expected.header.type);
      EXPECT_EQ(got.header.sub_kind, expected.header.sub_kind);
      ASSERT_EQ(got.findings.size(), expected.findings.size());
      for (std::size_t i = 0; i < got.findings.size(); ++i)
        EXPECT_EQ(got.findings[i].message, expected.findings[i].message);
    }
    EXPECT_TRUE(render_qr(code, all).output.starts_with("<?xml"));
    // The member that concerns the call takes effect.
    EXPECT_FALSE(check(off, all).ok());
    EXPECT_NE(check(off, all).status, check(off).status);
  }
}

// Decoding in two steps gives what decoding in one gives, for codes that
// pass and for codes that fail in either step, also when a whole block is
// unpacked before any of it is decoded and when one UnpackedCode is used
// again and again, unpacked by a Context and decoded by another.
TEST(BulkApi, TwoStepDecodingMatchesOneStep) {
  std::vector<std::string> codes = {"", "0", "ABCDEF", "ABCW", "0000",
                                    "00000000000000000000000000"};
  for (const char* path : kDocuments) {
    const std::string code = encode(testing::read_source_file(path)).output;
    ASSERT_FALSE(code.empty()) << path;
    codes.push_back(code);
    codes.push_back(code.substr(0, code.size() - 7));
    // Every position changed: outside the alphabet, and to another letter,
    // which breaks the stream, the checksum or the header.
    for (std::size_t i = 0; i < code.size(); i += 3) {
      std::string changed = code;
      changed[i] = i % 2 == 0 ? 'z' : (code[i] == 'A' ? 'B' : 'A');
      codes.push_back(changed);
    }
  }
  // Intact streams with a header no document has, or values no document
  // takes: failures of the second step.
  codes.push_back(testing::seal_code(0xF0, 0x00, "x"));
  codes.push_back(testing::seal_code(0x10, 0x70, "x"));
  codes.push_back(testing::seal_code(0x00, 0x00, "x\ty"));
  codes.push_back(testing::seal_code(0x00, 0x00, "\x01"));

  std::vector<UnpackedCode> block(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) unpack(codes[i], block[i]);
  Context unpacking;
  UnpackedCode reused;
  std::vector<int> statuses;
  for (const Options& options : {Options{}, kJson}) {
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const std::string& code = codes[i];
      SCOPED_TRACE(code + (options.form == Form::kJson ? " as JSON" : ""));
      TextBuffer one_step, two_steps, again;
      Result one, two, two_again;
      const int status = decode(code, options, one_step, one);
      statuses.push_back(status);
      EXPECT_EQ(decode(block[i], options, two_steps, two), status);
      EXPECT_EQ(two_steps.view(), one_step.view());
      ExpectSameResult(two, one);

      // The first step fails with the status of decoding, or leaves the
      // failure to the second.
      const int first_step = unpacking.unpack(code, reused);
      EXPECT_TRUE(first_step == 0 || first_step == status) << first_step;
      EXPECT_EQ(decode(reused, options, again, two_again), status);
      EXPECT_EQ(again.view(), one_step.view());
      ExpectSameResult(two_again, one);
    }
  }
  // The inputs reach every kind of outcome: both steps' failures and success.
  for (int expected : {0, 1, 2, 3, 4, 8, 9})
    EXPECT_NE(std::count(statuses.begin(), statuses.end(), expected), 0)
        << "no code decoded with status " << expected;

  // One that was never unpacked into, or was moved from, decodes as "".
  const Result empty = decode("");
  UnpackedCode never;
  UnpackedCode moved_to(std::move(never));
  for (const UnpackedCode* unpacked : {&never, &moved_to}) {
    TextBuffer out;
    Result failure;
    EXPECT_EQ(decode(*unpacked, {}, out, failure), empty.status);
    ExpectSameResult(failure, empty);
    EXPECT_TRUE(out.empty());
  }
}

// Reading a field-sequence line's header points at the first byte it cannot
// read, and fails with the error encoding gives for the line.
TEST(BulkApi, SequenceHeaderPositions) {
  const struct {
    const char* line;
    int status;
    std::size_t position;
    int type;
    int sub_kind;
  } kCases[] = {
      {"0\t0\tfields", 0, 4, 0, 0},  {"1\t3\t", 0, 4, 1, 3},
      {"2\t0\tx", 0, 4, 2, 0},       {"3\t0\tx", 5, 2, 0, 0},
      {"0\t1\tx", 5, 2, 0, 0},       {"0x0\tx", 5, 1, 0, 0},
      {"0\t\tx", 5, 3, 0, 0},        {"0\t7\tx", 5, 2, 0, 0},
      {"0\t0x", 5, 3, 0, 0},         {"", 5, 0, 0, 0},
      {"\t0\tx", 5, 3, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    Result read = header(c.line, kSequence);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.position, c.position);
    EXPECT_EQ(read.output, "");
    if (c.status == 0) {
      EXPECT_EQ(read.header.type, c.type);
      EXPECT_EQ(read.header.sub_kind, c.sub_kind);
      EXPECT_EQ(read.error, "");
    } else {
      Result encoded = encode(c.line, kSequence);
      EXPECT_EQ(read.error, encoded.error);
      EXPECT_EQ(read.error_name, "ERROR_BAD_FORMAT");
      EXPECT_EQ(read.subject, encoded.subject);
      EXPECT_EQ(read.message, encoded.message);
    }
  }
  // The line ends at its first NUL.
  EXPECT_EQ(header(std::string("0\t\0\t", 4), kSequence).position, 2u);
  // Read as a code instead, the same text has no header.
  EXPECT_EQ(header("0\t0\tfields").status, decode("0\t0\tfields").status);
}

// The public formatter is the rule the library's own texts follow.
TEST(BulkApi, ErrorTextFollowsTheLibrarysRule) {
  EXPECT_EQ(error_text(12, "Cannot read", " standard input: Is a directory. "),
            "ERROR_STREAM: Cannot read standard input: Is a directory. ");
  EXPECT_EQ(error_text(11, ": Invalid QR quiet zone", " '65': expected 0 to 64. "),
            "ERROR_QR: Invalid QR quiet zone '65': expected 0 to 64. ");
  EXPECT_EQ(error_text(12, "Line is longer than 64 MiB."),
            "ERROR_STREAM: Line is longer than 64 MiB. ");
  EXPECT_EQ(error_text(40, "x", "y"), "ZARNEX_ERROR_UNKNOWNx y");
  // A library failure: its text is the rule applied to its name and subject
  // and the rest of the text.
  Result failed = decode("0");
  ASSERT_FALSE(failed);
  const std::string head = error_text(failed.status, failed.subject, " ");
  EXPECT_EQ(failed.error.substr(0, head.size()), head) << failed.error;
  EXPECT_EQ(failed.error.rfind(failed.error_name, 0), 0u);
}

}  // namespace
}  // namespace zarnex
