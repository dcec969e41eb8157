// WindowPaintSurface: the place a browser window's document view paints in
// inside the window's platform window: a view of the platform's that calls
// its listener back with a painter whenever the screen repaints part of it,
// and that takes the document view's invalidations. The composition makes
// it (the platform's views are above the core); a window without one paints
// only when asked through BrowserWindow::PaintPage.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/display/view/view_hosts.h"

class PortPainter;
class PortWindow;
struct PixelRect;

// Told to paint part of the surface (surface pixels) with the painter.
class WindowPaintReceiver {
 public:
  virtual ~WindowPaintReceiver();
  virtual void PaintSurface(const PixelRect& rect, PortPainter* painter) = 0;
};

class WindowPaintSurface : public DocumentViewNode {
 public:
  ~WindowPaintSurface() override;
  // The surface covers the top-left width × height of its window.
  virtual void SetSize(int32_t width, int32_t height) = 0;
};

// Makes the surface in the window for the receiver; both stay their
// owners'. Null when the window has no view or memory ran out.
using WindowPaintSurfaceMaker = Own<WindowPaintSurface> (*)(PortWindow* window,
                                                            WindowPaintReceiver* receiver);
void SetWindowPaintSurfaceMaker(WindowPaintSurfaceMaker maker) noexcept;
WindowPaintSurfaceMaker GetWindowPaintSurfaceMaker() noexcept;
