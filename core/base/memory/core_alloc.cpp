#include "core/base/memory/core_alloc.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "core/base/status/raise.h"

namespace {

// Every block starts with this header so that frees can be accounted; the
// offset leads back from the user pointer to the start of the heap block
// (larger than the header only for over-aligned blocks).
struct BlockHeader {
  size_t size;
  uint32_t offset;
  uint32_t extra;  // heap bytes beyond size
};
constexpr size_t HEADER = 16;
// The C library's own word in front of each block it hands out.
constexpr size_t LIBRARY_HEADER = sizeof(size_t);
static_assert(sizeof(BlockHeader) <= HEADER);

struct AllocatorState {
  size_t heap_limit = 0;
  size_t allocation_limit = 0;
  size_t bytes_in_use = 0;
  size_t heap_bytes = 0;
  uint64_t allocation_count = 0;
  uint64_t fail_countdown = 0;
  bool fail_persistent = false;
  bool failure_hit = false;
  void* reserve = nullptr;
  size_t reserve_bytes = 0;
};

// Constant-initialised, so it is usable from the first static constructor on.
constinit std::mutex g_lock;
constinit AllocatorState g_state;

BlockHeader* HeaderOf(void* user) {
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(user) - HEADER);
}

// Called with the lock held.
bool InjectedFailure() {
  if (g_state.fail_countdown == 0) return false;
  if (g_state.fail_countdown > 1) {
    --g_state.fail_countdown;
    return false;
  }
  if (!g_state.fail_persistent) g_state.fail_countdown = 0;
  g_state.failure_hit = true;
  return true;
}

bool WithinLimits(size_t size, size_t heap_size) {
  if (g_state.allocation_limit && size > g_state.allocation_limit - std::min(g_state.allocation_limit, g_state.bytes_in_use))
    return false;
  if (g_state.heap_limit && heap_size > g_state.heap_limit - std::min(g_state.heap_limit, g_state.heap_bytes))
    return false;
  return true;
}

void* AllocateLocked(size_t size, size_t alignment) {
  if (InjectedFailure()) return nullptr;
  if (alignment < HEADER) alignment = HEADER;
  size_t extra = HEADER + (alignment > HEADER ? alignment : 0);
  if (size > SIZE_MAX - extra) return nullptr;
  size_t request = size + extra;
  if (!WithinLimits(size, request)) return nullptr;
  char* base = static_cast<char*>(std::malloc(request));
  if (!base) return nullptr;
  // The heap counts what the block really takes, rounding and the library's
  // header included, which for small blocks is far more than asked.
  size_t heap_size = malloc_usable_size(base) + LIBRARY_HEADER;
  if (heap_size < request) heap_size = request;
  if (heap_size - size > UINT32_MAX || !WithinLimits(size, heap_size)) {
    std::free(base);
    return nullptr;
  }
  char* user = base + HEADER;
  if (alignment > HEADER) {
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(user) + alignment - 1) & ~(uintptr_t(alignment) - 1);
    user = reinterpret_cast<char*>(aligned);
  }
  BlockHeader* header = HeaderOf(user);
  header->size = size;
  header->offset = static_cast<uint32_t>(user - base);
  header->extra = static_cast<uint32_t>(heap_size - size);
  g_state.bytes_in_use += size;
  g_state.heap_bytes += heap_size;
  ++g_state.allocation_count;
  return user;
}

void FreeLocked(void* user) {
  BlockHeader* header = HeaderOf(user);
  size_t offset = header->offset;
  g_state.bytes_in_use -= header->size;
  g_state.heap_bytes -= header->size + header->extra;
  std::free(static_cast<char*>(user) - offset);
}

void* Allocate(size_t size, size_t alignment) noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  return AllocateLocked(size, alignment);
}

void* NewOrThrow(size_t size, size_t alignment) {
  if (size == 0) size = 1;
  void* block = Allocate(size, alignment);
  if (!block) throw std::bad_alloc();
  return block;
}

// A block that starts its heap block is resized by the C library, which
// moves a large one by remapping its pages instead of copying them. Null
// and *tried false when it is not such a block or the resize could break
// a limit (the caller then copies); null with *tried true is a failure, the
// block kept.
void* ResizeInPlace(void* user, size_t size, bool* tried) noexcept {
  // The library rounds a block up by at most a page and its own header.
  constexpr size_t ROUNDING = 4096 + LIBRARY_HEADER;
  std::lock_guard<std::mutex> lock(g_lock);
  *tried = false;
  BlockHeader* header = HeaderOf(user);
  if (header->offset != HEADER || size > SIZE_MAX - HEADER - ROUNDING) return nullptr;
  const size_t old_size = header->size;
  const size_t old_heap = header->size + header->extra;
  g_state.bytes_in_use -= old_size;
  g_state.heap_bytes -= old_heap;
  const size_t request = size + HEADER;
  // A failure is counted only where a resize is tried, as one allocation.
  *tried = WithinLimits(size, request + ROUNDING);
  char* base = *tried && !InjectedFailure()
                   ? static_cast<char*>(std::realloc(static_cast<char*>(user) - HEADER, request))
                   : nullptr;
  if (!base) {
    g_state.bytes_in_use += old_size;
    g_state.heap_bytes += old_heap;
    return nullptr;
  }
  size_t heap_size = malloc_usable_size(base) + LIBRARY_HEADER;
  if (heap_size < request) heap_size = request;
  header = reinterpret_cast<BlockHeader*>(base);
  header->size = size;
  header->offset = static_cast<uint32_t>(HEADER);
  header->extra = static_cast<uint32_t>(heap_size - size);
  g_state.bytes_in_use += size;
  g_state.heap_bytes += heap_size;
  ++g_state.allocation_count;
  return base + HEADER;
}

}  // namespace

void* CoreAlloc(size_t bytes) noexcept { return Allocate(bytes, HEADER); }

void CoreFree(void* block) noexcept {
  if (!block) return;
  std::lock_guard<std::mutex> lock(g_lock);
  FreeLocked(block);
}

void* CoreRealloc(void* block, size_t bytes) noexcept {
  if (!block) return CoreAlloc(bytes);
  bool tried = false;
  void* resized = ResizeInPlace(block, bytes, &tried);
  if (tried) return resized;
  void* grown = CoreAlloc(bytes);
  if (!grown) return nullptr;
  size_t old_size = HeaderOf(block)->size;
  std::memcpy(grown, block, old_size < bytes ? old_size : bytes);
  CoreFree(block);
  return grown;
}

void* AllocateOrRaise(size_t bytes) {
  void* block = CoreAlloc(bytes);
  if (!block) RaiseNoMemory();
  return block;
}

void CoreAllocator::SetLimits(size_t heap_limit, size_t allocation_limit) noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  g_state.heap_limit = heap_limit;
  g_state.allocation_limit = allocation_limit;
}

size_t CoreAllocator::HeapLimit() noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_state.heap_limit;
}

size_t CoreAllocator::AllocationLimit() noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_state.allocation_limit;
}

size_t CoreAllocator::BytesInUse() noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_state.bytes_in_use;
}

size_t CoreAllocator::HeapBytes() noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_state.heap_bytes;
}

uint64_t CoreAllocator::AllocationCount() noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_state.allocation_count;
}

void CoreAllocator::Trim() noexcept { malloc_trim(0); }

size_t CoreAllocator::FillReserve() noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_state.reserve) return g_state.reserve_bytes;
  // Take what can be had, halving down to 4 KB.
  for (size_t size = RESERVE_BYTES; size >= 4096; size /= 2) {
    g_state.reserve = AllocateLocked(size, HEADER);
    if (g_state.reserve) {
      g_state.reserve_bytes = size;
      return size;
    }
  }
  return 0;
}

void CoreAllocator::ReleaseReserve() noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_state.reserve) return;
  FreeLocked(g_state.reserve);
  g_state.reserve = nullptr;
  g_state.reserve_bytes = 0;
}

size_t CoreAllocator::ReserveBytes() noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_state.reserve_bytes;
}

void CoreAllocator::FailNthAllocation(uint64_t nth, bool persistent) noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  g_state.fail_countdown = nth;
  g_state.fail_persistent = persistent;
  g_state.failure_hit = false;
}

bool CoreAllocator::InjectedFailureHit() noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_state.failure_hit;
}

// The program's operator new and delete go through the core allocator too.
void* operator new(size_t size) { return NewOrThrow(size, HEADER); }
void* operator new[](size_t size) { return NewOrThrow(size, HEADER); }
void* operator new(size_t size, std::align_val_t al) { return NewOrThrow(size, size_t(al)); }
void* operator new[](size_t size, std::align_val_t al) { return NewOrThrow(size, size_t(al)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size ? size : 1, HEADER); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size ? size : 1, HEADER); }
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return Allocate(size ? size : 1, size_t(al));
}
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return Allocate(size ? size : 1, size_t(al));
}
void operator delete(void* p) noexcept { CoreFree(p); }
void operator delete[](void* p) noexcept { CoreFree(p); }
void operator delete(void* p, size_t) noexcept { CoreFree(p); }
void operator delete[](void* p, size_t) noexcept { CoreFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { CoreFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CoreFree(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { CoreFree(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { CoreFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CoreFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CoreFree(p); }
