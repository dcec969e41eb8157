/*
 * Recycles blocks through a stack: Give pushes, Take pops the latest and turns to the allocator
 * only when none is held. Until AllocateSlots has run, Give frees what it gets.
 */
#include "core/base/memory/object_pool.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"

ObjectPool::~ObjectPool() { FreeSlots(); }

void ObjectPool::AllocateSlots() {
  if (slots_) return;
  // 2^30 slots of 4 bytes would make 2^32, which wraps to 0 in a 32-bit size_t.
  if (capacity_ >= MAX_CAPACITY) RaiseNoMemory();
  slots_ = static_cast<void**>(AllocateOrRaise(size_t(capacity_) * sizeof(void*)));
}

void* ObjectPool::Take(size_t size) noexcept {
  if (count_ > 0) return slots_[--count_];
  return CoreAlloc(size);
}

void ObjectPool::Give(void* block) noexcept {
  if (!block) return;
  if (!slots_ || count_ >= capacity_) {
    CoreFree(block);
    return;
  }
  slots_[count_++] = block;
}

void ObjectPool::Clear() noexcept {
  while (count_ > 0) CoreFree(slots_[--count_]);
}

void ObjectPool::FreeSlots() noexcept {
  Clear();
  CoreFree(slots_);
  slots_ = nullptr;
}
