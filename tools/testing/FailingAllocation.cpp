#include "testing/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations on this thread before one fails; negative: none fails.
thread_local long allocationsLeft = -1;
std::atomic<long> failed{0};

} // namespace

namespace testing_support {

void failAllocation(long n) { allocationsLeft = n; }

long allocationsFailed() { return failed; }

} // namespace testing_support

void* operator new(size_t size) {
  if (allocationsLeft == 0) {
    allocationsLeft = -1;
    failed++;
    throw std::bad_alloc();
  }
  if (allocationsLeft > 0)
    allocationsLeft--;
  void* block = malloc(size ? size : 1);
  if (!block)
    throw std::bad_alloc();
  return block;
}

// GCC sees a block from operator new go to free, which is just what this
// pair is for.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void operator delete(void* block) noexcept {
  free(block);
}

void operator delete(void* block, size_t) noexcept {
  free(block);
}
