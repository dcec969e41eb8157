/*
 * Ties the core allocator to the document memory budget. A block is counted only once it has been
 * obtained, and no size is stored with it, so the size passed when freeing must equal the size
 * counted.
 */
#include "core/style/declarations/accounted_memory.h"

#include <cstdint>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/status/raise.h"

void* AllocAccounted(size_t bytes) noexcept {
  void* memory = CoreAlloc(bytes);
  if (memory) CountAccounted(bytes);
  return memory;
}

void* AllocAccountedOrRaise(size_t bytes) {
  void* memory = AllocAccounted(bytes);
  if (!memory) RaiseNoMemory();
  return memory;
}

void FreeAccounted(void* memory, size_t bytes) noexcept {
  if (!memory) return;
  UncountAccounted(bytes);
  CoreFree(memory);
}

void CountAccounted(size_t bytes) noexcept {
  DocMemoryBudget::IncreaseUsed(static_cast<int32_t>(bytes), false);
}

void UncountAccounted(size_t bytes) noexcept { DocMemoryBudget::DecreaseUsed(static_cast<int32_t>(bytes)); }
