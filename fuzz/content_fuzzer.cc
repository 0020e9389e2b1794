// Fuzz target: any bytes as a decoded content stream, read operation by
// operation as scanning's work budget and stamping's look for free room
// read pages.
//
// Besides crashes, reads past the data and undefined behaviour, it aborts
// when the reader breaks one of its bounds: it goes back or past the end,
// gives an operation that does not come from the data, keeps more than 64
// operands or nests arrays deeper than 32, or stops before the end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "content/tokens.h"

namespace {

using zarnex::content::Operand;
using zarnex::content::Operation;
using zarnex::content::Reader;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "content: %s\n", what);
  std::abort();
}

bool within(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// The deepest nesting of arrays in @a operands, walked without recursion.
int depth_of(const std::vector<Operand>& operands) {
  int deepest = 0;
  std::vector<std::pair<const Operand*, int>> pending;
  for (const Operand& operand : operands) pending.emplace_back(&operand, 0);
  while (!pending.empty()) {
    const auto [operand, depth] = pending.back();
    pending.pop_back();
    if (operand->kind != Operand::Kind::kArray) continue;
    if (depth + 1 > deepest) deepest = depth + 1;
    for (const Operand& item : operand->items) pending.emplace_back(&item, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A buffer of the data's size, so that a read past it is caught.
  const std::unique_ptr<char[]> exact(new char[size ? size : 1]);
  if (size) std::memcpy(exact.get(), data, size);
  const std::string_view content(exact.get(), size);
  Reader reader(content);
  Operation operation;
  std::size_t before = 0, operations = 0;
  while (reader.next(operation)) {
    if (reader.offset() <= before || reader.offset() > size) broken("no progress, or past the end");
    before = reader.offset();
    if (++operations > size) broken("more operations than bytes");
    if (operation.op.empty() || !within(operation.op, content)) broken("an operator not in the data");
    if (!within(operation.data, content)) broken("inline image data not in the data");
    if (!operation.data.empty() && operation.op != "BI") broken("data beside no inline image");
    if (operation.operands.size() > 64) broken("more than 64 operands");
    if (depth_of(operation.operands) > 32) broken("arrays nested deeper than 32");
  }
  if (reader.offset() != size) broken("stopped before the end");
  if (reader.next(operation)) broken("an operation after the end");
  return 0;
}
