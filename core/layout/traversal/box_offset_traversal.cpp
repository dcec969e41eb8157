// The offset walk: down the way to the box's element only.
#include "core/layout/traversal/box_offset_traversal.h"

#include <algorithm>

#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/lines/line_item.h"

namespace {

int32_t Clamp(int64_t v) noexcept {
  // The sums in Found are taken in 64 bits and pinned to the int32_t range here, so a far-off box
  // ends at the limit instead of wrapping round.
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

BoxOffsetTraversal::BoxOffsetTraversal(LayoutPageDocument* document, const LayoutNode* box) noexcept
    : RectTraversal(document, TraversalRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}),
      box_(box) {
  // In the plain state WalkInlineBlocks takes each block once, with no second pass.
  state = TRAVERSAL_PLAIN;
  target = box ? box->GetElement() : nullptr;
  // Without an element the box cannot be aimed at: nothing to walk.
  if (!target) targetDone = 1;
}

// Moves add up: WalkInlineBlocks undoes its own with the negated values, so the sum is the current
// origin.
void BoxOffsetTraversal::Translate(int32_t dx, int32_t dy) noexcept {
  x_ += dx;
  y_ += dy;
}

void BoxOffsetTraversal::GetRectOffset(int32_t* x, int32_t* y) noexcept {
  *x = x_;
  *y = y_;
}

void BoxOffsetTraversal::Found(int64_t left, int64_t top, int64_t right, int64_t bottom) noexcept {
  rect_ = LayoutRect{Clamp(left + x_), Clamp(top + y_), Clamp(right + x_), Clamp(bottom + y_)};
  found_ = true;
  // Ends the loop in WalkInlineBlocks before it asks for another element.
  targetDone = 1;
}

bool BoxOffsetTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                                  TraversalScratch* scratch) noexcept {
  if (found_) return false;
  if (!RectTraversal::EnterBox(parent, child, box, scratch)) return false;
  if (box != box_) return true;
  // A plain inline box is placed by its fragments.
  if (box->IsInline() && !box->IsAtomicInline() &&
      !(box->IsInlineBlock() && !box->HasPlainContent())) {
    // Going on lets EnterInlineBox report the fragment instead.
    return true;
  }
  // The origin already stands at the box, hence 0, 0; a negative size counts as empty.
  Found(0, 0, std::max(box->GetWidth(), 0), std::max(box->GetHeight(), 0));
  return false;
}

bool BoxOffsetTraversal::EnterInlineBox(CascadeNode* node, LayoutBox* box,
                                        const TraversalRect& fragment, const InlineFragment& data,
                                        TraversalScratch* scratch) noexcept {
  if (found_) return false;
  if (!RectTraversal::EnterInlineBox(node, box, fragment, data, scratch)) return false;
  if (box != box_) return true;
  // Fragment edges are inclusive: left 10 and right 19 with x_ at 5 give 15 to 25. Widening before
  // the addition keeps INT32_MAX from overflowing. Later fragments are turned away by found_.
  Found(fragment.left, fragment.top, int64_t{fragment.right} + 1, int64_t{fragment.bottom} + 1);
  return false;
}

bool BoxOffsetTraversal::EnterLine(CascadeNode* /*node*/, LineItem* line, MarkupNode* /*element*/,
                                   TraversalScratch* /*scratch*/) noexcept {
  if (found_ || !target) return false;
  MarkupNode* first = line->GetFirstElement();
  // A line whose first element comes before the target may still hold it further along, so it is
  // entered too.
  return first && (first == target || first->IsAncestorOf(target) || target->IsAncestorOf(first) ||
                   first->Precedes(target));
}
