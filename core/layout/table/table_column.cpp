/*
 * Packs a column's fixed width and percentage into one word with masked writes that leave the
 * other bits alone, and creates and frees column arrays together with their charge to the document
 * memory budget.
 */
#include "core/layout/table/table_column.h"

#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"

void TableColumn::SetFixedWidth(int32_t width) noexcept {
  const uint32_t clamped = width < 0 ? 0u : width > 0xFFFF ? 0xFFFFu : static_cast<uint32_t>(width);
  width_word = (width_word & ~FIXED_WIDTH_MASK) | clamped;
}

void TableColumn::SetPercent(int32_t percent) noexcept {
  const uint32_t clamped = percent < 0             ? 0u
                           : percent > MAX_PERCENT ? static_cast<uint32_t>(MAX_PERCENT)
                                                   : static_cast<uint32_t>(percent);
  // A percentage of 0 still sets PERCENT_SET, so it stays distinct from having none.
  width_word = (width_word & ~PERCENT_MASK) | (clamped << PERCENT_SHIFT) | PERCENT_SET;
}

TableColumn* TableColumn::NewArray(int32_t count) noexcept {
  // The upper bound keeps count * BUDGET_BYTES within int32_t, for the charge here and for the
  // release in DeleteArray.
  if (count <= 0 || count > INT32_MAX / BUDGET_BYTES) return nullptr;
  void* block = CoreAlloc(sizeof(TableColumn) * static_cast<size_t>(count));
  if (!block) return nullptr;
  TableColumn* columns = static_cast<TableColumn*>(block);
  for (int32_t i = 0; i < count; ++i) new (&columns[i]) TableColumn();
  DocMemoryBudget::IncreaseUsed(count * BUDGET_BYTES, false);
  return columns;
}

// count must be the one given to NewArray, or the budget drifts.
void TableColumn::DeleteArray(TableColumn* columns, int32_t count) noexcept {
  if (!columns) return;
  DocMemoryBudget::DecreaseUsed(count * BUDGET_BYTES);
  CoreFree(columns);
}
