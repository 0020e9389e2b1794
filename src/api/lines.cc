#include "zarnex/lines.hpp"

namespace zarnex {
namespace {

bool is_blank_byte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::optional<std::string_view> bulk_line(std::string_view line) {
  bool content = false;
  for (char c : line) {
    if (!is_blank_byte(c)) {
      content = true;
      break;
    }
  }
  if (!content) return std::nullopt;
  for (int i = 0; i < 2 && is_blank_byte(line.back()); ++i) line.remove_suffix(1);
  return line;
}

}  // namespace zarnex
