#include "core/base/memory/core_alloc.h"

#include <malloc.h>
#include <sys/single_threaded.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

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

inline void CpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield");
#endif
}

// Guards the counters only: no section under it calls the C library, so
// each is a few instructions long and a waiter spins briefly, then yields.
class CounterLock {
 public:
  void lock() noexcept {
    if (!locked_.exchange(true, std::memory_order_acquire)) return;
    LockContended();
  }
  void unlock() noexcept { locked_.store(false, std::memory_order_release); }

 private:
  void LockContended() noexcept {
    for (;;) {
      for (int spin = 0; spin < 64; ++spin) {
        if (!locked_.load(std::memory_order_relaxed) && !locked_.exchange(true, std::memory_order_acquire)) return;
        CpuRelax();
      }
      std::this_thread::yield();
    }
  }

  std::atomic<bool> locked_{false};
};

// Constant-initialised, so they are usable from the first static constructor on.
constinit CounterLock g_lock;
constinit AllocatorState g_state;
// Whether a limit or an injected failure is armed, read without the lock to
// choose the path: armed, an allocation reserves its bytes before it asks the
// C library, so that concurrent ones cannot pass a limit together. A stale
// answer is safe: one that missed the arming is checked after the C library's
// call, under the lock, with the size it really took.
constinit std::atomic<bool> g_guarded{false};

// While the process has one thread nothing can run concurrently, and the lock's
// atomic exchange would be most of an allocation's accounting: it is skipped.
// No section calls anything that starts a thread, and the start of one orders
// all that came before it.
class Locked {
 public:
  explicit Locked(CounterLock& lock) noexcept : lock_(__libc_single_threaded ? nullptr : &lock) {
    if (lock_) lock_->lock();
  }
  ~Locked() {
    if (lock_) lock_->unlock();
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  CounterLock* lock_;
};

BlockHeader* HeaderOf(void* user) {
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(user) - HEADER);
}

// The rest are called with the lock held.
bool Guarded() { return g_state.heap_limit || g_state.allocation_limit || g_state.fail_countdown; }

void UpdateGuarded() { g_guarded.store(Guarded(), std::memory_order_relaxed); }

bool InjectedFailure() {
  if (g_state.fail_countdown == 0) return false;
  if (g_state.fail_countdown > 1) {
    --g_state.fail_countdown;
    return false;
  }
  if (!g_state.fail_persistent) {
    g_state.fail_countdown = 0;
    UpdateGuarded();
  }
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

void Count(size_t size, size_t heap_size) {
  g_state.bytes_in_use += size;
  g_state.heap_bytes += heap_size;
}

void Uncount(size_t size, size_t heap_size) {
  g_state.bytes_in_use -= size;
  g_state.heap_bytes -= heap_size;
}

// What a block from the C library really takes: rounding and the library's
// header included, which for small blocks is far more than asked.
size_t HeapSizeOf(void* base, size_t request) {
  size_t heap_size = malloc_usable_size(base) + LIBRARY_HEADER;
  return heap_size < request ? request : heap_size;
}

void* Allocate(size_t size, size_t alignment) noexcept {
  if (alignment < HEADER) alignment = HEADER;
  const size_t extra = HEADER + (alignment > HEADER ? alignment : 0);
  if (size > SIZE_MAX - extra) {
    // Still an allocation to the countdown of injected failures.
    Locked lock(g_lock);
    (void)InjectedFailure();
    return nullptr;
  }
  const size_t request = size + extra;
  const bool reserved = g_guarded.load(std::memory_order_relaxed);
  if (reserved) {
    Locked lock(g_lock);
    if (InjectedFailure() || !WithinLimits(size, request)) return nullptr;
    Count(size, request);
  }
  char* base = static_cast<char*>(std::malloc(request));
  const size_t heap_size = base ? HeapSizeOf(base, request) : 0;
  bool kept = base && heap_size - size <= UINT32_MAX;
  {
    Locked lock(g_lock);
    if (reserved) {
      Uncount(size, request);
    } else if (Guarded() && InjectedFailure()) {
      // Armed while the C library was asked: checked now, as if just begun.
      kept = false;
    }
    kept = kept && WithinLimits(size, heap_size);
    if (kept) {
      Count(size, heap_size);
      ++g_state.allocation_count;
    }
  }
  if (!kept) {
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
  return user;
}

void Free(void* user) noexcept {
  const BlockHeader* header = HeaderOf(user);
  const size_t size = header->size;
  const size_t heap_size = header->size + header->extra;
  const size_t offset = header->offset;
  {
    Locked lock(g_lock);
    Uncount(size, heap_size);
  }
  std::free(static_cast<char*>(user) - offset);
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
  *tried = false;
  BlockHeader* header = HeaderOf(user);
  if (header->offset != HEADER || size > SIZE_MAX - HEADER - ROUNDING) return nullptr;
  const size_t old_size = header->size;
  const size_t old_heap = header->size + header->extra;
  const size_t request = size + HEADER;
  const size_t most = request + ROUNDING;
  {
    Locked lock(g_lock);
    Uncount(old_size, old_heap);
    // A failure is counted only where a resize is tried, as one allocation.
    *tried = WithinLimits(size, most);
    if (!*tried || InjectedFailure()) {
      Count(old_size, old_heap);
      return nullptr;
    }
    // The most the resized block can take stands for the old one meanwhile.
    Count(size, most);
  }
  char* base = static_cast<char*>(std::realloc(static_cast<char*>(user) - HEADER, request));
  const size_t heap_size = base ? HeapSizeOf(base, request) : 0;
  {
    Locked lock(g_lock);
    Uncount(size, most);
    if (!base) {
      Count(old_size, old_heap);
      return nullptr;
    }
    Count(size, heap_size);
    ++g_state.allocation_count;
  }
  header = reinterpret_cast<BlockHeader*>(base);
  header->size = size;
  header->offset = static_cast<uint32_t>(HEADER);
  header->extra = static_cast<uint32_t>(heap_size - size);
  return base + HEADER;
}

}  // namespace

void* CoreAlloc(size_t bytes) noexcept { return Allocate(bytes, HEADER); }

void CoreFree(void* block) noexcept {
  if (block) Free(block);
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
  Locked lock(g_lock);
  g_state.heap_limit = heap_limit;
  g_state.allocation_limit = allocation_limit;
  UpdateGuarded();
}

size_t CoreAllocator::HeapLimit() noexcept {
  Locked lock(g_lock);
  return g_state.heap_limit;
}

size_t CoreAllocator::AllocationLimit() noexcept {
  Locked lock(g_lock);
  return g_state.allocation_limit;
}

size_t CoreAllocator::BytesInUse() noexcept {
  Locked lock(g_lock);
  return g_state.bytes_in_use;
}

size_t CoreAllocator::HeapBytes() noexcept {
  Locked lock(g_lock);
  return g_state.heap_bytes;
}

uint64_t CoreAllocator::AllocationCount() noexcept {
  Locked lock(g_lock);
  return g_state.allocation_count;
}

void CoreAllocator::Trim() noexcept { malloc_trim(0); }

size_t CoreAllocator::FillReserve() noexcept {
  {
    Locked lock(g_lock);
    if (g_state.reserve) return g_state.reserve_bytes;
  }
  // Take what can be had, halving down to 4 KB.
  for (size_t size = RESERVE_BYTES; size >= 4096; size /= 2) {
    void* block = Allocate(size, HEADER);
    if (!block) continue;
    size_t held = size;
    {
      Locked lock(g_lock);
      if (!g_state.reserve) {
        g_state.reserve = block;
        g_state.reserve_bytes = size;
        return size;
      }
      // Another thread filled it meanwhile.
      held = g_state.reserve_bytes;
    }
    Free(block);
    return held;
  }
  return 0;
}

void CoreAllocator::ReleaseReserve() noexcept {
  void* block = nullptr;
  {
    Locked lock(g_lock);
    block = g_state.reserve;
    g_state.reserve = nullptr;
    g_state.reserve_bytes = 0;
  }
  if (block) Free(block);
}

size_t CoreAllocator::ReserveBytes() noexcept {
  Locked lock(g_lock);
  return g_state.reserve_bytes;
}

void CoreAllocator::FailNthAllocation(uint64_t nth, bool persistent) noexcept {
  Locked lock(g_lock);
  g_state.fail_countdown = nth;
  g_state.fail_persistent = persistent;
  g_state.failure_hit = false;
  UpdateGuarded();
}

bool CoreAllocator::InjectedFailureHit() noexcept {
  Locked lock(g_lock);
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
