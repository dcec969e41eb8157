// TableColumn: one column of a table's column array, as the table's width
// distribution reads and writes it. Every field starts at 0 except the used
// width; each record counts TableColumn::BUDGET_BYTES in the document
// memory budget while the table holds it. TableColumnLayout is what one
// layout pass keeps of a column, and its working values while widths are
// shared out.
#pragma once

#include <cstdint>

class LayoutNode;

struct TableColumn {
  static constexpr int16_t INITIAL_USED_WIDTH = 1000;
  // What a column costs the budget, the same on every host.
  static constexpr int32_t BUDGET_BYTES = 24;
  // Columns at or past this index are ignored.
  static constexpr int32_t MAX_COLUMNS = 8191;
  static constexpr int32_t MAX_PERCENT = 4095;

  // Width word.
  static constexpr uint32_t FIXED_WIDTH_MASK = 0xFFFF;
  static constexpr int PERCENT_SHIFT = 16;
  static constexpr uint32_t PERCENT_MASK = 0xFFFu << PERCENT_SHIFT;
  static constexpr uint32_t PERCENT_SET = 1u << 28;
  static constexpr uint32_t GREW = 1u << 29;
  // The fixed width came from fixed layout or a col element, so the column
  // may still take extra width.
  static constexpr uint32_t FIXED_BY_LAYOUT = 1u << 30;
  // Span word.
  static constexpr uint32_t ROW_SPAN_MASK = 0xFFFF;
  static constexpr int CLASS1_SHIFT = 16;
  static constexpr uint32_t CLASS1_MASK = 0x3FFu << CLASS1_SHIFT;
  static constexpr int CLASS2_SHIFT = 26;
  static constexpr uint32_t CLASS2_MASK = 0x3Fu << CLASS2_SHIFT;

  // The col element's box or the first cell's box.
  LayoutNode* element_box = nullptr;
  uint32_t width_word = 0;
  uint32_t span_word = 0;
  int32_t maximum_width = 0;
  int16_t minimum_width = 0;
  int16_t narrow_minimum_width = 0;
  int16_t used_width = INITIAL_USED_WIDTH;
  // The CSS width of the col element that made the column (0 none,
  // negative a percentage).
  int16_t element_width = 0;
  // On the first column of a col element, how many columns it made; 0 on
  // the others, so that its percentage can be cut again as one.
  int16_t element_span = 0;

  int32_t FixedWidth() const noexcept {
    return static_cast<int32_t>(width_word & FIXED_WIDTH_MASK);
  }
  void SetFixedWidth(int32_t width) noexcept;
  bool HasPercent() const noexcept { return (width_word & PERCENT_SET) != 0; }
  int32_t Percent() const noexcept {
    return static_cast<int32_t>((width_word & PERCENT_MASK) >> PERCENT_SHIFT);
  }
  // Makes the column a percentage column (0 to MAX_PERCENT).
  void SetPercent(int32_t percent) noexcept;
  void ClearPercent() noexcept { width_word &= ~(PERCENT_MASK | PERCENT_SET); }
  int32_t RowSpan() const noexcept { return static_cast<int32_t>(span_word & ROW_SPAN_MASK); }
  void SetRowSpan(int32_t span) noexcept {
    const uint32_t clamped = span < 0 ? 0u : span > 0xFFFF ? 0xFFFFu : static_cast<uint32_t>(span);
    span_word = (span_word & ~ROW_SPAN_MASK) | clamped;
  }

  // count new columns, counted in the budget; null when out of memory.
  static TableColumn* NewArray(int32_t count) noexcept;
  // Frees an array of count columns and takes their cost back.
  static void DeleteArray(TableColumn* columns, int32_t count) noexcept;
};

struct TableColumnLayout {
  static constexpr uint16_t NO_PERCENT = 0xFFFF;
  // Working flags.
  static constexpr uint32_t GREW_IN_AUTO = 1u << 0;
  static constexpr uint32_t PERCENT_COLUMN = 1u << 1;
  static constexpr uint32_t PERCENT_SETTLED = 1u << 2;

  // The column as the last pass saw it.
  int32_t last_maximum = -1;
  int16_t last_narrow_minimum = -1;
  uint16_t last_percent = NO_PERCENT;
  int16_t last_fixed = 0;
  // One distribution pass.
  int16_t percent = 0;
  int32_t share = 0;
  int32_t start = 0;
  uint32_t flags = 0;
};
