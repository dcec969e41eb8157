// CanvasPatternData: a canvas pattern: a private copy of the image as it was
// when the pattern was made, its repeat on each axis, and the paint made
// from it. The script's pattern object owns it. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/graphics/raster/affine_transform.h"

class PaintServer;
class PatternPaint;
class PortBitmap;
class VectorRasterizer;

class CanvasPatternData {
 public:
  CanvasPatternData();
  ~CanvasPatternData();
  CanvasPatternData(const CanvasPatternData&) = delete;
  CanvasPatternData& operator=(const CanvasPatternData&) = delete;

  // Repeat codes: 2 repeat, 1 none. -1 without an image; the bitmap's own
  // failure or -2 when the copy cannot be made (the old copy is then gone).
  [[nodiscard]] Status SetImage(PortBitmap* image, int32_t repeat_x, int32_t repeat_y);
  PaintServer* GetPaint(const VectorRasterizer& rasterizer, const AffineTransform& transform);

  Own<PortBitmap> bitmap;
  int32_t repeatX = 2;
  int32_t repeatY = 2;
  Own<PatternPaint> paint;
};
