// CollapsedBorderPainter: paints the grid lines of a table whose borders
// collapse, one row behind the paint walk, so that each row's lines go
// over the backgrounds of the cells on both sides of them. Per column it
// keeps the cells of the row above, the row being painted and the row
// below, which decide at every corner where four cells meet the cell that
// covers it: the one whose two borders there are widest.
//
// One per collapsing table being painted, in the paint walk's list of
// painters, innermost table last. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"

class BoxTraversal;
class BoxPaintView;
class CollapsingTableCellBox;
class TableContent;
class TableRowBox;
struct PixelRect;

class CollapsedBorderPainter : public ListItem {
 public:
  struct Slot {
    const CollapsingTableCellBox* cell = nullptr;
    // Rows and columns of the cell still to come after this slot's.
    int32_t rows_left = 0;
    int32_t columns_left = 0;
  };
  // The row above, the current row and the row below, and the corner codes
  // at the column's left edge on the current row's top and bottom lines.
  struct ColumnSlots {
    Slot above;
    Slot current;
    Slot below;
    int32_t top_code = 0;
    int32_t bottom_code = 0;
  };

  CollapsedBorderPainter() noexcept = default;
  ~CollapsedBorderPainter() override = default;

  // False when memory ran out.
  [[nodiscard]] bool Init(TableContent* table) noexcept;
  // Moves the slots up one row and lays the cells of row (none for null)
  // into the row below; initial starts afresh, taking into the row below
  // the cells that span into it from earlier rows.
  void ShiftRows(const TableRowBox* row, bool initial) noexcept;
  // The corner at the left edge of column i (i == columnCount: the right
  // edge of the last) between the current row and the row below.
  void ResolveCorner(int32_t column) noexcept;
  // Paints the lines of the previous row and makes row the previous one;
  // a null row paints the last row with nothing below it. The visitor's
  // translation is at row's top.
  void PaintRow(BoxTraversal* visitor, BoxPaintView* view, const PixelRect& paint_rect,
                const TableRowBox* row) noexcept;

  const ColumnSlots& GetColumn(int32_t i) const noexcept { return columns[i]; }
  // The code of the corner at the left edge of column i on the top line
  // of the row below, as last resolved.
  int32_t GetResolvedCode(int32_t i) const noexcept { return columns[i].bottom_code; }

  // One more than the columns: the last holds the right edge's corners.
  Own<ColumnSlots[]> columns;
  int32_t columnCount = 0;
  // The slots hold the columns as seen, right to left in a right-to-left
  // table.
  bool rightToLeft = false;
  int32_t lastY = INT32_MIN;
  int32_t lastX = 0;
  int32_t resync = 0;
  TableContent* table = nullptr;
  const TableRowBox* previousRow = nullptr;

 private:
  void PaintPieces(BoxPaintView* view, const PixelRect& paint_rect) noexcept;
  // The slot a cell's columns start at, and the width of count slots from
  // one, as seen.
  int32_t FirstSlot(const CollapsingTableCellBox* cell) const noexcept;
  int32_t SlotsWidth(int32_t from, int32_t count) const noexcept;
  // One cell above over every column of from .. end - 1.
  bool SameAboveAcross(int32_t from, int32_t end) const noexcept;
  // The grid's left line in the painted row's cells' terms, from the row's
  // first cell; false for a row without cells.
  bool GridLeft(int64_t* x) const noexcept;
  // The table's top and bottom edges over slots of the first and last
  // rows that no cell fills.
  void PaintEmptySlotEdges(BoxPaintView* view, const PixelRect& paint_rect,
                           int32_t height) noexcept;
  void PaintOuterEdge(BoxPaintView* view, const PixelRect& paint_rect, int32_t height) noexcept;
};

// The row before this one in its table, across row groups; null for the
// first.
const TableRowBox* TableRowBefore(const TableRowBox* row) noexcept;
// The row after this one in its table, across row groups; null for the
// last.
const TableRowBox* TableRowAfter(const TableRowBox* row) noexcept;
