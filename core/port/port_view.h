// PortView: the zoom and pan state of an embedded browser window shown in
// the main screen. It keeps which rectangle of the document the display
// shows (document units) and the display scale (16.16 screen pixels per
// document unit), so the front end can pan and zoom smoothly over the last
// rendered picture while the core is told the new zoom and scroll position
// only when a gesture or animation ends. It animates zooms, clamps to the
// document and to the zoom limits of the device and of the page's viewport
// settings, and scrolls the core when panning nears the edge of what it
// rendered.
//
// The UI thread and the core thread both call it; the embedding layer's
// screen lock (taken through PortViewHost) guards the visible rectangle.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"

class PortWindow;

// The device's screen values the view reads (16.16 scales), as the
// embedding layer's screen record keeps them.
struct PortViewScreen {
  int32_t minScale = 19661;      // 0.3
  int32_t maxScale = 65536;      // 1.0
  int32_t zoomOutScale = 45875;  // 0.7
  int32_t layoutWidth = 0;       // document units
  PixelRect display;             // the display area, screen pixels
  bool fitToScreen = false;
  int32_t bufferWidth = 0;
  int32_t bufferHeight = 0;
};

// What the embedding layer gives the view: the screen values and lock, the
// two calls marshalled to the core thread, the clock, the core thread and
// where an embedded window lies.
class PortViewHost {
 public:
  static void Install(PortViewHost* host) { installed_ = host; }
  static PortViewHost* Installed() { return installed_; }

  virtual ~PortViewHost() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual const PortViewScreen& GetScreen() = 0;
  // Scroll the window's document to (x, y); set its zoom percent.
  virtual int32_t ScrollCore(PortWindow* window, int32_t x, int32_t y) = 0;
  virtual int32_t ZoomCore(PortWindow* window, int32_t percent) = 0;
  // The system clock's whole seconds and the milliseconds after them.
  virtual void GetTickTime(uint32_t* seconds, uint32_t* milliseconds) = 0;
  // The core thread's handle, for its priority while zooms animate.
  virtual void* GetCoreThread() = 0;
  // False when the window is not an embedded window of the screen.
  virtual bool GetWindowPosition(PortWindow* window, int32_t* x, int32_t* y) = 0;

 private:
  inline static PortViewHost* installed_ = nullptr;
};

class PortView {
 public:
  // Modes at rest and while a zoom animation runs.
  static constexpr int32_t MODE_MINIMUM = 0;
  static constexpr int32_t MODE_BETWEEN = 1;
  static constexpr int32_t MODE_MAXIMUM = 2;
  static constexpr int32_t MODE_ZOOMING_IN = 4;
  static constexpr int32_t MODE_ZOOMING_OUT = 5;

  // STATUS_NO_MEMORY, STATUS_ERROR without a window or host; out null then.
  static Status Create(Own<PortView>* out, PortWindow* window);

  virtual ~PortView() = default;
  virtual int32_t GetSourceRect(PixelRect* out) = 0;
  virtual int32_t GetSourceRectInWindow(PixelRect* out) = 0;
  virtual void FitWidth() = 0;
  // Answers the new scale.
  virtual int32_t SetVisibleRect(const PixelRect& rect) = 0;
  virtual int32_t AnimateTo(const PixelRect& rect, int32_t duration_ms) = 0;
  // Advances an animation; answers the changed flag and clears it.
  virtual bool Tick() = 0;
  virtual int32_t GetSourceRectZeroed(PixelRect* out) = 0;
  virtual void BeginPan() = 0;
  virtual void EndPan() = 0;
  // Screen pixels; 1 when the visible rectangle moved.
  virtual int32_t PanBy(int32_t dx, int32_t dy) = 0;
  virtual void SetFocusRects(const PixelRect& rect, const PixelRect& full_rect) = 0;
  virtual void ResetZoomLimits() = 0;
  virtual void SetUserZoomable(int32_t value, int32_t from_host) = 0;
  virtual void LockViewport() = 0;
  virtual void SetDocumentReady() = 0;
  virtual void SetViewportReady() = 0;
  virtual bool IsDocumentReady() = 0;
  virtual bool IsViewportReady() = 0;
  virtual void Reserved19() {}
  // rect in the core's zoomed pixels.
  virtual void ScrollIntoView(const PixelRect& rect) = 0;
  virtual PixelRect* GetCoreRect(PixelRect* out) = 0;
  virtual int32_t GetSourceRectInWindowZeroed(PixelRect* out) = 0;
  virtual void GetVisibleRect(PixelRect* out) = 0;
  virtual void GetTargetRect(PixelRect* out) = 0;
  virtual void GetSourceRectScaled(PixelRect* out) = 0;
  virtual void GetVisibleOrigin(int32_t* x, int32_t* y) = 0;
  virtual int32_t Reserved27() { return -1; }
  virtual int32_t Reserved28() { return -1; }
  virtual bool HasWindow() = 0;
  virtual int32_t GetZoomPercent() = 0;
  virtual int32_t GetMinZoomPercent() = 0;
  virtual int32_t GetMode() = 0;
  virtual void ScreenToCorePoint(int32_t* x, int32_t* y) = 0;
  virtual void ScreenToDocumentPoint(int32_t* x, int32_t* y) = 0;
  virtual int32_t ZoomIn(int32_t ignored, int32_t anchor_y, int32_t step, bool animate) = 0;
  virtual int32_t ZoomOut(int32_t step, bool animate) = 0;
  virtual void ZoomToggle(int32_t ignored, int32_t anchor_y, bool animate) = 0;
  // 0 while the view calls the embedding layer.
  virtual int32_t GetVisibleOriginIfIdle(int32_t* x, int32_t* y) = 0;
  virtual int32_t ScrollTo(int32_t x, int32_t y, int32_t duration_ms) = 0;
  virtual int32_t ZoomToPercent(int32_t percent, int32_t duration_ms) = 0;
  virtual int32_t ScrollCore(int32_t x, int32_t y) = 0;
  virtual int32_t ZoomCore(int32_t percent) = 0;
  virtual bool HasMoved() = 0;
  // What the core laid out and shows; answers the changed flag.
  virtual bool SetLayout(int32_t scroll_x, int32_t scroll_y, int32_t zoom_percent,
                         int32_t document_width, int32_t document_height) = 0;
  virtual void MarkChanged() = 0;
  virtual void GetFocusRectsOnScreen(PixelRect* focus, PixelRect* fitted) = 0;
  virtual void SetMinZoom(int32_t percent, int32_t from_host) = 0;
  virtual void SetMaxZoom(int32_t value, int32_t from_host) = 0;
  virtual void SetDefaultZoom(int32_t percent) = 0;
  virtual int32_t GetFitZoom() = 0;
  virtual int32_t GetReadableWidth(int32_t ignored) = 0;
  virtual void SetUserScrolled(bool flag) = 0;
  virtual void CanZoom(bool* zoom_in, bool* zoom_out) = 0;
  virtual bool IsUserScrolled() = 0;
  virtual PixelRect* GetCoreRectAtPercent(PixelRect* out, int32_t percent) = 0;
  virtual void Reserved56() {}
};
