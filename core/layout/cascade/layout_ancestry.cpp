#include "core/layout/cascade/layout_ancestry.h"

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"

LayoutNode* FindRowGroupBox(const MarkupNode* element) noexcept {
  for (MarkupNode* up = element->FindContainingElement(false, false, false); up;
       up = up->FindContainingElement(false, false, false)) {
    LayoutNode* box = up->GetLayoutBox();
    if (box && box->IsTableRowGroup()) return box;
  }
  return nullptr;
}

MarkupNode* FindNextBlockSibling(const MarkupNode* element) noexcept {
  for (MarkupNode* next = element->NextSiblingNode(); next; next = next->NextSiblingNode()) {
    LayoutNode* box = next->GetLayoutBox();
    if (box && box->IsBlockContainer()) return next;
  }
  return nullptr;
}

MarkupNode* GetLayoutParentElement(const MarkupNode* element) noexcept {
  LayoutNode* box = element->GetLayoutBox();
  if (box && box->IsRunInInline()) return FindNextBlockSibling(element);
  return element->ParentNode();
}

bool IsLayoutAncestor(const MarkupNode* ancestor, const MarkupNode* element) noexcept {
  // Each step goes to a parent or to a block sibling, whose own step then
  // goes to a parent, so the walk ends at the root.
  for (const MarkupNode* walk = element; walk; walk = GetLayoutParentElement(walk)) {
    if (walk == ancestor) return true;
  }
  return false;
}
