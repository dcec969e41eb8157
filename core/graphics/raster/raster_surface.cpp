#include "core/graphics/raster/raster_surface.h"

#include <algorithm>

#include "core/base/memory/core_alloc.h"

MemorySurface::~MemorySurface() { CoreFree(pixels_); }

Status MemorySurface::Allocate(int32_t width, int32_t height, int32_t format) {
  CoreFree(pixels_);
  pixels_ = nullptr;
  width_ = height_ = 0;
  if (width < 0 || height < 0) return STATUS_NO_MEMORY;
  const int64_t bytes = int64_t{width} * height * (format == SURFACE_ALPHA ? 1 : 4);
  if (bytes > INT32_MAX) return STATUS_NO_MEMORY;
  pixels_ = static_cast<uint8_t*>(CoreAlloc(static_cast<size_t>(std::max<int64_t>(bytes, 1))));
  if (!pixels_) return STATUS_NO_MEMORY;
  width_ = width;
  height_ = height;
  format_ = format;
  return STATUS_OK;
}

void MemorySurface::MarkDirty(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  dirtyX0 = std::min(dirtyX0, x0);
  dirtyX1 = std::max(dirtyX1, x1);
  dirtyY0 = std::min(dirtyY0, y0);
  dirtyY1 = std::max(dirtyY1, y1);
}
