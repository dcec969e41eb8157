// CompositorRoot: the view at the top of a compositor tree (a screen). The
// tree paints into the back buffer it hands out, reports what changed to it,
// and takes its overlays (the pointer sprite) down and up around each paint
// and scroll. It also keeps the pointer state of input routing.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/port/compositor_view.h"
#include "core/port/pixel_rect.h"
#include "core/port/rect_list.h"

struct PixelBuffer;

class CompositorRoot : public CompositorView {
 public:
  // Memory ran out while painting or scrolling: what was dropped must be
  // painted again.
  virtual void RequestFullRepaint() = 0;
  virtual uint32_t GetPixelFormat() = 0;
  virtual PixelBuffer* BeginPaint() = 0;
  // The areas of the back buffer that changed (root coordinates), or null.
  virtual void EndPaint(const RectList* updates) = 0;
  virtual void OnRegionPainted(const PixelRect& /*rect*/) {}
  // Where platform windows are placed; null when the root has none.
  virtual CompositorView* GetDesktopView() { return nullptr; }

  // Overlays over rect (root coordinates) are taken off the back buffer
  // before the tree draws there, and all are drawn again afterwards.
  virtual void TakeDownOverlaysOver(const PixelRect& /*rect*/) {}
  virtual void RepaintOverlays() {}

  // Root-only state, cleared when the view becomes a root.
  void ClearRootState() {
    captureView = nullptr;
    captureButton = 0;
    lastPointerX = 0;
    lastPointerY = 0;
  }

  CompositorView* captureView = nullptr;
  int32_t captureButton = 0;
  int32_t lastPointerX = 0;
  int32_t lastPointerY = 0;
};
