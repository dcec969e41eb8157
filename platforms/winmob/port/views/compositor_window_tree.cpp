#include "platforms/winmob/port/views/compositor_window_tree.h"

#include "core/port/compositor_root.h"
#include "core/port/compositor_view.h"

CompositorWindowTree* CompositorWindowTree::Get() {
  static CompositorWindowTree tree;
  return &tree;
}

void CompositorWindowTree::AddChild(CompositorView* parent, CompositorView* child,
                                    CompositorView* after) {
  CompositorView::AddChild(parent, child, after);
}

void CompositorWindowTree::RemoveChild(CompositorView* parent, CompositorView* child) {
  CompositorView::RemoveChild(parent, child, false);
}

void CompositorWindowTree::Restack(CompositorView* view, int32_t position) {
  CompositorView::Restack(
      view, position == TO_TOP ? CompositorView::RESTACK_TOP : CompositorView::RESTACK_BOTTOM);
}

void CompositorWindowTree::SetRect(CompositorView* view, const PixelRect& rect) {
  CompositorView::SetRect(view, rect, true);
}

void CompositorWindowTree::SetVisible(CompositorView* view, bool visible) {
  CompositorView::SetVisible(view, visible);
}

void CompositorWindowTree::SetLayered(CompositorView* view, bool layered) {
  CompositorView::SetLayered(view, layered);
}

void CompositorWindowTree::Invalidate(CompositorView* view, const PixelRect& rect,
                                      bool with_children) {
  CompositorView::Invalidate(view, rect, with_children);
}

// Only a root (a screen) has a desktop.
CompositorView* CompositorWindowTree::GetDesktopView(CompositorView* screen_view) {
  if (screen_view == nullptr || screen_view->root != screen_view) return nullptr;
  return static_cast<CompositorRoot*>(screen_view)->GetDesktopView();
}

CompositorView* CompositorWindowTree::GetRootScreen(CompositorView* view) {
  return view != nullptr ? view->root : nullptr;
}
