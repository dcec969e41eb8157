// PatternPaint: an image as a paint, sampled nearest or bilinear through
// the paint's fromDevice transform, with pad, none, repeat and reflect per
// axis. Bilinear sampling works on a premultiplied copy made once (an owned
// image is premultiplied in place); positions are 16.16 fixed point.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/graphics/raster/paint_server.h"

class PortBitmap;

class PatternPaint : public PaintServer {
 public:
  PatternPaint() = default;
  ~PatternPaint() override;
  PatternPaint(const PatternPaint&) = delete;
  PatternPaint& operator=(const PatternPaint&) = delete;

  // The bitmap's pixels when it gives 32-bit words directly, else a copy of
  // its rows; -2 when the copy cannot be made.
  Status SetBitmap(PortBitmap* bitmap, bool premultiplied);
  // Borrows the array, or with copy owns a copy of it.
  Status SetPixels(uint32_t* source, int32_t w, int32_t h, int32_t bytes_per_line, bool premultiplied, bool copy);
  // Premultiplies what a scaled drawing samples of (x0, y0)-(x1, y1),
  // inclusive, grown by a pixel.
  Status PremultiplyRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

  void FillSpan(uint32_t* row, int32_t y, int32_t x0, int32_t x1, const uint16_t* coverage, int32_t shift) override;
  bool IsPremultiplied() const override { return isPremultiplied; }

  uint32_t* pixels = nullptr;
  bool isPremultiplied = false;
  bool ownsPixels = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerLine = 0;
  PortBitmap* sourceBitmap = nullptr;

 private:
  void ReleaseImage();
  // Premultiplies the whole image, copying a borrowed one first; false when
  // the copy cannot be made.
  bool PremultiplyAll();
  uint32_t Texel(int32_t column, int32_t row) const {
    return *reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + int64_t{row} * bytesPerLine +
                                              4 * int64_t{column});
  }
};

uint32_t PremultiplyPixel(uint32_t c);
uint32_t UnpremultiplyPixel(uint32_t c);
