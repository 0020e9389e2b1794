// Fuzz target: any text checked as XML and as JSON, with and without strict
// reading: the status of a check is the status of encoding the same text.

#include <cstddef>
#include <cstdint>

#include "fuzz/entry_points.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  return zarnex::fuzzing::run_target("check", data, size);
}
