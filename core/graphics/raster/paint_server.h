// PaintServer: what fills a span with something other than a solid colour
// (gradients and image patterns). The rasterizer hands it one row of
// coverage; it computes its colour at each covered pixel and composites it
// onto the destination row itself. Colours are straight-alpha 0xAARRGGBB.
#pragma once

#include <cstdint>

#include "core/graphics/raster/affine_transform.h"

// Spread methods, per axis.
inline constexpr int32_t SPREAD_PAD = 0;
inline constexpr int32_t SPREAD_NONE = 1;  // outside the paint's domain: outsideColor
inline constexpr int32_t SPREAD_REPEAT = 2;
inline constexpr int32_t SPREAD_REFLECT = 3;

class PaintServer {
 public:
  virtual ~PaintServer() = default;
  // Composites pixels x0 to x1 (inclusive) of device row y with the alpha
  // coverage[x] >> shift; row and coverage are indexed by device x.
  virtual void FillSpan(uint32_t* row, int32_t y, int32_t x0, int32_t x1, const uint16_t* coverage,
                        int32_t shift) = 0;
  virtual void SetTransforms(const AffineTransform& to_device, const AffineTransform& from_device) {
    toDevice = to_device;
    fromDevice = from_device;
  }
  virtual bool IsPremultiplied() const = 0;

  // Folded into the coverage by the rasterizer before FillSpan.
  uint8_t opacity = 255;
  int32_t spreadX = SPREAD_PAD;
  int32_t spreadY = SPREAD_PAD;
  int32_t filter = 1;  // 1 bilinear, 0 nearest
  AffineTransform toDevice;
  AffineTransform fromDevice;  // device pixel space to paint space
  uint32_t outsideColor = 0;
};
