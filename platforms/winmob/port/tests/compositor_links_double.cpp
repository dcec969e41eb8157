// The compositor's linking and unlinking of views, for the window tests:
// plain list surgery, as the tree does it before any invalidation.
#include "core/port/compositor_view.h"

void CompositorView::AddChild(CompositorView* parent, CompositorView* child,
                              CompositorView* after) {
  if (child->parent != nullptr) RemoveChild(child->parent, child, false);
  child->parent = parent;
  child->root = parent->root;
  if (after != nullptr) {
    child->nextSibling = after->nextSibling;
    after->nextSibling = child;
  } else {
    child->nextSibling = parent->firstChild;
    parent->firstChild = child;
  }
  child->OnAttached();
}

void CompositorView::RemoveChild(CompositorView* parent, CompositorView* child, bool) {
  for (CompositorView** link = &parent->firstChild; *link != nullptr;
       link = &(*link)->nextSibling) {
    if (*link != child) continue;
    *link = child->nextSibling;
    break;
  }
  child->parent = nullptr;
  child->nextSibling = nullptr;
  child->root = nullptr;
  child->OnDetached();
}
