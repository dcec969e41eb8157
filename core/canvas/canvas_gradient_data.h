// CanvasGradientData: a canvas gradient as the script made it (linear or
// radial, in user space) with its colour stops, and the paint made from it
// for the transform current at drawing time. The script's gradient object
// owns it; drawing states only refer to it. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/graphics/raster/affine_transform.h"

class GradientPaint;
class PaintServer;
class VectorRasterizer;

class CanvasGradientData {
 public:
  CanvasGradientData();
  ~CanvasGradientData();
  CanvasGradientData(const CanvasGradientData&) = delete;
  CanvasGradientData& operator=(const CanvasGradientData&) = delete;

  void SetLinear(float x0, float y0, float x1, float y1);
  // A larger first radius is stored swapped, its stops mirrored.
  void SetRadial(double x0, double y0, double r0, double x1, double y1, double r1);
  // colour as the script gives it (0xAABBGGRR); -1 for an offset outside
  // 0..1, -2 when the stops cannot grow (nothing changes then).
  [[nodiscard]] Status AddColorStop(double offset, uint32_t colour);
  // Null for no stops or a degenerate gradient; kept by this object.
  PaintServer* GetPaint(const VectorRasterizer& rasterizer, const AffineTransform& transform);

  float coords[6] = {};
  int32_t isRadial = 0;
  int32_t isReversed = 0;
  Own<float[]> stopOffsets;
  Own<uint32_t[]> stopColors;
  int32_t stopCount = 0;
  Own<GradientPaint> paint;
};
