#include "model/record_pool.h"

#include <memory>

namespace zarnex::record_pool {
namespace detail {
namespace {

// Every block is allocated as whole granules, whether or not it is kept,
// so that a block is given back with the size it was allocated with
// whichever way it goes.
struct alignas(kGranule) Granule {
  unsigned char bytes[kGranule];
};

std::size_t granules(std::size_t bytes) {
  return (bytes + kGranule - 1) / kGranule;
}

}  // namespace

void* allocate_new(std::size_t size) {
  return std::allocator<Granule>().allocate(granules(size));
}

void release_other(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  std::allocator<Granule>().deallocate(static_cast<Granule*>(block),
                                       granules(size));
}

}  // namespace detail

Pool::~Pool() {
  for (std::size_t list = 0; list < detail::kSizes; ++list) {
    while (lists.counts[list] != 0) {
      detail::release_other(lists.blocks[list][--lists.counts[list]],
                            (list + 1) * detail::kGranule);
    }
  }
}

}  // namespace zarnex::record_pool
