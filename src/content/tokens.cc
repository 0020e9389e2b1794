#include "content/tokens.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>

namespace zarnex::content {
namespace {

// The operands kept for one operator: a renderer reads an operator's
// operands from the last written, so the earliest beyond these are dropped.
constexpr std::size_t kMaxOperands = 64;
// The deepest arrays are read item by item; one nested deeper is kept whole
// as its source text.
constexpr int kMaxDepth = 32;
// The most array items kept for one operation (at any depth): an operand of
// a thousand numbers takes tens of bytes each in memory, so a page's worth
// of them in one array is read over, not kept.
constexpr std::size_t kMaxItems = 1 << 16;

// The three classes of byte of the syntax.
enum Class : unsigned char { kRegular, kSpace, kDelimiter };

constexpr auto kClasses = [] {
  struct Table {
    Class of[256] = {};
  } table;
  for (unsigned char c : {0, 9, 10, 12, 13, 32}) table.of[c] = kSpace;
  for (unsigned char c : std::string_view("()<>[]{}/%")) table.of[c] = kDelimiter;
  return table;
}();

Class class_of(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }
bool is_space(char c) { return class_of(c) == kSpace; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The data with the place reached in it and the array items kept so far.
struct Cursor {
  std::string_view data;
  std::size_t at;
  std::size_t items = 0;
  // Malformed numbers read outside arrays.
  std::size_t malformed = 0;

  bool end() const { return at >= data.size(); }
  char peek(std::size_t ahead = 0) const {
    return at + ahead < data.size() ? data[at + ahead] : '\0';
  }
};

// To the end of the line of a comment.
void skip_comment(Cursor& c) {
  const std::size_t eol = c.data.find_first_of("\r\n", c.at);
  c.at = eol == std::string_view::npos ? c.data.size() : eol;
}

// Past white space and comments.
void skip_space(Cursor& c) {
  while (!c.end()) {
    const char ch = c.data[c.at];
    if (is_space(ch)) {
      ++c.at;
    } else if (ch == '%') {
      skip_comment(c);
    } else {
      return;
    }
  }
}

std::size_t regular_end(const Cursor& c) {
  std::size_t end = c.at;
  while (end < c.data.size() && class_of(c.data[end]) == kRegular) ++end;
  return end;
}

// A literal string from after its "(": its bytes into @a out (when given);
// false when the data ends before it closes.
bool literal(Cursor& c, std::string* out) {
  const std::string_view d = c.data;
  std::size_t open = 1;
  while (c.at < d.size()) {
    char ch = d[c.at++];
    switch (ch) {
      case '(':
        ++open;
        break;
      case ')':
        if (--open == 0) return true;
        break;
      case '\r':
        // An end of line in a string is a line feed, however written.
        if (c.peek() == '\n') ++c.at;
        ch = '\n';
        break;
      case '\\': {
        if (c.at >= d.size()) return false;
        ch = d[c.at++];
        switch (ch) {
          case 'n': ch = '\n'; break;
          case 'r': ch = '\r'; break;
          case 't': ch = '\t'; break;
          case 'b': ch = '\b'; break;
          case 'f': ch = '\f'; break;
          case '\r':
            if (c.peek() == '\n') ++c.at;
            continue;  // the line goes on
          case '\n':
            continue;
          default:
            if (ch >= '0' && ch <= '7') {
              unsigned value = static_cast<unsigned>(ch - '0');
              for (int i = 0; i < 2 && c.peek() >= '0' && c.peek() <= '7'; ++i) {
                value = value * 8 + static_cast<unsigned>(d[c.at++] - '0');
              }
              ch = static_cast<char>(value & 0xFF);
            }
            // Any other escaped byte stands for itself.
            break;
        }
        break;
      }
      default:
        break;
    }
    if (out) out->push_back(ch);
  }
  return false;
}

// A hexadecimal string from after its "<"; bytes other than hexadecimal
// digits within it are passed over.
bool hex(Cursor& c, std::string* out) {
  int high = -1;
  while (c.at < c.data.size()) {
    const char ch = c.data[c.at++];
    if (ch == '>') {
      if (high >= 0 && out) out->push_back(static_cast<char>(high << 4));
      return true;
    }
    const int value = hex_value(ch);
    if (value < 0) continue;
    if (high < 0) {
      high = value;
    } else {
      if (out) out->push_back(static_cast<char>(high << 4 | value));
      high = -1;
    }
  }
  return false;
}

// A dictionary from after its "<<" or an array from after its "[" (@a
// dictionary false) read over to past its matching close, the strings and
// comments within it whole.
bool skim(Cursor& c, bool dictionary) {
  std::size_t open = 1;
  while (!c.end()) {
    const char ch = c.data[c.at++];
    if (ch == '(') {
      if (!literal(c, nullptr)) return false;
    } else if (ch == '%') {
      skip_comment(c);
    } else if (!dictionary) {
      if (ch == '[') {
        ++open;
      } else if (ch == ']' && --open == 0) {
        return true;
      }
    } else if (ch == '<') {
      if (c.peek() != '<') {
        if (!hex(c, nullptr)) return false;
      } else {
        ++c.at;
        ++open;
      }
    } else if (ch == '>' && c.peek() == '>') {
      ++c.at;
      if (--open == 0) return true;
    }
  }
  return false;
}

// Powers of ten that a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// @a t as a number: an optional sign, digits with at most one decimal point
// among or around them, at least one digit.
bool number(std::string_view t, double& value) {
  const bool negative = t[0] == '-';
  std::size_t i = t[0] == '+' || negative ? 1 : 0;
  bool digits = false, point = false, whole = false;
  // The digits from the first that is not 0, and those after the point.
  std::uint64_t mantissa = 0;
  int significant = 0, fraction = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      if (!point && c != '0') whole = true;
      if (mantissa != 0 || c != '0') {
        if (++significant <= 15) mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
      }
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  if (significant <= 15 && fraction < static_cast<int>(std::size(kExactTens))) {
    // Both exact, so their quotient is rounded once: as from_chars rounds.
    value = static_cast<double>(mantissa) / kExactTens[fraction];
    if (negative) value = -value;
    return true;
  }
  // from_chars takes a minus sign but not a plus.
  const char* first = t.data() + (t[0] == '+' ? 1 : 0);
  const auto [end, error] = std::from_chars(first, t.data() + t.size(), value,
                                            std::chars_format::fixed);
  if (error == std::errc::result_out_of_range) {
    // Beyond a double: too large when it has a whole part, else nearly 0.
    value = whole ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (error != std::errc() || end != t.data() + t.size()) {
    return false;
  }
  return true;
}

enum class Got { kOperand, kWord, kStray, kEnd };

bool array(Cursor& c, Operand& out, int depth);

// The token at the cursor (past white space, not at the end): an operand
// into @a out, or a word (an operator) into @a word, or a stray closing
// delimiter passed over, or kEnd when a string, array or dictionary is left
// open by the end of the data.
Got token(Cursor& c, Operand& out, int depth, std::string_view& word) {
  const std::string_view d = c.data;
  switch (d[c.at]) {
    case '/': {
      ++c.at;
      const std::size_t end = regular_end(c);
      out.kind = Operand::Kind::kName;
      for (std::size_t i = c.at; i < end; ++i) {
        int high, low;
        if (d[i] == '#' && i + 2 < end && (high = hex_value(d[i + 1])) >= 0 &&
            (low = hex_value(d[i + 2])) >= 0) {
          out.text.push_back(static_cast<char>(high << 4 | low));
          i += 2;
        } else {
          out.text.push_back(d[i]);
        }
      }
      c.at = end;
      return Got::kOperand;
    }
    case '(':
      ++c.at;
      out.kind = Operand::Kind::kString;
      return literal(c, &out.text) ? Got::kOperand : Got::kEnd;
    case '<':
      if (c.peek(1) == '<') {
        const std::size_t start = c.at;
        c.at += 2;
        if (!skim(c, true)) return Got::kEnd;
        out.kind = Operand::Kind::kDictionary;
        out.text.assign(d.substr(start, c.at - start));
        return Got::kOperand;
      }
      ++c.at;
      out.kind = Operand::Kind::kString;
      return hex(c, &out.text) ? Got::kOperand : Got::kEnd;
    case '[':
      ++c.at;
      return array(c, out, depth + 1) ? Got::kOperand : Got::kEnd;
    case '>':
      c.at += c.peek(1) == '>' ? 2 : 1;
      return Got::kStray;
    case ']':
    case ')':
    case '{':
    case '}':
      ++c.at;
      return Got::kStray;
    default:
      break;
  }
  const std::size_t start = c.at;
  c.at = regular_end(c);
  const std::string_view t = d.substr(start, c.at - start);
  const char first = t[0];
  if ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.') {
    if (number(t, out.number)) {
      out.kind = Operand::Kind::kNumber;
    } else {
      out.kind = Operand::Kind::kOther;
      out.text.assign(t);
      if (depth == 0) ++c.malformed;
    }
    return Got::kOperand;
  }
  if (t == "true" || t == "false" || t == "null") {
    out.kind = Operand::Kind::kOther;
    out.text.assign(t);
    return Got::kOperand;
  }
  word = t;
  return Got::kWord;
}

// An array from after its "[", at @a depth of nesting.
bool array(Cursor& c, Operand& out, int depth) {
  if (depth > kMaxDepth) {
    const std::size_t start = c.at - 1;
    if (!skim(c, false)) return false;
    out.kind = Operand::Kind::kOther;
    out.text.assign(c.data.substr(start, c.at - start));
    return true;
  }
  out.kind = Operand::Kind::kArray;
  for (;;) {
    skip_space(c);
    if (c.end()) return false;
    if (c.data[c.at] == ']') {
      ++c.at;
      return true;
    }
    // An item is counted before those within it, so that an array keeps
    // its place when its items fill the count.
    const bool kept = c.items < kMaxItems;
    if (kept) ++c.items;
    Operand item;
    std::string_view word;
    switch (token(c, item, depth, word)) {
      case Got::kEnd:
        return false;
      case Got::kStray:
        continue;
      case Got::kWord:
        // An operator's name among operands is kept as written.
        item.kind = Operand::Kind::kOther;
        item.text.assign(word);
        break;
      case Got::kOperand:
        break;
    }
    if (kept) out.items.push_back(std::move(item));
  }
}

// Keeps the last kMaxOperands of @a operands.
void keep_last(std::vector<Operand>& operands) {
  if (operands.size() > kMaxOperands) {
    operands.erase(operands.begin(),
                   operands.begin() + static_cast<std::ptrdiff_t>(operands.size() - kMaxOperands));
  }
}

// Whether an inline image's data ending at @a end (its length as its
// dictionary gives it) is followed by its EI; @a ei is then where EI is.
bool ends_with_ei(std::string_view d, std::size_t end, std::size_t& ei) {
  if (end > d.size()) return false;
  std::size_t at = end;
  while (at < d.size() && is_space(d[at])) ++at;
  if (at == 0 || !is_space(d[at - 1]) || at + 2 > d.size() || d[at] != 'E' || d[at + 1] != 'I')
    return false;
  if (at + 2 < d.size() && class_of(d[at + 2]) == kRegular) return false;
  ei = at;
  return true;
}

// The length an inline image's dictionary gives its data (/L or /Length),
// or -1.
double given_length(const std::vector<Operand>& operands) {
  for (std::size_t i = 0; i + 1 < operands.size(); i += 2) {
    const Operand& key = operands[i];
    const Operand& value = operands[i + 1];
    if (key.kind == Operand::Kind::kName && (key.text == "L" || key.text == "Length") &&
        value.kind == Operand::Kind::kNumber && value.number >= 0 &&
        value.number == std::floor(value.number)) {
      return value.number;
    }
  }
  return -1;
}

// Operands into @a operands (the last kMaxOperands of them kept) up to a
// word, into @a word; false at the end of the data or at a part that the
// end leaves open.
bool operands_to_word(Cursor& c, std::vector<Operand>& operands, std::string_view& word) {
  for (;;) {
    skip_space(c);
    if (c.end()) return false;
    if (operands.size() == 2 * kMaxOperands) {
      operands.erase(operands.begin(), operands.begin() + kMaxOperands);
    }
    const Got got = token(c, operands.emplace_back(), 0, word);
    if (got == Got::kOperand) continue;
    operands.pop_back();
    if (got == Got::kEnd) return false;
    if (got == Got::kWord) {
      keep_last(operands);
      return true;
    }
  }
}

// The rest of an inline image after its BI: the keys and values of its
// dictionary into @a out's operands up to ID, then its data up to EI.
bool inline_image(Cursor& c, Operation& out) {
  std::string_view word;
  // Any other word within the dictionary is passed over, as renderers do.
  do {
    if (!operands_to_word(c, out.operands, word)) return false;
  } while (word != "ID");
  const std::string_view d = c.data;
  // One white-space byte ends ID; the data begins after it.
  if (!c.end() && is_space(d[c.at])) ++c.at;
  const std::size_t start = c.at;
  std::size_t ei = 0;
  const double length = given_length(out.operands);
  if (length >= 0 && length <= static_cast<double>(d.size() - start) &&
      ends_with_ei(d, start + static_cast<std::size_t>(length), ei)) {
    out.data = d.substr(start, static_cast<std::size_t>(length));
    c.at = ei + 2;
    return true;
  }
  // Else the first EI with white space before it and white space, a
  // delimiter or the end after it.
  for (std::size_t at = start; (at = d.find("EI", at)) != std::string_view::npos; ++at) {
    if (at == 0 || !is_space(d[at - 1])) continue;
    if (at + 2 < d.size() && class_of(d[at + 2]) == kRegular) continue;
    out.data = d.substr(start, at - 1 > start ? at - 1 - start : 0);
    c.at = at + 2;
    return true;
  }
  return false;
}

}  // namespace

Reader::Reader(std::string_view data) : data_(data) {}

bool Reader::next(Operation& out) {
  out.op = {};
  out.operands.clear();
  out.data = {};
  Cursor c{data_, at_};
  const auto done = [&](std::size_t at) {
    at_ = at;
    malformed_ += c.malformed;
  };
  std::string_view word;
  if (operands_to_word(c, out.operands, word)) {
    out.op = word;
    if (word != "BI" || inline_image(c, out)) {
      done(c.at);
      return true;
    }
  }
  // The end, or a part left open that runs to it: operands without their
  // operator are not an operation.
  out.op = {};
  out.operands.clear();
  out.data = {};
  done(data_.size());
  return false;
}

}  // namespace zarnex::content
