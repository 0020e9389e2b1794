#include "json/json_reader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cstring>

#include "base/format_text.h"
#include "base/number.h"
#include "base/xml_text.h"
#include "error/error.h"

namespace zarnex::json {
namespace {

// The complaints of the XML reader, word for word, for the values that both
// forms refuse.
constexpr char kInvalidInteger[] = "Invalid integer format.";
constexpr char kInvalidDecimal[] =
    "Invalid decimal format. Use dot '.' as a decimal mark.";
constexpr char kInvalidEnum[] = "Invalid enum value.";
constexpr char kDuplicateFlag[] = "Contains duplicate value.";

// A document has a few hundred values at most; far more can only be a
// hostile or mistaken input, refused before it costs much memory.
constexpr std::size_t kMaxValues = std::size_t{1} << 20;

// Strings in place (their escapes resolved in the tree's copy of the text),
// numbers as their text, so that amounts are read by the same decimal reader
// as in XML; text that is not UTF-8 is refused.
constexpr unsigned kParseFlags = rapidjson::kParseInsituFlag |
                                 rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseNumbersAsStringsFlag;

// Builds the tree from the parser's events. Returning false stops the
// parser; why is then in @a refusal.
class TreeBuilder
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder> {
 public:
  explicit TreeBuilder(std::vector<JsonValue>& values) : values_(values) {}

  const char* refusal() const { return refusal_; }

  bool Null() { return add(JsonType::kNull) != JsonValue::kNone; }
  bool Bool(bool b) {
    return add(b ? JsonType::kTrue : JsonType::kFalse) != JsonValue::kNone;
  }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    return add(JsonType::kNumber, std::string_view(text, length)) !=
           JsonValue::kNone;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return add(JsonType::kString, std::string_view(text, length)) !=
           JsonValue::kNone;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    key_ = std::string_view(text, length);
    return true;
  }
  bool StartObject() { return open(JsonType::kObject); }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() { return open(JsonType::kArray); }
  bool EndArray(rapidjson::SizeType) { return close(); }
  // Numbers arrive as text only (kParseNumbersAsStringsFlag).
  bool Default() { return false; }

 private:
  struct Open {
    std::uint32_t index;
    std::uint32_t last = JsonValue::kNone;
  };

  std::uint32_t add(JsonType type, std::string_view text = {}) {
    if (values_.size() >= kMaxValues) {
      refusal_ = "The document holds more than 1048576 values.";
      return JsonValue::kNone;
    }
    const auto index = static_cast<std::uint32_t>(values_.size());
    values_.push_back(JsonValue{type, key_, text});
    key_ = {};
    if (!open_.empty()) {
      Open& parent = open_.back();
      if (parent.last == JsonValue::kNone)
        values_[parent.index].first = index;
      else
        values_[parent.last].next = index;
      parent.last = index;
    }
    return index;
  }
  bool open(JsonType type) {
    if (open_.size() >= kMaxDepth) {
      refusal_ = "Objects and arrays are nested more than 64 deep.";
      return false;
    }
    const std::uint32_t index = add(type);
    if (index == JsonValue::kNone) return false;
    open_.push_back(Open{index});
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::vector<JsonValue>& values_;
  std::vector<Open> open_;
  std::string_view key_;
  const char* refusal_ = "";
};

int parse_error(std::string_view text, std::size_t offset, const char* reason) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return set_error_detail_owned(
      ErrorCode::kJson, "JSON parse error",
      format_text(64 + std::strlen(reason),
                  " at offset %zu (line %zu, column %zu): %s", offset, line,
                  offset - line_start + 1, reason));
}

// The position of the first entry of @a names equal to @a word, or -1.
int find_name(std::string_view word, NameTable names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] != nullptr && word == names[i]) return static_cast<int>(i);
  }
  return -1;
}

// The text of a string member: null when the member is missing, null or the
// empty string; @a status becomes non-zero for any other type and for a text
// that a document cannot carry.
const JsonValue* find_text(JsonObject parent, const char* name, int& status) {
  const JsonValue* value = parent.find(name, status);
  if (value == nullptr) return nullptr;
  if (value->type != JsonType::kString) {
    status = set_error_detail(ErrorCode::kJson, name, kNotString);
    return nullptr;
  }
  if (value->text.empty()) return nullptr;
  if (first_unwritable(value->text) != std::string_view::npos) {
    status = set_error_detail(ErrorCode::kJson, name, kUnwritable);
    return nullptr;
  }
  return value;
}

const JsonValue* find_number(JsonObject parent, const char* name, int& status) {
  const JsonValue* value = parent.find(name, status);
  if (value == nullptr || value->type == JsonType::kNumber) return value;
  status = set_error_detail(ErrorCode::kJson, name, kNotNumber);
  return nullptr;
}

// Whether @a text is written as a JSON number is: -?(0|[1-9][0-9]*)
// (.[0-9]+)?([eE][+-]?[0-9]+)?
bool json_number_text(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t integer = i;
  if (!digits() || (text[integer] == '0' && i - integer > 1)) return false;
  if (i < text.size() && text[i] == '.' && (++i, !digits())) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

// A decimal member: a number, or a string holding one written as a JSON
// number is (as serializers that keep amounts exact write them); the empty
// string is absent. Any other string is no number, as before.
const JsonValue* find_decimal(JsonObject parent, const char* name,
                              int& status) {
  const JsonValue* value = parent.find(name, status);
  if (value == nullptr || value->type == JsonType::kNumber) return value;
  if (value->type == JsonType::kString && value->text.empty()) return nullptr;
  if (value->type == JsonType::kString && json_number_text(value->text)) return value;
  status = set_error_detail(ErrorCode::kJson, name, kNotNumber);
  return nullptr;
}

}  // namespace

bool same_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y && (x | 0x20) != (y | 0x20)) return false;
    if (x != y && ((x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
  }
  return true;
}

int JsonTree::parse(std::string_view text) {
  values_.clear();
  // A byte order mark, as editors and serializers on some systems write it,
  // is read past (offsets in errors still count it).
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  const std::size_t skipped = text.starts_with(kBom) ? kBom.size() : 0;
  const std::string_view input = text.substr(skipped);
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    return parse_error(
        text,
        static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()),
        "A NUL byte is not allowed in JSON text.");
  }
  text_.assign(input.begin(), input.end());
  text_.push_back('\0');
  TreeBuilder builder(values_);
  rapidjson::Reader reader;
  rapidjson::InsituStringStream stream(text_.data());
  rapidjson::ParseResult result = reader.Parse<kParseFlags>(stream, builder);
  if (result.IsError()) {
    const char* reason = result.Code() == rapidjson::kParseErrorTermination
                             ? builder.refusal()
                             : rapidjson::GetParseError_En(result.Code());
    return parse_error(text, skipped + result.Offset(), reason);
  }
  return 0;
}

const JsonValue* JsonTree::member(const JsonValue& object,
                                  std::string_view name) const {
  if (object.type != JsonType::kObject) return nullptr;
  for (const JsonValue* child = first_child(object); child != nullptr;
       child = next_sibling(*child)) {
    if (child->key == name) return child;
  }
  return nullptr;
}

const JsonValue* JsonObject::find(const char* name) const {
  const JsonValue* member = tree.member(value, name);
  if (member == nullptr || member->type == JsonType::kNull) return nullptr;
  return member;
}

const JsonValue* JsonObject::find(const char* name, int& status) const {
  if (const JsonValue* member = find(name)) return member;
  if (value.type != JsonType::kObject) return nullptr;
  const std::string_view wanted(name);
  for (const JsonValue* child = tree.first_child(value); child != nullptr;
       child = tree.next_sibling(*child)) {
    if (child->key != wanted && same_but_case(child->key, wanted)) {
      status = set_error_detail_owned(
          ErrorCode::kJson, name,
          format_text(96 + child->key.size(),
                      " is misspelt: a member \"%.*s\" is given. Member "
                      "names are case-sensitive. ",
                      static_cast<int>(child->key.size()), child->key.data()));
      return nullptr;
    }
  }
  return nullptr;
}

const JsonValue* json_find_record(JsonObject parent, const char* name,
                                  int& status) {
  const JsonValue* value = parent.find(name, status);
  if (value == nullptr || value->type == JsonType::kObject) return value;
  status = set_error_detail(ErrorCode::kJson, name, kNotObject);
  return nullptr;
}

int json_read_string(JsonObject parent, const char* name, StringValue& out) {
  int status = 0;
  if (const JsonValue* value = find_text(parent, name, status))
    set_string(out, value->text);
  return status;
}

int json_read_int(JsonObject parent, const char* name, IntValue& out) {
  int status = 0;
  const JsonValue* value = find_number(parent, name, status);
  if (value == nullptr) return status;
  std::int32_t number = 0;
  // A number beyond the 32-bit range, or with a fraction or an exponent, is
  // refused as XML refuses it.
  if (code::parse_int(value->text, &number) != code::kNumberOk)
    return set_error_detail(ErrorCode::kXml, name, kInvalidInteger);
  set_int(out, number);
  return 0;
}

int json_read_decimal(JsonObject parent, const char* name, DecimalValue& out) {
  int status = 0;
  const JsonValue* value = find_decimal(parent, name, status);
  if (value == nullptr) return status;
  double number = 0.0;
  // A number too large for a double is refused as XML refuses it.
  if (code::parse_decimal(value->text, &number) != code::kNumberOk)
    return set_error_detail(ErrorCode::kXml, name, kInvalidDecimal);
  if (!code::decimal_text_kept(value->text, number))
    return set_error_detail(ErrorCode::kInvalidValue, name,
                            code::kDigitsNotKept);
  set_decimal(out, number);
  return 0;
}

int json_read_enum(JsonObject parent, const char* name, IntValue& out,
                   NameTable names) {
  int status = 0;
  const JsonValue* value = find_text(parent, name, status);
  if (value == nullptr) return status;
  const int index = find_name(value->text, names);
  if (index < 0) return set_error_detail(ErrorCode::kXml, name, kInvalidEnum);
  set_int(out, index);
  return 0;
}

int json_read_code(JsonObject parent, const char* name, StringValue& out,
                   NameTable names, NameTable codes) {
  int status = 0;
  const JsonValue* value = find_text(parent, name, status);
  if (value == nullptr) return status;
  const int index = find_name(value->text, names);
  if (index < 0 || static_cast<std::size_t>(index) >= codes.size() ||
      codes[static_cast<std::size_t>(index)] == nullptr)
    return set_error_detail(ErrorCode::kXml, name, kInvalidEnum);
  set_string(out, codes[static_cast<std::size_t>(index)]);
  return 0;
}

int json_read_flags(JsonObject parent, const char* name, IntValue& out,
                    NameTable names) {
  int status = 0;
  const JsonValue* list = parent.find(name, status);
  if (list == nullptr) return status;
  if (list->type != JsonType::kArray)
    return set_error_detail(ErrorCode::kJson, name, kNotNames);
  std::uint32_t bits = 0;
  for (const JsonValue* item = parent.tree.first_child(*list); item != nullptr;
       item = parent.tree.next_sibling(*item)) {
    if (item->type != JsonType::kString)
      return set_error_detail(ErrorCode::kJson, name, kNotNames);
    const int index = find_name(item->text, names);
    if (index < 0 || index >= 32) continue;  // no name: skipped, as in XML
    const std::uint32_t bit = std::uint32_t{1} << index;
    if (bits & bit)
      return set_error_detail(ErrorCode::kXml, name, kDuplicateFlag);
    bits |= bit;
  }
  set_int(out, static_cast<std::int32_t>(bits));
  return 0;
}

int json_read_strings(
    JsonObject parent,
    std::initializer_list<std::pair<const char*, StringValue*>> fields) {
  for (const auto& [name, value] : fields) {
    if (int status = json_read_string(parent, name, *value)) return status;
  }
  return 0;
}

int json_read_decimals(
    JsonObject parent,
    std::initializer_list<std::pair<const char*, DecimalValue*>> fields) {
  for (const auto& [name, value] : fields) {
    if (int status = json_read_decimal(parent, name, *value)) return status;
  }
  return 0;
}

int check_list(const JsonTree& tree, const JsonValue& list, const char* name) {
  if (list.type != JsonType::kArray)
    return set_error_detail(ErrorCode::kJson, name, kNotObjects);
  for (const JsonValue* item = tree.first_child(list); item != nullptr;
       item = tree.next_sibling(*item)) {
    if (item->type != JsonType::kObject)
      return set_error_detail(ErrorCode::kJson, name, kNotObjects);
  }
  return 0;
}

}  // namespace zarnex::json
