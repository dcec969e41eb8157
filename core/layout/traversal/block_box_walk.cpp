// The traversal entries of block boxes: each is walked at its position in
// its container.
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/traversal/box_traversal.h"

void BlockBox::Traverse(BoxTraversal* traversal, CascadeNode* node, ContainerContent* /*container*/,
                        MarkupNode* /*end*/) noexcept {
  (void)traversal->WalkBox(this, node, GetX(), GetY());
}

int32_t BlockBox::Traverse(BoxTraversal* traversal, CascadeNode* node, int32_t /*flags*/) noexcept {
  return traversal->WalkBox(this, node, GetX(), GetY());
}
