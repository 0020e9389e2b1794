/*
 * Turns HTTP requests into answers for a Service, all driven by the route table kRoutes: each
 * path's endpoint, method, body media types, answer media types, query arguments and body size
 * class. refuse() checks a request against its route and takes an optional Content-Length, so it
 * can run without a body; handle() runs refuse() with the body's real size and then answer(),
 * which dispatches by endpoint to the library calls. Every failure becomes a problem+json body
 * built by problem_body(). Scans and stamps are packed into a byte string for the worker pool;
 * scan_job() and stamp_job() run in the worker and write "status\nerror_name\ncontent_type\n" and
 * a body, which worker_answer() parses back when the PendingAnswer is taken.
 */
#include "serve/service.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include <rapidjson/reader.h>

#include "serve/assets.h"
#include "serve/bulk.h"
#include "serve/json_text.h"
#include "serve/negotiation.h"
#include "serve/stamp.h"
#include "zarnex/pdf.hpp"
#include "zarnex/scan.hpp"
#include "zarnex/zarnex.hpp"

namespace zarnex::serve {
namespace {

// The media types of bodies, and the form each stands for.
constexpr BodyType kXmlBody{"application/xml", Form::kXml};
// A second name for an XML body; both media types read as Form::kXml.
constexpr BodyType kTextXmlBody{"text/xml", Form::kXml};
constexpr BodyType kJsonBody{"application/json", Form::kJson};
// A tab-separated sequence body is accepted only by encode and bulk encode; encode skips the check
// for warnings on it.
constexpr BodyType kSequenceBody{"text/tab-separated-values", Form::kSequence};
// A code (the form is not used).
constexpr BodyType kCodeBody{"text/plain", Form::kXml};
// NDJSON and JSONL are two names for one JSON-lines body, both read as Form::kJson by bulk encode.
constexpr BodyType kNdjsonBody{"application/x-ndjson", Form::kJson};
constexpr BodyType kJsonlBody{"application/jsonl", Form::kJson};

// The order of each list matters to refuse(): a body with no Content-Type is let through only when
// the list's first type is text/plain, which holds for kDecodeBodies, kBulkEncodeBodies and
// kBulkDecodeBodies but not for the others.
constexpr BodyType kEncodeBodies[] = {kXmlBody, kTextXmlBody, kJsonBody, kSequenceBody};
constexpr BodyType kCheckBodies[] = {kXmlBody, kTextXmlBody, kJsonBody};
constexpr BodyType kDecodeBodies[] = {kCodeBody, kJsonBody};
constexpr BodyType kQrBodies[] = {kXmlBody, kTextXmlBody, kJsonBody, kCodeBody};
// The form given here is never used for a scan; the form of the decoded documents comes from the
// query argument form=json.
constexpr BodyType kScanBodies[] = {{"image/png", Form::kXml},
                                    {"image/jpeg", Form::kXml},
                                    {"application/pdf", Form::kXml},
                                    {"application/octet-stream", Form::kXml}};
// The parts' forms are told from each part (serve/multipart.h).
constexpr BodyType kStampBodies[] = {{"multipart/form-data", Form::kXml}};
// Plain text here is a list of codes or documents for BulkStream, read as Form::kXml unless
// another type matches.
constexpr BodyType kBulkEncodeBodies[] = {
    {"text/plain", Form::kXml}, kNdjsonBody, kJsonlBody, kSequenceBody};
constexpr BodyType kBulkDecodeBodies[] = {kCodeBody};

// The media types answered, in order of preference.
constexpr std::string_view kHtml[] = {"text/html"};
// The first type of each list is used when the Accept header prefers none; answer() picks the
// answer's form by the chosen entry.
constexpr std::string_view kEncodeAnswers[] = {"text/plain", "application/json"};
constexpr std::string_view kDecodeAnswers[] = {"application/xml", "application/json",
                                               "text/xml"};
// The chosen type sets qr_format: SVG for image/svg+xml, PNG for anything else.
constexpr std::string_view kQrAnswers[] = {"image/png", "image/svg+xml"};
constexpr std::string_view kStampAnswers[] = {"application/pdf", "image/png"};
constexpr std::string_view kLines[] = {"application/x-ndjson", "application/jsonl"};
constexpr std::string_view kText[] = {"text/plain"};
constexpr std::string_view kJson[] = {"application/json"};

// The query arguments taken.
constexpr std::string_view kEncodeQuery[] = {"invoice_id", "strict"};
constexpr std::string_view kCheckQuery[] = {"strict"};
constexpr std::string_view kQrQuery[] = {"strict", "level", "module_size", "margin"};
constexpr std::string_view kFormQuery[] = {"form"};
constexpr std::string_view kStampQuery[] = {"page", "at", "size", "read_back", "strict",
                                            "preview"};

// route() looks up this table linearly by exact path, so the first match wins, and body_limit()
// scans it for large_body. /page.js uses the kPage endpoint with kHtml answers, so its Accept
// header is judged against text/html even though the answer is JavaScript. The .work names appear
// in the 429 and 503 messages.
constexpr Route kRoutes[] = {
    {.path = "/", .endpoint = Endpoint::kPage, .answers = kHtml},
    // The page's script.
    {.path = "/page.js", .endpoint = Endpoint::kPage, .answers = kHtml},
    {.path = "/v1/encode", .endpoint = Endpoint::kEncode, .post = true,
     .bodies = kEncodeBodies, .answers = kEncodeAnswers, .query = kEncodeQuery},
    {.path = "/v1/decode", .endpoint = Endpoint::kDecode, .post = true,
     .bodies = kDecodeBodies, .answers = kDecodeAnswers},
    {.path = "/v1/qr", .endpoint = Endpoint::kQr, .post = true, .bodies = kQrBodies,
     .answers = kQrAnswers, .query = kQrQuery},
    {.path = "/v1/check", .endpoint = Endpoint::kCheck, .post = true, .bodies = kCheckBodies,
     .answers = kJson, .query = kCheckQuery},
    {.path = "/v1/scan", .endpoint = Endpoint::kScan, .post = true, .bodies = kScanBodies,
     .answers = kJson, .query = kFormQuery, .large_body = true, .slot = BodySlot::kWorker,
     .work = "scan"},
    {.path = "/v1/stamp", .endpoint = Endpoint::kStamp, .post = true, .bodies = kStampBodies,
     .answers = kStampAnswers, .query = kStampQuery, .large_body = true,
     .slot = BodySlot::kWorker, .work = "stamp"},
    {.path = "/v1/bulk/encode", .endpoint = Endpoint::kBulkEncode, .post = true,
     .bodies = kBulkEncodeBodies, .answers = kLines, .query = kEncodeQuery, .large_body = true,
     .slot = BodySlot::kBulk},
    {.path = "/v1/bulk/decode", .endpoint = Endpoint::kBulkDecode, .post = true,
     .bodies = kBulkDecodeBodies, .answers = kLines, .query = kFormQuery, .large_body = true,
     .slot = BodySlot::kBulk},
    {.path = "/health", .endpoint = Endpoint::kHealth, .answers = kJson},
    {.path = "/metrics", .endpoint = Endpoint::kMetrics, .answers = kText},
    {.path = "/v1/openapi.json", .endpoint = Endpoint::kOpenApi, .answers = kJson},
};

using Types = std::span<const std::string_view>;

// Gives the problem's "title". Any status not listed, for example 500 or 502, reads "Internal
// Server Error".
std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return "Internal Server Error";
  }
}

// The separator goes only between items: {"a","b"} with ", " gives "a, b", and an empty span gives
// "".
std::string join(Types items, std::string_view separator) {
  std::string out;
  for (std::string_view item : items) {
    if (!out.empty()) out.append(separator);
    out.append(item);
  }
  return out;
}

// Builds a problem-details object but leaves it open with no closing brace, so callers can append
// more members; each caller must push the final '}'. The detail and the message may differ:
// library_problem passes the library's full error as detail.
std::string problem_body(int status, std::string_view error_name, std::string_view subject,
                         std::string_view message, std::string_view detail) {
  std::string body = "{\"type\":\"about:blank\",\"title\":";
  append_json_string(body, reason_phrase(status));
  body.append(",\"status\":").append(std::to_string(status));
  body.append(",\"detail\":");
  append_json_string(body, detail);
  body.append(",\"error_name\":");
  append_json_string(body, error_name);
  body.append(",\"subject\":");
  append_json_string(body, subject);
  body.append(",\"message\":");
  append_json_string(body, message);
  return body;
}

// Keeps error_name on the Response as well as in the body, and always sets the problem+json media
// type.
Response problem_response(int status, std::string error_name, std::string body) {
  Response response;
  response.status = status;
  response.content_type = "application/problem+json";
  response.body = std::move(body);
  response.error_name = std::move(error_name);
  return response;
}

// For errors made here rather than by the library, the message serves as both detail and message,
// and the object is closed at once.
Response http_problem(int status, std::string_view error_name, std::string_view subject,
                      std::string_view message) {
  std::string body = problem_body(status, error_name, subject, message, message);
  body.push_back('}');
  return problem_response(status, std::string(error_name), std::move(body));
}

// Writes "name":[...] with one object per finding; an empty vector gives "name":[].
void append_findings(std::string& out, const std::vector<Finding>& findings,
                     std::string_view name = "findings") {
  out.append("\"").append(name).append("\":[");
  bool first = true;
  for (const Finding& f : findings) {
    if (!first) out.push_back(',');
    first = false;
    out.append("{\"path\":");
    append_json_string(out, f.path);
    out.append(",\"line\":").append(std::to_string(f.line));
    // Any severity other than kProblem is written as "warning".
    out.append(",\"severity\":").append(f.severity == Severity::kProblem ? "\"problem\"" : "\"warning\"");
    out.push_back(',');
    append_error_members(out, f.status, f.error_name, f.subject, f.message);
    out.push_back('}');
  }
  out.push_back(']');
}

// The 422 answer of a call of the library that failed.
Response library_problem(const Result& result, bool with_findings) {
  // The HTTP status is always 422; the library's own status goes in error_status, and its full
  // error text becomes the detail.
  std::string body = problem_body(422, result.error_name, result.subject, result.message,
                                  result.error);
  body.append(",\"error_status\":").append(std::to_string(result.status));
  // InvoiceID appears only when the library reported one.
  if (result.has_invoice_id) {
    body.append(",\"InvoiceID\":");
    append_json_string(body, result.invoice_id);
  }
  // Only the check endpoint passes with_findings, so only its failures list findings.
  if (with_findings) {
    body.push_back(',');
    append_findings(body, result.findings);
  }
  body.push_back('}');
  return problem_response(422, result.error_name, std::move(body));
}

// Sets no status, so the Response keeps its default status.
Response ok(std::string content_type, std::string body) {
  Response response;
  response.content_type = std::move(content_type);
  response.body = std::move(body);
  return response;
}

// Strips only space, tab, CR and LF. The result is a view into the same storage, so it must not
// outlive its source. An all-space text gives an empty view.
std::string_view trim_space(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Finds the first member "code" of the top-level object of a JSON text,
// by the parser's events (no tree is built); deeper nesting than a request
// has use for ends the parse.
class CodeMember : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, CodeMember> {
 public:
  bool object = false;  // the text is an object
  bool found = false;   // it has a member "code" ...
  bool text = false;    // ... that is a string
  // Holds the value of the first top-level "code", and only when that value is a string.
  std::string code;

  // object becomes true only for an object at depth 0, so a top-level array or scalar leaves it
  // false and code_of_json rejects the text.
  bool StartObject() { object = object || depth_ == 0; return open(); }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() { return open(); }
  bool EndArray(rapidjson::SizeType) { return close(); }
  // Only a key at depth 1 arms at_code_, so {"a":{"code":"x"}} is not found. Once a first "code"
  // is found, later duplicates are ignored.
  bool Key(const char* key, rapidjson::SizeType length, bool) {
    at_code_ = depth_ == 1 && !found && std::string_view(key, length) == "code";
    return true;
  }
  // A string records the code only when at_code_ is armed; Default() then marks it found and
  // disarms it.
  bool String(const char* value, rapidjson::SizeType length, bool) {
    if (at_code_) code.assign(value, length);
    text = text || at_code_;
    return Default();
  }
  // Every value without its own handler (numbers, booleans, null) lands here through
  // BaseReaderHandler. This closes the pending key, so {"code":5,"code":"x"} leaves found true and
  // text false, and the request is refused.
  bool Default() {
    found = found || at_code_;
    at_code_ = false;
    return true;
  }

 private:
  // Calling Default() first makes an object or array given as the value of "code" count as found
  // but not text. Returning false past depth 64 aborts the parse, which code_of_json reports as an
  // error.
  bool open() {
    Default();
    return ++depth_ <= 64;
  }
  bool close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  bool at_code_ = false;
};

// The code of a decode request sent as JSON, {"code": "..."} (the shape
// encode answers in); an error message when the body is not that.
std::string code_of_json(std::string_view body, std::string& code) {
  // The text is copied because in-situ parsing writes into its buffer.
  std::string text(body);
  CodeMember handler;
  rapidjson::Reader reader;
  rapidjson::InsituStringStream stream(text.data());
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag;
  // An embedded NUL is refused first, because the in-situ stream stops at the first NUL and would
  // read only part of the body. Invalid UTF-8 fails the parse through kParseValidateEncodingFlag.
  if (text.find('\0') != std::string::npos || reader.Parse<kFlags>(stream, handler).IsError() ||
      !handler.object)
    return "The body must be a JSON object such as {\"code\": \"...\"}.";
  // text is false both when "code" is absent and when its value is not a string.
  if (!handler.text)
    return "The JSON object must hold the code as a string member \"code\".";
  // The empty return means success; only then is @a code set.
  code = std::move(handler.code);
  return {};
}

// The query of a request, read into Options; an error message on a value
// that cannot be read.
struct Query {
  // Starts with Options' defaults; each argument read overrides only its own field.
  Options options;
  bool json_documents = false;  // form=json
  StampOptions stamp;
  bool preview = false;  // preview=png
  // An empty error means every argument was read; error_subject names the argument that failed.
  std::string error;
  std::string error_subject;
};

// A bare argument with an empty value counts as true, so "?strict" alone turns strict on. Anything
// other than the six listed words is unreadable.
std::optional<bool> parse_flag(std::string_view value) {
  if (value.empty() || value == "1" || value == "true" || value == "yes") return true;
  if (value == "0" || value == "false" || value == "no") return false;
  return std::nullopt;
}

// The whole value must be the number: "12a" fails the end check, "+3" and " 3" fail from_chars,
// and a value too large for int fails with an error code before the range check.
std::optional<int> parse_int(std::string_view value, int low, int high) {
  int n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < low ||
      n > high)
    return std::nullopt;
  return n;
}

// A length in millimetres from @a low to @a high, as "12" or "12.5".
std::optional<double> parse_mm(std::string_view value, double low, double high) {
  // The fixed format stops "1e2" after "1", so the end check refuses it. The negated comparisons
  // also refuse a NaN that from_chars can read.
  double mm = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), mm,
                                         std::chars_format::fixed);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !(mm >= low) ||
      !(mm <= high))
    return std::nullopt;
  return mm;
}

// Reads the stamping arguments page, at, size and read_back into @a stamp
// (as the tool's --stamp_page, --stamp_at, --stamp_size and
// --stamp_read_back); false with @a expected set for a value that cannot
// be read.
bool read_stamp_argument(std::string_view name, std::string_view value, StampOptions& stamp,
                         std::string& expected) {
  // expected is set before the value is tried, so the caller's message names what this argument
  // takes. Names this function does not know return true unchanged.
  if (name == "page") {
    expected = "first, last, new or a page number from 1";
    if (value == "first") stamp.page = kFirstPage;
    else if (value == "last") stamp.page = kLastPage;
    else if (value == "new") stamp.page = kNewPage;
    else if (const auto n = parse_int(value, 1, 1000000)) stamp.page = *n;
    else return false;
  } else if (name == "at") {
    expected = "auto or X,Y in millimetres from the page's lower-left corner";
    // Splits at the first comma: "12,5.5" gives x 12 and y 5.5, while "12,5,3" fails because "5,3"
    // is not a number.
    const std::size_t comma = value.find(',');
    if (value == "auto") {
      stamp.auto_place = true;
      return true;
    }
    if (comma == std::string_view::npos) return false;
    const auto x = parse_mm(value.substr(0, comma), 0, 10000);
    const auto y = parse_mm(value.substr(comma + 1), 0, 10000);
    if (!x || !y) return false;
    // An explicit position turns auto placement off. Arguments are read in order, so of at=auto
    // and at=1,2 the last one given wins.
    stamp.auto_place = false;
    stamp.x_mm = *x;
    stamp.y_mm = *y;
  } else if (name == "size") {
    expected = "the symbol's side in millimetres from 10 to 300";
    const auto mm = parse_mm(value, 10, 300);
    if (!mm) return false;
    stamp.size_mm = *mm;
  } else if (name == "read_back") {
    expected = "true or false";
    const auto flag = parse_flag(value);
    if (!flag) return false;
    stamp.read_back = *flag;
  }
  return true;
}

// Stops at the first unknown or unreadable argument and reports only that one. An argument given
// twice is read twice, so the last readable value wins.
Query read_query(const Route& route, const Request& request) {
  Query query;
  const Types names = route.query;
  for (const auto& [name, value] : request.query) {
    bool known = false;
    for (std::string_view n : names) known = known || n == name;
    std::string expected;
    if (!known) {
      // A route with no query list, such as decode, refuses any argument at all.
      expected = names.size() == 0 ? "none (this endpoint takes no query arguments)"
                                   : join(names, ", ");
      query.error = "Unknown query argument '" + escaped_text(name) + "': expected " +
                    expected + ".";
      query.error_subject = name;
      return query;
    }
    bool readable = true;
    if (name == "strict" || name == "invoice_id") {
      const auto flag = parse_flag(value);
      readable = flag.has_value();
      expected = "true or false";
      // strict and invoice_id share one parser; the conditional picks which field gets the flag.
      if (flag) (name == "strict" ? query.options.strict : query.options.with_invoice_id) = *flag;
    } else if (name == "level") {
      expected = "L, M, Q or H";
      // The level is one letter in either case: "q" and "Q" both give kQ.
      if (value == "L" || value == "l") query.options.qr_level = QrLevel::kL;
      else if (value == "M" || value == "m") query.options.qr_level = QrLevel::kM;
      else if (value == "Q" || value == "q") query.options.qr_level = QrLevel::kQ;
      else if (value == "H" || value == "h") query.options.qr_level = QrLevel::kH;
      else readable = false;
    } else if (name == "module_size" || name == "margin") {
      // margin may be 0 while module_size starts at 1; both upper bounds come from the library's
      // constants.
      const int high = name == "margin" ? kMaxQrMargin : kMaxQrModuleSize;
      const int low = name == "margin" ? 0 : 1;
      expected = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
      const auto n = parse_int(value, low, high);
      readable = n.has_value();
      if (n) (name == "margin" ? query.options.qr_margin : query.options.qr_module_size) = *n;
    } else if (name == "form") {
      expected = "xml or json";
      // Only lowercase "json" and "xml" are taken; "xml" leaves json_documents false.
      if (value == "json") query.json_documents = true;
      else readable = value == "xml";
    } else if (name == "preview") {
      expected = "png";
      readable = value == "png";
      query.preview = readable;
    } else {
      // Only the stamping arguments page, at, size and read_back reach here, since every other
      // name in any route's list is handled above.
      readable = read_stamp_argument(name, value, query.stamp, expected);
    }
    if (!readable) {
      query.error = "Invalid value '" + escaped_text(value) + "' of the query argument " +
                    name + ": expected " + expected + ".";
      query.error_subject = name;
      return query;
    }
  }
  return query;
}


// The 422 answer of a scan that failed.
Response scan_problem(const ScanResult& scanned) {
  // Copies the scan's error fields into a Result so one formatter serves both; a scan failure
  // carries no findings.
  Result failed;
  failed.status = scanned.status;
  failed.error = scanned.error;
  failed.error_name = scanned.error_name;
  failed.subject = scanned.subject;
  failed.message = scanned.message;
  return library_problem(failed, false);
}

// The answer to a scan, made in the worker.
Response scan_file(std::string_view file, const ScanOptions& scan_options) {
  // Builds the answer by hand: the page count, then one object per symbol with its page, position,
  // text and whether it is a code.
  const ScanResult scanned = scan(file, scan_options);
  if (!scanned.ok()) return scan_problem(scanned);
  std::string body = "{\"pages\":" + std::to_string(scanned.pages) + ",\"symbols\":[";
  for (const ScannedSymbol& symbol : scanned.symbols) {
    // Compares addresses with the first element to decide whether a comma is needed before this
    // symbol.
    if (&symbol != &scanned.symbols.front()) body.push_back(',');
    body.append("{\"page\":").append(std::to_string(symbol.page));
    body.append(",\"x\":").append(std::to_string(symbol.x));
    body.append(",\"y\":").append(std::to_string(symbol.y));
    body.append(",\"text\":");
    append_json_string(body, symbol.text);
    body.append(",\"is_code\":").append(symbol.is_code ? "true" : "false");
    const Result& document = symbol.document;
    // A symbol whose document fails to decode still answers 200 overall; that symbol carries
    // status, error_name and error in place of a document.
    if (document.ok()) {
      body.append(",\"document\":");
      // A document decoded into JSON is valid JSON as it is.
      if (scan_options.form == Form::kJson) body.append(document.output);
      else append_json_string(body, document.output);
    } else {
      body.append(",\"status\":").append(std::to_string(document.status));
      body.append(",\"error_name\":");
      append_json_string(body, error_name(document.status));
      body.append(",\"error\":");
      append_json_string(body, document.error);
    }
    body.push_back('}');
  }
  body.append("]}");
  return ok("application/json", std::move(body));
}

// The answer to a job of a worker (@a work "scan" or "stamp"): the
// worker's, a 422 for a file that made the worker overrun its limits, a
// 503 when no worker took it.
Response worker_answer(Job& job, std::string_view work) {
  Response response;
  switch (job.end()) {
    case JobEnd::kDone:
    case JobEnd::kOverrun: {
      // "status\nerror_name\ncontent_type\n" and the body (scan_job()):
      // a job answers 200 or 422, and anything else is a worker the file
      // broke.
      std::string& answer = job.output();
      // For "422\nBAD\napplication/problem+json\n{...}" the newlines fall at 3, 7 and 32, giving
      // error_name "BAD", the content type at offsets 8 to 31, and the body from 33.
      const std::size_t first = answer.find('\n');
      const std::size_t second = answer.find('\n', first + 1);
      const std::size_t third = answer.find('\n', second + 1);
      // atoi reads only the leading digits. An empty output, as scan_job gives for short input,
      // reads 0 and so counts as a worker the file broke.
      const int status = std::atoi(answer.c_str());
      if (job.end() == JobEnd::kDone && third != std::string::npos &&
          (status == 200 || status == 422)) {
        response.status = status;
        response.error_name = answer.substr(first + 1, second - first - 1);
        response.content_type = answer.substr(second + 1, third - second - 1);
        answer.erase(0, third + 1);
        response.body = std::move(answer);
        return response;
      }
      // Both an overrun and a malformed answer become a kScan 422; an overrun names job.reason(),
      // anything else "broke its worker".
      ScanResult failed;
      failed.status = static_cast<int>(Error::kScan);
      failed.error_name = error_name(failed.status);
      failed.subject = std::string(work == "scan" ? "Scanning" : "Stamping") +
                       " the file was stopped: it " +
                       (job.end() == JobEnd::kOverrun ? job.reason() : "broke its worker") + ".";
      failed.message = failed.subject + " ";
      failed.error = failed.error_name + ": " + failed.message;
      return scan_problem(failed);
    }
    // A cancelled job gets no problem body, only status 0 and the name CLIENT_GONE.
    case JobEnd::kCancelled:
      response.status = 0;
      response.error_name = "CLIENT_GONE";
      return response;
    // A job that was busy or never ran falls through to a 503 with Retry-After: 1.
    case JobEnd::kBusy:
    case JobEnd::kPending:
      break;
  }
  response = http_problem(503, "SERVICE_UNAVAILABLE", "",
                          "The " + std::string(work) + " was not run: " +
                              (job.reason().empty() ? std::string("its worker failed")
                                                    : job.reason()) +
                              "; try again shortly.");
  response.headers.emplace_back("Retry-After", "1");
  return response;
}

Response scan_answer(Job& job) { return worker_answer(job, "scan"); }

// Only a 200 PDF is made a download; PNG previews and problems are left as they are.
Response stamp_answer(Job& job) {
  Response response = worker_answer(job, "stamp");
  if (response.status == 200 && response.content_type == "application/pdf")
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"stamped.pdf\"");
  return response;
}

// A worker's answer as the pool carries it: "status\nerror_name\n
// content_type\n" and the body.
std::string job_answer(const Response& response) {
  // Must match what worker_answer() parses: error_name and content_type must hold no newline, or
  // the split would misread the header lines.
  return std::to_string(response.status) + "\n" + response.error_name + "\n" +
         response.content_type + "\n" + response.body;
}

}  // namespace

// The input is the file bytes, then 8 bytes of max_file_size in host byte order, then one form
// byte, as answer() packs them for kScan: a 100-byte file gives 109 bytes. Anything shorter than 9
// bytes returns an empty answer.
std::string scan_job(std::string_view input) {
  ScanOptions scan_options;
  std::uint64_t max_file_size = 0;
  if (input.size() < sizeof max_file_size + 1) return std::string();
  // Only a final '\1' selects JSON documents; any other last byte selects XML.
  scan_options.form = input.back() == '\1' ? Form::kJson : Form::kXml;
  input.remove_suffix(1);
  // memcpy reads the size whatever the alignment of those bytes in the string.
  std::memcpy(&max_file_size, input.data() + input.size() - sizeof max_file_size,
              sizeof max_file_size);
  input.remove_suffix(sizeof max_file_size);
  scan_options.max_file_size = max_file_size;
  return job_answer(scan_file(input, scan_options));
}

std::string stamp_job(std::string_view input) {
  StampJob job;
  // An input that does not unpack gives an empty answer, which worker_answer() reads as a broken
  // worker.
  if (!unpack_stamp_job(input, job)) return std::string();
  Result stamped = stamp(job.pdf, job.input, job.options);
  if (!stamped.ok()) return job_answer(library_problem(stamped, false));
  if (!job.preview) return job_answer(ok("application/pdf", std::move(stamped.output)));
  // A preview draws the page stamp() was given, from the stamped PDF rather than the original.
  const PageImage page = preview_page(stamped.output, job.options.page);
  std::string png = png_file(page);
  if (png.empty()) {
    Result failed;
    // When the page was drawn but no PNG came of it, the error is a kScan with a fixed text;
    // otherwise the page's own status and error are passed on.
    failed.status = page.ok() ? static_cast<int>(Error::kScan) : page.status;
    failed.error_name = error_name(failed.status);
    failed.error = page.ok() ? failed.error_name + ": The stamped page cannot be drawn. "
                             : page.error;
    // Drops the "NAME: " prefix that error begins with, leaving the message alone.
    failed.message = failed.error.substr(failed.error_name.size() + 2);
    failed.subject = failed.message;
    return job_answer(library_problem(failed, false));
  }
  return job_answer(ok("image/png", std::move(png)));
}

// Runs the maker chosen in submit(), scan_answer or stamp_answer, on the pool's job.
Response PendingAnswer::take() { return make_(*job_); }

// The pool gets the worker program as a one-element argument list.
Service::Service(Limits limits, Metrics& metrics, WorkerLimits workers,
                 std::string worker_program)
    : limits_(limits),
      metrics_(metrics),
      pool_(std::make_unique<WorkerPool>(workers,
                                         std::vector<std::string>{std::move(worker_program)})) {}

// The path must match exactly, so "/v1/encode/" is not found.
const Route* Service::route(std::string_view path) {
  for (const Route& route : kRoutes)
    if (route.path == path) return &route;
  return nullptr;
}

Endpoint Service::endpoint(std::string_view path) {
  const Route* found = route(path);
  return found != nullptr ? found->endpoint : Endpoint::kOther;
}

// Any large_body route with this endpoint takes max_bulk_body; every other endpoint, kOther
// included, takes max_body.
std::size_t Service::body_limit(Endpoint endpoint) const {
  for (const Route& route : kRoutes)
    if (route.endpoint == endpoint && route.large_body) return limits_.max_bulk_body;
  return limits_.max_body;
}

// A null job means the pool has no running or waiting slot left, giving a 429 that reports the
// pool's limits. Otherwise the Response carries only the pending answer and no body.
Response Service::submit(const Route& route, JobKind kind, std::string input,
                         int connection) const {
  std::shared_ptr<Job> job = pool_->submit(kind, std::move(input), connection);
  if (!job) {
    const WorkerLimits& workers = pool_->limits();
    Response busy = http_problem(
        429, "TOO_MANY_REQUESTS", "",
        "Every " + std::string(route.work) + " slot is taken (" +
            std::to_string(workers.workers) + " running, " + std::to_string(workers.queue) +
            " waiting); try again shortly.");
    busy.headers.emplace_back("Retry-After", "1");
    return busy;
  }
  Response response;
  response.pending = std::make_shared<PendingAnswer>(
      std::move(job), kind == JobKind::kStamp ? &stamp_answer : &scan_answer);
  return response;
}

Response Service::problem(int status, std::string_view error_name, std::string_view detail) {
  return http_problem(status, error_name, "", detail);
}

// The checks run in a fixed order, 404, 405, 415, 406, 413 and then 400, so a request with several
// faults gets only the first. A POST to an unknown path is a 404, not a 405.
std::optional<Response> Service::refuse(const Request& request,
                                        std::optional<std::size_t> content_length) const {
  const Route* route = Service::route(request.path);
  if (route == nullptr) {
    // The path is echoed once, and no more of it than a path of this
    // service takes: a long URL does not make a longer answer.
    constexpr std::size_t kShown = 64;
    std::string shown(request.path.substr(0, kShown));
    if (request.path.size() > kShown) shown.append("...");
    return http_problem(404, "NOT_FOUND", shown,
                        "No such resource (GET /v1/openapi.json lists the endpoints).");
  }
  // GET routes also answer HEAD; POST routes answer only POST.
  const bool allowed = route->post ? request.method == "POST"
                                   : request.method == "GET" || request.method == "HEAD";
  if (!allowed) {
    Response response = http_problem(
        405, "METHOD_NOT_ALLOWED", request.method,
        escaped_text(request.path) + " answers " + (route->post ? "POST" : "GET and HEAD") +
            ", not " + escaped_text(request.method) + ".");
    response.headers.emplace_back("Allow", route->post ? "POST" : "GET, HEAD");
    return response;
  }
  if (route->post) {
    const std::span<const BodyType> types = route->bodies;
    const std::string type = media_type(request.content_type);
    bool known = false;
    for (const BodyType& t : types) known = known || t.type == type;
    // A code may come without a Content-Type.
    if (type.empty() && types.front().type == "text/plain") known = true;
    if (!known) {
      std::string expected;
      for (const BodyType& t : types) expected.append(expected.empty() ? "" : ", ").append(t.type);
      return http_problem(415, "UNSUPPORTED_MEDIA_TYPE", "Content-Type",
                          "The Content-Type '" + escaped_text(request.content_type) +
                              "' is not read here: expected " + expected + ".");
    }
  }
  // A negative index means no type in Accept is among the route's answers.
  if (choose_media_type(request.accept, route->answers) < 0)
    return http_problem(406, "NOT_ACCEPTABLE", "Accept",
                        "None of the types in Accept '" + escaped_text(request.accept) +
                            "' is given here: this endpoint answers " +
                            join(route->answers, ", ") + ".");
  // This is the same limit body_limit() gives. Without a Content-Length the size check is skipped
  // here; handle() passes the body's real size instead.
  const std::size_t limit = route->large_body ? limits_.max_bulk_body : limits_.max_body;
  if (content_length && *content_length > limit)
    return http_problem(413, "PAYLOAD_TOO_LARGE", "Content-Length",
                        "A body of " + std::to_string(*content_length) +
                            " bytes is more than the " + std::to_string(limit) +
                            " this endpoint takes.");
  // Query arguments are checked only on POST routes; GET routes ignore any they are given.
  if (route->post) {
    const Query query = read_query(*route, request);
    if (!query.error.empty())
      return http_problem(400, "BAD_REQUEST", query.error_subject, query.error);
  }
  return std::nullopt;
}

Response Service::handle(Request request) const {
  // The real body size stands in for Content-Length, so an oversized body is refused even when the
  // header was absent.
  if (auto refusal = refuse(request, request.body.size())) return std::move(*refusal);
  // route() cannot be null here, since refuse() answers 404 for an unknown path.
  return answer(*route(request.path), request);
}

Response Service::answer(const Route& route, Request& request) const {
  // The query is read again because refuse() keeps only its error; answer() relies on refuse()
  // having passed.
  const Query query = read_query(route, request);
  Options options = query.options;
  const std::string type = media_type(request.content_type);
  // The form comes from the matching body type; an empty Content-Type matches none and keeps
  // Options' default form.
  for (const BodyType& t : route.bodies)
    if (t.type == type) options.form = t.form;
  // The answer's media type, chosen by the Accept header among the route's.
  const std::string_view chosen =
      route.answers[std::max(0, choose_media_type(request.accept, route.answers))];

  switch (route.endpoint) {
    case Endpoint::kPage: {
      // The kPage endpoint serves both of its paths: any path other than "/" gets the script.
      if (request.path != "/")
        return ok("text/javascript; charset=utf-8", std::string(page_js()));
      Response response = ok("text/html; charset=utf-8", std::string(page_html()));
      // The page brings everything it uses; nothing else may run in it,
      // and its only script is its own file.
      response.headers.emplace_back(
          "Content-Security-Policy",
          "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'; "
          "img-src blob: data:; connect-src 'self'; form-action 'none'; "
          "frame-ancestors 'none'; base-uri 'none'");
      response.headers.emplace_back("X-Content-Type-Options", "nosniff");
      return response;
    }
    case Endpoint::kHealth:
      return ok("application/json", std::string("{\"status\":\"ok\",\"version\":\"") +
                                        version() + "\"}");
    case Endpoint::kMetrics:
      return ok("text/plain; version=0.0.4; charset=utf-8", metrics_.render());
    case Endpoint::kOpenApi:
      return ok("application/json", std::string(openapi_json()));

    case Endpoint::kEncode: {
      // A failed encode returns before the check runs, so its 422 lists no warnings.
      const Result result = encode(request.body, options);
      if (!result.ok()) return library_problem(result, false);
      // What reading dropped or changed on its way to the code, as the
      // tool's --check finds it; the code and the status stay.
      std::vector<Finding> warnings;
      // The body is read a second time by check() for warnings; sequence bodies are not checked.
      if (options.form != Form::kSequence) warnings = check(request.body, options).findings;
      if (chosen == "text/plain") {
        Response response = ok("text/plain; charset=utf-8", result.output);
        // The plain-text answer carries only a count of the warnings; the JSON answer lists them.
        if (!warnings.empty())
          response.headers.emplace_back("X-Zarnex-Warnings", std::to_string(warnings.size()));
        return response;
      }
      std::string_view code = result.output;
      // With invoice_id the output is the invoice ID, a tab, then the code, and the JSON answer
      // keeps only the code. With no tab, find gives npos, adding 1 wraps to 0, and nothing is
      // removed.
      if (options.with_invoice_id) code.remove_prefix(code.find('\t') + 1);
      std::string body = "{\"code\":";
      append_json_string(body, code);
      if (result.has_invoice_id) {
        body.append(",\"InvoiceID\":");
        append_json_string(body, result.invoice_id);
      }
      if (!warnings.empty()) {
        body.push_back(',');
        append_findings(body, warnings, "warnings");
      }
      body.push_back('}');
      return ok("application/json", std::move(body));
    }

    case Endpoint::kDecode: {
      // The form of the decoded document follows the chosen answer type, not the body's type.
      options.form = chosen == "application/json" ? Form::kJson : Form::kXml;
      std::string code;
      // A JSON body must be {"code": "..."}; any other body is the code itself, and either way the
      // code is trimmed before decoding.
      if (type == "application/json") {
        if (std::string error = code_of_json(request.body, code); !error.empty())
          return http_problem(400, "BAD_REQUEST", "code", error);
      } else {
        code = trim_space(request.body);
      }
      const Result result = decode(trim_space(code), options);
      if (!result.ok()) return library_problem(result, false);
      return ok(std::string(chosen) + (chosen == "application/json" ? "" : "; charset=utf-8"),
                result.output);
    }

    case Endpoint::kQr: {
      std::string code;
      // A code is checked by unpack() before drawing. A nonzero result means it failed, and
      // decode() on the unpacked form produces the matching error Result. The thread_local buffer
      // is reused by later requests on the same thread.
      if (type.empty() || type == "text/plain") {
        code = trim_space(request.body);
        // Only a code that decodes is drawn: its alphabet, length, stream
        // and checksum are looked at (not yet its document).
        static thread_local UnpackedCode unpacked;
        if (unpack(code, unpacked) != 0) {
          TextBuffer out;
          Result failed;
          decode(unpacked, options, out, failed);
          return library_problem(failed, false);
        }
      } else {
        // A document is encoded without its invoice ID, so the QR holds only the code.
        options.with_invoice_id = false;
        Result encoded = encode(request.body, options);
        if (!encoded.ok()) return library_problem(encoded, false);
        code = std::move(encoded.output);
      }
      options.qr_format = chosen == "image/svg+xml" ? QrFormat::kSvg : QrFormat::kPng;
      Result image = render_qr(code, options);
      if (!image.ok()) return library_problem(image, false);
      Response response = ok(std::string(chosen), std::move(image.output));
      // The drawn code is returned in a header, since the body is the image.
      response.headers.emplace_back("X-Zarnex-Code", std::move(code));
      return response;
    }

    case Endpoint::kCheck: {
      // Only check's failures list their findings; a success lists them with status 0.
      const Result result = check(request.body, options);
      if (!result.ok()) return library_problem(result, true);
      std::string body = "{\"status\":0,";
      append_findings(body, result.findings);
      body.push_back('}');
      return ok("application/json", std::move(body));
    }

    case Endpoint::kScan: {
      // The file goes to a worker process (serve/worker_pool.h); the
      // scan's options follow it.
      std::string input = std::move(request.body);
      const std::uint64_t max_file_size = limits_.max_bulk_body;
      input.append(reinterpret_cast<const char*>(&max_file_size), sizeof max_file_size);
      input.push_back(query.json_documents ? '\1' : '\0');
      return submit(route, JobKind::kScan, std::move(input), request.connection);
    }

    case Endpoint::kStamp: {
      // The files go to a worker process as they came: the PDF file is
      // not read here.
      StampJob job;
      // The stamping arguments, strict and the size limit travel with the files; the PDF itself is
      // not opened in this process.
      job.options = query.stamp;
      job.options.document.strict = query.options.strict;
      job.options.max_file_size = limits_.max_bulk_body;
      job.preview = query.preview;
      // A malformed multipart body is a 400 here, before any worker is used.
      if (std::string error = read_stamp_parts(request.content_type, request.body, job);
          !error.empty())
        return http_problem(400, "BAD_REQUEST", "multipart/form-data", error);
      return submit(route, JobKind::kStamp, pack_stamp_job(job), request.connection);
    }

    case Endpoint::kBulkEncode:
    case Endpoint::kBulkDecode: {
      Response response;
      // The body moves into the BulkStream, which yields the answer lines. Decode's form comes
      // from form=json, while encode's form comes from the body type.
      response.content_type = chosen;
      if (route.endpoint == Endpoint::kBulkDecode)
        options.form = query.json_documents ? Form::kJson : Form::kXml;
      response.stream = std::make_unique<BulkStream>(
          route.endpoint == Endpoint::kBulkEncode ? BulkStream::Kind::kEncode
                                            : BulkStream::Kind::kDecode,
          std::move(request.body), options);
      return response;
    }
    // kOther has no route in the table, so it only reaches here if answer() is given such a route
    // directly; it ends in the 404 below.
    case Endpoint::kOther:
      break;
  }
  return http_problem(404, "NOT_FOUND", request.path, "No such resource.");
}

}  // namespace zarnex::serve
