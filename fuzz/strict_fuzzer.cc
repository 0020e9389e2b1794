// Fuzz target: any text as XML and as JSON, read strictly: a refusal names
// its element, and what strict reading accepts default reading encodes alike.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry_points.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  return zarnex::fuzzing::run_target("strict", data, size);
}
