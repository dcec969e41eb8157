/*
 * Holds a gradient's geometry and its sorted colour stops, and builds a raster paint from them
 * when a drawing asks for one. Changing either drops the cached paint. Geometry has to be set
 * before stops are added, because each stop is mirrored as it goes in, by the flag SetRadial left.
 */
#include "core/canvas/canvas_gradient_data.h"

#include <cmath>
#include <utility>

#include "core/canvas/canvas_colors.h"
#include "core/graphics/raster/gradient_paint.h"
#include "core/graphics/raster/vector_rasterizer.h"

CanvasGradientData::CanvasGradientData() = default;
CanvasGradientData::~CanvasGradientData() = default;

void CanvasGradientData::SetLinear(float x0, float y0, float x1, float y1) {
  coords[0] = x0;
  coords[1] = y0;
  coords[2] = x1;
  coords[3] = y1;
  isRadial = 0;
  isReversed = 0;
  paint.reset();
}

void CanvasGradientData::SetRadial(double x0, double y0, double r0, double x1, double y1, double r1) {
  isRadial = 1;
  isReversed = 0;
  if (r0 > r1) {
    std::swap(r0, r1);
    isReversed = 1;
  }
  coords[0] = float(x0);
  coords[1] = float(y0);
  coords[2] = float(r0);
  coords[3] = float(x1);
  coords[4] = float(y1);
  coords[5] = float(r1);
  paint.reset();
}

Status CanvasGradientData::AddColorStop(double offset, uint32_t colour) {
  // Written as a negation so that NaN is refused too.
  if (!(offset >= 0 && offset <= 1)) return STATUS_ERROR;
  if (isReversed) offset = 1 - offset;
  const float at = float(offset);
  // Both arrays are filled before either replaces the old one, so running out of memory leaves the
  // stops as they were.
  Own<float[]> offsets = MakeOwnArray<float>(size_t(stopCount) + 1);
  Own<uint32_t[]> colours = MakeOwnArray<uint32_t>(size_t(stopCount) + 1);
  if (!offsets || !colours) return STATUS_NO_MEMORY;
  int32_t from = 0, to = 0;
  // Offsets stay ascending, and a stop goes after those equal to it: 0.5 added to 0, 0.5, 1 lands
  // at index 2.
  while (from < stopCount && stopOffsets[size_t(from)] <= at) {
    offsets[size_t(to)] = stopOffsets[size_t(from)];
    colours[size_t(to++)] = stopColors[size_t(from++)];
  }
  offsets[size_t(to)] = at;
  colours[size_t(to++)] = SwapRedBlue(colour);
  while (from < stopCount) {
    offsets[size_t(to)] = stopOffsets[size_t(from)];
    colours[size_t(to++)] = stopColors[size_t(from++)];
  }
  stopOffsets = std::move(offsets);
  stopColors = std::move(colours);
  ++stopCount;
  paint.reset();
  return STATUS_OK;
}

PaintServer* CanvasGradientData::GetPaint(const VectorRasterizer& rasterizer, const AffineTransform& transform) {
  if (stopCount == 0) return nullptr;
  if (!isRadial) {
    float x0 = coords[0], y0 = coords[1], x1 = coords[2], y1 = coords[3];
    if (x0 == x1 && y0 == y1) return nullptr;
    transform.TransformPoint(&x0, &y0);
    transform.TransformPoint(&x1, &y1);
    // The end points are now in device space, so the paint fits this transform only and is rebuilt
    // on each call; a pointer returned earlier dies here.
    paint.reset();
    if (rasterizer
            .CreateLinearGradient(&paint, x0, y0, x1, y1, uint32_t(stopCount), stopOffsets.get(), stopColors.get())
            .IsError()) {
      return nullptr;
    }
  } else {
    const float x0 = coords[0], y0 = coords[1], r0 = coords[2], x1 = coords[3], y1 = coords[4], r1 = coords[5];
    if (x0 == x1 && y0 == y1 && r0 == r1) return nullptr;
    // A gradient with no outer circle has nothing to paint.
    if (!(r1 > 0)) return nullptr;
    // Circles stay in user space, so one paint serves every transform until geometry or stops
    // change.
    if (!paint) {
      Own<float[]> scaled = MakeOwnArray<float>(size_t(stopCount));
      if (!scaled) return nullptr;
      for (int32_t i = 0; i < stopCount; ++i) {
        const float t = stopOffsets[size_t(i)];
        // The paint gets only the outer radius, so offsets are squeezed to begin at the inner one:
        // with r0 10 and r1 40, 0 becomes 0.25 and 0.5 becomes 0.625.
        scaled[size_t(i)] = t + (1 - t) * r0 / r1;
      }
      if (rasterizer
              .CreateRadialGradient(&paint, x0, y0, x1, y1, r1, uint32_t(stopCount), scaled.get(), stopColors.get())
              .IsError()) {
        return nullptr;
      }
    }
    AffineTransform inverse = transform;
    if (!inverse.Invert()) return nullptr;
    paint->SetTransforms(transform, inverse);
  }
  paint->spreadX = paint->spreadY = SPREAD_PAD;
  return paint.get();
}
