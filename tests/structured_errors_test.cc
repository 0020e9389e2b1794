// Errors in parts through the public C++ and C interfaces: one failure of
// every error code the library raises, with its name, subject and text; the
// validate-only calls.
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/tool_runner.h"
#include "zarnex/zarnex.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::testing {
namespace {

// A code of @a xml with one character changed so that decoding fails with
// @a wanted (the first position, from the end, that does).
std::string damaged_code(const std::string& xml, Error wanted) {
  // The loop runs i from the last index down to 8, so the first eight characters are never
  // changed. Each try flips one character: '0' becomes '1', and anything else becomes '0'.
  const std::string code = encode(xml).output;
  for (std::size_t i = code.size(); i-- > 8;) {
    std::string changed = code;
    changed[i] = changed[i] == '0' ? '1' : '0';
    if (decode(changed).code() == wanted) return changed;
  }
  // An empty string means no single flip produced the wanted error; the caller asserts against
  // that.
  return {};
}

// The error text less its name and the ": " after it (ERROR_QR's subjects
// bring their own).
std::string without_name(const Result& result) {
  // If the text does not begin with the name, a marker text comes back instead, which makes the
  // message comparison fail visibly.
  std::string_view text = result.error;
  if (!text.starts_with(result.error_name)) return "(text without its name)";
  text.remove_prefix(result.error_name.size());
  // For example, "ERROR_CHECKSUM: Checksum mismatch. " becomes "Checksum mismatch. ".
  if (text.starts_with(": ")) text.remove_prefix(2);
  return std::string(text);
}

// One expected failure: a label for the trace, the call's result, its status and name, and the
// exact subject, or nullptr when the subject is only checked to be non-empty and inside the
// message.
struct Failure {
  const char* what;
  Result result;
  int status;
  const char* name;
  const char* subject;
};

TEST(StructuredErrors, EveryRaisedCodeHasItsNameSubjectAndMessage) {
  const std::string pay = read_source_file("examples/pay-one-off.xml");
  std::string no_currency = pay;
  // The 15 added to the end position is the length of "</CurrencyCode>", so the whole element is
  // removed, tags included.
  no_currency.erase(no_currency.find("<CurrencyCode>"),
                    no_currency.find("</CurrencyCode>") + 15 -
                        no_currency.find("<CurrencyCode>"));
  std::string too_long = read_source_file("examples/invoice-items-full.xml");
  // The 7-character "30.5 cm" becomes the 8-character "30.55 cm". The test expects this one extra
  // character to push the code past its sequence limit.
  too_long.replace(too_long.find("30.5 cm"), 7, "30.55 cm");
  const std::string checksum = damaged_code(pay, Error::kChecksum);
  const std::string compression = damaged_code(pay, Error::kCompression);
  ASSERT_FALSE(checksum.empty());
  ASSERT_FALSE(compression.empty());
  const Options sequence{.form = Form::kSequence};

  // The rows cover statuses -2, 1 to 5, 7, 8, 9, 11 and 13, and several calls (encode, decode,
  // header, validate, render_qr) share a code.
  const Failure failures[] = {
      {"unknown root", encode("<pay/>"), -2, "ERROR_NULL_POINTER",
       "Document cannot be null. "},
      {"no InvoiceID",
       encode(read_source_file("examples/pay-standing-order.xml"),
              {.with_invoice_id = true}),
       -2, "ERROR_NULL_POINTER", "InvoiceID"},
      {"lower case", decode("00ab"), 1, "ERROR_BASE32HEX", "Invalid base32hex string. "},
      {"checksum", decode(checksum), 2, "ERROR_CHECKSUM", "Checksum mismatch. "},
      {"compression", decode(compression), 3, "ERROR_COMPRESSION", nullptr},
      {"no currency", encode(no_currency), 4, "ERROR_INVALID_VALUE", "CurrencyCode"},
      {"prefix", encode("9\t0\tX", sequence), 5, "ERROR_BAD_FORMAT", nullptr},
      {"prefix header", header("9\t0\tX", sequence), 5, "ERROR_BAD_FORMAT", nullptr},
      {"too long", encode(too_long), 7, "ERROR_SEQUENCE_LIMIT_EXCEEDED",
       "Sequence limit exceeded."},
      {"short code", decode("ABC"), 8, "ERROR_UNKNOWN_DOCUMENT", "Header not found. "},
      {"short header", header("A"), 8, "ERROR_UNKNOWN_DOCUMENT", "Header not found. "},
      {"broken XML", encode("<Pay>"), 9, "ERROR_XML", nullptr},
      {"validated XML", validate("<Pay>"), 9, "ERROR_XML", nullptr},
      {"QR", render_qr("not a code"), 11, "ERROR_QR", nullptr},
      {"QR option", render_qr("0ABC", {.qr_margin = 65}), 11, "ERROR_QR", nullptr},
      {"JSON", encode("[1]", {.form = Form::kJson}), 13, "ERROR_JSON", nullptr},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(f.result.status, f.status);
    // The enum from code() and the integer status must agree.
    EXPECT_EQ(static_cast<int>(f.result.code()), f.status);
    EXPECT_EQ(f.result.error_name, f.name);
    // The free error_name function maps the status to the same name that the result carries.
    EXPECT_EQ(std::string(error_name(f.status)), f.name);
    EXPECT_TRUE(f.result.output.empty());
    // The text is the name and the message, and the message holds the
    // subject.
    EXPECT_EQ(f.result.message, without_name(f.result)) << f.result.error;
    EXPECT_FALSE(f.result.subject.empty());
    EXPECT_NE(f.result.message.find(f.result.subject), std::string::npos)
        << f.result.error;
    if (f.subject != nullptr) {
      EXPECT_EQ(f.result.subject, f.subject);
    }
    // Findings belong to check, so none of these calls fills them.
    EXPECT_TRUE(f.result.findings.empty());
  }
  // A margin of 65 is one past the accepted range of 0 to 64.
  EXPECT_EQ(render_qr("0ABC", {.qr_margin = 65}).message,
            "Invalid QR quiet zone '65': expected a whole number of modules from 0 "
            "to 64. ");
  // Status 0 has an empty name. Values just past either end of the named range, 16 and -5, map to
  // ZARNEX_ERROR_UNKNOWN.
  EXPECT_EQ(std::string(error_name(0)), "");
  EXPECT_EQ(std::string(error_name(12)), "ERROR_STREAM");
  EXPECT_EQ(std::string(error_name(13)), "ERROR_JSON");
  EXPECT_EQ(std::string(error_name(14)), "ERROR_SCAN");
  EXPECT_EQ(std::string(error_name(-4)), "ERROR_NO_MEMORY");
  EXPECT_EQ(std::string(error_name(15)), "ERROR_PDF");
  EXPECT_EQ(std::string(error_name(16)), "ZARNEX_ERROR_UNKNOWN");
  EXPECT_EQ(std::string(error_name(-5)), "ZARNEX_ERROR_UNKNOWN");

  // A success carries no error parts.
  Result ok = encode(pay);
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.code(), Error::kOk);
  EXPECT_TRUE(ok.error.empty());
  EXPECT_TRUE(ok.error_name.empty());
  EXPECT_TRUE(ok.subject.empty());
  EXPECT_TRUE(ok.message.empty());
}

// A result of the C interface, released with its texts.
using CResult = std::unique_ptr<zarnex_result, void (*)(zarnex_result*)>;

// The result is released through zarnex_result_free when the unique_ptr goes out of scope.
CResult c_result() { return CResult(zarnex_result_new(), zarnex_result_free); }

// Each text part of the C result must equal the matching field of the C++ result for the same
// input.
void ExpectSameParts(const zarnex_result* c, const Result& cpp) {
  EXPECT_EQ(zarnex_result_status(c), cpp.status);
  EXPECT_EQ(std::string(zarnex_result_error(c)), cpp.error);
  EXPECT_EQ(std::string(zarnex_result_error_name(c)), cpp.error_name);
  EXPECT_EQ(std::string(zarnex_result_subject(c)), cpp.subject);
  EXPECT_EQ(std::string(zarnex_result_message(c)), cpp.message);
}

TEST(StructuredErrors, TheCInterfaceGivesTheSameParts) {
  std::string pay = read_source_file("examples/pay-one-off.xml");
  // The 14-character opening tag is replaced by itself plus 'X', so the currency value gains a
  // leading X, e.g. XEUR.
  pay.replace(pay.find("<CurrencyCode>"), 14, "<CurrencyCode>X");
  CResult result = c_result();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(zarnex_encode(nullptr, pay.data(), pay.size(), nullptr, result.get()),
            ZARNEX_ERROR_INVALID_VALUE);
  ExpectSameParts(result.get(), encode(pay));
  EXPECT_EQ(std::string(zarnex_result_subject(result.get())), "CurrencyCode");
  EXPECT_EQ(std::string(zarnex_error_name(ZARNEX_ERROR_INVALID_VALUE)),
            "ERROR_INVALID_VALUE");

  // Each call refills the result it is given.
  EXPECT_EQ(zarnex_decode(nullptr, "ABC", 3, nullptr, result.get()),
            ZARNEX_ERROR_UNKNOWN_DOCUMENT);
  ExpectSameParts(result.get(), decode("ABC"));
  // "00ab" fails as base32hex because of its lower-case letters; here the subject is the whole
  // fixed text.
  EXPECT_EQ(zarnex_header(nullptr, "00ab", 4, nullptr, result.get()),
            ZARNEX_ERROR_BASE32HEX);
  EXPECT_EQ(std::string(zarnex_result_subject(result.get())),
            "Invalid base32hex string. ");
  zarnex_options sequence;
  // The options are initialised before form is set, so every other field keeps its default.
  zarnex_options_init(&sequence);
  sequence.form = ZARNEX_FORM_SEQUENCE;
  EXPECT_EQ(zarnex_validate(nullptr, "9\t0\tX", 5, &sequence, result.get()),
            ZARNEX_ERROR_BAD_FORMAT);
  ExpectSameParts(result.get(), validate("9\t0\tX", {.form = Form::kSequence}));
  EXPECT_EQ(std::string(zarnex_error_name(ZARNEX_ERROR_STREAM)), "ERROR_STREAM");
  EXPECT_EQ(std::string(zarnex_error_name(ZARNEX_ERROR_QR)), "ERROR_QR");
}

TEST(Validate, ChecksWithoutEncoding) {
  const Options json{.form = Form::kJson};
  for (const char* example : {"pay-several", "invoice", "credit-note",
                              "invoice-items-full"}) {
    const std::string xml =
        read_source_file(std::string("examples/") + example + ".xml");
    Result checked = validate(xml);
    EXPECT_TRUE(checked.ok()) << example << ": " << checked.error;
    // Validation only checks, so a success leaves output empty.
    EXPECT_TRUE(checked.output.empty());
    const std::string as_json =
        read_source_file(std::string("examples/json/") + example + ".json");
    EXPECT_TRUE(validate(as_json, json).ok()) << example;
    CResult result = c_result();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(zarnex_validate(nullptr, xml.data(), xml.size(), nullptr, result.get()), 0);
  }
  // The first broken rule, as encoding reports it, in either form.
  std::string no_iban = read_source_file("examples/pay-one-off.xml");
  // The 7 added is the length of "</IBAN>", so the whole element is removed, tags included.
  no_iban.erase(no_iban.find("<IBAN>"),
                no_iban.find("</IBAN>") + 7 - no_iban.find("<IBAN>"));
  std::string no_iban_json = read_source_file("examples/json/pay-one-off.json");
  const std::size_t iban = no_iban_json.find("\"IBAN\":");
  ASSERT_NE(iban, std::string::npos);
  // Erasing through the next comma removes the key, its value and the separator, so the JSON stays
  // well formed.
  no_iban_json.erase(iban, no_iban_json.find(',', iban) + 1 - iban);
  const struct {
    std::string document;
    Options options;
  } kMissing[] = {{no_iban, {}}, {no_iban_json, json}};
  for (const auto& c : kMissing) {
    Result checked = validate(c.document, c.options);
    Result encoded = encode(c.document, c.options);
    EXPECT_EQ(checked.status, 4) << c.document;
    // Validate must report the same first failure as encode, with the same status, text, subject
    // and message.
    EXPECT_EQ(checked.status, encoded.status);
    EXPECT_EQ(checked.error, encoded.error);
    EXPECT_EQ(checked.subject, encoded.subject);
    EXPECT_EQ(checked.message, encoded.message);
  }
  // Broken syntax maps to the form's own error: ERROR_XML for XML and ERROR_JSON for JSON.
  EXPECT_EQ(validate("<Pay").code(), Error::kXml);
  EXPECT_EQ(validate("{", json).code(), Error::kJson);

  // Validation alone does not write the code, so the length limit of the
  // code is not its business.
  std::string too_long = read_source_file("examples/invoice-items-full.xml");
  too_long.replace(too_long.find("30.5 cm"), 7, "30.55 cm");
  EXPECT_TRUE(validate(too_long).ok());
  EXPECT_EQ(encode(too_long).code(), Error::kSequenceLimitExceeded);

  // Field sequences: every line of the examples, and a broken one.
  const Options sequence{.form = Form::kSequence};
  const std::string lines = read_source_file("examples/sequences.txt");
  std::size_t start = 0;
  // Empty lines are skipped, and a final line without a trailing newline is taken up to the end of
  // the text.
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(start, end - start);
    if (!line.empty()) {
      EXPECT_TRUE(validate(line, sequence).ok()) << line;
      EXPECT_TRUE(encode(line, sequence).ok()) << line;
    }
    start = end + 1;
  }
  // Validate and encode must refuse this field sequence with the same code.
  Result bad = validate("0\t0\tID\t1\t1\t10\tXX", sequence);
  EXPECT_EQ(bad.code(), encode("0\t0\tID\t1\t1\t10\tXX", sequence).code());
  EXPECT_FALSE(bad.ok());
}

}  // namespace
}  // namespace zarnex::testing
