/*
 * Finds values in name tables by binary search and orders integers through pointers.
 */
#include "core/base/containers/sorted_lookup.h"

#include "core/base/strings/cstring8.h"

int32_t LookupSortedNameTable(const char* name, const NameTableRow* table, int row_count) noexcept {
  if (!table || row_count <= 0) return -1;
  if (!name) return table[0].value;
  // Row 0 stays outside the search, so its name is never compared and need not fit the order; a
  // one-row table goes straight to the default.
  int low = 1, high = row_count - 1;
  while (low <= high) {
    int middle = low + (high - low) / 2;
    int order = StrCompareNoCase(name, table[middle].name);
    if (order == 0) return table[middle].value;
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return table[0].value;
}

int CompareInt32Pointers(const void* a, const void* b) noexcept {
  return CompareInt32(*static_cast<const int32_t*>(a), *static_cast<const int32_t*>(b));
}
