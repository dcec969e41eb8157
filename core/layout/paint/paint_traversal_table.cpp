// The table painting of the paint walk: the table's own background and
// borders as it is entered, and in the collapsing model each row's cell
// borders on the grid lines after the row's cells painted their
// backgrounds, so no background covers a border.
#include <algorithm>

#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/paint/box_painter.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/layout/table/table_content.h"
#include "core/layout/table/table_part_offset.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

const CollapsingTableCellBox* CollapsingCell(TableCellBox* cell) noexcept {
  return dynamic_cast<const CollapsingTableCellBox*>(cell);
}

// The row after this one in its table: the next of its group, else the
// first of the next group that has rows.
TableRowBox* RowAfter(const TableRowBox* row) noexcept {
  if (auto* next = static_cast<TableRowBox*>(row->ListItem::Next())) return next;
  MarkupNode* element = row->GetElement();
  MarkupNode* group_element = element ? element->ParentNode() : nullptr;
  LayoutNode* group = group_element ? group_element->GetLayoutBox() : nullptr;
  if (!group || !group->IsTableRowGroup()) return nullptr;
  for (ListItem* item = static_cast<TableRowGroupBox*>(group)->ListItem::Next(); item;
       item = item->Next()) {
    auto* next_group = dynamic_cast<TableRowGroupBox*>(item);
    if (next_group && next_group->Rows()->First()) {
      return static_cast<TableRowBox*>(next_group->Rows()->First());
    }
  }
  return nullptr;
}

// The cell that starts at the column in the row the span ends above.
const CollapsingTableCellBox* CellBelow(const TableRowBox* row, int32_t rowspan,
                                        int32_t column) noexcept {
  const TableRowBox* at = row;
  for (int32_t i = 0; i < std::max(rowspan, 1) && at; ++i) at = RowAfter(at);
  if (!at) return nullptr;
  TableCellBox* cell = at->FindCell(column);
  return cell && cell->GetFirstColumn() == column ? CollapsingCell(cell) : nullptr;
}

}  // namespace

bool PaintTraversal::EnterTable(CascadeNode* node, TableContent* table, int32_t y,
                                int32_t height) noexcept {
  pendingMarkers = 0;
  if (target || state != TRAVERSAL_FIRST_PASS || !node) return true;
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  MarkupNode* element = node->Element();
  LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
  if (!style || !box || style->visibility != CSS_KW_VISIBLE) return true;
  BackgroundPaintRequest request;
  request.width = box->GetWidth();
  request.height = height;
  request.area_width = request.width;
  request.area_height = height;
  request.color = style->backgroundColor;
  request.image = style->backgroundImage;
  request.background = style;
  // The collapsed model's outer borders are drawn with the cells' borders,
  // which have resolved them against the table's.
  const BorderRecord borders = BorderRecord::FromStyle(*style);
  if (!table->IsCollapsed()) request.borders = &borders;
  Translate(0, y);
  (void)BoxPainter::PaintBackgroundAndBorders(paint_document_, view, element, node, request);
  Translate(0, -y);
  view->FlushElementBackgrounds(element);
  return true;
}

void PaintTraversal::LeaveTableRow(LayoutNode* row, TableContent* table, bool /*last*/) noexcept {
  if (target || state != TRAVERSAL_FIRST_PASS || !table->IsCollapsed() || !row->IsTableRow()) {
    return;
  }
  auto* table_row = static_cast<TableRowBox*>(row);
  int32_t tx = 0, ty = 0;
  GetRectOffset(&tx, &ty);
  const PixelRect paint{static_cast<int32_t>(std::clamp<int64_t>(int64_t{left} - tx, INT32_MIN,
                                                                 INT32_MAX)),
                        static_cast<int32_t>(std::clamp<int64_t>(int64_t{top} - ty, INT32_MIN,
                                                                 INT32_MAX)),
                        static_cast<int32_t>(std::clamp<int64_t>(int64_t{right} - left + 1, 0,
                                                                 INT32_MAX)),
                        static_cast<int32_t>(std::clamp<int64_t>(int64_t{bottom} - top + 1, 0,
                                                                 INT32_MAX))};
  for (ListItem* item = table_row->Cells()->First(); item; item = item->Next()) {
    auto* cell = static_cast<TableCellBox*>(item);
    const CollapsingTableCellBox* collapsing = CollapsingCell(cell);
    if (!collapsing) continue;
    int32_t x = 0, y = 0;
    (void)TablePartOffset(cell, false, &x, &y);
    CollapsingTableCellBox::Neighbours neighbours;
    const int32_t after = cell->GetFirstColumn() + cell->GetColspan();
    TableCellBox* right_cell = table_row->FindCell(after);
    if (right_cell && right_cell->GetFirstColumn() == after) {
      neighbours.right = CollapsingCell(right_cell);
    }
    neighbours.below = CellBelow(table_row, cell->GetRowspan(), cell->GetFirstColumn());
    (void)collapsing->PaintCollapsedBorders(view, x, y, paint, neighbours);
  }
}
