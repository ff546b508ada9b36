// Memory that runs out on purpose. A test program that lists
// FailingAllocation.cpp among its sources has every allocation go through
// the operator new there, which fails (std::bad_alloc) the one allocation a
// test asks for, on the thread that asked.
#pragma once

namespace testing_support {

// The allocation on this thread after the next n fails, once; a negative n
// fails none.
void failAllocation(long n);
// How many allocations have failed on purpose so far, on any thread.
long allocationsFailed();

// While this lives, the allocation on this thread after the next n fails.
struct FailingAllocation {
  explicit FailingAllocation(long n) { failAllocation(n); }
  ~FailingAllocation() { failAllocation(-1); }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
};

} // namespace testing_support
