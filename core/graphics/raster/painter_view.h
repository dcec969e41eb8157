// PainterView: the view of the platform's tree that owns a painter. Asked
// to paint a rectangle, it attaches the painter to the buffer, clips it to
// the rectangle and lets its paint listener draw; pointer input that
// reaches it goes to its input listener.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/graphics/raster/bitmap_painter.h"
#include "core/port/compositor_view.h"

class ViewPaintListener {
 public:
  virtual ~ViewPaintListener() = default;
  virtual bool CanPaintNow() = 0;
  virtual void Paint(const PixelRect& rect, void* cookie) = 0;
};

class ViewInputListener {
 public:
  virtual ~ViewInputListener() = default;
  virtual void PointerMoved(PainterPoint point, void* cookie) = 0;
  // Buttons 0 to 2.
  virtual void ButtonPressed(int32_t button, uint8_t click_count, void* cookie) = 0;
  virtual void ButtonReleased(int32_t button, void* cookie) = 0;
  virtual void PointerLeft() = 0;
  // Non-zero when handled.
  virtual bool WheelTurned(int32_t value, uint8_t flag) = 0;
};

class PainterView : public CompositorView {
 public:
  // The painter stays the owner's.
  PainterView(BitmapPainter* view_painter, int32_t x, int32_t y, int32_t width, int32_t height);
  ~PainterView() override;

  void SetPaintListener(ViewPaintListener* listener, void* cookie) {
    paintListener = listener;
    listenerCookie = cookie;
  }
  void SetInputListener(ViewInputListener* listener, void* cookie) {
    inputListener = listener;
    listenerCookie = cookie;
  }
  bool IsButtonDown(int32_t index) const { return index >= 0 && index < 3 && buttonDown[index]; }
  void ScrollRect(const PixelRect& area, int32_t dx, int32_t dy, bool with_children) {
    CompositorView::Scroll(this, area, dx, dy, with_children);
  }

  bool IsReadyToPaint() override;
  void Paint(const PixelRect& bounds, PixelBuffer* target) override;
  void OnPointerDown(int32_t x, int32_t y, int32_t button, int32_t click_count) override;
  void OnPointerUp(int32_t x, int32_t y, int32_t button) override;
  void OnPointerMove(int32_t x, int32_t y) override;
  void OnPointerLeave() override;
  bool OnWheel(int32_t value, bool flag) override;

 private:
  ViewPaintListener* paintListener = nullptr;
  BitmapPainter* painter;
  ViewInputListener* inputListener = nullptr;
  uint8_t buttonDown[3] = {};
  void* listenerCookie = nullptr;
};
