#ifndef ZARNEX_MODEL_RECORD_POOL_H_
#define ZARNEX_MODEL_RECORD_POOL_H_

#include <cstddef>
#include <cstdint>
#include <new>

#include "base/scoped_current.h"

namespace zarnex {

/// Memory for the records of documents and their lists. A document is made
/// of a dozen small blocks that live as long as the document; a bulk run
/// makes and drops one document after another, so a Pool keeps the blocks
/// given back, a few of each size, and hands them out again instead of
/// going to the general allocator each time. The pool of the calling
/// thread's open PoolScope serves; outside every scope blocks come from and
/// go back to the general allocator. A block may be given back in another
/// scope (another pool, or none) than the one it came from. Blocks of more
/// than kMaxPooledBlock bytes, and every block in a sanitizer build (whose
/// checks of freed memory reuse would hide), come from the general
/// allocator.
namespace record_pool {

/// The largest block that is kept for reuse.
inline constexpr std::size_t kMaxPooledBlock = 512;

namespace detail {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif
#else
inline constexpr bool kPooled = true;
#endif

/// Blocks come in sizes that are multiples of kGranule, the default
/// alignment of operator new; each size has its own free list.
inline constexpr std::size_t kGranule = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
inline constexpr std::size_t kSizes = kMaxPooledBlock / kGranule;
static_assert(kMaxPooledBlock % kGranule == 0);
/// A pool keeps at most this many free blocks of each size: enough for
/// the records of a large document, and a bound on what a pool holds
/// when it is given blocks that other pools made.
inline constexpr std::size_t kKeptBlocks = 32;

/// The free blocks of one pool, kept as a fixed table: reaching a block
/// costs no allocation or check of the list's construction.
struct FreeLists {
  void* blocks[kSizes][kKeptBlocks];
  std::uint8_t counts[kSizes];
};

/// The free list of blocks of @a size bytes (1 to kMaxPooledBlock).
inline std::size_t list_of(std::size_t size) { return (size - 1) / kGranule; }

/// What allocate() and release() do when no pool can serve.
void* allocate_new(std::size_t size);
void release_other(void* block, std::size_t size) noexcept;

}  // namespace detail

/// Blocks kept for reuse; those it still holds go back to the general
/// allocator when it is destroyed. Used by one thread at a time.
class Pool {
 public:
  Pool() = default;
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  detail::FreeLists lists{};
};

/// Makes @a pool the one that serves the calling thread while it lives.
using PoolScope = ScopedCurrent<Pool>;

/// A block of at least @a size bytes, aligned for any type of the default
/// alignment. Throws std::bad_alloc as operator new does.
inline void* allocate(std::size_t size) {
  if (detail::kPooled && size - 1 < kMaxPooledBlock) {
    if (Pool* pool = PoolScope::get()) {
      detail::FreeLists& lists = pool->lists;
      const std::size_t list = detail::list_of(size);
      if (lists.counts[list] != 0)
        return lists.blocks[list][--lists.counts[list]];
    }
  }
  return detail::allocate_new(size);
}

/// Gives back @a block, which allocate(@a size) returned.
inline void release(void* block, std::size_t size) noexcept {
  if (detail::kPooled && size - 1 < kMaxPooledBlock) {
    if (Pool* pool = PoolScope::get()) {
      detail::FreeLists& lists = pool->lists;
      const std::size_t list = detail::list_of(size);
      if (lists.counts[list] < detail::kKeptBlocks && block != nullptr) {
        lists.blocks[list][lists.counts[list]++] = block;
        return;
      }
    }
  }
  detail::release_other(block, size);
}

}  // namespace record_pool

/// The base of every record type of the model: its objects are allocated
/// from the record pool. It adds no data and no virtual function.
struct PooledRecord {
  static void* operator new(std::size_t size) {
    return record_pool::allocate(size);
  }
  static void operator delete(void* block, std::size_t size) noexcept {
    record_pool::release(block, size);
  }
};

/// A standard allocator over the record pool, for the lists of records.
template <class T>
struct RecordAllocator {
  using value_type = T;
  RecordAllocator() = default;
  template <class U>
  RecordAllocator(const RecordAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > kMaxElements) throw std::bad_array_new_length();
    return static_cast<T*>(record_pool::allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    record_pool::release(p, n * sizeof(T));
  }
  template <class U>
  friend bool operator==(const RecordAllocator&, const RecordAllocator<U>&) {
    return true;
  }

 private:
  static constexpr std::size_t kMaxElements = ~std::size_t{0} / sizeof(T);
};

}  // namespace zarnex

#endif  // ZARNEX_MODEL_RECORD_POOL_H_
