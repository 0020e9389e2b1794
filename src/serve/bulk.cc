#include "serve/bulk.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "serve/json_text.h"
#include "zarnex/lines.hpp"

namespace zarnex::serve {
namespace {

void append_error(std::string& out, const Result& result) {
  out.push_back(',');
  append_error_members(out, result.status, result.error_name, result.subject, result.message);
  out.append(",\"error\":");
  append_json_string(out, result.error);
}

}  // namespace

BulkStream::BulkStream(Kind kind, std::string input, const Options& options)
    : kind_(kind), input_(std::move(input)), options_(options) {
  // The InvoiceID travels as a member of its own, never before the code.
  options_.with_invoice_id = false;
}

bool BulkStream::next() {
  // The line rule of every bulk input (zarnex/lines.hpp).
  std::optional<std::string_view> taken;
  do {
    if (position_ >= input_.size()) return false;
    const std::size_t end = input_.find('\n', position_);
    const std::size_t stop = end == std::string::npos ? input_.size() : end + 1;
    taken = bulk_line(std::string_view(input_).substr(position_, stop - position_));
    position_ = stop;
    ++line_;
  } while (!taken);
  const std::string_view line = *taken;

  pending_.append("{\"line\":").append(std::to_string(line_));
  Result result;
  if (kind_ == Kind::kEncode) {
    result = encode(line, options_);
    if (result.ok()) {
      pending_.append(",\"code\":");
      append_json_string(pending_, result.output);
    }
  } else {
    result = decode(line, options_);
    if (result.ok()) {
      pending_.append(",\"document\":");
      // A decoded JSON document is valid JSON (bytes that are not UTF-8
      // come out as U+FFFD), so it is put in as it is.
      if (options_.form == Form::kJson) pending_.append(result.output);
      else append_json_string(pending_, result.output);
    }
  }
  if (result.has_invoice_id) {
    pending_.append(",\"InvoiceID\":");
    append_json_string(pending_, result.invoice_id);
  }
  if (!result.ok()) append_error(pending_, result);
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
