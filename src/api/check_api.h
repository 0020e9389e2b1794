#ifndef ZARNEX_API_CHECK_API_H_
#define ZARNEX_API_CHECK_API_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The checking code's namespace is zarnex::checking, apart from the public
// call check().

namespace zarnex::api {

/// The failure of an encoding call that strict reading refuses: the
/// fields of a Result that it sets.
struct Refusal {
  int status = 0;
  std::string output;  // always empty
  std::string error;
  std::string error_name;
  std::string subject;
};

/// How a document is read: by default, or strictly (Options::strict).
struct ReadOptions {
  bool strict = false;
};

/// One problem of a checked document.
struct Problem {
  std::string path;        // "Payments/Payment[2]/Amount"; JSON:
                           // "Payments[2].Amount"; items counted from 1
  int line = 0;            // the XML line; 0 for JSON and when unknown
  int status = 0;          // the error code
  std::string error_name;  // "ERROR_INVALID_VALUE"
  std::string subject;     // the element name, or the message's sentence
  std::string message;     // the error text without its name
};

/// Every problem of a document, in this order: one that ends reading (the
/// text is not XML or JSON, a value the default reader refuses), then, with
/// strict reading, the findings of strict reading in document order, then
/// the failing rules of the document's kind. Once a rule of a group of
/// rules fails, the rest of that group (one payment's bank account, the
/// supplier, ...) is not examined, since it relies on what failed.
///
/// Amounts of an invoice that do not add up (a tax amount against its rate
/// times its base, line totals against quantity times unit price, totals
/// against the sum of the tax summaries, the payable amount against its
/// parts; a cent of rounding allowed per summary or line) are warnings:
/// encoding does not refuse them, and they leave status() alone. Their
/// status is 0 and their error_name "warning". With strict reading they are
/// problems instead, ERROR_INVALID_VALUE, after every other problem.
struct CheckResult {
  std::vector<Problem> problems;
  std::vector<Problem> warnings;
  bool ok() const { return problems.empty(); }
  explicit operator bool() const { return ok(); }
  /// 0, or the first problem's code (what encoding would refuse with).
  int status() const { return problems.empty() ? 0 : problems.front().status; }
};

/// Reads and validates a document without encoding it and reports every
/// problem found. Context::check() gives these as its findings.
CheckResult check_xml(std::string_view xml, const ReadOptions& options = {});
CheckResult check_json(std::string_view json, const ReadOptions& options = {});

/// The first problem that strict reading finds in a document that parses,
/// as the failure of an encoding call (status, error name, the path as the
/// subject, and the error text naming the path and, for XML, the line), or
/// nothing: the document then goes the default way, where a text that does
/// not parse fails as it does without strict reading.
std::optional<Refusal> strict_refusal_xml(std::string_view xml);
std::optional<Refusal> strict_refusal_json(std::string_view json);

}  // namespace zarnex::api

#endif  // ZARNEX_API_CHECK_API_H_
