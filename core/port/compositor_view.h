// CompositorView: a node of the platform's retained view tree: a rectangle
// relative to its parent, its invalid areas, and the paint and pointer
// operations the tree calls. The platform port builds the tree operations
// and the root; the core derives its painting views from this base.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"
#include "core/port/rect_list.h"

class CompositorRoot;
struct PixelBuffer;

// Fills rect of target, within its clip, with the colour (the pixel
// buffer's own fill, which the graphics library supplies).
void FillPixelBufferRect(PixelBuffer* target, const PixelRect& rect, uint32_t color);

class CompositorView {
 public:
  CompositorView() = default;
  // A view owns its children: they go with it, the deepest first so that no
  // destructor recurses, each told first that it has no parent any more. A
  // view still in a tree leaves it.
  virtual ~CompositorView() {
    CompositorView* cur = this;
    while (firstChild) {
      while (cur->firstChild) cur = cur->firstChild;
      CompositorView* owner = cur->parent;
      owner->firstChild = cur->nextSibling;
      cur->parent = nullptr;
      cur->nextSibling = nullptr;
      cur->root = nullptr;
      delete cur;
      cur = owner;
    }
    if (parent) RemoveChild(parent, this, false);
  }
  CompositorView(const CompositorView&) = delete;
  CompositorView& operator=(const CompositorView&) = delete;

  virtual void PreparePaint() {}
  // False postpones the view's paint.
  virtual bool IsReadyToPaint() {
    PreparePaint();
    return true;
  }
  // target is already cut to the view.
  virtual void Paint(const PixelRect& bounds, PixelBuffer* target) {
    if (!layered) FillPixelBufferRect(target, bounds, 0);
  }
  // 0 on failure.
  virtual int32_t PaintChecked(const PixelRect& bounds, PixelBuffer* target) {
    Paint(bounds, target);
    return 1;
  }
  virtual void OnSizeChanged(int32_t, int32_t) {}
  virtual void OnPaintRequested() {}
  virtual void OnAttached() {}
  virtual void OnDetached() {}
  // The point relative to the view's own origin.
  virtual bool ContainsPoint(int32_t x, int32_t y) {
    return PixelRect::ContainsPoint(rect, x + rect.x, y + rect.y);
  }
  virtual void OnPointerDown(int32_t, int32_t, int32_t, int32_t) {}
  virtual void OnPointerUp(int32_t, int32_t, int32_t) {}
  virtual void OnPointerMove(int32_t, int32_t) {}
  virtual void OnPointerLeave() {}
  // Non-zero when handled; the root offers it to the parents until one is.
  virtual bool OnWheel(int32_t, bool) { return false; }

  // The tree operations; the platform port builds them.
  // Makes the view the root of a tree of the given size.
  static void MakeRoot(CompositorRoot* view, int32_t width, int32_t height);
  // After the sibling, or at the bottom when after is null.
  static void AddChild(CompositorView* parent, CompositorView* child, CompositorView* after);
  static void RemoveChild(CompositorView* parent, CompositorView* child, bool keep_capture);
  static void Detach(CompositorView* parent, CompositorView* child) {
    RemoveChild(parent, child, false);
  }
  static constexpr int32_t RESTACK_TOP = 2;
  static constexpr int32_t RESTACK_BOTTOM = 3;
  static void Restack(CompositorView* view, int32_t how);
  static void SetRect(CompositorView* view, const PixelRect& rect, bool invalidate);
  static void SetVisible(CompositorView* view, bool visible);
  static void SetLayered(CompositorView* view, bool layered);
  // The view and every ancestor visible; a null view counts as shown.
  static bool IsShown(const CompositorView* view);
  // Adds the view's root offset; answers the topmost ancestor.
  static CompositorView* LocalToRoot(const CompositorView* view, int32_t* x, int32_t* y);
  static void RootToLocal(const CompositorView* view, int32_t* x, int32_t* y);
  // Input routing: positions in the view's (the root's) coordinates. The
  // topmost visible child containing the point, with deep its deepest hit
  // inside; null when none.
  static CompositorView* HitTest(CompositorView* view, int32_t x, int32_t y, bool deep);
  // A press captures the pointer for the view under it until the release of
  // the same button.
  static void DispatchPointerDown(CompositorRoot* root, int32_t x, int32_t y, int32_t button,
                                  int32_t clicks);
  static void DispatchPointerUp(CompositorRoot* root, int32_t x, int32_t y, int32_t button);
  // The view the pointer left is told so before the move is delivered.
  static void DispatchPointerMove(CompositorRoot* root, int32_t x, int32_t y);
  // Offered to the view under the pointer, then to its parents: the view
  // that took it, or null.
  static CompositorView* DispatchWheel(CompositorRoot* root, int32_t x, int32_t y, int32_t amount,
                                       bool direction);
  static void OffsetChildren(CompositorView* view, int32_t dx, int32_t dy);
  static void MarkRegionDirty(CompositorView* view, bool with_descendants);
  static void LockUpdates(CompositorView* view, bool lock);
  // rect in the view's coordinates.
  static void Invalidate(CompositorView* view, const PixelRect& rect, bool with_children,
                         bool only_with_region = false);
  static void RequestPaint(CompositorView* view);
  // 0 when memory runs out, else 1.
  static int32_t ComputeVisibleRegion(CompositorView* view, bool subtract_children);
  // Paints the view's pending work (with clear_pending, its subtree's too)
  // into the root's back buffer and reports the changed areas to the root.
  static void PaintNow(CompositorView* view, bool clear_pending);
  static void Scroll(CompositorView* view, const PixelRect& rect, int32_t dx, int32_t dy,
                     bool with_children);

  PixelRect rect;           // relative to the parent's origin
  PixelRect dirtyBounds;    // everything invalidated since the last paint
  RectList dirtyList;       // at most 5, inside dirtyBounds, view coordinates
  RectList visibleRegion;   // root coordinates
  RectList pendingUpdates;  // root coordinates
  bool visible = true;
  bool paintPending = false;
  bool regionDirty = true;
  bool inPaint = false;
  bool layered = false;  // translucent: never hides what lies below
  int32_t updateLockCount = 0;
  int32_t layeredOverlapCount = 0;
  bool redirectGuard = false;
  CompositorView* parent = nullptr;
  CompositorView* nextSibling = nullptr;
  CompositorView* firstChild = nullptr;  // the bottom of the stacking order
  CompositorView* root = nullptr;
};
