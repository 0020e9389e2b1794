#include "model/record_pool.h"

#include <memory>

namespace zarnex::record_pool::detail {

constinit thread_local FreeLists t_free_lists{};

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

void delete_block(void* block, std::size_t bytes) noexcept {
  std::allocator<Granule>().deallocate(static_cast<Granule*>(block),
                                       granules(bytes));
}

// Gives the thread's kept blocks back when the thread ends. Blocks freed
// after that (by thread-local or static objects destroyed later) go
// straight back to the general allocator.
struct Cleanup {
  Cleanup() = default;
  Cleanup(const Cleanup&) = delete;
  Cleanup& operator=(const Cleanup&) = delete;
  ~Cleanup() {
    FreeLists& lists = t_free_lists;
    lists.open = false;
    lists.closed = true;
    for (std::size_t list = 0; list < kSizes; ++list) {
      while (lists.counts[list] != 0) {
        delete_block(lists.blocks[list][--lists.counts[list]],
                     (list + 1) * kGranule);
      }
    }
  }
};

}  // namespace

void* allocate_new(std::size_t size) {
  return std::allocator<Granule>().allocate(granules(size));
}

void release_other(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  FreeLists& lists = t_free_lists;
  if (kPooled && size - 1 < kMaxPooledBlock && !lists.open && !lists.closed) {
    // The thread's first block to keep: the cleanup is set up first.
    thread_local Cleanup cleanup;
    lists.open = true;
    lists.blocks[list_of(size)][lists.counts[list_of(size)]++] = block;
    return;
  }
  delete_block(block, size);
}

}  // namespace zarnex::record_pool::detail
