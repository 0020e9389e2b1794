#ifndef ZARNEX_SERVE_BULK_H_
#define ZARNEX_SERVE_BULK_H_

#include <cstddef>
#include <string>

#include "zarnex/zarnex.hpp"

namespace zarnex::serve {

/// The answer of a bulk request, made as the client reads it: one JSON
/// line per non-blank input line, in input order, each the record of the
/// tool's --report (docs/bulk-records.md) with the line's result after it:
///   {"line":1,"status":0,"invoice_id":"2027-001","code":"00092..."}
///   {"line":2,"status":0,"document":"<?xml ...>"}      (decode into XML)
///   {"line":3,"status":0,"document":{"type":"Pay",...}} (decode into JSON)
///   {"line":4,"status":2,"error":"ERROR_CHECKSUM","message":"..."}
/// Lines are read by the rule of every bulk input (zarnex/lines.hpp: a line
/// of bytes 0x20 or below is skipped, at most two such bytes at a line's end
/// are dropped, leading blanks are kept). Only the input and the
/// results of one read are held, so the memory an answer takes is its input
/// and one block, however many lines it has.
class BulkStream {
 public:
  enum class Kind { kEncode, kDecode };

  BulkStream(Kind kind, std::string input, const Options& options);

  /// Writes the next bytes of the answer into @a out, at most @a max (at
  /// least one line's result is made before anything is written, so @a max
  /// only bounds the copy); returns how many, 0 at the end.
  std::size_t read(char* out, std::size_t max);

  /// The lines read so far.
  std::size_t lines() const { return line_; }

 private:
  // Appends the result of the next non-blank line to pending_; false at
  // the end of the input.
  bool next();

  Kind kind_;
  std::string input_;
  Options options_;
  std::size_t position_ = 0;  // in input_
  std::size_t line_ = 0;
  std::string pending_;       // results not yet read
  std::size_t pending_from_ = 0;
};

}  // namespace zarnex::serve

#endif  // ZARNEX_SERVE_BULK_H_
