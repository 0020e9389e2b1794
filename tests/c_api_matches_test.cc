// The C interface against the C++ one: every call, on every example, on
// spoiled documents and damaged codes, with each option that changes what a
// call gives, gives through zarnex.h what it gives through zarnex.hpp: the
// status, the output, the error whole and in parts, the InvoiceID, the
// header, the position and each finding. One C result serves every call, so
// a field that one call left behind for the next shows here too.
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tool_runner.h"
#include "zarnex/zarnex.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::testing {
namespace {

// These deleters let std::unique_ptr release each C handle through its matching zarnex_*_free
// call, so a handle is still freed when a failed ASSERT leaves a test early.
struct ResultFree {
  void operator()(zarnex_result* r) const { zarnex_result_free(r); }
};
struct ContextFree {
  void operator()(zarnex_context* c) const { zarnex_context_free(c); }
};
struct UnpackedFree {
  void operator()(zarnex_unpacked* u) const { zarnex_unpacked_free(u); }
};

// Starts from zarnex_options_init so that size and every member not copied below keep the C
// defaults; the enums are cast because the C struct carries them as plain ints.
zarnex_options c_options(const Options& options) {
  zarnex_options c;
  zarnex_options_init(&c);
  c.form = static_cast<int>(options.form);
  c.strict = options.strict;
  c.with_invoice_id = options.with_invoice_id;
  c.qr_format = static_cast<int>(options.qr_format);
  c.qr_level = static_cast<int>(options.qr_level);
  c.qr_module_size = options.qr_module_size;
  c.qr_margin = options.qr_margin;
  return c;
}

// Every field of @a c equals that of @a cxx; @a status is what the C call
// returned.
void expect_same(const Result& cxx, int status, const zarnex_result* c) {
  // The returned status and the status stored in the result are checked separately, since a call
  // could return one value and record another.
  EXPECT_EQ(status, cxx.status);
  EXPECT_EQ(zarnex_result_status(c), cxx.status);
  std::size_t length = 0;
  const char* output = zarnex_result_output(c, &length);
  // Comparing through a string_view of the reported length lets binary output with embedded NULs,
  // such as PNG bytes, compare whole; the next check still requires a NUL just past the end.
  EXPECT_EQ(std::string_view(output, length), cxx.output);
  EXPECT_EQ(output[length], '\0');
  EXPECT_EQ(zarnex_result_error(c), cxx.error);
  EXPECT_EQ(zarnex_result_error_name(c), cxx.error_name);
  EXPECT_EQ(zarnex_result_subject(c), cxx.subject);
  EXPECT_EQ(zarnex_result_message(c), cxx.message);
  const char* id = zarnex_result_invoice_id(c);
  // A NULL id stands for no InvoiceID, so the text is compared only when both sides say one is
  // present.
  EXPECT_EQ(id != nullptr, cxx.has_invoice_id);
  if (id != nullptr) {
    EXPECT_EQ(id, cxx.invoice_id);
  }
  // Seeded with -1 so that a field the accessor fails to write shows up as a mismatch rather than
  // as a chance match with zero.
  int type = -1, version = -1, sub_kind = -1;
  zarnex_result_header(c, &type, &version, &sub_kind);
  EXPECT_EQ(type, cxx.header.type);
  EXPECT_EQ(version, cxx.header.version);
  EXPECT_EQ(sub_kind, cxx.header.sub_kind);
  EXPECT_EQ(zarnex_result_position(c), cxx.position);
  // ASSERT rather than EXPECT: when the counts differ, it returns from this helper before the loop
  // asks the C result for indices it does not have.
  ASSERT_EQ(zarnex_result_finding_count(c), cxx.findings.size());
  for (std::size_t i = 0; i < cxx.findings.size(); ++i) {
    SCOPED_TRACE("finding " + std::to_string(i));
    const Finding& want = cxx.findings[i];
    zarnex_finding got{};
    ASSERT_EQ(zarnex_result_finding(c, i, &got), 0);
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.line, want.line);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.error_name, want.error_name);
    EXPECT_EQ(got.subject, want.subject);
    EXPECT_EQ(got.message, want.message);
    EXPECT_EQ(got.severity, static_cast<int>(want.severity));
  }
}

// own_ and kept_ are created once per test and never cleared, so every comparison also checks that
// the C call overwrote whatever the previous call left in the same result.
class CApiMatches : public ::testing::Test {
 protected:
  // Each call through both interfaces: the C one with a context and with
  // the thread's own, against Context and the free functions.
  void encode(std::string_view input, const Options& options) {
    // The first pair runs the free function against a NULL context, which uses the thread's own
    // state, into own_; the second runs Context against c_context_ into kept_.
    const zarnex_options c = c_options(options);
    expect_same(zarnex::encode(input, options),
                zarnex_encode(nullptr, input.data(), input.size(), &c, own_.get()),
                own_.get());
    expect_same(context_.encode(input, options),
                zarnex_encode(c_context_.get(), input.data(), input.size(), &c,
                              kept_.get()),
                kept_.get());
  }
  void decode(std::string_view input, const Options& options) {
    const zarnex_options c = c_options(options);
    // Kept aside because the final two-step comparison is held against this one-step result.
    const Result cxx = zarnex::decode(input, options);
    expect_same(cxx, zarnex_decode(nullptr, input.data(), input.size(), &c, own_.get()),
                own_.get());
    expect_same(context_.decode(input, options),
                zarnex_decode(c_context_.get(), input.data(), input.size(), &c,
                              kept_.get()),
                kept_.get());
    // Two steps, each with a context or without.
    UnpackedCode unpacked;
    // unpacked_ is reused from call to call, so the unpack status and everything decoded from it
    // must not depend on the code unpacked before.
    const int cxx_unpack = zarnex::unpack(input, unpacked);
    EXPECT_EQ(zarnex_unpack(nullptr, input.data(), input.size(), unpacked_.get()),
              cxx_unpack);
    // The C++ two-step decode writes into a TextBuffer rather than into the Result, so the text is
    // copied into two_step.output to make the results comparable.
    TextBuffer out;
    Result two_step;
    zarnex::decode(unpacked, options, out, two_step);
    two_step.output = std::string(out.view());
    // The context use crosses over here: the second step with c_context_ goes into own_ against
    // the C++ two-step, and the second step without a context goes into kept_ against the one-step
    // decode, so the two steps must equal one step.
    expect_same(two_step,
                zarnex_decode_unpacked(c_context_.get(), unpacked_.get(), &c,
                                       own_.get()),
                own_.get());
    expect_same(cxx, zarnex_decode_unpacked(nullptr, unpacked_.get(), &c, kept_.get()),
                kept_.get());
  }
  // context_call is a pointer to a member of Context and is invoked through .* on context_; c_call
  // is one of the C entry points that share the signature (context, data, size, options, result).
  template <typename CxxCall, typename ContextCall, typename CCall>
  void plain(std::string_view input, const Options& options, CxxCall cxx_call,
             ContextCall context_call, CCall c_call) {
    const zarnex_options c = c_options(options);
    expect_same(cxx_call(input, options),
                c_call(nullptr, input.data(), input.size(), &c, own_.get()),
                own_.get());
    expect_same((context_.*context_call)(input, options),
                c_call(c_context_.get(), input.data(), input.size(), &c, kept_.get()),
                kept_.get());
  }
  void check(std::string_view input, const Options& options) {
    plain(input, options, [](auto i, auto& o) { return zarnex::check(i, o); },
          &Context::check, zarnex_check);
  }
  void validate(std::string_view input, const Options& options) {
    plain(input, options, [](auto i, auto& o) { return zarnex::validate(i, o); },
          &Context::validate, zarnex_validate);
  }
  void header(std::string_view input, const Options& options) {
    plain(input, options, [](auto i, auto& o) { return zarnex::header(i, o); },
          &Context::header, zarnex_header);
  }
  void render_qr(std::string_view input, const Options& options) {
    plain(input, options, [](auto i, auto& o) { return zarnex::render_qr(i, o); },
          &Context::render_qr, zarnex_render_qr);
  }

  // Every call a document goes through, with each option of the reading.
  void document(std::string_view text, Form form) {
    // Four combinations of strict and InvoiceID. check, validate and header run only with
    // InvoiceID off, so each runs twice per document while encode runs all four times.
    for (bool strict : {false, true}) {
      for (bool with_id : {false, true}) {
        Options options;
        options.form = form;
        options.strict = strict;
        options.with_invoice_id = with_id;
        SCOPED_TRACE(std::string("strict ") + (strict ? "on" : "off") +
                     ", InvoiceID " + (with_id ? "on" : "off"));
        encode(text, options);
        if (with_id) continue;
        check(text, options);
        validate(text, options);
        header(text, options);
      }
    }
  }

  // Every call a code goes through.
  void code(std::string_view text) {
    // A code is decoded, and its header read, once for the XML form and once for the JSON form;
    // rendering uses default options.
    for (Form form : {Form::kXml, Form::kJson}) {
      Options options;
      options.form = form;
      decode(text, options);
      header(text, options);
    }
    render_qr(text, {});
  }

  std::unique_ptr<zarnex_result, ResultFree> own_{zarnex_result_new()};
  std::unique_ptr<zarnex_result, ResultFree> kept_{zarnex_result_new()};
  std::unique_ptr<zarnex_context, ContextFree> c_context_{zarnex_context_new()};
  std::unique_ptr<zarnex_unpacked, UnpackedFree> unpacked_{zarnex_unpacked_new()};
  Context context_;
};

// The damaged forms of a code: a character changed at a few places (the
// header, the middle, the checksum), cut short, lower case, empty.
std::vector<std::string> damaged(const std::string& code) {
  std::vector<std::string> codes;
  for (std::size_t at : {std::size_t{0}, std::size_t{2}, code.size() / 2,
                         code.size() - 1}) {
    std::string changed = code;
    // Every chosen position really changes: 'A' becomes 'B' and anything else becomes 'A'. For a
    // ten-character code the positions are 0, 2, 5 and 9.
    changed[at] = changed[at] == 'A' ? 'B' : 'A';
    codes.push_back(changed);
  }
  // Two truncations, to half the length and to three characters.
  codes.push_back(code.substr(0, code.size() / 2));
  codes.push_back(code.substr(0, 3));
  std::string lower = code;
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  codes.push_back(lower);
  codes.push_back("");
  codes.push_back("0!");
  return codes;
}

TEST_F(CApiMatches, EveryExampleAndItsCode) {
  // Only .xml files count; each needs a JSON twin with the same stem, so "invoice.xml" gives stem
  // "invoice" and reads "examples/json/invoice.json".
  for (const std::string& name : folder_names(ZARNEX_SOURCE_DIR "/examples")) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
    SCOPED_TRACE(name);
    const std::string xml = read_source_file("examples/" + name);
    document(xml, Form::kXml);
    const std::string stem = name.substr(0, name.size() - 4);
    document(read_source_file("examples/json/" + stem + ".json"), Form::kJson);
    // Encoded with default options; the test stops for this example if encoding fails, since every
    // step that follows needs the code.
    const Result made = zarnex::encode(xml);
    ASSERT_TRUE(made.ok()) << made.error;
    code(made.output);
    for (const std::string& bad : damaged(made.output)) {
      SCOPED_TRACE("damaged code " + bad);
      code(bad);
    }
  }
}

TEST_F(CApiMatches, FieldSequenceLines) {
  std::istringstream lines(read_source_file("examples/sequences.txt"));
  std::string line;
  // The hand-written malformed lines come first, followed by every line of sequences.txt, and each
  // is read as a document in Form::kSequence.
  const std::vector<std::string> bad = {"", "0\t0\t", "3\t0\t", "1\t9\tX",
                                        "0\t0", "2\t1\tF1", "x"};
  std::vector<std::string> all = bad;
  while (std::getline(lines, line)) all.push_back(line);
  for (const std::string& text : all) {
    SCOPED_TRACE(text);
    document(text, Form::kSequence);
  }
}

TEST_F(CApiMatches, SpoiledDocuments) {
  const std::string several = read_source_file("examples/pay-several.xml");
  const std::string invoice = read_source_file("examples/invoice.xml");
  // Replaces only the first occurrence. If an example changes so the target is gone, EXPECT_NE
  // reports it and the text comes back unchanged.
  auto spoil = [](std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // The spoilings are a comma as decimal mark, an IBAN with its last digit changed, a renamed
  // type, an unknown element, an impossible day of the month, a document cut in half, mismatched
  // tags and the empty document.
  const std::vector<std::string> xml = {
      spoil(several, "<Amount>18.5</Amount>", "<Amount>12,50</Amount>"),
      spoil(several, "<IBAN>SK3112000000198742637541</IBAN>",
            "<IBAN>SK3112000000198742637542</IBAN>"),
      spoil(several, "paymentorder", "banktransfer"),
      spoil(several, "<Payments>", "<Payments><Unknown>1</Unknown>"),
      spoil(invoice, "<IssueDate>2026-12-07</IssueDate>",
            "<IssueDate>2026-02-30</IssueDate>"),
      several.substr(0, several.size() / 2),
      "<Pay></Bay>",
      "",
  };
  for (const std::string& text : xml) {
    SCOPED_TRACE(text.substr(0, 200));
    document(text, Form::kXml);
  }
  // Bad JSON: an amount that is not a number, a text cut off after a key, an unknown type, and an
  // array as the root.
  for (const std::string_view json :
       {R"({"type":"Pay","Payments":[{"Amount":"x"}]})", R"({"type":)",
        R"({"type":"Nope"})", R"([1,2])"}) {
    SCOPED_TRACE(json);
    document(json, Form::kJson);
  }
}

TEST_F(CApiMatches, QrOptions) {
  const Result made = zarnex::encode(read_source_file("examples/pay-one-off.xml"));
  ASSERT_TRUE(made.ok());
  for (QrFormat format : {QrFormat::kSvg, QrFormat::kPng}) {
    // Each size is paired with margin 65 - size, except 5, which gets 0: so 0/65, 1/64, 5/0, 64/1
    // and 65/0. The level is size % 4, giving 0, 1, 1, 0 and 1. The extremes 0 and 65 are included
    // on purpose.
    for (int size : {0, 1, 5, 64, 65}) {
      Options options;
      options.qr_format = format;
      options.qr_module_size = size;
      options.qr_margin = size == 5 ? 0 : 65 - size;
      options.qr_level = static_cast<QrLevel>(size % 4);
      render_qr(made.output, options);
    }
  }
  Options bad_level;
  // A level outside the enum's range, passed through the cast.
  bad_level.qr_level = static_cast<QrLevel>(7);
  render_qr(made.output, bad_level);
  // A valid code with trailing characters appended.
  render_qr(std::string(made.output) + "abc", {});
}

}  // namespace
}  // namespace zarnex::testing
