// Memory of style declarations, their lists and their values, counted in
// the core's DocMemoryBudget while it is held (nothing is counted while no
// core runs).
#pragma once

#include <cstddef>

// Memory or null; its size is added to the budget.
void* AllocAccounted(size_t bytes) noexcept;
// The same, or a raise of STATUS_NO_MEMORY.
void* AllocAccountedOrRaise(size_t bytes);
// Subtracts the size and frees; null does nothing.
void FreeAccounted(void* memory, size_t bytes) noexcept;

// Memory that came from CoreAlloc (a string the parser extracted) counted
// from now on, and no longer.
void CountAccounted(size_t bytes) noexcept;
void UncountAccounted(size_t bytes) noexcept;
