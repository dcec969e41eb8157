// VectorRasterizer: fills paths and rectangles into raster surfaces (32-bit
// ARGB or 8-bit alpha), anti-aliased by counting the points of a regular
// sample grid inside each pixel under the non-zero or even-odd rule, and
// composites each row of coverage with a solid colour or a paint server.
// Floats are touched once per edge and once per edge per pixel row; the work
// per sample and per pixel is integer.
//
// Between calls the first coverage row, the sample grid and the edge
// buckets are clear (zero, zero, -1). Core thread only; one fill at a time.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/graphics/raster/affine_transform.h"
#include "core/graphics/raster/paint_server.h"
#include "core/graphics/raster/raster_surface.h"
#include "core/graphics/raster/vector_path.h"

struct RasterEdge {
  float x;      // in x samples, at the first sub-scanline of the row being filled
  float step;   // x samples per sub-scanline
  int32_t first;
  uint32_t last;  // inclusive; bit 31 set for an upward segment
  int32_t next;
};

// x of the segment (x0, y0, x1, y1) at height y.
float SegmentXAtY(const float* segment, float y, float slope);

// Colour (r, g, b) with the alpha over the pixel dst.
uint32_t BlendArgb(uint32_t r, uint32_t g, uint32_t b, uint32_t alpha, uint32_t dst);

class GradientPaint;
class PatternPaint;
class PortBitmap;
class RasterFilter;
class BlendFilter;
class BlurFilter;
class ConvolveFilter;
class MorphologyFilter;
class DisplacementFilter;
class ColorFilter;
class LightingFilter;
struct LightingRecord;

class VectorRasterizer {
 public:
  static constexpr uint32_t UPWARD = 0x80000000u;
  static constexpr int32_t MAX_QUALITY = 8;

  VectorRasterizer() = default;
  ~VectorRasterizer();
  VectorRasterizer(const VectorRasterizer&) = delete;
  VectorRasterizer& operator=(const VectorRasterizer&) = delete;

  // -2 when memory runs out; the old buffers then stay.
  Status Init(uint32_t width, uint32_t height, int32_t quality);
  // Null unless the surface fits the size given to Init.
  void SetTarget(RasterSurface* surface);
  void SetClip(float x, float y, float w, float h);
  void SetColor(uint32_t argb) {
    color = argb;
    paint = nullptr;
  }
  void SetPaint(PaintServer* server) { paint = server; }

  // -1 without a target or its pixels, -2 when the edge table cannot grow.
  Status FillPath(VectorPath* path, RasterSurface* mask);
  Status FillRect(int32_t x, int32_t y, int32_t w, int32_t h, RasterSurface* mask);
  Status ClearRect(float x, float y, float w, float h, uint32_t argb, const AffineTransform* transform);

  // Composites coverage[x0 .. x1] of row y; with a mask the span narrows to
  // the pixels it lets through (x0 > x1 when none).
  Status BlendSpan(int32_t y, int32_t* x0, int32_t* x1, RasterSurface* mask);
  // Moves a w by n block of the target's 32-bit pixels by (dx, dy); both
  // rectangles are clipped to the target.
  Status MoveBlock(int32_t x, int32_t y, int32_t w, int32_t n, int32_t dx, int32_t dy);
  // Runs the filter in place on the target within the rectangle, clipped to
  // the target; -1 without a target or its pixels.
  Status ApplyFilter(RasterFilter* filter, int32_t x, int32_t y, int32_t w, int32_t h);

  // The objects the drawing code works with, made here; out is null on
  // failure (-2 when memory runs out, the initialiser's status otherwise).
  // -1 for a missing bitmap or one larger than this rasterizer.
  Status CreateBitmapSurface(Own<BitmapSurface>* out, PortBitmap* bitmap) const;
  // 0 for w or h takes this rasterizer's size.
  Status CreateMemorySurface(Own<MemorySurface>* out, int32_t w, int32_t h) const;
  // All bytes 0: 32-bit transparent black when argb, else 8-bit.
  Status CreateClearedSurface(Own<MemorySurface>* out, bool argb, int32_t w, int32_t h) const;
  Status CreateLinearGradient(Own<GradientPaint>* out, float x1, float y1, float x2, float y2, uint32_t count,
                              const float* offsets, const uint32_t* colors) const;
  // Focus first, then centre and radius.
  Status CreateRadialGradient(Own<GradientPaint>* out, float fx, float fy, float cx, float cy, float r,
                              uint32_t count, const float* offsets, const uint32_t* colors) const;
  Status CreatePattern(Own<PatternPaint>* out, PortBitmap* bitmap, bool premultiplied) const;
  // The raster filters (filters/); out is null on failure.
  Status CreateBlendFilter(Own<BlendFilter>* out, int32_t mode) const;
  Status CreateOpacityFilter(Own<BlendFilter>* out, uint8_t opacity) const;
  Status CreateArithmeticFilter(Own<BlendFilter>* out, float k1, float k2, float k3, float k4) const;
  Status CreateBlurFilter(Own<BlurFilter>* out, float std_dev_x, float std_dev_y, int32_t edge_mode) const;
  // -1 for a kernel SetKernel refuses or a target outside the kernel.
  Status CreateConvolveFilter(Own<ConvolveFilter>* out, const float* values, int32_t order_x, int32_t order_y,
                              int32_t target_x, int32_t target_y, float divisor, float bias, int32_t edge_mode,
                              int32_t preserve_alpha) const;
  Status CreateMorphologyFilter(Own<MorphologyFilter>* out, int32_t op, int32_t radius_x, int32_t radius_y,
                                bool wrap) const;
  // Selectors 0, 1, 2 read red, green, blue; any other alpha. -1 without a map.
  Status CreateDisplacementFilter(Own<DisplacementFilter>* out, RasterSurface* map, float scale, int32_t x_selector,
                                  int32_t y_selector) const;
  // Copies *matrix, or points a null *matrix at the filter's own for the
  // caller to fill.
  Status CreateColorMatrixFilter(Own<ColorFilter>* out, float** matrix) const;
  Status CreateLuminanceFilter(Own<ColorFilter>* out) const;
  // Per channel (red, green, blue, alpha): function type, parameters, count.
  Status CreateComponentTransferFilter(Own<ColorFilter>* out, int32_t type_r, const float* params_r, int32_t count_r,
                                       int32_t type_g, const float* params_g, int32_t count_g, int32_t type_b,
                                       const float* params_b, int32_t count_b, int32_t type_a,
                                       const float* params_a, int32_t count_a) const;
  // sRGB (0) to linear light (1) or back; -1 for any other pair.
  Status CreateColorSpaceFilter(Own<ColorFilter>* out, int32_t from, int32_t to) const;
  // A distant light's vector towards it, or a point light's position.
  Status CreateDistantLightFilter(Own<LightingFilter>* out, const LightingRecord& record, float x, float y,
                                  float z) const;
  Status CreatePointLightFilter(Own<LightingFilter>* out, const LightingRecord& record, float x, float y,
                                float z) const;
  Status CreateSpotLightFilter(Own<LightingFilter>* out, const LightingRecord& record, float x, float y, float z,
                               float points_at_x, float points_at_y, float points_at_z, float spot_exponent,
                               float cone_degrees) const;

  uint32_t width = 0;
  uint32_t height = 0;
  float clipX0 = 0, clipX1 = 0, clipY0 = 0, clipY1 = 0;
  uint32_t color = 0;
  PaintServer* paint = nullptr;
  bool evenOdd = false;
  bool blendOver = true;
  int32_t quality = 4;
  uint32_t dirtyX0 = 0, dirtyY0 = 0, dirtyX1 = 0, dirtyY1 = 0;
  RasterSurface* target = nullptr;

  // For tests of the invariants between calls.
  bool BuffersAreClear() const;

 private:
  // The mask when it may be used for the target, else null.
  RasterSurface* UsableMask(RasterSurface* mask) const;
  void ResolveRow(int32_t row, int32_t* active);
  void WidenDirty(int32_t x0, int32_t x1, int32_t y);

  RasterEdge* edges_ = nullptr;
  uint32_t edgeCapacity_ = 0;
  uint16_t* coverage_ = nullptr;  // two rows of width entries
  uint16_t* sampleGrid_ = nullptr;  // 16 x 16
  int32_t* rowEdgeHeads_ = nullptr;
  int32_t* columnEdgeHeads_ = nullptr;

  // Working values of one FillPath.
  int32_t firstColumn_ = 0, lastColumn_ = 0;
  int32_t firstSampleColumn_ = 0, lastSampleColumn_ = 0;
  RasterSurface* mask_ = nullptr;
};
