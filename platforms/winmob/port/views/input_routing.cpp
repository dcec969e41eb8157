// Input routing at the root of a compositor tree: the host's pointer and
// wheel events, in root coordinates, go to the view under the pointer, with
// a capture from a button's press to its release. A handler may change the
// tree, so nothing is read of a view after it was called but what the
// routing looked up again.
#include "core/port/compositor_root.h"
#include "core/port/compositor_view.h"

namespace {

CompositorView* TargetAt(CompositorRoot* root, int32_t x, int32_t y) {
  return root->captureView ? root->captureView : CompositorView::HitTest(root, x, y, true);
}

}  // namespace

CompositorView* CompositorView::HitTest(CompositorView* view, int32_t x, int32_t y, bool deep) {
  CompositorView* hit = nullptr;
  for (CompositorView* child = view->firstChild; child; child = child->nextSibling) {
    if (!child->visible) continue;
    const int64_t lx = int64_t{x} - child->rect.x;
    const int64_t ly = int64_t{y} - child->rect.y;
    if (lx < INT32_MIN || lx > INT32_MAX || ly < INT32_MIN || ly > INT32_MAX) continue;
    if (!child->ContainsPoint(static_cast<int32_t>(lx), static_cast<int32_t>(ly))) continue;
    CompositorView* inner =
        deep ? HitTest(child, static_cast<int32_t>(lx), static_cast<int32_t>(ly), true) : nullptr;
    hit = inner ? inner : child;
  }
  return hit;
}

void CompositorView::DispatchPointerDown(CompositorRoot* root, int32_t x, int32_t y, int32_t button,
                                         int32_t clicks) {
  if (!root->captureView) {
    root->captureView = HitTest(root, x, y, true);
    root->captureButton = button;
  }
  CompositorView* target = root->captureView;
  if (!target) return;
  RootToLocal(target, &x, &y);
  target->OnPointerDown(x, y, button, clicks);
}

void CompositorView::DispatchPointerUp(CompositorRoot* root, int32_t x, int32_t y, int32_t button) {
  CompositorView* target = TargetAt(root, x, y);
  if (target) {
    int32_t lx = x, ly = y;
    RootToLocal(target, &lx, &ly);
    target->OnPointerUp(lx, ly, button);
  }
  if (button == root->captureButton) root->captureView = nullptr;
}

void CompositorView::DispatchPointerMove(CompositorRoot* root, int32_t x, int32_t y) {
  CompositorView* previous = HitTest(root, root->lastPointerX, root->lastPointerY, true);
  root->lastPointerX = x;
  root->lastPointerY = y;
  CompositorView* target = TargetAt(root, x, y);
  if (previous && previous != target) {
    previous->OnPointerLeave();
    target = TargetAt(root, x, y);
  }
  if (!target) return;
  RootToLocal(target, &x, &y);
  target->OnPointerMove(x, y);
}

CompositorView* CompositorView::DispatchWheel(CompositorRoot* root, int32_t x, int32_t y,
                                              int32_t amount, bool direction) {
  for (CompositorView* view = TargetAt(root, x, y); view;) {
    CompositorView* parent = view->parent;
    if (view->OnWheel(amount, direction)) return view;
    view = parent;
  }
  return nullptr;
}
