// The records table rows and row groups keep while they are laid out,
// attached through their tagged element fields.
#pragma once

#include <cstdint>

#include "core/layout/boxes/border_set.h"
#include "core/layout/boxes/layout_box.h"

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
};
