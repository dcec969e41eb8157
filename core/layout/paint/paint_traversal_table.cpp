// The table painting of the paint walk: the table's own background and
// borders as it is entered, and in the collapsing model each row's grid
// lines a row behind the walk, after the cells on both sides of them
// painted their backgrounds, so no background covers a border.
#include <algorithm>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/paint/box_painter.h"
#include "core/layout/paint/collapsed_border_painter.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/layout/table/table_content.h"
#include "core/layout/table/table_part_offset.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// empty-cells: show.
constexpr int16_t EMPTY_CELLS_SHOW = 8;
// The frame and rules codes that leave the grid's look to the border
// attribute.
constexpr uint32_t FRAME_BORDER = 8;
constexpr uint32_t RULES_ALL = 5;
constexpr int32_t MISSING_CELL_COLOR = 0xC8C8C8;

// The painter of the table, innermost first.
CollapsedBorderPainter* PainterOf(ListHead* painters, const TableContent* table) noexcept {
  // The list holds one painter for each collapsing table being walked in the first pass, so a
  // table in the separated model finds none and gets null.
  for (ListItem* item = painters->Last(); item; item = item->Previous()) {
    auto* painter = static_cast<CollapsedBorderPainter*>(item);
    if (painter->table == table) return painter;
  }
  return nullptr;
}

// The walk's innermost collapsing table, when the row is one of its rows.
CollapsedBorderPainter* PainterOfRow(ListHead* painters, const TableRowBox* row) noexcept {
  // Looks at the last painter alone. A row of a separated table nested in a collapsing one must
  // not move the outer table's painter on, so the row's group, reached through its parent element,
  // has to stand in the item list of the painter's table.
  auto* painter = static_cast<CollapsedBorderPainter*>(painters->Last());
  if (!painter) return nullptr;
  MarkupNode* element = row->GetElement();
  MarkupNode* group_element = element ? element->ParentNode() : nullptr;
  LayoutNode* group = group_element ? group_element->GetLayoutBox() : nullptr;
  if (!group || !group->IsTableRowGroup()) return nullptr;
  return static_cast<TableRowGroupBox*>(group)->ListItem::List() == painter->table->GetItems()
             ? painter
             : nullptr;
}

}  // namespace

bool PaintTraversal::EnterTable(CascadeNode* node, TableContent* table, int32_t y,
                                int32_t height) noexcept {
  // Done before any return, so a table drops the waiting markers in either pass.
  pendingMarkers = 0;
  // True although nothing is painted, because false is the answer for a failure.
  if (target || state != TRAVERSAL_FIRST_PASS || !node) return true;
  if (table->IsCollapsed()) {
    // The painter is listed before the style is looked at, so the rows of a table whose own
    // visibility is off still find it.
    Own<CollapsedBorderPainter> painter = MakeOwn<CollapsedBorderPainter>();
    if (!painter || !painter->Init(table)) {
      failed = 1;
      return false;
    }
    // The list owns the painter from here until LeaveTable takes it back.
    painter.release()->AppendTo(&borderPainters);
  }
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  MarkupNode* element = node->Element();
  LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
  if (!style || !box || style->visibility != CSS_KW_VISIBLE) return true;
  BackgroundPaintRequest request;
  request.width = box->GetWidth();
  // The walk gives the height and y of the area to paint; the box supplies the width alone.
  request.height = height;
  request.area_width = request.width;
  request.area_height = height;
  request.color = style->backgroundColor;
  request.image = style->backgroundImage;
  request.background = style;
  // The collapsed model's outer borders are drawn with the cells' borders,
  // which have resolved them against the table's.
  const BorderRecord borders = BorderRecord::FromStyle(*style);
  // The request keeps a pointer, so borders has to live until the paint call below has returned.
  if (!table->IsCollapsed()) request.borders = &borders;
  // The request carries no position, so the origin is moved to the table's area and moved back
  // afterwards; left unbalanced, all that follows would shift by y.
  Translate(0, y);
  (void)BoxPainter::PaintBackgroundAndBorders(paint_document_, view, element, node, request);
  Translate(0, -y);
  view->FlushElementBackgrounds(element);
  return true;
}

// Pairs with EnterTable by comparing tables, so leaving a table that listed no painter changes
// nothing. The painter is unlinked before its new owner destroys it, which keeps the list from
// pointing at freed memory.
void PaintTraversal::LeaveTable(TableContent* table) noexcept {
  auto* last = static_cast<CollapsedBorderPainter*>(borderPainters.Last());
  if (!last || last->table != table) return;
  last->Unlink();
  Own<CollapsedBorderPainter> done(last);
}

bool PaintTraversal::EnterTableRow(LayoutNode* row, int32_t a, int32_t b) noexcept {
  // A row the walk does enter is handed to the painter in LeaveTableRow instead, once its cells
  // are painted.
  if (ViewRectTraversal::EnterTableRow(row, a, b)) return true;
  if (target || state != TRAVERSAL_FIRST_PASS || !row->IsTableRow()) return false;
  CollapsedBorderPainter* painter =
      PainterOfRow(&borderPainters, static_cast<const TableRowBox*>(row));
  // If rows 1 and 2 were painted and row 3 lies outside, row 3 is passed so that the lines held
  // back for row 2 get drawn. Setting resync then lets the skipped rows after it pass without
  // painting while it stands.
  if (painter && !painter->resync) {
    painter->PaintRow(this, view, LocalPaintRect(), static_cast<const TableRowBox*>(row));
    painter->resync = 1;
  }
  return false;
}

// Runs after the row's cells, so their backgrounds are already down when the painter draws the
// lines one row behind.
void PaintTraversal::LeaveTableRow(LayoutNode* row, TableContent* table, bool last) noexcept {
  if (target || state != TRAVERSAL_FIRST_PASS || !table->IsCollapsed() || !row->IsTableRow()) {
    return;
  }
  CollapsedBorderPainter* painter = PainterOf(&borderPainters, table);
  if (!painter) return;
  auto* table_row = static_cast<const TableRowBox*>(row);
  const PixelRect paint = LocalPaintRect();
  painter->PaintRow(this, view, paint, table_row);
  // The last row has no successor to push its lines out, so a null row does it: for three rows,
  // leaving the third calls PaintRow twice.
  if (last && !TableRowAfter(table_row)) painter->PaintRow(this, view, paint, nullptr);
}

// The walk's edges are inclusive, hence the + 1: left 10 and right 19 make a width of 10, and an
// offset of 4 puts x at 6. A rectangle whose right lies before its left gets width 0.
PixelRect PaintTraversal::LocalPaintRect() noexcept {
  int32_t tx = 0, ty = 0;
  GetRectOffset(&tx, &ty);
  return PixelRect{
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{left} - tx, INT32_MIN, INT32_MAX)),
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{top} - ty, INT32_MIN, INT32_MAX)),
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{right} - left + 1, 0, INT32_MAX)),
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{bottom} - top + 1, 0, INT32_MAX))};
}

namespace {

// A cell of an earlier row of the group that reaches down over the column
// of this row.
bool CoveredFromAbove(const TableRowBox* row, int32_t column) noexcept {
  // Counts how many rows up the search is. A cell two rows up with a rowspan of 3 reaches this
  // row, as 3 > 2; with a rowspan of 2 it ends one row short.
  int32_t distance = 1;
  for (const TableRowBox* above = row->GetPreviousRow(); above;
       above = above->GetPreviousRow(), ++distance) {
    TableCellBox* cell = above->FindCell(column);
    if (cell && cell->GetFirstColumn() <= column &&
        column < cell->GetFirstColumn() + cell->GetColspan()) {
      // The nearest cell over the column decides; if it ends too early, rows further up are not
      // asked.
      return cell->GetRowspan() > distance;
    }
  }
  return false;
}

// Where a column lies in its rows: a cell of one column that starts there,
// in another row of the group. False when no row has one.
bool ColumnPlace(const TableRowBox* row, int32_t column, int32_t* x, int32_t* width) noexcept {
  // A cell spanning several columns is passed over, since its width is not that of one column. x
  // and width are written on a match alone, so the caller's estimates stand when no row fits.
  auto from = [&](const TableRowBox* other) {
    TableCellBox* cell = other->FindCell(column);
    if (!cell || cell->GetFirstColumn() != column || cell->GetColspan() != 1) return false;
    int32_t cell_y = 0;
    (void)TablePartOffset(cell, false, x, &cell_y);
    *width = cell->GetWidth();
    return true;
  };
  // Rows above are tried first, nearest first, then those below.
  for (const TableRowBox* at = row->GetPreviousRow(); at; at = at->GetPreviousRow()) {
    if (from(at)) return true;
  }
  for (auto* at = static_cast<const TableRowBox*>(row->ListItem::Next()); at;
       at = static_cast<const TableRowBox*>(at->ListItem::Next())) {
    if (from(at)) return true;
  }
  return false;
}

}  // namespace

// Fills the columns from the end of the row's last cell to the table's column count, so a slot
// missing between two cells is not considered here.
void PaintTraversal::VisitMissingCells(LayoutNode* row, TableContent* table,
                                       CascadeNode* node) noexcept {
  if (target || state != TRAVERSAL_FIRST_PASS || !row->IsTableRow() || table->IsCollapsed()) {
    return;
  }
  const uint32_t frame = table->GetFrameCode();
  const uint32_t rules = table->GetRulesCode();
  // Either code may be 0 or its one accepted value; any other frame or rules setting leaves the
  // slots undrawn.
  if ((frame != 0 && frame != FRAME_BORDER) || (rules != 0 && rules != RULES_ALL)) return;
  if (!node || node->IsNoPaint()) return;
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  if (!style || style->emptyCells != EMPTY_CELLS_SHOW) return;
  ContentBoxSide* side = table->GetBoxSide();
  MarkupNode* element = side ? side->GetElement() : nullptr;
  // The attribute has to be present and its number other than 0.
  if (!element || !element->HasAttribute(HTML_ATTRIBUTE_BORDER, XML_NS_INDEX_HTML, false) ||
      static_cast<intptr_t>(element->GetAttribute(HTML_ATTRIBUTE_BORDER, ATTR_NUMBER, 0,
                                                  XML_NS_INDEX_HTML, false)) == 0) {
    return;
  }
  auto* table_row = static_cast<TableRowBox*>(row);
  auto* last = static_cast<TableCellBox*>(table_row->Cells()->Last());
  const int32_t columns = table->GetColumnCount();
  // A last cell that starts at column 2 and spans 2 makes column 4 the first free one; in a table
  // of 6 columns, slots 4 and 5 are visited. A row without cells starts at column 0.
  int32_t column = last ? last->GetFirstColumn() + last->GetColspan() : 0;
  if (column >= columns) return;
  const int32_t spacing = table->GetHorizontalSpacing();
  int64_t x = 0;
  if (last) {
    int32_t cell_x = 0, cell_y = 0;
    (void)TablePartOffset(last, false, &cell_x, &cell_y);
    // One spacing follows the last cell; an empty row instead begins one spacing in from the edge.
    x = int64_t{cell_x} + last->GetWidth() + spacing;
  } else {
    x = spacing;
  }
  const int32_t height = table_row->GetHeight();
  for (; column < columns && !failed; ++column) {
    // An estimate from the table's columns, replaced with x when ColumnPlace finds a real cell.
    int32_t width = table->GetSpanWidth(column, 1, true);
    int32_t placed_x = 0;
    // The column's cells elsewhere say best where the slot lies.
    if (ColumnPlace(table_row, column, &placed_x, &width)) x = placed_x;
    // A slot covered by a rowspan from above, or without area, draws nothing, but x still moves
    // past it below.
    if (!CoveredFromAbove(table_row, column) && width > 0 && height > 0) {
      const auto at = static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
      // Horizontal leading is the top and horizontal trailing the bottom; vertical ones are left
      // and right. The - 1 keeps the one-unit lines inside the slot: at 100 with width 40 and
      // height 20, the right line is at x 139 and the bottom at y 19.
      auto side_of = [&](bool horizontal, bool leading) {
        BorderSideDraw piece;
        piece.x = horizontal || leading ? at : at + width - 1;
        piece.y = !horizontal || leading ? 0 : height - 1;
        piece.length = horizontal ? width : height;
        piece.width = 1;
        piece.style = CSS_KW_INSET;
        piece.color = MISSING_CELL_COLOR;
        piece.horizontal = horizontal;
        piece.leading = leading;
        (void)view->DrawBorderSide(piece);
      };
      side_of(true, true);
      side_of(false, true);
      side_of(false, false);
      side_of(true, false);
    }
    // From x 100, a width of 50 and a spacing of 2 lead to 152, which holds for the next column
    // unless ColumnPlace gives a better place.
    x += int64_t{width} + spacing;
  }
}
