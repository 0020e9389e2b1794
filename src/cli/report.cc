/*
 * Builds a JSON Lines report in memory and writes it to a replacement file in chunks. Each record
 * method appends the shared bulk record with append_line_record, adds its own members, then end()
 * closes the object and flushes once the buffer reaches 64 KiB. open() must come first, and
 * finish() appends the summary, flushes and commits. After a failed write, later flushes discard
 * the buffer unwritten and finish() returns false.
 */
#include "cli/report.h"

#include "zarnex/lines.hpp"

namespace zarnex::cli {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

const std::string* invoice_id(const Result* id) {
  // A null id or one without an InvoiceID gives null, so the record has no "invoice_id".
  return id != nullptr && id->has_invoice_id ? &id->invoice_id : nullptr;
}

}  // namespace

bool Report::open(const std::string& path) {
  // Room for a flush's worth and the record that crosses it, so appends rarely reallocate.
  buffer_.reserve(2 * kFlushSize);
  return file_.open(path);
}

void Report::end() {
  // append_line_record leaves the object open so that symbol() can add members; this closes it.
  buffer_.append("}\n");
  if (buffer_.size() >= kFlushSize) flush();
}

void Report::succeeded(std::size_t line, const Result* id,
                       std::string_view file) {
  append_line_record(buffer_, line, file, 0, {}, invoice_id(id));
  end();
}

void Report::failed(std::size_t line, int status, std::string_view error_text,
                    const Result* id, std::string_view file) {
  append_line_record(buffer_, line, file, status, error_text, invoice_id(id));
  end();
}

void Report::symbol(std::size_t line, std::string_view file, int page, int x, int y, int status,
                    std::string_view code, std::string_view error_text, const Result* id) {
  append_line_record(buffer_, line, file, status, error_text, invoice_id(id));
  buffer_.append(",\"page\":").append(std::to_string(page));
  buffer_.append(",\"x\":").append(std::to_string(x));
  buffer_.append(",\"y\":").append(std::to_string(y));
  buffer_.append(",\"code\":\"");
  append_json_text(buffer_, code);
  buffer_.push_back('"');
  end();
}

bool Report::flush() {
  // A failed write sets ok_ to false for good, so each later record is dropped.
  if (ok_ && !buffer_.empty()) ok_ = file_.write(buffer_);
  buffer_.clear();
  return ok_;
}

bool Report::finish(const LineCounts& counts) {
  buffer_.append("{\"summary\":{\"lines\":").append(std::to_string(counts.read));
  buffer_.append(",\"succeeded\":").append(std::to_string(counts.succeeded));
  buffer_.append(",\"failed\":").append(std::to_string(counts.failed));
  buffer_.append(",\"skipped\":").append(std::to_string(counts.skipped));
  buffer_.append("}}\n");
  // The && means commit runs only when every write succeeded, so a broken report is never put in
  // place.
  return flush() && file_.commit();
}

}  // namespace zarnex::cli
