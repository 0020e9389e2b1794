// Strict reading and check mode of the library.

#include "api/check_api.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "check/findings.h"
#include "check/sums.h"
#include "code/envelope.h"
#include "code/field_sequence.h"
#include "error/error.h"
#include "json/json.h"
#include "json/strict_json.h"
#include "model/document.h"
#include "validate/collect.h"
#include "validate/document_rules.h"
#include "validate/rule_place.h"
#include "xml/strict_xml.h"
#include "xml/xml.h"

namespace zarnex::api {
namespace {

using Result = Refusal;

enum class Syntax { kXml, kJson };

// The first " line:N" of a parser's joined messages, or 0.
int parse_line(std::string_view message) {
  const std::size_t at = message.find(" line:");
  if (at == std::string_view::npos) return 0;
  return std::atoi(std::string(message.substr(at + 6, 12)).c_str());
}

Problem to_problem(checking::Finding finding, Syntax syntax) {
  Problem problem;
  problem.path = syntax == Syntax::kJson ? checking::json_path(finding.path)
                                         : std::move(finding.path);
  problem.line = finding.line;
  problem.status = finding.code;
  problem.error_name = code_name(finding.code);
  problem.subject = std::move(finding.subject);
  problem.message = std::move(finding.message);
  return problem;
}

// The line of the element at @a path, or of its nearest ancestor that the
// document has (an absent element is reported where it belongs).
int line_of(const checking::PlaceIndex& places, const checking::Scan& scan,
            std::string_view path) {
  while (!path.empty()) {
    if (const checking::Place* place = places.at(path)) return place->line;
    const std::size_t slash = path.rfind('/');
    path = slash == std::string_view::npos ? std::string_view()
                                           : path.substr(0, slash);
  }
  return scan.root_line;
}

// Whether @a path or one of the elements it lies in is in @a paths.
bool at_or_below(const std::unordered_set<std::string>& paths,
                 std::string_view path) {
  while (!path.empty()) {
    if (paths.count(std::string(path)) != 0) return true;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return false;
    path = path.substr(0, slash);
  }
  return false;
}

// A document whose field sequence is longer than a code holds: the failure
// encoding ends in once the rules pass, with the sizes.
std::optional<checking::Finding> sequence_limit_finding(const Document& document,
                                                     const checking::Scan& scan) {
  // The payload length field is 16 bits wide, CRC included.
  constexpr std::size_t kMaxSequenceLength = 0xFFFF - 4;
  code::FieldSequence sequence;
  if (code::write_document(sequence, &document) != 0) return std::nullopt;
  const std::size_t size = code::text_length(sequence);
  const std::size_t limit = std::min<std::size_t>(code::get_sequence_limit(),
                                                  kMaxSequenceLength);
  if (size <= limit) return std::nullopt;
  checking::Finding finding;
  finding.path = scan.root;
  finding.line = scan.root_line;
  finding.code = static_cast<int>(ErrorCode::kSequenceLimitExceeded);
  finding.subject = "Sequence limit exceeded.";
  finding.message = "Sequence limit exceeded. The document's field sequence "
                    "has " + std::to_string(size) +
                    " bytes; a code holds " + std::to_string(limit) + ". ";
  return finding;
}

Problem to_warning(checking::Finding finding, Syntax syntax) {
  Problem problem = to_problem(std::move(finding), syntax);
  problem.status = 0;
  problem.error_name = "warning";
  return problem;
}

CheckResult check_document(std::string_view text, const ReadOptions& options,
                           Syntax syntax) {
  CheckResult result;
  checking::Scan scan;
  DocumentPtr document;
  // One reading: the parse, the walk that places every element (and judges
  // it, with strict reading) and the default reader's reading that goes on
  // past a refused value.
  const int status =
      syntax == Syntax::kXml
          ? xml::check_read_xml(text, options.strict, scan, &document)
          : json::check_read_json(text, options.strict, scan, &document);
  if (status != 0) {
    // No tree: the parser's messages are all there is.
    checking::Finding finding = checking::recorded_finding("(document)", 0);
    finding.line = parse_line(finding.message);
    result.problems.push_back(to_problem(std::move(finding), syntax));
    return result;
  }
  // Each element is reported once: a value that strict reading refuses and
  // the default reader refuses too is one problem, and a rule about a value
  // the reader refused (left absent), or about anything in a refused list
  // item, says nothing new.
  std::unordered_set<std::string> reported(scan.misspelt.begin(), scan.misspelt.end());
  for (checking::Finding& finding : scan.findings) {
    reported.insert(finding.path);
    result.problems.push_back(to_problem(std::move(finding), syntax));
  }
  for (checking::Finding& finding : scan.reading) {
    if (!reported.insert(finding.path).second) continue;
    result.problems.push_back(to_problem(std::move(finding), syntax));
  }
  if (document == nullptr) {
    if (result.problems.empty()) {
      // A root of no kind: what encoding says of it, of the document as a
      // whole (the walk records no root it does not know).
      const int missing = document_validate(nullptr);
      checking::Finding finding = checking::recorded_finding(
          scan.root.empty() ? "(document)" : scan.root, scan.root_line);
      finding.code = missing;
      result.problems.push_back(to_problem(std::move(finding), syntax));
    }
    return result;
  }
  const checking::PlaceIndex places(scan);
  {
    rules::FailureRecording recording;
    rules::collect_failures(*document, [&] {
      // Every failing check marks its element; the root stands in should
      // one not.
      std::string path = recording.take();
      if (path.empty()) path = scan.root;
      if (at_or_below(reported, path)) return;
      result.problems.push_back(to_problem(
          checking::recorded_finding(path, line_of(places, scan, path)), syntax));
    });
  }
  if (auto finding = sequence_limit_finding(*document, scan))
    result.problems.push_back(to_problem(std::move(*finding), syntax));
  // What default reading drops or changes.
  for (checking::Finding& finding : scan.warnings)
    result.warnings.push_back(to_warning(std::move(finding), syntax));
  // Amounts that do not add up: advice, or with strict reading problems.
  constexpr int kInvalid = static_cast<int>(ErrorCode::kInvalidValue);
  for (checking::Finding& finding : checking::sum_findings(scan)) {
    finding.code = kInvalid;
    if (options.strict) {
      result.problems.push_back(to_problem(std::move(finding), syntax));
    } else {
      result.warnings.push_back(to_warning(std::move(finding), syntax));
    }
  }
  return result;
}

// The first strict finding as the failure of an encoding call.
Result strict_failure(checking::Finding finding, Syntax syntax) {
  Result result;
  result.status = finding.code;
  result.error_name = code_name(finding.code);
  result.subject = syntax == Syntax::kJson ? checking::json_path(finding.path)
                                           : finding.path;
  result.error = result.error_name + ": " + result.subject;
  if (finding.line > 0)
    result.error += " (line " + std::to_string(finding.line) + ")";
  result.error += ": " + finding.message;
  return result;
}

// Strict reading before the default path: the first finding of a text that
// parses, or nothing (a text without a tree fails on the default path as it
// does without strict reading).
std::optional<Result> strict_refusal(const ReadOptions& options,
                                     std::string_view text, Syntax syntax) {
  if (!options.strict) return std::nullopt;
  checking::Scan scan;
  const int parsed = syntax == Syntax::kJson ? json::scan_json(text, true, scan)
                                             : xml::scan_xml(text, true, scan);
  if (parsed != 0 || scan.findings.empty()) return std::nullopt;
  return strict_failure(std::move(scan.findings.front()), syntax);
}

}  // namespace

std::optional<Result> strict_refusal_xml(std::string_view xml) {
  return strict_refusal(ReadOptions{true}, xml, Syntax::kXml);
}

std::optional<Result> strict_refusal_json(std::string_view json) {
  return strict_refusal(ReadOptions{true}, json, Syntax::kJson);
}

CheckResult check_xml(std::string_view xml, const ReadOptions& options) {
  return check_document(xml, options, Syntax::kXml);
}

CheckResult check_json(std::string_view json, const ReadOptions& options) {
  return check_document(json, options, Syntax::kJson);
}

}  // namespace zarnex::api
