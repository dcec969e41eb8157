// Ordering helpers for the core's sorted tables.
#pragma once

#include <cstdint>

// One row of a name table: name sorted without ASCII case, and its value.
struct NameTableRow {
  const char* name;
  int32_t value;
};

// Binary search without case over rows 1 .. row_count - 1 of a table sorted
// by name; row 0 holds the default answered when no name matches. -1 with no
// table or no rows.
int32_t LookupSortedNameTable(const char* name, const NameTableRow* table, int row_count) noexcept;

// -1, 0 or 1 by comparison; never by subtraction, which overflows.
constexpr int CompareInt32(int32_t a, int32_t b) noexcept { return a < b ? -1 : (a > b ? 1 : 0); }
// The same over pointers to the values, for qsort and bsearch.
int CompareInt32Pointers(const void* a, const void* b) noexcept;
