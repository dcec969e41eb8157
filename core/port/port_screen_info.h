// PortScreenInfo: the core's view of the embedding layer's screen-properties
// object, the third object of the port-objects module. The embedding layer's
// object derives from it and supplies the screen queries; their order is the
// embedding layer's.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

class PortWindow;

class PortScreenInfo {
 public:
  virtual ~PortScreenInfo() = default;
  // Pixels of the window's screen, or of the device screen for null.
  virtual int32_t GetWidth(PortWindow* window) = 0;
  virtual int32_t GetHeight(PortWindow* window) = 0;
  // (0, 0, width, height) of the device screen.
  virtual void GetScreenRect(PixelRect* out) = 0;
  // Bits per pixel: 16, 8 or 32.
  virtual int32_t GetColorDepth() = 0;
  // Answers 1.
  virtual int32_t Reserved() = 0;
  // Dots per inch of the device screen.
  virtual void GetDpi(int32_t* dpi) = 0;
  // The resolution layout and media queries reckon with.
  virtual void GetLogicalDpi(int32_t* x, int32_t* y) = 0;
  // Bytes a bitmap of that size takes.
  virtual int32_t GetBitmapSize(int32_t width, int32_t height) = 0;
  // (0, 0, width, height) of the window's view.
  virtual void GetWindowRect(PixelRect* out, PortWindow* window) = 0;
  // The same through a second entry.
  virtual void GetWindowRectAgain(PixelRect* out, PortWindow* window) = 0;
};
