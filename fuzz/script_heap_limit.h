// For the script fuzz targets: while one input runs, the allocator allows it
// 256 MB beyond what is in use, as a device would, so that a script that
// keeps doubling a text runs out of memory (a raised -2) long before the
// fuzzer's own memory limit ends the run.
#pragma once

#include <cstddef>

#include "core/base/memory/core_alloc.h"

namespace fuzz {

class ScriptHeapLimit {
 public:
  static constexpr size_t ROOM = size_t{256} << 20;
  ScriptHeapLimit() noexcept : heap_(CoreAllocator::HeapLimit()), allocation_(CoreAllocator::AllocationLimit()) {
    CoreAllocator::SetLimits(CoreAllocator::HeapBytes() + ROOM, allocation_);
  }
  ~ScriptHeapLimit() { CoreAllocator::SetLimits(heap_, allocation_); }
  ScriptHeapLimit(const ScriptHeapLimit&) = delete;
  ScriptHeapLimit& operator=(const ScriptHeapLimit&) = delete;

 private:
  size_t heap_;
  size_t allocation_;
};

}  // namespace fuzz
