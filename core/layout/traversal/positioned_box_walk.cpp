// The traversal entries of absolutely positioned and fixed blocks. Such a
// box is an item of the container it would have stood in, but only a side
// left at its static place counts from there: a side that is set counts
// from its containing block, or from the view's origin when the box is
// fixed.
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/traversal/box_traversal.h"

namespace {

int32_t Clamp32(int64_t value) noexcept {
  return value > INT32_MAX   ? INT32_MAX
         : value < INT32_MIN ? INT32_MIN
                             : static_cast<int32_t>(value);
}

// The nearest ancestor element whose box is positioned.
MarkupNode* ContainingElement(const MarkupNode* element) noexcept {
  for (MarkupNode* up = element ? element->ParentNode() : nullptr; up; up = up->ParentNode()) {
    LayoutNode* box = up->GetLayoutBox();
    if (box && box->IsPositioned()) return up;
  }
  return nullptr;
}

// The nearest ancestor box that holds blocks: the container the box is
// walked from when no container is given.
LayoutBox* HolderOf(const MarkupNode* element) noexcept {
  for (MarkupNode* up = element ? element->ParentNode() : nullptr; up; up = up->ParentNode()) {
    LayoutNode* box = up->GetLayoutBox();
    if (box && box->GetContainerContent()) return static_cast<LayoutBox*>(box);
  }
  return nullptr;
}

// Where the box lies in the coordinates of the holder it is walked from.
void PlaceInHolder(AbsoluteBlockBox* box, LayoutBox* holder, const BoxTraversal* traversal,
                   int32_t* x, int32_t* y) noexcept {
  *x = box->GetX();
  *y = box->GetY();
  const bool static_x = box->GetHorizontalOffset() == AbsoluteBlockBox::STATIC_LEFT;
  const bool static_y = box->GetVerticalOffset() == AbsoluteBlockBox::STATIC_TOP;
  if ((static_x && static_y) || !holder) return;
  const bool fixed = box->IsFixedPositioned();
  MarkupNode* containing = fixed ? nullptr : ContainingElement(box->GetElement());
  MarkupNode* holder_element = holder->GetElement();
  // A containing inline element inside the holder is taken at the
  // holder's origin.
  if (containing && holder_element && containing != holder_element &&
      !containing->IsAncestorOf(holder_element)) {
    containing = holder_element;
  }
  int32_t holder_x = 0;
  int32_t holder_y = 0;
  (void)holder->GetOffsetFromAncestor(&holder_x, &holder_y, containing, 0);
  const int32_t origin_x = fixed ? traversal->fixedOriginX : 0;
  const int32_t origin_y = fixed ? traversal->fixedOriginY : 0;
  if (!static_x) *x = Clamp32(int64_t{origin_x} + *x - holder_x);
  if (!static_y) *y = Clamp32(int64_t{origin_y} + *y - holder_y);
}

}  // namespace

void AbsoluteBlockBox::Traverse(BoxTraversal* traversal, CascadeNode* node,
                                ContainerContent* container, MarkupNode* /*end*/) noexcept {
  LayoutBox* holder = container ? container->GetBox() : HolderOf(GetElement());
  int32_t x = 0;
  int32_t y = 0;
  PlaceInHolder(this, holder, traversal, &x, &y);
  (void)traversal->WalkBox(this, node, x, y);
}

int32_t AbsoluteBlockBox::Traverse(BoxTraversal* traversal, CascadeNode* node,
                                   int32_t /*flags*/) noexcept {
  int32_t x = 0;
  int32_t y = 0;
  PlaceInHolder(this, HolderOf(GetElement()), traversal, &x, &y);
  return traversal->WalkBox(this, node, x, y);
}
