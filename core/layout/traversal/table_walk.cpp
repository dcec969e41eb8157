// The traversal entries of tables: the table offers its span, then walks
// its captions and row groups where it placed them; a group walks its
// rows at their tops, a row its cells at their places, and a cell's
// content is walked where its alignment moved it.
#include <algorithm>

#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/box_content.h"
#include "core/layout/table/table_content.h"
#include "core/layout/table/table_part_offset.h"
#include "core/layout/traversal/box_traversal.h"

namespace {

// A part off the way to the walk's target is not walked.
bool Skips(BoxTraversal* traversal, const LayoutNode* part) noexcept {
  // Without a target no part is ruled out by its path. A failed walk or a reached target rules out
  // whatever is left.
  return traversal->failed || traversal->targetDone ||
         (traversal->target && !traversal->IsOnTargetPath(part->GetElement()));
}

}  // namespace

// Offers the table's vertical span first, then hands captions and row groups to the walk in list
// order. If the span is refused, neither is walked.
void TableContent::Traverse(BoxTraversal* traversal, CascadeNode* node) noexcept {
  int32_t top, left, right, bottom;
  GetBorderWidths(&top, &left, &right, &bottom);
  const bool separate = !IsCollapsed();
  const int64_t spacing = vertical_spacing_;
  // From the first row's top outwards: a top of 20 with spacing 2, border 1 and padding 4 gives
  // 13. Padding counts only with separate borders. The sums are 64-bit so that large values cannot
  // overflow before they are clamped.
  const int64_t span_top =
      int64_t{GetFirstRowTop()} - spacing - top - (separate ? style_.padding_top : 0);
  const int64_t span_bottom =
      int64_t{GetRowsBottom()} + spacing + bottom + (separate ? style_.padding_bottom : 0);
  const int32_t y = static_cast<int32_t>(std::clamp<int64_t>(span_top, 0, INT32_MAX));
  // Measured between the unclamped edges, and never negative.
  const int32_t height =
      static_cast<int32_t>(std::clamp<int64_t>(span_bottom - span_top, 0, INT32_MAX));
  if (!traversal->EnterTable(node, this, y, height)) return;
  bool any_group = false;
  for (ListItem* item = items_.First(); item && !traversal->failed; item = item->Next()) {
    if (auto* group = dynamic_cast<TableRowGroupBox*>(item)) {
      any_group = true;
      group->TraverseRows(traversal, node, this);
    } else if (auto* caption = dynamic_cast<TableCaptionBox*>(item)) {
      (void)traversal->WalkBox(caption, node, caption->GetMarginLeft(), caption->GetY());
    }
  }
  // A table with captions only is entered but not left, so a traversal cannot count on the two
  // calls being paired.
  if (any_group) traversal->LeaveTable(this);
}

void TableRowGroupBox::TraverseRows(BoxTraversal* traversal, CascadeNode* node,
                                    TableContent* table) noexcept {
  if (Skips(traversal, this)) return;
  // A null node returns before the shift below, so there is nothing to undo.
  CascadeNode* group_node = traversal->PushBoxNode(node, this);
  if (!group_node) return;
  // Rows are walked in the group's own coordinates. The shift is taken back below even when the
  // group is refused, or later groups would be displaced.
  traversal->Translate(x_, y_);
  if (traversal->EnterRowGroup(this, 0, GetHeight())) {
    for (ListItem* item = rows_.First(); item && !traversal->failed; item = item->Next()) {
      // A row cannot see its neighbours, so the group tells it whether it is the last.
      static_cast<TableRowBox*>(item)->Traverse(traversal, group_node, table,
                                                item->Next() == nullptr);
    }
    traversal->LeaveRowGroup(this);
  }
  traversal->Translate(-x_, -y_);
}

void TableRowBox::Traverse(BoxTraversal* traversal, CascadeNode* node, TableContent* table,
                           bool last) noexcept {
  if (Skips(traversal, this)) return;
  CascadeNode* row_node = traversal->PushBoxNode(node, this);
  if (!row_node) return;
  const int32_t top = GetTop();
  // Only the row's top is applied; the horizontal place comes with each cell.
  traversal->Translate(0, top);
  if (traversal->EnterTableRow(this, 0, GetHeight())) {
    for (ListItem* item = cells_.First(); item && !traversal->failed; item = item->Next()) {
      (void)static_cast<TableCellBox*>(item)->Traverse(traversal, row_node, 0);
    }
    // Runs while the row's shift is still in force and after the present cells were walked.
    if (!traversal->failed) traversal->VisitMissingCells(this, table, row_node);
    // Called after a failure too, once the row was entered. A last row that has a row record is
    // not reported as last.
    traversal->LeaveTableRow(this, table, last && !FindRowRecord());
  }
  traversal->Translate(0, -top);
}

// Answers -2 once the walk has failed and 1 otherwise, including for a cell that was skipped.
int32_t TableCellBox::Traverse(BoxTraversal* traversal, CascadeNode* node,
                               int32_t /*flags*/) noexcept {
  if (Skips(traversal, this)) return traversal->failed ? -2 : 1;
  int32_t x = 0, y = 0, inside_x = 0, inside_y = 0;
  (void)TablePartOffset(this, false, &x, &y);
  (void)TablePartOffset(this, true, &inside_x, &inside_y);
  traversal->Translate(x, y);
  TraversalScratch scratch;
  CascadeNode* child = nullptr;
  if (traversal->EnterBox(node, &child, this, &scratch)) {
    if (BoxContent* content = GetContent()) {
      // The content's place is relative to the cell, which is already shifted: a cell at 10 whose
      // content lies at 25 moves it by 15 more.
      const int32_t offset = inside_y - y;
      traversal->Translate(0, offset);
      content->Traverse(traversal, child);
      traversal->Translate(0, -offset);
    }
    // The same scratch and child node go back to the traversal, also for a cell without content or
    // one whose content failed.
    traversal->LeaveBox(child, this, &scratch);
  }
  traversal->Translate(-x, -y);
  return traversal->failed ? -2 : 1;
}
