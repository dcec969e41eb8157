// The core allocator: every allocation of the program (operator new included)
// passes here, under one lock, within a heap limit and an allocation limit,
// and is counted in the bytes in use. It also keeps the emergency reserve
// that the low-memory cycle releases and refills.
#pragma once

#include <cstddef>
#include <cstdint>

// Null when out of memory; the memory is not cleared. Freeing null does nothing.
void* CoreAlloc(size_t bytes) noexcept;
void CoreFree(void* block) noexcept;
// Like realloc: null (and the old block untouched) when out of memory.
void* CoreRealloc(void* block, size_t bytes) noexcept;
// The block, or a raise of STATUS_NO_MEMORY.
void* AllocateOrRaise(size_t bytes);

inline void* AllocateMemory(size_t bytes) noexcept { return CoreAlloc(bytes); }

class CoreAllocator {
 public:
  static constexpr size_t RESERVE_BYTES = 64 * 1024;

  // 0 means no limit. The heap limit counts the allocator's own overhead and
  // the whole block the C library gives, its header and rounding included.
  static void SetLimits(size_t heap_limit, size_t allocation_limit) noexcept;
  static size_t HeapLimit() noexcept;
  static size_t AllocationLimit() noexcept;
  static size_t BytesInUse() noexcept;
  static size_t HeapBytes() noexcept;
  static uint64_t AllocationCount() noexcept;

  // Gives unused heap back to the system.
  static void Trim() noexcept;

  // The emergency reserve: up to 64 KB held back for the way out of a
  // low-memory state. Fill answers the bytes now held (possibly less than
  // 64 KB when memory is short); Release frees them.
  static size_t FillReserve() noexcept;
  static void ReleaseReserve() noexcept;
  static size_t ReserveBytes() noexcept;

  // Test hook: the nth allocation from now fails (1 is the next one); with
  // persistent set every allocation from the nth on fails. 0 turns it off.
  static void FailNthAllocation(uint64_t nth, bool persistent = false) noexcept;
  // Whether an injected failure fired since the last FailNthAllocation.
  static bool InjectedFailureHit() noexcept;
};
