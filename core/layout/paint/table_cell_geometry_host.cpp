// A cell's table as its painting reads it: the row and group are the
// cell's parents, the table their parent's box.
#include "core/layout/paint/table_cell_geometry_host.h"

#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/box_content.h"
#include "core/layout/table/table_content.h"
#include "core/layout/table/table_part_offset.h"
#include "core/style/computed/computed_style.h"

namespace {

const ComputedStyle* StyleOf(CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  // A null node gives a null style, so the result of a failed NodeOf can be passed straight in.
  return cascade && node ? cascade->GetStyle(node) : nullptr;
}

LayoutNode* ParentBox(const LayoutNode* box) noexcept {
  // The step up goes through the elements and not the boxes, so a parent element without a layout
  // box ends the search with null.
  MarkupNode* element = box ? box->GetElement() : nullptr;
  MarkupNode* parent = element ? element->ParentNode() : nullptr;
  return parent ? parent->GetLayoutBox() : nullptr;
}

// The node of the part whose element is the one given, walking up from
// the cell's node.
CascadeNode* NodeOf(CascadeNode* from, const MarkupNode* element) noexcept {
  // The search begins at the parent, so the starting node itself is never returned.
  for (CascadeNode* at = from ? from->GetParentElementNode() : nullptr; at;
       at = at->GetParentElementNode()) {
    if (at->Element() == element) return at;
  }
  return nullptr;
}

bool HoldsContent(TableCellBox* cell) noexcept {
  MarkupNode* element = cell->GetElement();
  // Any child node counts as content, whatever it would paint.
  return element && element->FirstChild() != nullptr;
}

// The cell's borders on a side as it paints them.
bool Bordered(const TableCellBox* cell, int32_t side) noexcept {
  const auto* ruled = dynamic_cast<const RuledTableCellBox*>(cell);
  // A cell that is not a RuledTableCellBox has no edges to ask and counts as bordered on every
  // side. A null cell ends up here too and gives false, so callers can pass a failed lookup.
  if (!ruled) return cell != nullptr;
  const BorderSet& borders = ruled->GetBorders();
  // Sides are numbered 0 top, 1 left, 2 right and 3 bottom.
  const BorderEdge& edge = side == 0   ? borders.top
                           : side == 1 ? borders.left
                           : side == 2 ? borders.right
                                       : borders.bottom;
  return edge.width > 0;
}

TableRowBox* NextRow(const TableRowBox* row) noexcept {
  // The cast relies on a row's list holding nothing but rows.
  return static_cast<TableRowBox*>(row->ListItem::Next());
}

}  // namespace

bool TableCellGeometryHost::GetCellGeometry(TableCellBox* cell, CascadeNode* node,
                                            CellTableGeometry* out) {
  // The climb goes from cell to row to group to table, and each box's kind is tested before it is
  // cast. The answer is built in a local and copied out at the end, so a false return leaves the
  // caller's geometry untouched.
  LayoutNode* row_box = ParentBox(cell);
  if (!row_box || !row_box->IsTableRow()) return false;
  auto* row = static_cast<TableRowBox*>(row_box);
  LayoutNode* group_box = ParentBox(row);
  if (!group_box || !group_box->IsTableRowGroup()) return false;
  auto* group = static_cast<TableRowGroupBox*>(group_box);
  LayoutNode* table_box = ParentBox(group);
  TableContent* table = table_box ? table_box->GetTableContent() : nullptr;
  if (!table) return false;

  CellTableGeometry geometry;
  CascadeNode* row_node = NodeOf(node, row->GetElement());
  // The climb goes on from the row's node, or from the cell's own when the row's was not found, so
  // a missing row does not lose the group's style.
  CascadeNode* group_node = NodeOf(row_node ? row_node : node, group->GetElement());
  // A row's top counts from its group, so the group's Y is added to reach table coordinates: group
  // 20 and row top 30 start at 50.
  geometry.row = TablePartBackground{StyleOf(row_node), row->GetElement(),
                                     group->GetY() + row->GetTop(), row->GetHeight()};
  geometry.row_group =
      TablePartBackground{StyleOf(group_node), group->GetElement(), group->GetY(),
                          group->GetHeight()};
  int32_t x = 0, y = 0;
  (void)TablePartOffset(cell, false, &x, &y);
  geometry.cell_x = group->GetX() + x;
  geometry.cell_y = group->GetY() + row->GetTop() + y;
  geometry.wrap_offset = row->IsWrappedRow() ? row->GetWrapOffset(cell) : 0;
  geometry.table_width = table_box->GetWidth();
  geometry.table_height = table_box->GetHeight();
  geometry.collapsed = table->IsCollapsed();
  // Collapsed borders leave no gaps between cells, so the table's spacing is not read then.
  geometry.spacing_h = geometry.collapsed ? 0 : table->GetHorizontalSpacing();
  geometry.spacing_v = geometry.collapsed ? 0 : table->GetVerticalSpacing();
  int32_t top = 0, left = 0, right = 0, bottom = 0;
  table->GetBorderWidths(&top, &left, &right, &bottom);
  geometry.table_border_left = left;
  geometry.table_border_right = right;
  geometry.empty = !HoldsContent(cell);
  // A neighbour with a border on the facing side keeps the rules off the
  // spacing between them.
  const int32_t column = cell->GetFirstColumn();
  // The right neighbour begins after the last spanned column: a cell at column 2 spanning 3 looks
  // at column 5.
  const int32_t after = column + cell->GetColspan();
  const TableRowBox* above = row->GetPreviousRow();
  const TableRowBox* below = NextRow(row);
  // Each neighbour is asked about the side that faces this cell, so the left one reports its right
  // border. Column 0 has no left neighbour and is not looked up.
  geometry.left_neighbour_bordered = column > 0 && Bordered(row->FindCell(column - 1), 2);
  geometry.right_neighbour_bordered = Bordered(row->FindCell(after), 1);
  // Above and below, the cell's first column alone is looked up, even when it spans several.
  geometry.top_neighbour_bordered = above && Bordered(above->FindCell(column), 3);
  geometry.bottom_neighbour_bordered = below && Bordered(below->FindCell(column), 0);
  *out = geometry;
  return true;
}
