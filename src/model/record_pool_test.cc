#include "model/record_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "model/invoice.h"
#include "model/pay.h"

namespace zarnex {
namespace {

using record_pool::kMaxPooledBlock;
using record_pool::detail::kKeptBlocks;
using record_pool::detail::kPooled;

// Blocks of every size up to past the largest kept one are aligned, hold
// their bytes apart from each other, and come back for their own size.
TEST(RecordPool, BlocksOfEverySizeAreSeparateAndAligned) {
  std::vector<std::pair<void*, std::size_t>> blocks;
  for (std::size_t size = 1; size <= kMaxPooledBlock + 40; size += 7) {
    void* block = record_pool::allocate(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) %
                  __STDCPP_DEFAULT_NEW_ALIGNMENT__,
              0u);
    std::memset(block, static_cast<int>(size & 0xFF), size);
    blocks.emplace_back(block, size);
  }
  for (const auto& [block, size] : blocks) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i)
      ASSERT_EQ(bytes[i], size & 0xFF) << "size " << size;
    record_pool::release(block, size);
  }
}

// A block given back is handed out again for the same size class, up to
// kKeptBlocks of a size; blocks past that and larger blocks are not kept.
TEST(RecordPool, KeptBlocksAreHandedOutAgain) {
  if (!kPooled) GTEST_SKIP() << "a sanitizer build keeps no blocks";
  record_pool::Pool pool;
  const record_pool::PoolScope scope(&pool);
  void* block = record_pool::allocate(100);
  record_pool::release(block, 100);
  void* again = record_pool::allocate(97);  // the same 112-byte class
  EXPECT_EQ(again, block);
  record_pool::release(again, 97);

  std::vector<void*> many;
  for (std::size_t i = 0; i < kKeptBlocks + 8; ++i)
    many.push_back(record_pool::allocate(200));
  for (void* b : many) record_pool::release(b, 200);
  std::set<void*> kept;
  for (std::size_t i = 0; i < kKeptBlocks; ++i)
    kept.insert(record_pool::allocate(200));
  std::size_t reused = 0;
  for (void* b : many) reused += kept.count(b);
  EXPECT_EQ(reused, kKeptBlocks);
  for (void* b : kept) record_pool::release(b, 200);
}

// Records and documents are deleted through their own class's sized
// delete, a document through its virtual destructor; a deleted record's
// block makes the next record of its kind.
TEST(RecordPool, RecordsAndDocumentsUseThePool) {
  record_pool::Pool pool;
  const record_pool::PoolScope scope(&pool);
  auto pay = std::make_unique<Pay>();
  pay->Payments.emplace();
  for (int i = 0; i < 40; ++i) {
    auto payment = std::make_unique<Payment>();
    payment->Amount = i;
    pay->Payments->append(std::move(payment));
  }
  ASSERT_EQ(count(pay->Payments), 40u);
  EXPECT_EQ(*pay->Payments->get(39)->Amount, 39.0);
  DocumentPtr document = std::move(pay);
  const void* address = document.get();
  document.reset();
  DocumentPtr next = new_pay();
  if (kPooled) {
    EXPECT_EQ(next.get(), address);
  }
  auto summary = std::make_unique<MonetarySummary>();
  EXPECT_FALSE(summary->PayableAmount.has_value());
}

// Outside every scope nothing is kept: a block given back goes to the
// general allocator. A pool keeps its own blocks; nested scopes put the pool
// before them back.
TEST(RecordPool, OnlyTheCurrentPoolKeeps) {
  if (!kPooled) GTEST_SKIP() << "a sanitizer build keeps no blocks";
  record_pool::Pool outer, inner;
  {
    const record_pool::PoolScope outer_scope(&outer);
    void* outer_block = record_pool::allocate(64);
    {
      const record_pool::PoolScope inner_scope(&inner);
      record_pool::release(record_pool::allocate(64), 64);
      EXPECT_EQ(inner.lists.counts[record_pool::detail::list_of(64)], 1u);
    }
    record_pool::release(outer_block, 64);
    EXPECT_EQ(outer.lists.counts[record_pool::detail::list_of(64)], 1u);
    EXPECT_EQ(inner.lists.counts[record_pool::detail::list_of(64)], 1u);
  }
  EXPECT_EQ(record_pool::PoolScope::get(), nullptr);
  record_pool::release(record_pool::allocate(64), 64);
  EXPECT_EQ(outer.lists.counts[record_pool::detail::list_of(64)], 1u);
}

// Blocks may be given back in another pool, or on another thread, than the
// ones they came from; a pool gives its kept blocks back when it is
// destroyed (the leak checks of the sanitizer and valgrind runs see any
// that stay).
TEST(RecordPool, BlocksCrossThreads) {
  record_pool::Pool pool;
  const record_pool::PoolScope scope(&pool);
  std::vector<std::unique_ptr<BankAccount>> accounts;
  for (int i = 0; i < 100; ++i)
    accounts.push_back(std::make_unique<BankAccount>());
  std::thread other([&accounts] {
    record_pool::Pool other_pool;
    const record_pool::PoolScope other_scope(&other_pool);
    accounts.clear();
    std::vector<std::unique_ptr<Contact>> own;
    for (int i = 0; i < 10; ++i) own.push_back(std::make_unique<Contact>());
  });
  other.join();
  EXPECT_TRUE(accounts.empty());
  std::unique_ptr<Contact> contact;
  std::thread maker([&contact] { contact = std::make_unique<Contact>(); });
  maker.join();
  contact->Name = "freed here, made there";
  contact.reset();
}

}  // namespace
}  // namespace zarnex
