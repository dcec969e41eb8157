/*
 * Copies the image row by row into a bitmap of its own, then makes one paint from that copy at
 * first use and gives it new transforms for each drawing.
 */
#include "core/canvas/canvas_pattern_data.h"

#include "core/graphics/raster/pattern_paint.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/port/port_bitmap.h"

CanvasPatternData::CanvasPatternData() = default;
CanvasPatternData::~CanvasPatternData() = default;

Status CanvasPatternData::SetImage(PortBitmap* image, int32_t repeat_x, int32_t repeat_y) {
  repeatX = repeat_x;
  repeatY = repeat_y;
  // The old pattern goes before anything can fail, so after an error GetPaint returns null instead
  // of painting the previous image.
  paint.reset();
  bitmap.reset();
  if (!image) return STATUS_ERROR;
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  PortBitmap* made = nullptr;
  RETURN_IF_ERROR(PortBitmap::Create(&made, w, h, true, false, 0, false, true));
  Own<PortBitmap> copy(made);
  Own<uint32_t[]> row = MakeOwnArray<uint32_t>(size_t(w > 0 ? w : 1));
  if (!row) return STATUS_NO_MEMORY;
  for (int32_t y = 0; y < h; ++y) {
    image->GetLine(row.get(), y);
    copy->SetLine(row.get(), y);
  }
  // Stored only once every row is copied; an early return frees the partial copy.
  bitmap = std::move(copy);
  return STATUS_OK;
}

PaintServer* CanvasPatternData::GetPaint(const VectorRasterizer& rasterizer, const AffineTransform& transform) {
  if (!bitmap) return nullptr;
  // A transform without an inverse paints nothing, but a paint made earlier is kept.
  AffineTransform inverse = transform;
  if (!inverse.Invert()) return nullptr;
  if (!paint && rasterizer.CreatePattern(&paint, bitmap.get(), false).IsError()) return nullptr;
  paint->spreadX = repeatX;
  paint->spreadY = repeatY;
  paint->outsideColor = 0;
  paint->SetTransforms(transform, inverse);
  return paint.get();
}
