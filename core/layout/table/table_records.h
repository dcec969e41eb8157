// The records table rows, row groups and cells keep while they are laid
// out, attached through their tagged element fields.
#pragma once

#include <cstdint>

#include "core/layout/boxes/border_set.h"
#include "core/base/memory/own.h"
#include "core/layout/boxes/layout_box.h"
#include "core/style/computed/computed_style.h"

class TableRowRecord : public LayoutRecord {
 public:
  using LayoutRecord::LayoutRecord;

  int32_t saved_top = 0;
  int32_t saved_height = 0;
  int32_t saved_baseline = 0;
  // The largest extents over and under the baseline of the cells that
  // span into the row.
  int32_t span_above = 0;
  int32_t span_below = 0;
  // Set: the row keeps its height.
  int32_t fixed_height = 0;
  // Where the next cell goes.
  int32_t column = 0;
  int32_t x = 0;
  int32_t row_start = 0;
};

class TableRowGroupRecord : public LayoutRecord {
 public:
  using LayoutRecord::LayoutRecord;

  bool collapsed = false;
  int32_t spacing = 0;
  // Where the next row starts.
  int32_t position = 0;
  int32_t saved_height = 0;
  // The top border the first row merges with (collapsed borders).
  BorderEdge top_border;
  // The most rows a cell of the group spans so far: how far back a row
  // looks for cells that end in it.
  int32_t widest_span = 1;
};

class TableCellRecord : public LayoutRecord {
 public:
  using LayoutRecord::LayoutRecord;

  // A collapsed cell's style while it is laid out: its own, with the
  // inner halves of the resolved borders, so its content sits inside them.
  Own<ComputedStyle> half_border_style;

  int32_t saved_x = 0;
  int32_t saved_width = 0;
  // The context's resume offset when the cell began.
  int32_t offset = 0;
  // The view was moved to the cell.
  int32_t translated_x = 0;
  int32_t translated_y = 0;
  bool translated = false;
};

class TableCaptionRecord : public LayoutRecord {
 public:
  using LayoutRecord::LayoutRecord;

  int32_t saved_width = 0;
  int32_t saved_height = 0;
  int32_t offset = 0;
};
