// TableColumn: one column of a table's column array, as the table's width
// distribution reads and writes it. Every field starts at 0 except the used
// width; each record counts TableColumn::BUDGET_BYTES in the document
// memory budget while the table holds it.
#pragma once

#include <cstdint>

class LayoutBox;

struct TableColumn {
  static constexpr int16_t INITIAL_USED_WIDTH = 1000;
  // What a column costs the budget, the same on every host.
  static constexpr int32_t BUDGET_BYTES = 24;

  // Width word.
  static constexpr uint32_t FIXED_WIDTH_MASK = 0xFFFF;
  static constexpr int PERCENT_SHIFT = 16;
  static constexpr uint32_t PERCENT_MASK = 0xFFFu << PERCENT_SHIFT;
  static constexpr uint32_t PERCENT_SET = 1u << 28;
  static constexpr uint32_t GREW = 1u << 29;
  // Span word.
  static constexpr uint32_t ROW_SPAN_MASK = 0xFFFF;
  static constexpr int CLASS1_SHIFT = 16;
  static constexpr uint32_t CLASS1_MASK = 0x3FFu << CLASS1_SHIFT;
  static constexpr int CLASS2_SHIFT = 26;
  static constexpr uint32_t CLASS2_MASK = 0x3Fu << CLASS2_SHIFT;

  // The col element's box or the first cell's box.
  LayoutBox* element_box = nullptr;
  uint32_t width_word = 0;
  uint32_t span_word = 0;
  int32_t maximum_width = 0;
  int16_t minimum_width = 0;
  int16_t narrow_minimum_width = 0;
  int16_t used_width = INITIAL_USED_WIDTH;

  // count new columns, counted in the budget; null when out of memory.
  static TableColumn* NewArray(int32_t count) noexcept;
  // Frees an array of count columns and takes their cost back.
  static void DeleteArray(TableColumn* columns, int32_t count) noexcept;
};
