// ScreenThumbnail: a host's 16-bit buffer that keeps a one-eighth-scale copy
// of what an embedded window shows, brought up to date for every rectangle
// the screen paints. The host sets one for an embedded window through the
// embedding layer; the buffer stays the host's.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

// What the thumbnail reads of its embedded window.
class ThumbnailWindow {
 public:
  virtual ~ThumbnailWindow() = default;
  // The platform window's rectangle on the screen, the document's scroll
  // position and its zoom in percent.
  virtual void GetThumbnailView(PixelRect* window, int32_t* scroll_x, int32_t* scroll_y,
                                int32_t* zoom) = 0;
};

class ScreenThumbnail {
 public:
  // Every row's first width x 2 bytes become 0xFF. Rows start at row x
  // stride rounded down to even.
  ScreenThumbnail(ThumbnailWindow* window, uint8_t* pixels, int32_t width, int32_t height,
                  int32_t stride);

  // After the screen (16-bit pixels) painted rect (screen coordinates).
  void Update(const uint8_t* screen, int32_t screen_width, int32_t screen_height,
              int32_t screen_stride, const PixelRect& rect);

  // For a window at (wx, wy), scrolled to (sx, sy), at zoom percent.
  static PixelRect ScreenToDocument(const PixelRect& rect, int32_t wx, int32_t wy, int32_t sx,
                                    int32_t sy, int32_t zoom);
  static PixelRect DocumentToScreen(const PixelRect& rect, int32_t wx, int32_t wy, int32_t sx,
                                    int32_t sy, int32_t zoom);
  // The mean of eight 16-bit pixels as the device computes it.
  static uint16_t Average(const uint16_t* pixels);

  ThumbnailWindow* Window() const { return window_; }

 private:
  ThumbnailWindow* window_;
  uint8_t* pixels_;
  int32_t width_;
  int32_t height_;
  int32_t stride_;
};
