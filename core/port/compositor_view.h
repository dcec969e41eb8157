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

struct PixelBuffer;

// Fills rect of target, within its clip, with the colour (the pixel
// buffer's own fill, which the graphics library supplies).
void FillPixelBufferRect(PixelBuffer* target, const PixelRect& rect, uint32_t color);

class CompositorView {
 public:
  CompositorView() = default;
  // A view owns its children: they go with it, told first that they have
  // no parent any more.
  virtual ~CompositorView() {
    while (firstChild) {
      CompositorView* child = firstChild;
      firstChild = child->nextSibling;
      child->parent = nullptr;
      child->nextSibling = nullptr;
      delete child;
    }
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
  static void AddChild(CompositorView* parent, CompositorView* child, CompositorView* after);
  static void RemoveChild(CompositorView* parent, CompositorView* child, bool keep_capture);
  static void Detach(CompositorView* parent, CompositorView* child) { RemoveChild(parent, child, false); }
  static void Scroll(CompositorView* view, const PixelRect& rect, int32_t dx, int32_t dy, bool with_children);

  PixelRect rect;         // relative to the parent's origin
  PixelRect dirtyBounds;  // everything invalidated since the last paint
  RectList dirtyList;     // at most 5, inside dirtyBounds, view coordinates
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
