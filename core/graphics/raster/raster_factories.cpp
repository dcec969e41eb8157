// The factories of the vector rasterizer's surfaces and paints.
#include <cstring>

#include "core/graphics/raster/gradient_paint.h"
#include "core/graphics/raster/pattern_paint.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/port/port_bitmap.h"

// The bitmap must fit within the rasterizer's width and height; an equal size passes. The surface
// keeps a plain pointer to it and uses it again in its destructor, so the bitmap must outlive the
// surface.
Status VectorRasterizer::CreateBitmapSurface(Own<BitmapSurface>* out, PortBitmap* bitmap) const {
  out->reset();
  if (!bitmap || bitmap->GetWidth() < 0 || bitmap->GetHeight() < 0 || uint32_t(bitmap->GetWidth()) > width ||
      uint32_t(bitmap->GetHeight()) > height) {
    return STATUS_ERROR;
  }
  Own<BitmapSurface> surface = MakeOwn<BitmapSurface>();
  if (!surface) return STATUS_NO_MEMORY;
  // On failure the local owner frees the surface and out stays empty.
  RETURN_IF_ERROR(surface->Attach(bitmap));
  *out = std::move(surface);
  return STATUS_OK;
}

Status VectorRasterizer::CreateMemorySurface(Own<MemorySurface>* out, int32_t w, int32_t h) const {
  out->reset();
  Own<MemorySurface> surface = MakeOwn<MemorySurface>();
  if (!surface) return STATUS_NO_MEMORY;
  // A zero w or h is replaced on its own by the rasterizer's size: w 0 and h 20 in a 100 by 50
  // rasterizer give 100 by 20.
  RETURN_IF_ERROR(surface->Allocate(w ? w : int32_t(width), h ? h : int32_t(height), SURFACE_ARGB));
  *out = std::move(surface);
  return STATUS_OK;
}

Status VectorRasterizer::CreateClearedSurface(Own<MemorySurface>* out, bool argb, int32_t w, int32_t h) const {
  out->reset();
  Own<MemorySurface> surface = MakeOwn<MemorySurface>();
  if (!surface) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(surface->Allocate(w ? w : int32_t(width), h ? h : int32_t(height), argb ? SURFACE_ARGB : SURFACE_ALPHA));
  // Allocate leaves the contents undefined, so they are zeroed here for either format.
  std::memset(surface->GetPixels(), 0, size_t(surface->GetBytesPerLine()) * size_t(surface->GetHeight()));
  *out = std::move(surface);
  return STATUS_OK;
}

Status VectorRasterizer::CreateLinearGradient(Own<GradientPaint>* out, float x1, float y1, float x2, float y2,
                                              uint32_t count, const float* offsets, const uint32_t* colors) const {
  out->reset();
  Own<GradientPaint> paint = MakeOwn<GradientPaint>();
  if (!paint) return STATUS_NO_MEMORY;
  // The count goes in before the first SetStop. Both offsets and colors must hold count entries.
  RETURN_IF_ERROR(paint->SetLinear(count, x1, y1, x2, y2));
  for (uint32_t i = 0; i < count; ++i) paint->SetStop(i, offsets[i], colors[i]);
  *out = std::move(paint);
  return STATUS_OK;
}

Status VectorRasterizer::CreateRadialGradient(Own<GradientPaint>* out, float fx, float fy, float cx, float cy,
                                              float r, uint32_t count, const float* offsets,
                                              const uint32_t* colors) const {
  out->reset();
  Own<GradientPaint> paint = MakeOwn<GradientPaint>();
  if (!paint) return STATUS_NO_MEMORY;
  // SetRadial takes (cx, cy, r) ahead of (fx, fy), the reverse of this method's own order. All are
  // floats, so a swap would compile unnoticed.
  RETURN_IF_ERROR(paint->SetRadial(count, cx, cy, r, fx, fy));
  for (uint32_t i = 0; i < count; ++i) paint->SetStop(i, offsets[i], colors[i]);
  *out = std::move(paint);
  return STATUS_OK;
}

Status VectorRasterizer::CreatePattern(Own<PatternPaint>* out, PortBitmap* bitmap, bool premultiplied) const {
  out->reset();
  // A null bitmap is refused before anything is allocated.
  if (!bitmap) return STATUS_ERROR;
  Own<PatternPaint> paint = MakeOwn<PatternPaint>();
  if (!paint) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(paint->SetBitmap(bitmap, premultiplied));
  *out = std::move(paint);
  return STATUS_OK;
}
