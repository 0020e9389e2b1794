// The replaceable global operator new of the test programs that link it: it
// takes memory from malloc as the library's own does, and throws
// std::bad_alloc when failing_new_arm() says so. The array, nothrow and
// sized forms of the runtime all come here.
#include "tests/failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

// Allocations left before the one that fails; negative when none fails.
std::atomic<long> g_left{-1};
std::atomic<bool> g_every{false};
std::atomic<bool> g_fired{false};
std::atomic<bool> g_other{false};

bool fails_now() {
  if (g_left.load(std::memory_order_relaxed) < 0) return false;
  if (g_left.fetch_sub(1, std::memory_order_relaxed) != 0) return false;
  g_fired.store(true, std::memory_order_relaxed);
  if (g_every.load(std::memory_order_relaxed)) g_left.store(0);
  return true;
}

}  // namespace

extern "C" {

void failing_new_arm(long after, int every) {
  g_fired.store(false);
  g_every.store(every != 0);
  g_other.store(false);
  g_left.store(after);
}

void failing_new_arm_other(long after) {
  failing_new_arm(after, 0);
  g_other.store(true);
}

void failing_new_disarm(void) { g_left.store(-1); }

int failing_new_fired(void) { return g_fired.load() ? 1 : 0; }

}  // extern "C"

void* operator new(std::size_t size) {
  if (fails_now()) {
    if (g_other.load()) throw std::runtime_error("injected fault");
    throw std::bad_alloc();
  }
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
