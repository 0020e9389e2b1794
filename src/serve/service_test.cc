/*
 * Tests of the service's endpoints, of the bulk line stream and of the stamp preview. A fixture
 * builds one Service with a 16 KiB body limit and a 64 KiB bulk limit, then drives it through
 * refuse() for header-and-query refusals and through handle() for whole answers. Most expectations
 * come from calling the library directly, such as encode, decode and render_qr, and comparing its
 * output with the HTTP body. So these tests check how the service wraps the library, not the
 * library's own results.
 */
#include "serve/service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "serve/bulk.h"
#include "serve/stamp.h"
#include "zarnex/zarnex.hpp"

namespace zarnex::serve {
namespace {

// Reads the file whole and in binary; a file that cannot be opened gives an empty string rather
// than a failure, so a missing example surfaces later as a wrong answer.
std::string example(const std::string& name) {
  std::ifstream in(std::string(ZARNEX_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ServiceTest : public ::testing::Test {
 protected:
  // The path, Content-Type and Accept go in as views, so the strings they point to must outlive
  // the handle() call; the body and query are moved in.
  Response post(std::string_view path, std::string body, std::string_view content_type,
                std::string_view accept = "",
                std::vector<std::pair<std::string, std::string>> query = {}) {
    Request request{"POST", path, content_type, accept, std::move(query), std::move(body)};
    return service_.handle(request);
  }
  // Returns the first header with that name, or an empty string, so an absent header and an empty
  // one look the same to the tests.
  std::string header(const Response& response, std::string_view name) {
    for (const auto& [n, v] : response.headers)
      if (n == name) return v;
    return "";
  }

  // Declared before service_ so that it is built first: the Service holds a reference to it.
  Metrics metrics_;
  // 16384 bytes for ordinary bodies and 65536 for large ones; the worker limits and program keep
  // their defaults.
  Service service_{Limits{1024 * 16, 1024 * 64}, metrics_};
};

// Each step fixes one fault, so the next check in order shows: method 405, Content-Type 415,
// Accept 406, length 413 (1 GiB over 16 KiB), then the unknown query argument "x" 400.
TEST_F(ServiceTest, RefusalsComeInOrderBeforeTheBodyIsRead) {
  Request request{"GET", "/v1/encode", "text/html", "image/gif", {{"x", "1"}}, ""};
  // The method is wrong before the types are.
  EXPECT_EQ(service_.refuse(request, 1u << 30)->status, 405);
  request.method = "POST";
  EXPECT_EQ(service_.refuse(request, 1u << 30)->status, 415);
  request.content_type = "application/xml";
  EXPECT_EQ(service_.refuse(request, 1u << 30)->status, 406);
  request.accept = "application/json";
  EXPECT_EQ(service_.refuse(request, 1u << 30)->status, 413);
  EXPECT_EQ(service_.refuse(request, 100)->status, 400);
  request.query.clear();
  EXPECT_FALSE(service_.refuse(request, 100).has_value());
  // An unknown length, as with a chunked body, is not refused here.
  EXPECT_FALSE(service_.refuse(request, std::nullopt).has_value());
  // Paths match exactly, so a trailing slash names no route.
  request.path = "/v1/encode/";
  EXPECT_EQ(service_.refuse(request, 100)->status, 404);
}

// Each route's record decides its refusals: the types it reads and
// answers, its query arguments and its body limit (16 KiB, or 64 KiB for
// bulk bodies and those for the workers).
TEST_F(ServiceTest, EachRouteRefusesByItsRecord) {
  // One request checked by refuse() alone; status 0 means it returned nullopt.
  struct Case {
    std::string_view path;
    std::string_view content_type;
    std::string_view accept;
    std::vector<std::pair<std::string, std::string>> query;
    std::size_t length;
    int status;  // 0: none
  };
  const std::string_view form = "multipart/form-data; boundary=b";
  // Stamp takes 60000 bytes because its limit is the large one, but 70000 exceeds 65536 and gets
  // 413, while encode refuses 20000 against 16384. An empty Content-Type is refused by stamp but
  // taken by decode and bulk decode. Query values are checked here as well: page 0, a non-numeric
  // "at", 10001, a fractional size and an unknown preview form are each a 400.
  const Case cases[] = {
      {"/v1/stamp", form, "application/pdf", {{"page", "last"}, {"at", "1.5,2"}}, 60000, 0},
      {"/v1/stamp", form, "image/png", {{"preview", "png"}, {"read_back", "no"}}, 100, 0},
      {"/v1/stamp", form, "", {{"size", "300"}, {"strict", "true"}, {"page", "new"}}, 100, 0},
      {"/v1/stamp", form, "", {}, 70000, 413},
      {"/v1/stamp", "application/pdf", "", {}, 100, 415},
      {"/v1/stamp", "", "", {}, 100, 415},
      {"/v1/stamp", form, "application/json", {}, 100, 406},
      {"/v1/stamp", form, "", {{"form", "json"}}, 100, 400},
      {"/v1/stamp", form, "", {{"page", "0"}}, 100, 400},
      {"/v1/stamp", form, "", {{"at", "auto,1"}}, 100, 400},
      {"/v1/stamp", form, "", {{"at", "10001,1"}}, 100, 400},
      {"/v1/stamp", form, "", {{"size", "9.9"}}, 100, 400},
      {"/v1/stamp", form, "", {{"preview", "svg"}}, 100, 400},
      {"/v1/scan", "image/png", "", {{"form", "json"}}, 60000, 0},
      {"/v1/scan", "image/png", "", {{"page", "1"}}, 100, 400},
      {"/v1/bulk/decode", "", "application/jsonl", {}, 60000, 0},
      {"/v1/encode", "text/tab-separated-values", "text/plain", {}, 20000, 413},
      {"/v1/decode", "", "text/xml", {}, 100, 0},
      {"/v1/qr", "text/plain", "image/svg+xml", {{"margin", "0"}}, 100, 0},
      {"/v1/check", "application/json", "text/plain", {}, 100, 406},
      {"/metrics", "", "text/plain", {}, 0, 0},
      {"/page.js", "", "text/html", {}, 0, 0},
  };
  for (const Case& c : cases) {
    // Only the /v1/ routes take POST here; the rest are fetched with GET and no body.
    const bool post = c.path.starts_with("/v1/");
    Request request{post ? "POST" : "GET", c.path, c.content_type, c.accept, c.query, ""};
    const std::optional<Response> refusal = service_.refuse(request, c.length);
    EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.path << " " << c.content_type;
  }
  // The 415 names the types the route reads.
  Request request{"POST", "/v1/stamp", "text/plain", "", {}, ""};
  EXPECT_NE(service_.refuse(request, 1)->body.find("expected multipart/form-data."),
            std::string::npos);
  // Stamp holds a worker slot and bulk encode a bulk slot, which is why both get the larger limit.
  EXPECT_EQ(Service::route("/v1/stamp")->slot, BodySlot::kWorker);
  EXPECT_EQ(Service::route("/v1/bulk/encode")->slot, BodySlot::kBulk);
  EXPECT_EQ(Service::route("/v1/encode")->slot, BodySlot::kNone);
}

// decode("0") fails in the library, and the service answers 422 problem+json with the library's
// own error name, both in the field and in the body.
TEST_F(ServiceTest, ProblemsAreProblemJsonWithTheirName) {
  const Response response = post("/v1/decode", "0", "text/plain");
  EXPECT_EQ(response.status, 422);
  EXPECT_EQ(response.content_type, "application/problem+json");
  EXPECT_EQ(response.error_name, decode("0").error_name);
  EXPECT_NE(response.body.find("\"error_name\":\"" + response.error_name + "\""),
            std::string::npos);
  // A method the route does not take answers 405, and the Allow header lists the methods it does
  // take.
  const Response method = service_.handle(Request{"PUT", "/health", "", "", {}, ""});
  EXPECT_EQ(method.status, 405);
  EXPECT_EQ(header(method, "Allow"), "GET, HEAD");
  EXPECT_EQ(method.error_name, "METHOD_NOT_ALLOWED");
}

// Encoding reports what reading dropped, as check does, and the code and
// status stay those of encode; a document without such findings answers as
// before.
TEST_F(ServiceTest, EncodeWarnsOfWhatReadingDropped) {
  const std::string clean = example("pay-one-off.xml");
  std::string misspelt = clean;
  // The 8 characters of "<Amount>" are replaced, so the real amount stays and an unknown element
  // comes before it; reading drops that element, so encoding still succeeds, with one warning.
  misspelt.replace(misspelt.find("<Amount>"), 8, "<Amout>1</Amout><Amount>");
  const Result expected = encode(misspelt);
  ASSERT_TRUE(expected.ok()) << expected.error;
  Response text = post("/v1/encode", misspelt, "application/xml");
  EXPECT_EQ(text.status, 200);
  EXPECT_EQ(text.body, expected.output);
  EXPECT_EQ(header(text, "X-Zarnex-Warnings"), "1");
  Response json = post("/v1/encode", misspelt, "application/xml", "application/json");
  EXPECT_EQ(json.status, 200);
  // The code comes first in the JSON, then the warnings, with the path of the dropped element.
  EXPECT_EQ(json.body.rfind("{\"code\":\"" + expected.output + "\",", 0), 0u) << json.body;
  EXPECT_NE(json.body.find("\",\"warnings\":[{\"path\":\"Payments/Payment[1]/Amout\""),
            std::string::npos);
  EXPECT_NE(json.body.find("Amout"), std::string::npos);
  // Without findings there is no warnings header and no warnings key.
  EXPECT_EQ(header(post("/v1/encode", clean, "application/xml"), "X-Zarnex-Warnings"), "");
  EXPECT_EQ(post("/v1/encode", clean, "application/xml", "application/json").body.find("warnings"),
            std::string::npos);
}

// Decode takes the code as text or in the shape encode answers in.
TEST_F(ServiceTest, DecodeTakesTheCodeAsJson) {
  const std::string code = encode(example("pay-one-off.xml")).output;
  const Response text = post("/v1/decode", code, "text/plain");
  ASSERT_EQ(text.status, 200);
  // The code inside JSON is trimmed like text: a leading space and an escaped newline do not
  // change the answer.
  EXPECT_EQ(post("/v1/decode", "{\"code\": \" " + code + "\\n\"}", "application/json").body,
            text.body);
  // An empty body, an array, a key with another case, a number as the code and trailing data after
  // the object are all 400, not 422: the request is malformed, not the code.
  for (const char* bad : {"", "[]", "{\"Code\":\"x\"}", "{\"code\":1}", "{\"code\":\"x\"} 1"}) {
    const Response refused = post("/v1/decode", bad, "application/json");
    EXPECT_EQ(refused.status, 400) << bad;
    EXPECT_EQ(refused.error_name, "BAD_REQUEST") << bad;
  }
  // Nesting deeper than a request needs is refused, not followed.
  const std::string deep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  // 5000 nested arrays exceed the depth allowed and are refused rather than parsed.
  EXPECT_EQ(post("/v1/decode", deep, "application/json").status, 400);
  // Only the top-level "code" counts; the one nested under "x" is ignored, even though its value
  // is not a string.
  EXPECT_EQ(post("/v1/decode", "{\"x\":{\"code\":1},\"code\":\"" + code + "\"}",
                 "application/json").body,
            text.body);
  // Well-formed JSON holding a bad code reaches the library, so the status is its 422.
  EXPECT_EQ(post("/v1/decode", "{\"code\":\"0\"}", "application/json").status, 422);
}

TEST_F(ServiceTest, EncodeAnswersTextOrJson) {
  const std::string xml = example("invoice.xml");
  Options with_id;
  with_id.with_invoice_id = true;
  const Result expected = encode(xml, with_id);
  ASSERT_TRUE(expected.ok());
  // Both "true" and an empty value turn invoice_id on.
  Response text = post("/v1/encode", xml, "application/xml", "", {{"invoice_id", "true"}});
  EXPECT_EQ(text.status, 200);
  EXPECT_EQ(text.body, expected.output);
  Response json = post("/v1/encode", xml, "text/xml", "application/json", {{"invoice_id", ""}});
  // The text answer is the invoice ID, a tab, then the code; the JSON splits at the first tab, so
  // "ID\tCODE" becomes {"code":"CODE","InvoiceID":"ID"}.
  const std::size_t tab = expected.output.find('\t');
  EXPECT_EQ(json.body, "{\"code\":\"" + expected.output.substr(tab + 1) + "\",\"InvoiceID\":\"" +
                           expected.output.substr(0, tab) + "\"}");
}

TEST_F(ServiceTest, DecodeTrimsTheCodeAndFollowsAccept) {
  const std::string code = encode(example("pay-one-off.xml")).output;
  Options json;
  json.form = Form::kJson;
  // With no Content-Type the body is read as text, and the leading space and the CRLF are trimmed.
  EXPECT_EQ(post("/v1/decode", " " + code + "\r\n", "").body, decode(code).output);
  EXPECT_EQ(post("/v1/decode", code, "text/plain", "application/json").body,
            decode(code, json).output);
}

TEST_F(ServiceTest, QrOptionsReachTheImage) {
  const std::string code = encode(example("pay-one-off.xml")).output;
  Options options;
  options.qr_format = QrFormat::kSvg;
  options.qr_level = QrLevel::kH;
  options.qr_margin = 0;
  // Level H, margin 0 and the SVG Accept each reach the library's render options, and the code
  // rendered is echoed in X-Zarnex-Code.
  const Response svg = post("/v1/qr", code, "text/plain", "image/svg+xml",
                            {{"level", "H"}, {"margin", "0"}});
  EXPECT_EQ(svg.content_type, "image/svg+xml");
  EXPECT_EQ(svg.body, render_qr(code, options).output);
  EXPECT_EQ(header(svg, "X-Zarnex-Code"), code);
  // The same image from the document.
  EXPECT_EQ(post("/v1/qr", example("pay-one-off.xml"), "application/xml", "image/svg+xml",
                 {{"level", "h"}, {"margin", "0"}})
                .body,
            svg.body);
}

TEST_F(ServiceTest, CheckGivesFindingsWithTheProblem) {
  const Response ok = post("/v1/check", example("invoice.xml"), "application/xml");
  EXPECT_EQ(ok.status, 200);
  // A valid document still answers its findings, with status 0.
  EXPECT_EQ(ok.body.rfind("{\"status\":0,\"findings\":[", 0), 0u);
  const Response bad = post("/v1/check", "<Pay><Payments><Payment/></Payments></Pay>",
                            "application/xml");
  // An invalid document answers 422, with its findings in the body.
  EXPECT_EQ(bad.status, 422);
  EXPECT_NE(bad.body.find("\"findings\":[{\"path\":"), std::string::npos);
}

TEST_F(ServiceTest, PageAndOpenApiAreCompiledIn) {
  const Response page = service_.handle(Request{"GET", "/", "", "text/html", {}, ""});
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<form id=\"encode-form\">"), std::string::npos);
  EXPECT_FALSE(header(page, "Content-Security-Policy").empty());
  // handle() builds the body even for HEAD.
  const Response openapi = service_.handle(Request{"HEAD", "/v1/openapi.json", "", "", {}, ""});
  EXPECT_EQ(openapi.body.rfind("{", 0), 0u);
  EXPECT_NE(openapi.body.find("\"/v1/bulk/decode\""), std::string::npos);
}

TEST(BulkStream, OneLinePerInputLineInBlocksOfAnySize) {
  const std::string code = encode(example("pay-one-off.xml")).output;
  const std::string input = code + "\r\n\n  \nnot a code\n" + code;
  std::string whole;
  BulkStream stream(BulkStream::Kind::kDecode, input, Options());
  // Seven-byte blocks make records cross block boundaries, so the stream must keep its place
  // between reads.
  char block[7];
  for (std::size_t n; (n = stream.read(block, sizeof block)) != 0;) whole.append(block, n);
  EXPECT_EQ(stream.lines(), 5u);
  const std::string xml = decode(code).output;
  // The tool's report record, then the document.
  std::string first = "{\"line\":1,\"status\":0,\"invoice_id\":\"FV-2026-0142\",\"document\":\"";
  EXPECT_EQ(whole.rfind(first, 0), 0u);
  EXPECT_NE(whole.find("\n{\"line\":4,\"status\":" + std::to_string(decode("not a code").status)),
            std::string::npos);
  EXPECT_NE(whole.find("\n{\"line\":5,\"status\":0,\"invoice_id\":"), std::string::npos);
  EXPECT_EQ(whole.back(), '\n');
  // Three records, each ending in a newline.
  EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 3);
}

TEST(BulkStream, EncodeCarriesTheInvoiceIdApart) {
  std::string line = example("json/invoice.json");
  while (!line.empty() && line.back() == '\n') line.pop_back();
  Options json;
  json.form = Form::kJson;
  json.with_invoice_id = true;
  BulkStream stream(BulkStream::Kind::kEncode, line, json);
  char block[65536];
  const std::string out(block, stream.read(block, sizeof block));
  Options plain;
  plain.form = Form::kJson;
  const Result expected = encode(line, plain);
  // The invoice ID goes into its own field, and the code equals an encode without the ID option,
  // so it is not prefixed to the code.
  EXPECT_EQ(out, "{\"line\":1,\"status\":0,\"invoice_id\":\"" + expected.invoice_id +
                     "\",\"code\":\"" + expected.output + "\"}\n");
  // A second read returning 0 marks the end of the stream.
  EXPECT_EQ(stream.read(block, sizeof block), 0u);
}

// The preview renders the stamped file, however large the body limit let
// it grow: a file past scanning's own bound of 64 MiB is still shown.
TEST(StampPreview, OfAFileLargerThanScanningReads) {
  // A blank page, and a comment of 64 MiB before the cross-reference table.
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (const char* object : {"<< /Type /Catalog /Pages 2 0 R >>",
                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"}) {
    // Each object's offset is taken before it is written, as the cross-reference table requires.
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
  }
  // The comment pushes the cross-reference table past 64 MiB.
  pdf += "%" + std::string(std::size_t{64} << 20, ' ') + "\n";
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 4\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[21];
    // Each entry is exactly 20 bytes: 10 offset digits, the generation, "n" and a space-newline;
    // the buffer is 21 to hold the terminating NUL.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  const PageImage image = preview_page(pdf, 1);
  ASSERT_TRUE(image.ok()) << image.error;
  // The width is that of the 595-point-wide MediaBox page, which shows the page was actually
  // rendered.
  EXPECT_EQ(image.width, 793);
}

}  // namespace
}  // namespace zarnex::serve
