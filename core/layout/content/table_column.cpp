#include "core/layout/content/table_column.h"

#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"

TableColumn* TableColumn::NewArray(int32_t count) noexcept {
  if (count <= 0 || count > INT32_MAX / BUDGET_BYTES) return nullptr;
  void* block = CoreAlloc(sizeof(TableColumn) * static_cast<size_t>(count));
  if (!block) return nullptr;
  TableColumn* columns = static_cast<TableColumn*>(block);
  for (int32_t i = 0; i < count; ++i) new (&columns[i]) TableColumn();
  DocMemoryBudget::IncreaseUsed(count * BUDGET_BYTES, false);
  return columns;
}

void TableColumn::DeleteArray(TableColumn* columns, int32_t count) noexcept {
  if (!columns) return;
  DocMemoryBudget::DecreaseUsed(count * BUDGET_BYTES);
  CoreFree(columns);
}
