// The tree's box walks over the laid-out boxes.
#include "core/layout/traversal/element_box_walk_traversal.h"

#include <algorithm>

#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

// Turns the visitor's callbacks into enter and leave calls on the borrowed walk. The plain state
// replaces the default first pass, so a layer's content is traversed once and its boxes are not
// told again in a second pass.
ElementBoxWalkTraversal::ElementBoxWalkTraversal(LayoutPageDocument* document,
                                                 ElementBoxWalk* walk) noexcept
    : BoxTraversal(document), walk_(walk) {
  state = TRAVERSAL_PLAIN;
}

// The walk gets every move as well, because the rectangles it is told are relative to the current
// translation.
void ElementBoxWalkTraversal::Translate(int32_t dx, int32_t dy) noexcept {
  x_ += dx;
  y_ += dy;
  walk_->Translate(dx, dy);
}

BoxVisit ElementBoxWalkTraversal::VisitOf(LayoutBox* box, CascadeNode* node,
                                          const LayoutRect& border) noexcept {
  BoxVisit visit;
  visit.box = box;
  visit.border = border;
  visit.content = border;
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade && node ? cascade->GetStyle(node) : nullptr;
  // Without a style the content box equals the border box and shown keeps its default.
  if (!style) return visit;
  visit.shown = style->visibility == CSS_KW_VISIBLE;
  visit.content.left +=
      std::max<int16_t>(style->borderLeftWidth, 0) + std::max<int16_t>(style->paddingLeft, 0);
  visit.content.top +=
      std::max<int16_t>(style->borderTopWidth, 0) + std::max<int16_t>(style->paddingTop, 0);
  visit.content.right -=
      std::max<int16_t>(style->borderRightWidth, 0) + std::max<int16_t>(style->paddingRight, 0);
  visit.content.bottom -=
      std::max<int16_t>(style->borderBottomWidth, 0) + std::max<int16_t>(style->paddingBottom, 0);
  // Wide borders and padding collapse the content box instead of inverting it: in a box 100 wide
  // with 7 taken on the left and 110 on the right, right would be -10 and becomes 7.
  visit.content.right = std::max(visit.content.right, visit.content.left);
  visit.content.bottom = std::max(visit.content.bottom, visit.content.top);
  return visit;
}

bool ElementBoxWalkTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                                       TraversalScratch* scratch) noexcept {
  // Asked on each entry because WalkTowards clears targetDone; setting it again stops the boxes
  // that follow.
  if (walk_->IsDone()) {
    targetDone = 1;
    return false;
  }
  // Comes first, since it pushes the node that VisitOf reads the style from.
  if (!BoxTraversal::EnterBox(parent, child, box, scratch)) return false;
  // Inline boxes are told by their fragments.
  if (box->IsInline()) return true;
  const BoxVisit visit = VisitOf(box, *child, LayoutRect{0, 0, box->GetWidth(), box->GetHeight()});
  if (walk_->EnterBox(visit)) {
    scratch->words[0] = 1;
    return true;
  }
  // WalkBox does not call LeaveBox for a refused box, so its leave is told here to keep the calls
  // paired.
  walk_->LeaveBox(visit);
  if (walk_->IsDone()) targetDone = 1;
  return false;
}

void ElementBoxWalkTraversal::LeaveBox(CascadeNode* child, LayoutBox* box,
                                       TraversalScratch* scratch) noexcept {
  // Zero for an inline box, which EnterBox let through without telling the walk.
  if (!scratch->words[0]) return;
  walk_->LeaveBox(VisitOf(box, child, LayoutRect{0, 0, box->GetWidth(), box->GetHeight()}));
  if (walk_->IsDone()) targetDone = 1;
}

bool ElementBoxWalkTraversal::EnterInlineBox(CascadeNode* node, LayoutBox* box,
                                             const TraversalRect& fragment,
                                             const InlineFragment& /*data*/,
                                             TraversalScratch* /*scratch*/) noexcept {
  if (walk_->IsDone()) return false;
  // Fragment edges are inclusive and LayoutRect's are exclusive: left 10 and right 19 become 10
  // and 20, a width of 10.
  const BoxVisit visit = VisitOf(
      box, node, LayoutRect{fragment.left, fragment.top, fragment.right + 1, fragment.bottom + 1});
  const bool inside = walk_->EnterBox(visit);
  // The leave follows at once, even when the walk wants to go inside, so each fragment is a closed
  // pair of its own.
  walk_->LeaveBox(visit);
  if (walk_->IsDone()) targetDone = 1;
  return inside;
}

Status TraverseElementBoxes(LayoutPageDocument* document, ElementBoxWalk* walk,
                            MarkupNode* root) noexcept {
  ElementBoxWalkTraversal traversal(document, walk);
  const int32_t answer = traversal.TraverseDocument(root, nullptr, false);
  // No reflow is asked for, so -13 cannot come back. A walk that ended early because it was done
  // counts as STATUS_OK.
  return answer == -2 ? STATUS_NO_MEMORY : STATUS_OK;
}
