// The platform's view tree operations, for the painter view's tests: plain
// linking and unlinking, and scrolls recorded.
#include "core/graphics/tests/raster/compositor_tree_double.h"

// Links the child right behind after, or as the first child when after is null.
void CompositorView::AddChild(CompositorView* parent, CompositorView* child, CompositorView* after) {
  // Unlinks from the old parent first, because the child has a single nextSibling and would
  // otherwise stay reachable from two lists.
  if (child->parent) RemoveChild(child->parent, child, false);
  child->parent = parent;
  child->root = parent->root;
  if (after) {
    child->nextSibling = after->nextSibling;
    after->nextSibling = child;
  } else {
    child->nextSibling = parent->firstChild;
    parent->firstChild = child;
  }
  // Called last, so the callback sees parent, root and sibling in place.
  child->OnAttached();
}

void CompositorView::RemoveChild(CompositorView* parent, CompositorView* child, bool) {
  // Walks the links themselves rather than the views, so removing the first child needs no special
  // case.
  for (CompositorView** link = &parent->firstChild; *link; link = &(*link)->nextSibling) {
    if (*link != child) continue;
    *link = child->nextSibling;
    break;
  }
  child->parent = nullptr;
  child->nextSibling = nullptr;
  child->root = nullptr;
  child->OnDetached();
}

void CompositorView::Scroll(CompositorView* view, const PixelRect& rect, int32_t dx, int32_t dy, bool with_children) {
  compositor_tree_double::Scrolls().push_back({view, rect, dx, dy, with_children});
}
