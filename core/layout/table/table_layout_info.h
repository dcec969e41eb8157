// TableLayoutInfo: what a table keeps only while it is laid out (the rows
// and captions placed so far, the spacing, the widths the rows reported and
// the column layout array). The style and settings the width engine reads
// are gathered once per pass so the engine needs no box to run.
#pragma once

#include <cstdint>

class LayoutNode;
class PageLayoutState;
struct TableColumnLayout;

// What a width distribution shares out.
enum class TableWidthKind : int32_t { NARROW, MINIMUM, MAXIMUM };

// The table's computed values the widths depend on.
struct TableWidthStyle {
  // 0 auto, positive a length, negative a negated percentage.
  int32_t css_width = 0;
  int32_t min_width = 0;
  // -1 (or 32767) for none.
  int32_t max_width = -1;
  int16_t border_top = 0;
  int16_t border_left = 0;
  int16_t border_right = 0;
  int16_t border_bottom = 0;
  int16_t padding_top = 0;
  int16_t padding_left = 0;
  int16_t padding_right = 0;
  int16_t padding_bottom = 0;
  int16_t margin_left = 0;
  int16_t margin_right = 0;
  int16_t horizontal_spacing = 0;
  int16_t vertical_spacing = 0;
  bool content_box = true;
  // table-layout: fixed.
  bool fixed_layout = false;
  bool right_to_left = false;
};

// The document's render-mode settings for tables ("ttt", "tfc", "tcs").
struct TableWidthSettings {
  int16_t ttt = 2;
  bool tfc = false;
  int16_t tcs = 0;
  bool quirks = false;
  bool narrow_mode = false;
  // Document image scaling in a narrow mode: the scale and its reference
  // (0 without scaling).
  int32_t image_scale = 0;
  int32_t image_scale_reference = 0;
};

// Where the used width is measured from, found by the box.
struct TableWidthReference {
  int32_t available = 0;
  // The containing block measures its content: a percentage takes 0.
  bool measuring = false;
  bool block_family = false;
  bool viewport_fitting = false;
  // The room beside the floats, -1 without floats.
  int32_t float_room = -1;
};

// One cell's report to its columns.
struct TableCellWidths {
  int32_t first = 0;
  int32_t span = 0;
  int32_t css_width = 0;
  int32_t narrow_minimum = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
};

// A row as the height distribution sees it.
struct TableRowHeight {
  int32_t height = 0;
  // 0 for none (bits 0-8 of the row's flags).
  int32_t percent = 0;
  bool fixed = false;
};

struct TableLayoutInfo {
  static constexpr int32_t HEIGHT_AUTO = INT32_MIN;
  // Layout modes.
  static constexpr int32_t MODE_AUTO = 0;
  static constexpr int32_t MODE_FIXED = 1;
  static constexpr int32_t MODE_FIXED_SETTLED = 2;

  LayoutNode* last_top_caption = nullptr;
  LayoutNode* further_item = nullptr;
  LayoutNode* last_row_item = nullptr;
  LayoutNode* placing_item = nullptr;
  // One per column; owned, counted with the columns.
  TableColumnLayout* column_layout = nullptr;
  int32_t column_layout_count = 0;
  int32_t row_position = 0;
  int16_t caption_offsets[2] = {};
  int16_t margin_positive = 0;
  int16_t margin_negative = 0;
  int32_t height = HEIGHT_AUTO;
  int32_t widest_cell_span = 0;
  int32_t element_columns = 0;
  int16_t horizontal_spacing = 0;
  int16_t vertical_spacing = 0;
  int32_t width_request_flags = 0;
  int32_t layout_mode = MODE_AUTO;
  int32_t fit_marker = 0;
  int16_t rows_narrow_known = 0;
  int16_t rows_narrow_found = 0;
  int32_t rows_maximum_known = 0;
  int32_t rows_maximum_found = 0;
  int16_t spanning_narrow_minimum = 0;
  int32_t highest_column_used = 0;
  bool widths_changed = false;
  bool last = false;

  // The reference of the last ResolveWidth, used again after the rows.
  TableWidthReference reference;
  // The pass's layout state, which takes the table's element for a
  // follow-up reflow; null outside a page.
  PageLayoutState* layout_state = nullptr;

  ~TableLayoutInfo();
};
