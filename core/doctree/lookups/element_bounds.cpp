// The document's element rectangles over the page's layout.
#include "core/doctree/lookups/element_bounds.h"

#include <algorithm>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"

ElementLayoutHost::~ElementLayoutHost() = default;
ElementBoxWalk::~ElementBoxWalk() = default;

namespace {

// Edges that only touch do not overlap: a right edge of 100 against a left edge of 100 fails the
// test and gives the default rectangle.
LayoutRect Intersection(const LayoutRect& a, const LayoutRect& b) noexcept {
  LayoutRect out{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
  if (out.right <= out.left || out.bottom <= out.top) return LayoutRect{};
  return out;
}

}  // namespace

Status ElementLayoutHost::GetBoxOffset(MarkupNode* root, const LayoutNode* box, LayoutRect* out,
                                       bool* found) {
  // The walk's rectangle is written even when the box was not met, so callers test found before
  // they read out. A walk that ends in an error counts as not found.
  BoxOffsetWalk offsets(this, box);
  const Status status = offsets.TraverseDocument(root);
  *found = status == STATUS_OK && offsets.IsFound();
  *out = offsets.Rect();
  return status;
}

// From here the layout drives: it calls Translate, EnterBox and LeaveBox back on this object.
// Offsets and results are not cleared first, so one walk object serves one traversal.
Status ElementBoxWalk::TraverseDocument(MarkupNode* root) noexcept {
  if (!layout_ || !root) return STATUS_MISSING;
  return layout_->TraverseBoxes(this, root);
}

ElementRectWalk::ElementRectWalk(ElementLayoutHost* layout, const MarkupNode* target,
                                 int32_t mode) noexcept
    : ElementBoxWalk(layout), target_(target), mode_(mode) {}

void ElementRectWalk::Add(const LayoutRect& rect) noexcept {
  const LayoutRect moved = Translated(rect);
  // The first rectangle is taken as it is, which keeps the default rect_ out of the union. After
  // that (10,10,50,20) and (0,20,30,30) give (0,10,50,30).
  if (!found_) {
    rect_ = moved;
    found_ = true;
    return;
  }
  rect_ = LayoutRect{std::min(rect_.left, moved.left), std::min(rect_.top, moved.top),
                     std::max(rect_.right, moved.right), std::max(rect_.bottom, moved.bottom)};
}

bool ElementRectWalk::EnterBox(const BoxVisit& visit) noexcept {
  // Without the null test a visit with no box would match a target that has no layout box.
  const bool own = visit.box && target_ && visit.box == target_->GetLayoutBox();
  if (own) {
    shown_ = shown_ || visit.shown;
    Add(mode_ == ELEMENT_RECT_CONTENT ? visit.content : visit.border);
  } else if (inside_ > 0 && mode_ == ELEMENT_RECT_EXTENT) {
    Add(visit.border);
  }
  // Counts nesting: the target makes it 1, a child 2, and LeaveBox brings it back to 0, so a
  // following sibling adds nothing. The walk never ends early, since the target may be passed
  // again as another piece.
  if (own || inside_ > 0) ++inside_;
  return true;
}

void ElementRectWalk::LeaveBox(const BoxVisit& /*visit*/) noexcept {
  if (inside_ > 0) --inside_;
}

bool BoxOffsetWalk::EnterBox(const BoxVisit& visit) noexcept {
  if (visit.box != box_) return true;
  rect_ = Translated(visit.border);
  found_ = true;
  // Done ends the traversal and false keeps it out of this box, so only the first piece passed
  // sets the rectangle.
  SetDone();
  return false;
}

// Callers check element_layout_ first; it is used here without a test.
Status MarkupDocument::UpdateLayout() noexcept {
  if (layout_state_) layout_state_->Reflow();
  const Status status = element_layout_->Reflow();
  if (status == STATUS_NO_MEMORY) element_layout_->ReportOutOfMemory();
  return status;
}

bool MarkupDocument::GetElementBoxRect(MarkupNode* element, int32_t kind,
                                       LayoutRect* out) noexcept {
  *out = LayoutRect{};
  if (!element || !root_ || !page_ || !element_layout_) return false;
  // The box is fetched only after the reflow, so that it belongs to the current layout. A failed
  // reflow does not end the query.
  UpdateLayout().Ignore();
  LayoutNode* box = element->GetLayoutBox();
  return box && box->GetRect(page_, kind, out, 0, -1);
}

bool MarkupDocument::GetElementBounds(MarkupNode* element, LayoutRect* out) noexcept {
  *out = LayoutRect{};
  if (!element || !root_ || !element_layout_) return false;
  UpdateLayout().Ignore();
  if (!element->GetLayoutBox()) return false;
  ElementRectWalk bounds(element_layout_, element, ELEMENT_RECT_EXTENT);
  if (bounds.TraverseDocument(root_) != STATUS_OK || !bounds.IsFound()) return false;
  *out = bounds.Rect();
  return true;
}

bool MarkupDocument::GetElementVisibleRect(MarkupNode* element, LayoutRect* out) noexcept {
  *out = LayoutRect{};
  if (!element || !root_ || !element_layout_ || element_layout_->IsParsing()) return false;
  // Unlike the two look-ups above, this one gives no answer when the reflow fails.
  if (UpdateLayout() != STATUS_OK) return false;
  const LayoutNode* box = element->GetLayoutBox();
  if (!box) return false;
  LayoutRect rect;
  bool found = false;
  if (element_layout_->GetBoxOffset(root_, box, &rect, &found) != STATUS_OK || !found) {
    return false;
  }
  // An element scrolled out of view still returns true, with an empty rectangle: top 900 against a
  // visible bottom of 600 leaves no overlap.
  const LayoutRect visible = element_layout_->VisibleArea();
  *out = Intersection(rect, visible);
  return true;
}

bool MarkupDocument::IsElementShown(MarkupNode* element) noexcept {
  // Answers from the layout as it stands, without a reflow. Only the target's own boxes decide
  // IsShown, not those inside them.
  if (!element || !root_ || !element_layout_ || !element->GetLayoutBox()) return false;
  ElementRectWalk bounds(element_layout_, element, ELEMENT_RECT_EXTENT);
  return bounds.TraverseDocument(root_) == STATUS_OK && bounds.IsFound() && bounds.IsShown();
}
