// RasterFilter: the base of every raster filter: which 32-bit image it reads
// (borrowed from a raster surface), at which offset, and how a rectangle is
// clipped to that image and to the destination.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class RasterSurface;

class RasterFilter {
 public:
  RasterFilter() = default;
  virtual ~RasterFilter() = default;
  // Works in place on the destination pixels within (x, y, w, h).
  virtual Status Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x,
                       int32_t y, int32_t w, int32_t h) = 0;

  // Back to no input and no offset.
  void Construct() {
    inputPixels = nullptr;
    inputWidth = inputHeight = inputBytesPerLine = 0;
    alphaOnly = false;
    inputOffsetX = inputOffsetY = 0;
  }
  void SetInput(RasterSurface* surface, bool alpha_only);
  void SetInputOffset(int32_t dx, int32_t dy) {
    inputOffsetX = dx;
    inputOffsetY = dy;
  }
  // Clips the source rectangle to the input and the destination rectangle
  // to (0, 0, dst_width, dst_height), on all four sides: 0 when a non-empty
  // rectangle remains, -1 otherwise (the values may have changed).
  int32_t ClipToInput(int32_t* src_x, int32_t* src_y, int32_t* dst_x, int32_t* dst_y, int32_t* width,
                      int32_t* height, int32_t dst_width, int32_t dst_height, bool use_offset) const;

  uint8_t* inputPixels = nullptr;
  int32_t inputWidth = 0;
  int32_t inputHeight = 0;
  int32_t inputBytesPerLine = 0;
  bool alphaOnly = false;
  int32_t inputOffsetX = 0;
  int32_t inputOffsetY = 0;
};
