#include "base/scoped_current.h"

#include <gtest/gtest.h>

#include <thread>

namespace zarnex {
namespace {

struct State {
  int value = 0;
};
using StateScope = ScopedCurrent<State>;

// Scopes nest: each puts back the object current before it, and outside
// every scope there is none.
TEST(ScopedCurrent, ScopesNestAndPutTheOneBeforeBack) {
  State a, b;
  EXPECT_EQ(StateScope::get(), nullptr);
  {
    const StateScope outer(&a);
    EXPECT_EQ(StateScope::get(), &a);
    {
      const StateScope inner(&b);
      EXPECT_EQ(StateScope::get(), &b);
      const StateScope again(&a);
      EXPECT_EQ(StateScope::get(), &a);
    }
    EXPECT_EQ(StateScope::get(), &a);
  }
  EXPECT_EQ(StateScope::get(), nullptr);
}

// Each thread has its own current object.
TEST(ScopedCurrent, EachThreadHasItsOwn) {
  State mine, theirs;
  const StateScope scope(&mine);
  State* seen_there = &mine;
  State* inside_there = nullptr;
  std::thread([&] {
    seen_there = StateScope::get();
    const StateScope other(&theirs);
    inside_there = StateScope::get();
  }).join();
  EXPECT_EQ(seen_there, nullptr);
  EXPECT_EQ(inside_there, &theirs);
  EXPECT_EQ(StateScope::get(), &mine);
}

}  // namespace
}  // namespace zarnex
