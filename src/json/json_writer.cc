#include "json/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "base/number.h"
#include "base/xml_text.h"
#include "error/error.h"

namespace zarnex::json {
namespace {

// Bytes that a JSON string cannot hold as they are (the quotation mark, the
// backslash and the control characters), and the bytes from 0x80 up, whose
// UTF-8 sequences are checked.
constexpr std::array<bool, 256> make_special() {
  std::array<bool, 256> special{};
  for (int c = 0; c < 0x20; ++c) special[c] = true;
  special['"'] = true;
  special['\\'] = true;
  for (int c = 0x80; c < 0x100; ++c) special[c] = true;
  return special;
}
constexpr std::array<bool, 256> kSpecial = make_special();

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

bool json_append_string(JsonOut& out, std::string_view text) {
  out.append('"');
  bool carried = true;
  std::size_t done = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kSpecial[c]) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (const std::size_t length = character_length(text, i);
          length != 0) {
        i += length;
        continue;
      }
    }
    out.append(text.substr(done, i - done));
    if (c == '"') {
      out.append("\\\"");
    } else if (c == '\\') {
      out.append("\\\\");
    } else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0x0F]};
      out.append(std::string_view(escape, sizeof escape));
      carried &= c == '\t' || c == '\n' || c == '\r';
    } else {
      out.append(kReplacement);
      carried = false;
    }
    done = ++i;
  }
  out.append(text.substr(done));
  out.append('"');
  return carried;
}

void json_write_string(JsonOut& out, const MemberKey& key,
                       const StringValue& value) {
  if (is_blank(value)) return;
  json_append_key(out, key);
  if (!json_append_string(out, *value)) {
    // Refused as the XML writer refuses it, so that both forms of a code
    // give the same answer.
    out.fail(set_error_detail(ErrorCode::kInvalidValue, key.name(),
                              kNotXmlText));
  }
}

void json_write_int(JsonOut& out, const MemberKey& key, const IntValue& value) {
  if (!value) return;
  json_append_key(out, key);
  constexpr std::size_t kIntRoom = 11;  // "-2147483648"
  const std::size_t before = out.size();
  char* const digits = out.extend(kIntRoom);
  const char* end = std::to_chars(digits, digits + kIntRoom, *value).ptr;
  out.truncate(before + static_cast<std::size_t>(end - digits));
}

void json_write_decimal(JsonOut& out, const MemberKey& key,
                        const DecimalValue& value) {
  // The text of a value that is not finite is no JSON number; a validated
  // document holds none.
  if (!value || !std::isfinite(*value)) return;
  json_append_key(out, key);
  // The XML writer's decimal text, written in place when it is short.
  const std::size_t before = out.size();
  char* const digits = out.extend(code::kShortDecimalRoom);
  if (const std::size_t n = code::format_short_decimal(*value, digits);
      n != 0) {
    out.truncate(before + n);
    return;
  }
  out.truncate(before);
  out.append(code::format_decimal(*value));
}

void json_write_enum(JsonOut& out, const MemberKey& key, const IntValue& value,
                     NameTable names) {
  if (!value || *value < 0 || static_cast<std::size_t>(*value) >= names.size())
    return;
  const char* name = names[static_cast<std::size_t>(*value)];
  if (name == nullptr || *name == '\0') return;
  json_append_key(out, key);
  json_append_string(out, name);
}

void json_write_code(JsonOut& out, const MemberKey& key,
                     const StringValue& code, NameTable names,
                     NameTable codes) {
  if (!code) return;
  for (std::size_t i = 0; i < codes.size() && i < names.size(); ++i) {
    if (codes[i] == nullptr || *code != codes[i]) continue;
    if (names[i] != nullptr && *names[i] != '\0') {
      json_append_key(out, key);
      json_append_string(out, names[i]);
    }
    return;
  }
}

void json_write_flags(JsonOut& out, const MemberKey& key, const IntValue& value,
                      NameTable names) {
  if (!value) return;
  const auto bits = static_cast<std::uint32_t>(*value);
  json_append_key(out, key);
  out.append('[');
  const std::size_t content = out.size();
  for (std::size_t i = 0; i < names.size() && i < 32; ++i) {
    if ((bits & (std::uint32_t{1} << i)) == 0 || names[i] == nullptr) continue;
    if (out.size() != content) out.append(',');
    json_append_string(out, names[i]);
  }
  // A present set without names is [], which reads back as such a set.
  out.append(']');
}

void json_write_strings(
    JsonOut& out,
    std::initializer_list<std::pair<const MemberKey&, const StringValue*>>
        fields) {
  for (const auto& [key, value] : fields) json_write_string(out, key, *value);
}

void json_write_decimals(
    JsonOut& out,
    std::initializer_list<std::pair<const MemberKey&, const DecimalValue*>>
        fields) {
  for (const auto& [key, value] : fields) json_write_decimal(out, key, *value);
}

}  // namespace zarnex::json
