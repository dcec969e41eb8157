// TableCellPaintHost: what a table cell's painting reads of its table: the
// styles and extents of its column group, column, row group and row, the
// table's size, spacing and borders, and which neighbouring cells carry
// borders. The table code installs it; without one a cell paints only its
// own background.
//
// Core thread only.
#pragma once

#include <cstdint>

class CascadeNode;
class ComputedStyle;
class MarkupNode;
class TableCellBox;

// One column (group) or row (group) under a cell: its start and extent
// across (columns) or down (rows), in the table's coordinates. No style:
// the cell has no such part.
struct TablePartBackground {
  const ComputedStyle* style = nullptr;
  MarkupNode* element = nullptr;
  int32_t start = 0;
  int32_t extent = 0;
};

struct CellTableGeometry {
  TablePartBackground column_group;
  TablePartBackground column;
  TablePartBackground row_group;
  TablePartBackground row;
  // The cell's corner in the table's coordinates; a cell of a wrapped row
  // lies the wrap offset lower than its row.
  int32_t cell_x = 0;
  int32_t cell_y = 0;
  int32_t wrap_offset = 0;
  int32_t table_width = 0;
  int32_t table_height = 0;
  int32_t spacing_h = 0;
  int32_t spacing_v = 0;
  int32_t table_border_left = 0;
  int32_t table_border_right = 0;
  bool collapsed = false;
  // The cell holds no content.
  bool empty = false;
  // The cells beside this one carry a border on the side that faces it.
  bool left_neighbour_bordered = false;
  bool right_neighbour_bordered = false;
  bool top_neighbour_bordered = false;
  bool bottom_neighbour_bordered = false;
};

class TableCellPaintHost {
 public:
  virtual ~TableCellPaintHost();
  // False when the cell's table is not known; the geometry is then left.
  virtual bool GetCellGeometry(TableCellBox* cell, CascadeNode* node, CellTableGeometry* out) = 0;

  static TableCellPaintHost* Current() noexcept;
  // Null uninstalls.
  static void Install(TableCellPaintHost* host) noexcept;
};
