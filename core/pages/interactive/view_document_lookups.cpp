/*
 * Scales a view point to document units, adds the view's position and asks the page's interactive
 * host what lies there; the layout lookup takes that element's box. The frame lookup walks the
 * tree in a loop, without recursion, and on a match changes the top page's active frame.
 */
#include "core/pages/interactive/view_document_lookups.h"

#include <algorithm>

#include "core/display/view/document_view.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/layout/page_interactive_host.h"

namespace {

int32_t Clamp(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

MarkupNode* HitTestAtViewPoint(DocumentView* view, bool enabled, PageDocument* page, int32_t x,
                               int32_t y) noexcept {
  if (!enabled || !view || !page) return nullptr;
  PageInteractiveHost* interactive = page->GetInteractive();
  if (!interactive) return nullptr;
  int32_t view_x = 0, view_y = 0;
  view->GetViewPosition(&view_x, &view_y);
  PointerHit hit;
  // The view's position is added after scaling, since it counts in document units: a point that
  // scales to 50 in a view at 200 tests 250. The sum is 64-bit, so it saturates instead of
  // overflowing.
  if (interactive->HitTest(Clamp(int64_t{view->ScaleToDoc(x)} + view_x),
                           Clamp(int64_t{view->ScaleToDoc(y)} + view_y), &hit) != STATUS_OK)
    return nullptr;
  return hit.element;
}

LayoutNode* HitObjectAtViewPoint(DocumentView* view, bool enabled, PageDocument* page, int32_t x,
                                 int32_t y) noexcept {
  MarkupNode* element = HitTestAtViewPoint(view, enabled, page, x, y);
  return element ? element->GetLayoutBox() : nullptr;
}

bool ActivateFrameOfDocument(FrameNode* tree, PageDocument* top,
                             const BaseDocument* document) noexcept {
  if (!tree || !top || !document) return false;
  // Pre-order below the tree's root: children first, then the next frame
  // of the nearest ancestor that has one.
  for (FrameNode* node = tree; node;) {
    if (node->GetCurrentDocument() == document) {
      top->SetActiveFrameNode(node);
      return true;
    }
    if (FrameNode* child = node->FirstChildFrame()) {
      node = child;
      continue;
    }
    while (node && node != tree && !node->NextFrame()) node = node->GetParentFrame();
    // A climb that ends at tree stops the search, even if tree has a next frame, so frames outside
    // the subtree are not visited.
    node = node && node != tree ? node->NextFrame() : nullptr;
  }
  return false;
}
