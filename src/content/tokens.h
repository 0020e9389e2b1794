// The operations of a PDF content stream (a page's or a form's), read from
// its decoded bytes without building objects: the one reader of content
// for the libraries that look over pages before a renderer sees them
// (scanning's work budget, stamping's look for free room).
#ifndef ZARNEX_CONTENT_TOKENS_H_
#define ZARNEX_CONTENT_TOKENS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarnex::content {

/// An operand of an operator.
struct Operand {
  enum class Kind { kNumber, kName, kString, kArray, kDictionary, kOther };
  Kind kind = Kind::kOther;
  double number = 0;  // kNumber
  /// kName: the name without its slash, #xx escapes decoded; kString: the
  /// string's bytes, escapes decoded (literal and hexadecimal strings
  /// alike); kDictionary, kOther: the source text.
  std::string text;
  std::vector<Operand> items;  // kArray: its elements, arrays within kept
};

/// An operator with the operands written before it. An inline image
/// (BI ... ID data EI) is one operation "BI" whose operands are the keys and
/// values of its dictionary in turn and whose data is the bytes between ID
/// and EI.
struct Operation {
  std::string_view op;
  std::vector<Operand> operands;
  std::string_view data;
};

/// Reads the operations of @a data in order. Malformed parts (an unclosed
/// string, array or dictionary, an unknown token) end the stream or are
/// skipped as a renderer does; nothing throws.
class Reader {
 public:
  explicit Reader(std::string_view data);
  /// The next operation into @a out; false at the end of the data.
  bool next(Operation& out);
  /// The bytes read so far.
  std::size_t offset() const { return at_; }
  /// The malformed numbers read so far where an operand or operator may
  /// stand (not within arrays): kept as kOther operands, they are words
  /// that other readers take for (unknown) operators.
  std::size_t malformed() const { return malformed_; }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
  std::size_t malformed_ = 0;
};

}  // namespace zarnex::content

#endif  // ZARNEX_CONTENT_TOKENS_H_
