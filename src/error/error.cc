#include "error/error.h"

#include <algorithm>
#include <array>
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
  std::string owned_detail;
};

// Each thread has its own error state, so library calls on several threads
// do not see each other's errors.
thread_local ErrorState g_error_state;

// The codes of the table, and the lowest and highest of them.
struct TableEntry {
  int code;
  const char* name;
};
#define ZARNEX_ERROR_ENTRY_(value, NAME, Name) {(value), "ERROR_" #NAME},
constexpr TableEntry kTable[] = {ZARNEX_ERROR_TABLE(ZARNEX_ERROR_ENTRY_)};
#undef ZARNEX_ERROR_ENTRY_
constexpr int kFirstCode = std::min_element(std::begin(kTable), std::end(kTable),
                                            [](auto& a, auto& b) { return a.code < b.code; })
                               ->code;
constexpr int kLastCode = std::max_element(std::begin(kTable), std::end(kTable),
                                           [](auto& a, auto& b) { return a.code < b.code; })
                              ->code;

// The name of each code from the lowest to the highest, and whether the
// error text puts ": " after it (ERROR_QR and the empty name of 0 stand
// alone, as do the unknown codes between).
struct ErrorName {
  const char* name;
  bool colon;
};
constexpr auto kErrorNames = [] {
  std::array<ErrorName, kLastCode - kFirstCode + 1> names{};
  for (ErrorName& n : names) n = {"ZARNEX_ERROR_UNKNOWN", false};
  names[-kFirstCode] = {"", false};
  for (const TableEntry& e : kTable)
    names[e.code - kFirstCode] = {e.name, e.code != static_cast<int>(ErrorCode::kQr)};
  return names;
}();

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
