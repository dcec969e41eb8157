// Culling by the document rectangle, and the way down to a target.
#include "core/layout/traversal/rect_traversal.h"

#include <algorithm>

#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/reflow/box_rect_host.h"
#include "core/layout/table/table_part_offset.h"

namespace {

// The element the walk must enter next on the way to the target.
MarkupNode* NextOnPath(const BoxTraversal* traversal) noexcept {
  return traversal->pathElement ? traversal->pathElement : traversal->target;
}

bool HoldsBlocks(LayoutNode* box) noexcept {
  return box && (box->GetContainerContent() || box->GetTableContent());
}

}  // namespace

// Block-level boxes are blocks, cells and captions: asking their kinds is
// cheaper than a cast, and this runs for every box a walk culls.
void RectTraversal::GetVisualRect(LayoutNode* box, BoxRect* out) noexcept {
  if (box->IsBlockContainer() || box->IsTableCell() || box->IsTableCaption()) {
    static_cast<BlockLevelBox*>(box)->GetBoundingRect(out, true);
    return;
  }
  *out = BoxRect{};
  out->width = static_cast<uint16_t>(box->GetWidth() < 0 ? 0 : box->GetWidth());
  out->height = box->GetHeight();
}

bool RectTraversal::Meets(const BoxRect& rect) noexcept {
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  const int64_t x = int64_t{rect.x} + dx;
  const int64_t y = int64_t{rect.y} + dy;
  const bool wide = rect.width == BoxRect::UNLIMITED_WIDTH;
  const bool tall = rect.height == BoxRect::UNLIMITED_HEIGHT;
  if (rect.width == 0 || rect.height == 0) return false;
  if (x > right || (!wide && x + rect.width <= left)) return false;
  if (y > bottom || (!tall && y + rect.height <= top)) return false;
  return true;
}

bool RectTraversal::GetItemBand(int64_t* from, int64_t* to) noexcept {
  if (target || visitAll) return false;
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  *from = int64_t{top} - dy;
  *to = int64_t{bottom} - dy;
  return true;
}

bool RectTraversal::HasOutsidePainters(LayoutNode* box) noexcept {
  ZOrderList* list = box->GetStackingContext();
  return list && !list->Ordered()->IsEmpty();
}

void RectTraversal::FindPathFrom(MarkupNode* element) noexcept {
  if (!target || targetDone || pathElement || !element) return;
  MarkupNode* containing = element->ParentNode();
  if (containing && containing->IsAncestorOf(target)) {
    pathElement = FindPathElement(containing, target);
  }
}

bool RectTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                             TraversalScratch* scratch) noexcept {
  MarkupNode* element = box->GetElement();
  if (target) {
    // The root leads everywhere; below it, only the way to the target.
    if (box != walkRoot_ && element != pathElement && element != target) return false;
  } else if (!visitAll && box != walkRoot_) {
    BoxRect rect;
    GetVisualRect(box, &rect);
    // Anonymous boxes and boxes whose positioned descendants may paint
    // outside them are entered wherever they lie.
    if (!Meets(rect) && element && !HasOutsidePainters(box)) return false;
  }
  if (scratch->entered) return true;
  if (!BoxTraversal::EnterBox(parent, child, box, scratch)) return false;
  scratch->entered = 1;
  if (target) pathElement = FindPathElement(element, target);
  return true;
}

void RectTraversal::LeaveBox(CascadeNode* /*child*/, LayoutBox* box,
                             TraversalScratch* /*scratch*/) noexcept {
  FindPathFrom(box->GetElement());
}

bool RectTraversal::EnterInlineBox(CascadeNode* /*node*/, LayoutBox* box,
                                   const TraversalRect& /*fragment*/,
                                   const InlineFragment& /*data*/,
                                   TraversalScratch* /*scratch*/) noexcept {
  if (!target) return true;
  MarkupNode* element = box->GetElement();
  if (!element || (element != target && !element->IsAncestorOf(target))) return false;
  if (HoldsBlocks(box)) pathElement = FindPathElement(element, target);
  return true;
}

void RectTraversal::LeaveInlineBox(CascadeNode* /*node*/, LayoutBox* box,
                                   const TraversalRect& /*fragment*/, bool /*last*/,
                                   TraversalScratch* /*scratch*/) noexcept {
  if (HoldsBlocks(box)) FindPathFrom(box->GetElement());
}

bool RectTraversal::EnterLine(CascadeNode* /*node*/, LineItem* line, MarkupNode* /*element*/,
                              TraversalScratch* /*scratch*/) noexcept {
  if (target) {
    // Only a line that holds the way to the target; a line before it would
    // report its words again.
    MarkupNode* next = NextOnPath(this);
    MarkupNode* first = line->GetFirstElement();
    return first && next && (first == next || first->IsAncestorOf(next));
  }
  if (visitAll) return true;
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  const int32_t above = line->GetOverflowAbove();
  const int32_t below = line->GetOverflowBelow();
  const int64_t line_top = dy;
  const int64_t line_bottom = int64_t{dy} + line->GetHeight();
  if (above != static_cast<int32_t>(LINE_OVERFLOW_UNKNOWN) && line_top - above > bottom) {
    return false;
  }
  if (below != static_cast<int32_t>(LINE_OVERFLOW_UNKNOWN) && line_bottom + below < top) {
    return false;
  }
  if (line->GetPaintWord() & (LINE_EXTENDS_LEFT | LINE_EXTENDS_RIGHT)) return true;
  const int64_t line_left = dx;
  const int64_t line_right = int64_t{dx} + line->GetWidth();
  return line_left <= right && line_right >= left;
}

void RectTraversal::LeaveLine(CascadeNode* /*node*/, LineItem* line, MarkupNode* /*element*/,
                              TraversalScratch* /*scratch*/) noexcept {
  FindPathFrom(line->GetFirstElement());
}

bool RectTraversal::EnterTableRow(LayoutNode* row, int32_t /*a*/, int32_t /*b*/) noexcept {
  if (!target) return visitAll || !row->IsTableRow() || RowMeets(static_cast<TableRowBox*>(row));
  MarkupNode* element = row->GetElement();
  if (!element || (element != target && !element->IsAncestorOf(target))) return false;
  if (!pathElement) pathElement = FindPathElement(element, target);
  return true;
}

bool RectTraversal::RowMeets(TableRowBox* row) noexcept {
  // The row's band, grown by whatever its cells paint outside it: their
  // overflow, the rows they span, the outer halves of collapsed borders.
  int64_t from = 0;
  int64_t to = row->GetHeight();
  for (ListItem* item = row->Cells()->First(); item; item = item->Next()) {
    auto* cell = static_cast<TableCellBox*>(item);
    if (HasOutsidePainters(cell)) return true;
    int32_t x = 0, y = 0;
    (void)TablePartOffset(cell, false, &x, &y);
    BoxRect rect;
    GetVisualRect(cell, &rect);
    if (rect.height == BoxRect::UNLIMITED_HEIGHT) return true;
    int64_t cell_from = int64_t{y} + rect.y;
    int64_t cell_to = cell_from + rect.height;
    if (auto* collapsing = dynamic_cast<CollapsingTableCellBox*>(cell)) {
      int32_t px = 0, py = 0, pw = 0, ph = 0;
      collapsing->GetPaintRect(&px, &py, &pw, &ph);
      cell_from = std::min<int64_t>(cell_from, int64_t{y} + py);
      cell_to = std::max<int64_t>(cell_to, int64_t{y} + py + ph);
    }
    from = std::min(from, cell_from);
    to = std::max(to, cell_to);
  }
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  return from + dy <= bottom && to + dy > top;
}

bool RectTraversal::AcceptPositionedBox(MarkupNode* element, MarkupNode* containing) noexcept {
  LayoutNode* box = element->GetLayoutBox();
  if (!box || !box->IsPositioned() || box->IsFixedPositioned() || visitAll) return true;
  if (HasOutsidePainters(box)) return true;
  auto* layout_box = dynamic_cast<LayoutBox*>(box);
  if (!layout_box) return true;
  int32_t x = 0, y = 0;
  // An offset that passed an inline box is not complete: accepted uncut.
  if (layout_box->GetOffsetFromAncestor(&x, &y, containing, OFFSET_STOP_AT_INLINE) &
      OFFSET_PASSED_INLINE) {
    return true;
  }
  BoxRect rect;
  GetVisualRect(box, &rect);
  const int64_t moved_x = int64_t{rect.x} + x;
  rect.x = static_cast<int16_t>(moved_x < INT16_MIN   ? INT16_MIN
                                : moved_x > INT16_MAX ? INT16_MAX
                                                      : moved_x);
  rect.y += y;
  return Meets(rect);
}

void RectTraversal::LeaveTarget(int32_t reason, LayoutBox* box) noexcept {
  BoxTraversal::LeaveTarget(reason, box);
  if (!target || targetDone) return;
  if (pathElement && !pathElement->IsAncestorOf(target) && pathElement != target) {
    pathElement = nullptr;
  }
  if (!pathElement && box) FindPathFrom(box->GetElement());
}

LayoutView* ViewRectTraversal::GetView() noexcept { return view; }

int32_t ViewRectTraversal::GetTranslationX() noexcept {
  int32_t x = 0, y = 0;
  view->GetTranslation(&x, &y);
  return x;
}

int32_t ViewRectTraversal::GetTranslationY() noexcept {
  int32_t x = 0, y = 0;
  view->GetTranslation(&x, &y);
  return y;
}

void ViewRectTraversal::Translate(int32_t dx, int32_t dy) noexcept {
  int32_t x = 0, y = 0;
  view->GetTranslation(&x, &y);
  view->SetTranslation(x + dx, y + dy);
}

// The rectangle is in document coordinates, as the translation is: taking
// the scroll position off as well would cull a scrolled view against the
// wrong part of the page.
void ViewRectTraversal::GetRectOffset(int32_t* x, int32_t* y) noexcept {
  view->GetTranslation(x, y);
}
