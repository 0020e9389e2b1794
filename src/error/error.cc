/*
 * Keeps the last error recorded on each thread and turns it into error text. The set_error family
 * writes code, subject and detail into one thread-local state; error_code, error_subject and
 * error_text only read it, and reset_error puts it back to its initial value. compose_error_text
 * holds the single formatting rule, taking each code's name and colon flag from a table indexed
 * from -4. Subjects and borrowed details must outlive their use here, while an owned detail lives
 * inside the state itself.
 */
#include "error/error.h"

#include <iterator>
#include <utility>

namespace zarnex {
namespace {

// The last recorded error. Subject and detail are borrowed static texts,
// except the owned detail, which the state keeps in owned_detail.
struct ErrorState {
  int code = 0;
  std::string_view subject = "";
  std::string_view detail = "";
  // Storage for an owned detail. While it is set, detail views this string, so replacing it while
  // detail still views it would leave detail dangling.
  std::string owned_detail;
};

// Each thread has its own error state, so library calls on several threads
// do not see each other's errors.
thread_local ErrorState g_error_state;

// The name of each code from -4 to 15, and whether the error text puts
// ": " after it (ERROR_QR and the empty name of 0 stand alone).
struct ErrorName {
  const char* name;
  bool colon;
};
constexpr ErrorName kErrorNames[] = {
    {"ERROR_NO_MEMORY", true},              // -4
    {"ERROR_IO", true},                     // -3
    {"ERROR_NULL_POINTER", true},           // -2
    {"ERROR_ILLEGAL_ARGUMENT", true},       // -1
    {"", false},                            // 0
    {"ERROR_BASE32HEX", true},              // 1
    {"ERROR_CHECKSUM", true},               // 2
    {"ERROR_COMPRESSION", true},            // 3
    {"ERROR_INVALID_VALUE", true},          // 4
    {"ERROR_BAD_FORMAT", true},             // 5
    {"ERROR_MAX_PRIORITY_REACHED", true},   // 6
    {"ERROR_SEQUENCE_LIMIT_EXCEEDED", true},  // 7
    {"ERROR_UNKNOWN_DOCUMENT", true},       // 8
    {"ERROR_XML", true},                    // 9
    {"ERROR_MISSING_LOGO", true},           // 10
    {"ERROR_QR", false},                    // 11
    {"ERROR_STREAM", true},                 // 12
    {"ERROR_JSON", true},                   // 13
    {"ERROR_SCAN", true},                   // 14
    {"ERROR_PDF", true},                    // 15
};
constexpr int kFirstCode = -4;
constexpr int kLastCode = 15;
// Requires exactly one entry per code from -4 to 15 (20 entries), so the table cannot drift out of
// step with the range without failing to compile.
static_assert(std::size(kErrorNames) == kLastCode - kFirstCode + 1);

// Indexes by the offset from kFirstCode: code 2 gives index 6, ERROR_CHECKSUM. A code outside the
// range gets the unknown name, with no colon.
const ErrorName& name_of(int code) {
  static constexpr ErrorName kUnknown{"ZARNEX_ERROR_UNKNOWN", false};
  if (code < kFirstCode || code > kLastCode) return kUnknown;
  return kErrorNames[code - kFirstCode];
}

}  // namespace

const char* code_name(int code) { return name_of(code).name; }

int set_error(int code, std::string_view subject) {
  return set_error_detail(code, subject, "");
}

int set_error(ErrorCode code, std::string_view subject) {
  return set_error(static_cast<int>(code), subject);
}

int set_error_detail(int code, std::string_view subject,
                     std::string_view detail) {
  ErrorState& s = g_error_state;
  s.code = code;
  s.subject = subject;
  s.detail = detail;
  // Releases any earlier owned detail only after detail points at the caller's text, which must
  // itself stay alive.
  s.owned_detail.clear();
  return code;
}

int set_error_detail(ErrorCode code, std::string_view subject,
                     std::string_view detail) {
  return set_error_detail(static_cast<int>(code), subject, detail);
}

int set_error_detail_owned(ErrorCode code, std::string_view subject,
                           std::string detail) {
  ErrorState& s = g_error_state;
  s.code = static_cast<int>(code);
  s.subject = subject;
  // The move comes first so that detail views the state's own copy and does not depend on the
  // caller's string.
  s.owned_detail = std::move(detail);
  s.detail = s.owned_detail;
  return s.code;
}

int error_code() { return g_error_state.code; }

std::string_view error_subject() { return g_error_state.subject; }

std::string compose_error_text(int code, std::string_view subject,
                               std::string_view detail) {
  const ErrorName& name = name_of(code);
  std::string_view colon = name.colon ? ": " : "";
  // Code 4, subject "Day" and detail "is out of range. " give "ERROR_INVALID_VALUE: Day is out of
  // range. ". A detail that already starts with a blank gives the same text. An empty detail still
  // gets the blank, so code 0 with empty texts gives " ".
  std::string_view separator =
      (!detail.empty() && detail.front() == ' ') ? "" : " ";
  std::string text;
  text.reserve(std::char_traits<char>::length(name.name) + colon.size() +
               subject.size() + separator.size() + detail.size());
  text.append(name.name).append(colon).append(subject).append(separator);
  text.append(detail);
  return text;
}

std::string error_text() {
  const ErrorState& s = g_error_state;
  return compose_error_text(s.code, s.subject, s.detail);
}

void reset_error() {
  g_error_state.owned_detail.clear();
  g_error_state = ErrorState{};
}

}  // namespace zarnex
