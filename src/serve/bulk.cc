#include "serve/bulk.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "serve/json_text.h"
#include "zarnex/lines.hpp"

namespace zarnex::serve {

BulkStream::BulkStream(Kind kind, std::string input, const Options& options)
    : kind_(kind), input_(std::move(input)), options_(options) {
  // The InvoiceID travels as a member of its own, never before the code.
  options_.with_invoice_id = false;
}

bool BulkStream::next() {
  // The line rule of every bulk input (zarnex/lines.hpp).
  std::optional<std::string_view> taken;
  bool too_long = false;
  do {
    if (position_ >= input_.size()) return false;
    const std::size_t end = input_.find('\n', position_);
    const std::size_t stop = end == std::string::npos ? input_.size() : end + 1;
    too_long = stop - position_ > kMaxBulkLine;
    taken = bulk_line(std::string_view(input_).substr(position_, stop - position_));
    position_ = stop;
    ++line_;
  } while (!taken && !too_long);

  Result result;
  if (too_long) {
    result.status = static_cast<int>(Error::kStream);
    result.error = bulk_line_too_long();
  } else {
    result = kind_ == Kind::kEncode ? encode(*taken, options_) : decode(*taken, options_);
  }
  // The record of the tool's --report, and the result after it.
  append_line_record(pending_, line_, {}, result.status, result.error,
                     result.has_invoice_id ? &result.invoice_id : nullptr);
  if (result.ok() && kind_ == Kind::kEncode) {
    pending_.append(",\"code\":");
    append_json_string(pending_, result.output);
  } else if (result.ok()) {
    pending_.append(",\"document\":");
    // A decoded JSON document is valid JSON (bytes that are not UTF-8
    // come out as U+FFFD), so it is put in as it is.
    if (options_.form == Form::kJson) pending_.append(result.output);
    else append_json_string(pending_, result.output);
  }
  pending_.append("}\n");
  return true;
}

std::size_t BulkStream::read(char* out, std::size_t max) {
  if (pending_from_ == pending_.size()) {
    pending_.clear();
    pending_from_ = 0;
    // Results are made in blocks of about the size asked for, so that a
    // read costs one copy and no call per line.
    while (pending_.size() < max && next()) {
    }
  }
  const std::size_t n = std::min(max, pending_.size() - pending_from_);
  std::memcpy(out, pending_.data() + pending_from_, n);
  pending_from_ += n;
  return n;
}

}  // namespace zarnex::serve
