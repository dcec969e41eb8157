// PixelBuffer: a block of pixels in one of the pixel formats with the state
// the software painter needs to draw into it (clip, fill colour) and the
// blend information that says how its pixels are transferred when it is the
// source of a copy. Platform bitmaps keep their pixels in one; views copy,
// scale and scroll through it. Sub-buffers share their parent's pixels.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/port/pixel_format.h"
#include "core/port/pixel_rect.h"

struct PixelBuffer : BlendInfo {
  uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  int32_t bytesPerPixel = 0;
  PixelRect clip;    // always inside bounds
  PixelRect bounds;  // the part of the block that may be touched
  // Where this buffer's (0, 0) lies in the outermost buffer it was cut from;
  // text drawing, which works on the outermost buffer, adds it.
  int32_t originX = 0;
  int32_t originY = 0;
  // The platform's text surface of the outermost buffer, or null; sub-buffers
  // carry it along.
  void* textSurface = nullptr;

  // Fills out over someone else's memory; answers the bytes per pixel.
  static int32_t Init(int32_t width, int32_t height, int32_t stride, uint32_t format, uint8_t* data,
                      uint8_t* palette, PixelBuffer* out);
  // A buffer owning its pixels (and 3 bytes a palette entry when
  // palette_entries is not 0); null when memory runs out or the size cannot
  // be held.
  static PixelBuffer* Create(int32_t width, int32_t height, uint32_t format, int32_t palette_entries);
  static void Destroy(PixelBuffer** buffer);

  // No range check.
  uint8_t* PixelAddress(int32_t x, int32_t y, int32_t* out_stride) const;
  PixelBuffer* ReleasePixelAddress() { return this; }

  void SetFillColor(uint32_t color) { fillColor = color; }
  // The part of rect inside bounds; the zero rectangle when none is.
  void SetClip(const PixelRect& rect);
  // out shares these pixels, its (0, 0) at (rect.x, rect.y) of this buffer.
  void MakeSubBuffer(const PixelRect& rect, PixelBuffer* out) const;

  // Copies the rect-sized area of source whose top left is (sx, sy) to rect,
  // clipped to this buffer's clip and the source's size.
  void Blit(const PixelBuffer& source, const BlendInfo* source_info, int32_t source_stride,
            const PixelRect& rect, int32_t sx, int32_t sy);
  void BlitFrom(const PixelBuffer& source, const PixelRect& rect, int32_t sx, int32_t sy) {
    Blit(source, &source, source.stride, rect, sx, sy);
  }
  // Nearest-neighbour scaling of source_rect onto rect; no source pixel
  // outside the source is read.
  void StretchBlit(const PixelBuffer& source, const BlendInfo* source_info, int32_t source_stride,
                   const PixelRect& rect, const PixelRect& source_rect);
  void StretchBlitFrom(const PixelBuffer& source, const PixelRect& rect, const PixelRect& source_rect) {
    StretchBlit(source, &source, source.stride, rect, source_rect);
  }
  // Moves the picture inside rect by (dx, dy): rect receives the pixels at
  // rect moved by (-dx, -dy). Only pixels inside the clip are written.
  void Scroll(const PixelRect& rect, int32_t dx, int32_t dy);
};
