// The visitor's base answers.
#include "core/layout/traversal/box_traversal.h"

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_box.h"

BoxTraversal::~BoxTraversal() = default;

void BoxTraversal::LeaveTarget(int32_t reason, LayoutBox* /*box*/) noexcept {
  // Finding the element after the target takes the stacking and container
  // lists, which the walk brings; without them the targeted walk ends here.
  if (target) targetDone = reason;
}

LayoutView* BoxTraversal::GetView() noexcept { return document->GetDocumentView(); }

bool BoxTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                            TraversalScratch* /*scratch*/) noexcept {
  if (*child) return true;
  CascadeNode* pushed = parent ? parent->PushChild(box->GetElement()) : nullptr;
  if (!pushed) {
    failed = 1;
    return false;
  }
  *child = pushed;
  return true;
}

bool BoxTraversal::IsOnTargetPath(const MarkupNode* element) noexcept {
  if (IgnoresPaintOrder()) return true;
  if (!target || !element) return false;
  return element == target || element->IsAncestorOf(target);
}
