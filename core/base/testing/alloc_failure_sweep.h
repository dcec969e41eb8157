// Test support: runs an operation with the 1st, 2nd, 3rd ... allocation
// failing in turn, until a run completes without reaching the failing one.
// The operation builds its own fresh state each time and checks its own
// expectations (a STATUS_NO_MEMORY answer or raise, a consistent object, nothing leaked).
#pragma once

#include <cstdint>

#include "core/base/memory/core_alloc.h"

// Answers the number of runs in which a failure fired.
template <class Operation>
uint64_t SweepAllocationFailures(Operation&& operation, uint64_t max_runs = 100000) {
  for (uint64_t nth = 1; nth <= max_runs; ++nth) {
    CoreAllocator::FailNthAllocation(nth);
    operation();
    bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    if (!hit) return nth - 1;
  }
  return max_runs;
}
