/*
 * Finds the element under a document point. One entry builds a hit walk and passes it to the
 * other, which runs it from the root and reads the found box and point back. The result is emptied
 * first, so an early exit leaves no element.
 */
#include "core/pages/interactive/page_hit_test.h"

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/traversal/point_hit_traversal.h"

Status HitTestPage(MarkupNode* root, int32_t x, int32_t y, LayoutPageDocument* document,
                   PointerHit* hit) noexcept {
  *hit = PointerHit();
  if (!root || !root->GetLayoutBox()) return STATUS_OK;
  PointHitTraversal walk(document, x, y, true);
  return HitTestPageWith(&walk, root, hit);
}

Status HitTestPageWith(PointHitTraversal* walk, MarkupNode* root, PointerHit* hit) noexcept {
  *hit = PointerHit();
  if (!root || !root->GetLayoutBox()) return STATUS_OK;
  const int32_t answer = walk->TraverseDocument(root, nullptr, true);
  if (answer == -2) return STATUS_NO_MEMORY;
  // Any answer still left but 0 counts as no hit and ends in an OK status.
  LayoutNode* box = answer == 0 ? walk->GetFoundBox() : nullptr;
  if (!box) return STATUS_OK;
  MarkupNode* element = box->GetElement();
  // A hit on the root is the document element's.
  if (element == root) {
    // The element ends up null when the root has no element child.
    for (element = root->FirstChildNode(); element && !element->IsElement();
         element = element->NextSiblingNode()) {
    }
  }
  hit->element = element;
  hit->x = walk->GetFoundX();
  hit->y = walk->GetFoundY();
  return STATUS_OK;
}
