// GradientPaint: linear and radial (with a focus) colour gradients over
// ascending stops, with pad, none, repeat and reflect spreads. Per pixel the
// work is integer: 16.16 colour indexes and 8-bit weights; the radial
// gradient carries its square root from pixel to pixel by a Newton step.
// A gradient without stops paints nothing.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/graphics/raster/paint_server.h"

// Composites straight colour c at coverage k onto *pixel.
void WritePaintPixel(uint32_t* pixel, uint32_t c, uint32_t k);
// c0 + ((c1 - c0) * w) / 256 per channel, two channels at a time.
uint32_t InterpolateColor(uint32_t c0, uint32_t c1, uint32_t w);

class GradientPaint : public PaintServer {
 public:
  GradientPaint() = default;
  ~GradientPaint() override;
  GradientPaint(const GradientPaint&) = delete;
  GradientPaint& operator=(const GradientPaint&) = delete;

  // The end points in device pixels.
  Status SetLinear(uint32_t count, float x1, float y1, float x2, float y2);
  // Centre, radius and focus in paint space.
  Status SetRadial(uint32_t count, float center_x, float center_y, float radius, float focus_x, float focus_y);
  void SetStop(uint32_t index, float offset, uint32_t color) {
    stopOffsets[index] = offset;
    stopColors[index] = color;
  }

  void FillSpan(uint32_t* row, int32_t y, int32_t x0, int32_t x1, const uint16_t* coverage, int32_t shift) override;
  bool IsPremultiplied() const override { return false; }

  uint32_t stopCount = 0;
  float* stopOffsets = nullptr;
  uint32_t* stopColors = nullptr;
  bool isLinear = true;
  float dirX = 0, dirY = 0, dirOffset = 0;
  float centerX = 0, centerY = 0, radius = 0, focusX = 0, focusY = 0;

 private:
  Status AllocateStops(uint32_t count);
  // The first stop at or after t, from the cursor on; prev and next are the
  // offsets around t.
  void FindInterval(float t, uint32_t* cursor, float* prev, float* next) const;
  void FillLinear(uint32_t* row, int32_t y, int32_t x0, int32_t x1, const uint16_t* coverage, int32_t shift);
  void FillRadial(uint32_t* row, int32_t y, int32_t x0, int32_t x1, const uint16_t* coverage, int32_t shift);
};
