// The collapsed grid lines of a table, a row behind the walk.
#include "core/layout/paint/collapsed_border_painter.h"

#include <algorithm>

#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/table/table_content.h"
#include "core/layout/table/table_part_offset.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/port/pixel_rect.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

using Cell = CollapsingTableCellBox;

// Goes through the element tree: the parent of the row's element, then that parent's box. Answers
// null when a link is missing or the parent's box is not a row group, and the row searches below
// then stop at the row's own list.
const TableRowGroupBox* GroupOf(const TableRowBox* row) noexcept {
  MarkupNode* element = row->GetElement();
  MarkupNode* group_element = element ? element->ParentNode() : nullptr;
  LayoutNode* group = group_element ? group_element->GetLayoutBox() : nullptr;
  return group && group->IsTableRowGroup() ? static_cast<const TableRowGroupBox*>(group) : nullptr;
}

// The line between two slots: none inside one cell, else the sides the
// two cells resolved for it, held against each other (a cell resolved its
// sides against the cells before and above it in its own row only, not
// against one spanning down from an earlier row). Of two borders that
// differ only in colour the one on the left or above wins.
BorderEdge VerticalEdge(const Cell* before, const Cell* after) noexcept {
  // Two empty slots are equal as well, both being null, so this test also guards the lines below
  // against reading a null cell.
  if (before == after) return {};
  if (!after) return before->GetBorders().right;
  if (!before) return after->GetBorders().left;
  BorderEdge edge = before->GetBorders().right;
  edge.ResolveConflict(after->GetBorders().left);
  return edge;
}

// Below a cell that spans several columns, each column's line is the
// cell's own top against the bottom of the cell above that column.
BorderEdge HorizontalEdge(const Cell* above, const Cell* below) noexcept {
  if (above == below) return {};
  if (!below) return above->GetBorders().bottom;
  if (!above) return below->GetBorders().top;
  BorderEdge edge = above->GetBorders().bottom;
  // Takes the lower cell's own top, not its resolved one, because that cell may lie under several
  // cells and needs a separate answer for each column.
  edge.ResolveConflict(below->GetOwnTop());
  // Only the width is cleared. The style stays, so LineOf can still tell a hidden line from one
  // that is merely absent.
  if (edge.style == CSS_KW_HIDDEN || edge.style == CSS_KW_NONE || edge.width < 0) edge.width = 0;
  return edge;
}

// Hidden is kept beside the width because a hidden line bars a cell from claiming a corner, while
// a line of width 0 just adds nothing to the claim.
struct Line {
  int32_t width = 0;
  bool hidden = false;
};

Line LineOf(const BorderEdge& edge) noexcept {
  Line line;
  line.hidden = edge.style == CSS_KW_HIDDEN;
  // Style 0, an edge that was never filled in, counts as no line, the same as none or a negative
  // width.
  line.width = line.hidden || edge.style == CSS_KW_NONE || edge.style == 0 || edge.width < 0
                   ? 0
                   : edge.width;
  return line;
}

// The four cells around a corner and the lines that meet there.
struct Meeting {
  // The letters give the place around the corner: al is above left, br below right. Null means an
  // empty slot or a place outside the grid.
  const Cell* al = nullptr;
  const Cell* ar = nullptr;
  const Cell* bl = nullptr;
  const Cell* br = nullptr;
  // The line up runs between the two upper cells and down between the two lower ones; left and
  // right run between the upper and lower cell on that side.
  Line up, down, left, right;
};

}  // namespace

// The next row in reading order, across group borders. Items that are not row groups and groups
// without rows are stepped over, so null means no later row was found.
const TableRowBox* TableRowAfter(const TableRowBox* row) noexcept {
  if (auto* next = static_cast<const TableRowBox*>(row->ListItem::Next())) return next;
  const TableRowGroupBox* group = GroupOf(row);
  if (!group) return nullptr;
  for (ListItem* item = group->ListItem::Next(); item; item = item->Next()) {
    auto* next_group = dynamic_cast<TableRowGroupBox*>(item);
    if (next_group && next_group->Rows()->First()) {
      return static_cast<const TableRowBox*>(next_group->Rows()->First());
    }
  }
  return nullptr;
}

// The mirror of TableRowAfter: at the start of a group it goes on to the last row of the nearest
// earlier group that has one.
const TableRowBox* TableRowBefore(const TableRowBox* row) noexcept {
  if (auto* before = static_cast<const TableRowBox*>(row->ListItem::Previous())) return before;
  const TableRowGroupBox* group = GroupOf(row);
  if (!group) return nullptr;
  for (ListItem* item = group->ListItem::Previous(); item; item = item->Previous()) {
    auto* earlier = dynamic_cast<TableRowGroupBox*>(item);
    if (earlier && earlier->Rows()->Last()) {
      return static_cast<const TableRowBox*>(earlier->Rows()->Last());
    }
  }
  return nullptr;
}

// Must succeed before any row is painted; false means the column array could not be allocated.
bool CollapsedBorderPainter::Init(TableContent* for_table) noexcept {
  table = for_table;
  columnCount = std::clamp(for_table->GetColumnCount(), 0, TableCellBox::MAX_COLSPAN);
  rightToLeft = (for_table->GetFlags() & TableContent::FLAG_RIGHT_TO_LEFT) != 0;
  // One entry more than there are columns, because corners sit on the grid lines: 3 columns have 4
  // lines, and the last entry holds the codes of the closing one.
  columns = MakeOwnArray<ColumnSlots>(static_cast<size_t>(columnCount) + 1);
  return columns != nullptr;
}

// Slots count from the left whatever the direction. In a right-to-left table of 5 columns, a cell
// at column 1 spanning 2 starts at 5 - 1 - 2 = slot 2.
int32_t CollapsedBorderPainter::FirstSlot(const Cell* cell) const noexcept {
  if (!rightToLeft) return cell->GetFirstColumn();
  return columnCount - cell->GetFirstColumn() - cell->GetColspan();
}

// Turns slots back into table columns for the width lookup: in that same table of 5, slots 2 and 3
// are the span of 2 from column 1.
int32_t CollapsedBorderPainter::SlotsWidth(int32_t from, int32_t count) const noexcept {
  if (count <= 0) return 0;
  return table->GetSpanWidth(rightToLeft ? columnCount - from - count : from, count, true);
}

// Moves a window of three rows down by one: above, current and below. The given row becomes the
// one below, and the corners between it and the current row are then resolved. A null row brings
// in no new cells.
void CollapsedBorderPainter::ShiftRows(const TableRowBox* row, bool initial) noexcept {
  for (int32_t i = 0; i <= columnCount; ++i) {
    ColumnSlots& column = columns[i];
    if (initial) {
      // What spans into the row below is found again from the rows.
      column = {};
      continue;
    }
    // The order matters: each place has to be copied before it is overwritten by the row under it.
    column.above = column.current;
    column.current = column.below;
    // The line under the old current row is the line over the new one, so its corner codes move
    // along and are not worked out twice.
    column.top_code = column.bottom_code;
    column.bottom_code = 0;
    // The count includes the row the cell is shown in. A cell with rowspan 3 enters below with 3,
    // stays for two more shifts with 2 and 1, and is then dropped.
    if (column.below.rows_left > 1) {
      --column.below.rows_left;
    } else {
      column.below = {};
    }
  }
  if (row) {
    for (const ListItem* item = const_cast<TableRowBox*>(row)->Cells()->First(); item;
         item = item->Next()) {
      const auto* cell = dynamic_cast<const Cell*>(static_cast<const TableCellBox*>(item));
      if (!cell) continue;
      const int32_t first = FirstSlot(cell);
      const int32_t span = cell->GetColspan();
      // The bounds keep a cell that reaches outside the grid from writing past the array. The last
      // value counts the cell's slots still to the right: 2, 1 and 0 for a span of 3.
      for (int32_t i = std::max(first, 0); i < first + span && i < columnCount; ++i) {
        columns[i].below = {cell, cell->GetRowspan(), first + span - 1 - i};
      }
    }
  }
  if (initial && row) {
    // Cells of earlier rows of the group that reach down into this one.
    int32_t distance = 1;
    for (auto* above = static_cast<const TableRowBox*>(row->ListItem::Previous()); above;
         above = static_cast<const TableRowBox*>(above->ListItem::Previous()), ++distance) {
      for (const ListItem* item = const_cast<TableRowBox*>(above)->Cells()->First(); item;
           item = item->Next()) {
        const auto* cell = dynamic_cast<const Cell*>(static_cast<const TableCellBox*>(item));
        // For a row two places up the distance is 2, so a rowspan of 3 still covers this row and
        // leaves 3 - 2 = 1, while a rowspan of 2 has ended. The walk stays in the row's own list,
        // so no cell is followed in from another group.
        if (!cell || cell->GetRowspan() <= distance) continue;
        const int32_t first = FirstSlot(cell);
        const int32_t span = cell->GetColspan();
        for (int32_t i = std::max(first, 0); i < first + span && i < columnCount; ++i) {
          // The row's own cells and those of nearer rows were entered first and keep their slots.
          if (!columns[i].below.cell) {
            columns[i].below = {cell, cell->GetRowspan() - distance, first + span - 1 - i};
          }
        }
      }
    }
  }
  // After an initial fill there is no current row yet, so there is no line between two rows to
  // resolve.
  if (!initial) {
    for (int32_t i = 0; i <= columnCount; ++i) ResolveCorner(i);
  }
}

namespace {

// Grid line i lies between slots i - 1 and i, so the first and last lines have null cells on their
// outer side. With top_line the corner is taken between above and current, otherwise between
// current and below.
Meeting MeetingAt(const CollapsedBorderPainter::ColumnSlots* columns, int32_t count, int32_t i,
                  bool top_line) noexcept {
  auto upper = [&](int32_t at) -> const Cell* {
    if (at < 0 || at >= count) return nullptr;
    return top_line ? columns[at].above.cell : columns[at].current.cell;
  };
  auto lower = [&](int32_t at) -> const Cell* {
    if (at < 0 || at >= count) return nullptr;
    return top_line ? columns[at].current.cell : columns[at].below.cell;
  };
  Meeting m;
  m.al = upper(i - 1);
  m.ar = upper(i);
  m.bl = lower(i - 1);
  m.br = lower(i);
  m.up = LineOf(VerticalEdge(m.al, m.ar));
  m.down = LineOf(VerticalEdge(m.bl, m.br));
  m.left = LineOf(HorizontalEdge(m.al, m.bl));
  m.right = LineOf(HorizontalEdge(m.ar, m.br));
  return m;
}

}  // namespace

// Settles who paints the corner on grid line i under the current row. PaintPieces reads the code
// later, as the bottom code of this row and the top code of the next.
void CollapsedBorderPainter::ResolveCorner(int32_t i) noexcept {
  const Meeting m = MeetingAt(columns.get(), columnCount, i, false);
  // A cell claims the corner with its two lines there, unless a span
  // crosses the corner or one of its lines is hidden.
  auto claim = [](const Cell* cell, const Cell* across, const Cell* along, const Line& one,
                  const Line& other) -> int32_t {
    // A cell found on both sides of a line spans across it and has no corner here. Otherwise lines
    // of 2 and 3 make a claim of 5.
    if (!cell || cell == across || cell == along || one.hidden || other.hidden) return 0;
    return one.width + other.width;
  };
  const int32_t al = claim(m.al, m.ar, m.bl, m.up, m.left);
  const int32_t ar = claim(m.ar, m.al, m.br, m.up, m.right);
  const int32_t bl = claim(m.bl, m.br, m.al, m.down, m.left);
  const int32_t br = claim(m.br, m.bl, m.ar, m.down, m.right);
  // Equal claims go to the cell below right, then below left, then above
  // right.
  int32_t code = Cell::CORNER_NONE;
  int32_t best = 0;
  const struct {
    int32_t sum;
    int32_t code;
  } order[] = {{br, Cell::CORNER_BELOW_RIGHT},
               {bl, Cell::CORNER_BELOW_LEFT},
               {ar, Cell::CORNER_ABOVE_RIGHT},
               {al, Cell::CORNER_ABOVE_LEFT}};
  for (const auto& candidate : order) {
    // A strict comparison from 0 lets the earlier entry win a tie, and leaves the code at none
    // when no line there has any width.
    if (candidate.sum > best) {
      best = candidate.sum;
      code = candidate.code;
    }
  }
  // Stored even when it is none, since the cells themselves are not told in that case.
  columns[i].bottom_code = code;
  if (code == Cell::CORNER_NONE) return;
  auto mark = [code](const Cell* cell, const Cell* across, const Cell* along, Cell::Corner corner) {
    // The cell box only keeps the word; the painter decides it.
    if (cell && cell != across && cell != along) {
      const_cast<Cell*>(cell)->SetCornerCode(corner, code);
    }
  };
  // Each cell knows the corner from its own side: it is the bottom right of the cell above left
  // and the top left of the cell below right.
  mark(m.al, m.ar, m.bl, Cell::CORNER_BOTTOM_RIGHT);
  mark(m.ar, m.al, m.br, Cell::CORNER_BOTTOM_LEFT);
  mark(m.bl, m.br, m.al, Cell::CORNER_TOP_RIGHT);
  mark(m.br, m.bl, m.ar, Cell::CORNER_TOP_LEFT);
}

// Paints the row passed in the call before this one, because a row's bottom line and corners
// depend on the cells under it. A call with a null row therefore paints the last row, with nothing
// below.
void CollapsedBorderPainter::PaintRow(BoxTraversal* visitor, BoxPaintView* view,
                                      const PixelRect& paint_rect,
                                      const TableRowBox* row) noexcept {
  // Rebuilds the window when the walk did not come from the row before. Two shifts put the row
  // before the previous one in current and the previous one in below; the regular shift then moves
  // them to above and current.
  if (resync) {
    previousRow = row ? TableRowBefore(row) : nullptr;
    if (previousRow) {
      const TableRowBox* before = TableRowBefore(previousRow);
      ShiftRows(before, true);
      ShiftRows(previousRow, false);
    }
    resync = 0;
  }
  ShiftRows(row, false);
  const int32_t x = visitor->GetTranslationX();
  const int32_t y = visitor->GetTranslationY();
  const int32_t previous_x = lastX;
  const int32_t previous_y = lastY;
  // The position is saved before painting, for the next call, and the old one is used now: it
  // belongs to the row that is about to be painted.
  lastX = x;
  lastY = y;
  if (previousRow && previous_y != INT32_MIN) {
    // If the previous row stood at y 100 and this one is at 130, dy is -30: the view moves up by
    // 30 and the paint rectangle's y grows by 30, so it still covers the same place.
    const int32_t dx = previous_x - x;
    const int32_t dy = previous_y - y;
    visitor->Translate(dx, dy);
    PixelRect moved = paint_rect;
    moved.x =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{moved.x} - dx, INT32_MIN, INT32_MAX));
    moved.y =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{moved.y} - dy, INT32_MIN, INT32_MAX));
    PaintPieces(view, moved);
    // The walk goes on in the new row's coordinates, so the shift has to be undone.
    visitor->Translate(-dx, -dy);
  }
  previousRow = row;
}

void CollapsedBorderPainter::PaintOuterEdge(BoxPaintView* view, const PixelRect& paint_rect,
                                            int32_t height) noexcept {
  // A row that ends short of the last column still has the table's edge
  // beside it (the right, or the left in a right-to-left table), where the
  // rows around it have it.
  if (columnCount == 0 || height <= 0) return;
  for (const bool right : {true, false}) {
    const ColumnSlots& end = columns[right ? columnCount - 1 : 0];
    // A cell in the end slot draws that edge itself as part of its piece.
    if (end.current.cell) continue;
    // The row above is asked before the row below, and the chosen cell supplies both the border
    // and the place of the line.
    const Cell* beside = end.above.cell ? end.above.cell : end.below.cell;
    // With no cell in that column above or below, the table's own edge on
    // the grid's line.
    BorderEdge edge;
    int64_t line_x = 0;
    if (beside) {
      edge = right ? beside->GetBorders().right : beside->GetBorders().left;
      int32_t x = 0, y = 0;
      (void)TablePartOffset(beside, false, &x, &y);
      line_x = right ? int64_t{x} + beside->GetWidth() : x;
    } else {
      int64_t grid_x = 0;
      // A row with no cell at all gives nothing to measure the grid from, so neither side is
      // drawn.
      if (!GridLeft(&grid_x)) return;
      const BorderSet& own = static_cast<const CollapsedTableContent*>(table)->GetOwnBorders();
      edge = right ? own.right : own.left;
      // The row's own border competes with the table's for the edge, if the row is of the
      // collapsing kind.
      if (const auto* row = dynamic_cast<const CollapsingTableRowBox*>(previousRow)) {
        edge.ResolveConflict(right ? row->GetBorders().right : row->GetBorders().left);
      }
      line_x = right ? grid_x + table->GetSpanWidth(0, columnCount, true) : grid_x;
    }
    const int32_t width = LineOf(edge).width;
    if (width <= 0) continue;
    BorderSideDraw side;
    // Centres the line on the grid: a width of 3 at 100 starts at 99, and a width of 4 at 98.
    side.x = static_cast<int32_t>(std::clamp<int64_t>(line_x - width / 2, INT32_MIN, INT32_MAX));
    side.y = 0;
    side.length = height;
    side.width = width;
    side.style = Cell::DrawnStyle(edge.style, true);
    side.color = edge.color;
    side.horizontal = false;
    side.leading = true;
    const PixelRect strip{side.x, 0, width, height};
    if (PixelRect::Intersects(strip, paint_rect)) (void)view->DrawBorderSide(side);
  }
}

// Finds the grid's left edge by taking the first cell in the current row and going back over the
// empty slots before it. A cell at x 120 with two slots of 50 before it puts the edge at 20. False
// means the row has no cell.
bool CollapsedBorderPainter::GridLeft(int64_t* x) const noexcept {
  const Cell* first_cell = nullptr;
  int32_t slot = 0;
  for (; slot < columnCount && !first_cell; ++slot) first_cell = columns[slot].current.cell;
  if (!first_cell) return false;
  // The loop steps once more after finding the cell, so the count is taken back to the cell's own
  // slot.
  --slot;
  int32_t cell_x = 0, cell_y = 0;
  (void)TablePartOffset(first_cell, false, &cell_x, &cell_y);
  *x = int64_t{cell_x} - SlotsWidth(0, slot);
  return true;
}

// Draws the table's top and bottom edge where the first or last row has no cell to carry it.
// Neighbouring empty slots are joined into one line.
void CollapsedBorderPainter::PaintEmptySlotEdges(BoxPaintView* view, const PixelRect& paint_rect,
                                                 int32_t height) noexcept {
  const bool first_row = TableRowBefore(previousRow) == nullptr;
  const bool last_row = TableRowAfter(previousRow) == nullptr;
  // Rows in the middle have no outer line along them; a table with one row is both first and last
  // and gets both lines.
  if ((!first_row && !last_row) || columnCount == 0) return;
  int64_t grid_x = 0;
  if (!GridLeft(&grid_x)) return;
  const auto* collapsed = static_cast<const CollapsedTableContent*>(table);
  const auto* row = dynamic_cast<const CollapsingTableRowBox*>(previousRow);
  auto edge_of = [&](bool top) {
    BorderEdge edge = top ? collapsed->GetOwnBorders().top : collapsed->GetOwnBorders().bottom;
    if (row) edge.ResolveConflict(top ? row->GetBorders().top : row->GetBorders().bottom);
    return edge;
  };
  const int32_t right = LineOf(collapsed->GetBorders().right).width;
  const int32_t left = LineOf(collapsed->GetBorders().left).width;
  for (int32_t i = 0; i < columnCount; ++i) {
    if (columns[i].current.cell) continue;
    int32_t end = i + 1;
    while (end < columnCount && !columns[end].current.cell) ++end;
    // From over the line where the cell before ends to the next cell's,
    // or out over the table's right edge.
    const Cell* before = i > 0 ? columns[i - 1].current.cell : nullptr;
    const int32_t before_width = before ? LineOf(before->GetBorders().right).width : 0;
    // Starts back over the line of the cell before: a right border of 4 pulls the start 2 to the
    // left.
    int64_t from = grid_x + SlotsWidth(0, i) - before_width / 2;
    if (i == 0) from = grid_x - left / 2;
    int64_t to = grid_x + SlotsWidth(0, end);
    // Past the last column the line reaches out over half of the table's right border, rounded up,
    // so 3 gives 2. Otherwise it stops where the next cell's left border begins.
    to += end >= columnCount ? (right + 1) / 2
                             : -(LineOf(columns[end].current.cell->GetBorders().left).width / 2);
    for (const bool top : {true, false}) {
      if (top ? !first_row : !last_row) continue;
      const BorderEdge edge = edge_of(top);
      const int32_t width = LineOf(edge).width;
      if (width <= 0 || to <= from) continue;
      BorderSideDraw side;
      side.x = static_cast<int32_t>(std::clamp<int64_t>(from, INT32_MIN, INT32_MAX));
      // Centred on the row's upper or lower edge: a width of 3 puts the top line at -1.
      side.y = top ? -(width / 2) : height - width / 2;
      side.length = static_cast<int32_t>(std::clamp<int64_t>(to - from, 0, INT32_MAX));
      side.width = width;
      side.style = Cell::DrawnStyle(edge.style, true);
      side.color = edge.color;
      side.horizontal = true;
      side.leading = true;
      const PixelRect strip{side.x, side.y, side.length, width};
      if (PixelRect::Intersects(strip, paint_rect)) (void)view->DrawBorderSide(side);
    }
    // The loop's own step then lands on the slot that ended the run.
    i = end - 1;
  }
}

// Works on the middle row of the window, with previousRow set and the translation moved to it, as
// PaintRow arranges. Edges beside and over empty slots go first, then one piece for each cell in
// the row.
void CollapsedBorderPainter::PaintPieces(BoxPaintView* view, const PixelRect& paint_rect) noexcept {
  const int32_t height = previousRow->GetHeight();
  PaintOuterEdge(view, paint_rect, height);
  PaintEmptySlotEdges(view, paint_rect, height);
  const bool first_row = TableRowBefore(previousRow) == nullptr;
  const bool last_row = TableRowAfter(previousRow) == nullptr;
  for (int32_t i = 0; i < columnCount; ++i) {
    const Cell* cell = columns[i].current.cell;
    // A cell spanning several columns is handled once, at its first slot.
    if (!cell || (i > 0 && columns[i - 1].current.cell == cell)) continue;
    const int32_t end = std::min(i + cell->GetColspan(), columnCount);
    Cell::GridPiece piece;
    int32_t cell_x = 0, cell_y = 0;
    (void)TablePartOffset(cell, false, &cell_x, &cell_y);
    piece.x = cell_x;
    piece.width = cell->GetWidth();
    // False when the same cell stands above, since it is then spanning down and has no top line in
    // this row.
    piece.top = columns[i].above.cell != cell;
    // A cell that started in this row stands on its line of cells there;
    // one spanning down from above fills the row's band.
    piece.y = piece.top ? cell_y : 0;
    piece.height = piece.top && previousRow->IsWrappedRow() ? cell->GetCellHeight() : height;
    // The right line is this piece's task only where no cell follows; otherwise the next cell
    // draws it as its left line.
    piece.right = end >= columnCount || !columns[end].current.cell;
    const Cell* above = columns[i].above.cell;
    const Cell* before = i > 0 ? columns[i - 1].current.cell : nullptr;
    piece.lines.top = HorizontalEdge(above, cell);
    piece.lines.left = VerticalEdge(before, cell);
    piece.lines.right = cell->GetBorders().right;
    piece.lines.bottom = cell->GetBorders().bottom;
    piece.bottom = true;
    // One occupied slot below is enough to take the bottom line off the piece, because a cell
    // there draws it as its top. The cell itself counts too when it spans on downwards.
    for (int32_t at = i; at < end; ++at) {
      if (columns[at].below.cell) piece.bottom = false;
    }
    if (piece.top && first_row) piece.outer |= Cell::OUTER_TOP;
    if (i == 0) piece.outer |= Cell::OUTER_LEFT;
    if (end >= columnCount) piece.outer |= Cell::OUTER_RIGHT;
    if (piece.bottom && last_row) piece.outer |= Cell::OUTER_BOTTOM;
    // Fills in one corner at grid line at, from the cells that meet there and the code
    // ResolveCorner stored. The plain widths are the wider line in each direction; the owner
    // widths are those of the lines on the side of the cell that won.
    auto meeting = [&](Cell::Corner corner, int32_t at, bool top_line) {
      const Meeting m = MeetingAt(columns.get(), columnCount, at, top_line);
      Cell::GridPiece::Meeting& out = piece.corners[corner];
      out.code = top_line ? columns[at].top_code : columns[at].bottom_code;
      out.vertical = std::max(m.up.width, m.down.width);
      out.horizontal = std::max(m.left.width, m.right.width);
      const bool above =
          out.code == Cell::CORNER_ABOVE_LEFT || out.code == Cell::CORNER_ABOVE_RIGHT;
      const bool left = out.code == Cell::CORNER_ABOVE_LEFT || out.code == Cell::CORNER_BELOW_LEFT;
      out.owner_vertical = above ? m.up.width : m.down.width;
      out.owner_horizontal = left ? m.left.width : m.right.width;
    };
    meeting(Cell::CORNER_TOP_LEFT, i, true);
    meeting(Cell::CORNER_TOP_RIGHT, end, true);
    meeting(Cell::CORNER_BOTTOM_LEFT, i, false);
    meeting(Cell::CORNER_BOTTOM_RIGHT, end, false);
    // Under several cells the top line is each one's against this cell's,
    // column by column; over a shorter row below, the bottom line runs
    // only where no cell below draws it. The piece draws its other sides,
    // and each run of columns its own stretch of such a line.
    const bool top_runs = piece.top && !SameAboveAcross(i, end);
    bool any_below = false, all_below = true;
    for (int32_t at = i; at < end; ++at) {
      if (columns[at].below.cell) {
        any_below = true;
      } else {
        all_below = false;
      }
    }
    // A cell over 3 columns with cells below only the first two must draw its bottom line under
    // the third alone. With none below, the piece draws it whole.
    const bool bottom_runs = any_below && !all_below;
    Cell::GridPiece sides = piece;
    // The top line is left to the runs, each resolved against a different cell above, while piece
    // itself stays unchanged for them to copy from.
    if (top_runs) sides.top = false;
    (void)cell->PaintCollapsedBorders(view, sides, paint_rect);
    // Saved because working out a run's inner corners overwrites those in piece, and the next run
    // must start from the cell's real ones.
    const Cell::GridPiece::Meeting corners[4] = {piece.corners[0], piece.corners[1],
                                                 piece.corners[2], piece.corners[3]};
    auto paint_runs = [&](bool top_line) {
      const Cell::Corner start_corner = top_line ? Cell::CORNER_TOP_LEFT : Cell::CORNER_BOTTOM_LEFT;
      const Cell::Corner end_corner = top_line ? Cell::CORNER_TOP_RIGHT : Cell::CORNER_BOTTOM_RIGHT;
      // A top run ends where the cell above changes. A bottom run ends where slots with a cell
      // below meet slots without one, whichever cells they are.
      auto same = [&](int32_t a, int32_t b) {
        return top_line ? columns[a].above.cell == columns[b].above.cell
                        : (columns[a].below.cell == nullptr) == (columns[b].below.cell == nullptr);
      };
      for (int32_t from = i; from < end;) {
        int32_t to = from + 1;
        while (to < end && same(to, from)) ++to;
        if (!top_line && columns[from].below.cell) {
          from = to;
          continue;
        }
        Cell::GridPiece run;
        run.x = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{cell_x} + SlotsWidth(i, from - i), INT32_MIN, INT32_MAX));
        // The last run takes what is left of the cell's own width, so the runs end exactly at its
        // edge: a cell of 150 at x 10 whose last run starts at 80 gives that run 80.
        run.width = to >= end ? static_cast<int32_t>(std::clamp<int64_t>(
                                    int64_t{cell_x} + piece.width - run.x, 0, INT32_MAX))
                              : SlotsWidth(from, to - from);
        run.y = piece.y;
        run.height = piece.height;
        run.lines.top = HorizontalEdge(columns[from].above.cell, cell);
        run.lines.bottom = cell->GetBorders().bottom;
        run.top = top_line;
        run.bottom = !top_line;
        run.left = false;
        // Only the flag of the line being drawn is passed on, so a run along the top is not taken
        // for a left or right edge of the table.
        run.outer = piece.outer & (top_line ? Cell::OUTER_TOP : Cell::OUTER_BOTTOM);
        // The corners inside the cell's line, where the cells beside it
        // part.
        for (int k = 0; k < 4; ++k) piece.corners[k] = corners[k];
        // The cell's outer ends keep the corners already found; only ends inside the cell are
        // looked up at their own grid line.
        if (from > i) meeting(start_corner, from, top_line);
        if (to < end) meeting(end_corner, to, top_line);
        run.corners[start_corner] = piece.corners[start_corner];
        run.corners[end_corner] = piece.corners[end_corner];
        (void)cell->PaintCollapsedBorders(view, run, paint_rect);
        from = to;
      }
    };
    if (top_runs) paint_runs(true);
    if (bottom_runs) paint_runs(false);
  }
}

// Empty slots compare equal to each other, so a cell under nothing at all keeps its top line
// whole, and so does a cell of one column.
bool CollapsedBorderPainter::SameAboveAcross(int32_t from, int32_t end) const noexcept {
  for (int32_t at = from + 1; at < end; ++at) {
    if (columns[at].above.cell != columns[from].above.cell) return false;
  }
  return true;
}
