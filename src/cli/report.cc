#include "cli/report.h"

namespace zarnex::cli {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

}  // namespace

void append_json_text(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    std::size_t take = 1;
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7F) {
      out.append(escaped_text(text.substr(0, 1)));
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (std::size_t length = utf8_length(text); length != 0) {
      out.append(text.substr(0, length));
      take = length;
    } else {
      out.append("\\ufffd");
    }
    text.remove_prefix(take);
  }
}

bool Report::open(const std::string& path) {
  buffer_.reserve(2 * kFlushSize);
  return file_.open(path);
}

void Report::start(std::size_t line, int status, std::string_view file) {
  buffer_.append("{\"line\":").append(std::to_string(line));
  if (!file.empty()) {
    buffer_.append(",\"path\":\"");
    append_json_text(buffer_, file);
    buffer_.push_back('"');
  }
  buffer_.append(",\"status\":").append(std::to_string(status));
}

void Report::end(const Result* id) {
  if (id != nullptr && id->has_invoice_id) {
    buffer_.append(",\"invoice_id\":\"");
    append_json_text(buffer_, id->invoice_id);
    buffer_.push_back('"');
  }
  buffer_.append("}\n");
  if (buffer_.size() >= kFlushSize) flush();
}

void Report::succeeded(std::size_t line, const Result* id,
                       std::string_view file) {
  start(line, 0, file);
  end(id);
}

void Report::failed(std::size_t line, int status, std::string_view error_text,
                    const Result* id, std::string_view file) {
  start(line, status, file);
  error(status, error_text);
  end(id);
}

void Report::symbol(std::size_t line, std::string_view file, int page, int x, int y, int status,
                    std::string_view code, std::string_view error_text, const Result* id) {
  start(line, status, file);
  buffer_.append(",\"page\":").append(std::to_string(page));
  buffer_.append(",\"x\":").append(std::to_string(x));
  buffer_.append(",\"y\":").append(std::to_string(y));
  buffer_.append(",\"code\":\"");
  append_json_text(buffer_, code);
  buffer_.push_back('"');
  if (status != 0) error(status, error_text);
  end(id);
}

void Report::error(int status, std::string_view error_text) {
  const std::string_view name = error_name(status);
  std::string_view message = error_text;
  if (message.substr(0, name.size()) == name) {
    message.remove_prefix(name.size());
    if (message.substr(0, 2) == ": ") message.remove_prefix(2);
  }
  buffer_.append(",\"error\":\"");
  append_json_text(buffer_, name);
  buffer_.append("\",\"message\":\"");
  append_json_text(buffer_, message);
  buffer_.push_back('"');
}

bool Report::flush() {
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
  return flush() && file_.commit();
}

}  // namespace zarnex::cli
