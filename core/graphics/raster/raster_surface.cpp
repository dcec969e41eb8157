/*
 * Gives the rasterizer pixels to draw into, in memory of its own or over a platform bitmap, and
 * copies them out to bitmaps. A bitmap that offers 32-bit pixels is drawn into directly; for
 * others Attach reads the lines into a copy and Release writes them back, so the drawing reaches
 * the bitmap when the surface is destroyed or attached again. Both surfaces lend their pixels to a
 * cached pattern, which has to be dropped whenever those pixels are replaced.
 */
#include "core/graphics/raster/raster_surface.h"

#include <algorithm>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/graphics/raster/pattern_paint.h"
#include "core/port/port_bitmap.h"

namespace {

bool Direct32(PortBitmap* bitmap) { return bitmap->Supports(0) && bitmap->GetBitsPerPixel() == 32; }

// The surface's pattern, made and given the pixels on first use.
Status MakePattern(Own<PatternPaint>* pattern, uint8_t* pixels, int32_t width, int32_t height,
                   int32_t bytes_per_line, PatternPaint** out) {
  *out = nullptr;
  // A cached pattern is returned as it is, without looking at the arguments again. It is stored
  // only after SetPixels succeeds, so a failed call can be repeated.
  if (!*pattern) {
    Own<PatternPaint> made = MakeOwn<PatternPaint>();
    if (!made) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(made->SetPixels(reinterpret_cast<uint32_t*>(pixels), width, height, bytes_per_line, false, false));
    *pattern = std::move(made);
  }
  *out = pattern->get();
  return STATUS_OK;
}

}  // namespace

Status CopyPixelsToBitmap(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line,
                          PortBitmap* bitmap, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t tx, int32_t ty) {
  if (w == 0) w = width;
  if (h == 0) h = height;
  if (w < 0 || h < 0 || sx < 0 || sy < 0 || tx < 0 || ty < 0) return STATUS_ERROR;
  // The sums are made in 64 bits so that a large sx plus w cannot wrap round and pass the test.
  if (int64_t{sx} + w > width || int64_t{sy} + h > height || int64_t{tx} + w > bitmap->GetWidth() ||
      int64_t{ty} + h > bitmap->GetHeight()) {
    return STATUS_ERROR;
  }
  if (Direct32(bitmap)) {
    uint8_t* to = bitmap->GetPixels();
    if (!to) return STATUS_ERROR;
    const int64_t stride = bitmap->GetStride();
    for (int32_t row = 0; row < h; ++row) {
      std::memcpy(to + (int64_t{ty} + row) * stride + 4 * int64_t{tx},
                  pixels + (int64_t{sy} + row) * bytes_per_line + 4 * int64_t{sx}, size_t(w) * 4);
    }
    bitmap->ReleasePixels();
    return STATUS_OK;
  }
  // SetLine takes a whole bitmap row. When the copy covers part of a row, the row is read first
  // and patched, so that the pixels beside the copied area survive.
  const bool partial = tx != 0 || w != bitmap->GetWidth();
  uint32_t* line = nullptr;
  if (partial) {
    // The line holds a full row of the target bitmap, not just w pixels, because GetLine fills all
    // of it.
    line = static_cast<uint32_t*>(CoreAlloc(size_t(std::max(bitmap->GetWidth(), 1)) * 4));
    if (!line) return STATUS_NO_MEMORY;
  }
  for (int32_t row = 0; row < h; ++row) {
    const uint8_t* from = pixels + (int64_t{sy} + row) * bytes_per_line + 4 * int64_t{sx};
    if (partial) {
      (void)bitmap->GetLine(line, ty + row);
      std::memcpy(line + tx, from, size_t(w) * 4);
      (void)bitmap->SetLine(line, ty + row);
    } else {
      (void)bitmap->SetLine(reinterpret_cast<const uint32_t*>(from), ty + row);
    }
  }
  CoreFree(line);
  return STATUS_OK;
}

MemorySurface::MemorySurface() = default;

MemorySurface::~MemorySurface() { CoreFree(pixels_); }

Status MemorySurface::Allocate(int32_t width, int32_t height, int32_t format) {
  // The old array, pattern and size go before the checks, so a failed call leaves an empty 0 by 0
  // surface. Dropping the pattern matters because it reads the freed pixels.
  CoreFree(pixels_);
  pixels_ = nullptr;
  pattern_.reset();
  width_ = height_ = 0;
  if (width < 0 || height < 0) return STATUS_NO_MEMORY;
  const int64_t bytes = int64_t{width} * height * (format == SURFACE_ALPHA ? 1 : 4);
  // 30000 by 20000 pixels need 2.4 billion bytes in 32-bit format and are refused, while the same
  // size in alpha format needs 600 million and passes.
  if (bytes > INT32_MAX) return STATUS_NO_MEMORY;
  // At least one byte is asked for, so a surface of no area still has a pixel pointer.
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

Status MemorySurface::GetPattern(PatternPaint** out) {
  *out = nullptr;
  // Patterns are made from 32-bit words, which an alpha surface does not hold.
  if (format_ == SURFACE_ALPHA) return STATUS_ERROR;
  return MakePattern(&pattern_, pixels_, width_, height_, 4 * width_, out);
}

Status MemorySurface::CopyToBitmap(PortBitmap* bitmap, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t tx,
                                   int32_t ty) {
  if (format_ == SURFACE_ALPHA) return STATUS_ERROR;
  return CopyPixelsToBitmap(pixels_, width_, height_, 4 * width_, bitmap, w, h, sx, sy, tx, ty);
}

BitmapSurface::BitmapSurface() = default;

BitmapSurface::~BitmapSurface() {
  // Writes the copy back or hands the direct pixels back, so the bitmap must still exist here.
  Release();
  pattern_.reset();
}

void BitmapSurface::Release() {
  if (!bitmap_) return;
  if (isDirect_) {
    bitmap_->ReleasePixels();
  } else if (pixels_) {
    // Every row is written back, whether or not it was drawn into.
    for (int32_t y = 0; y < bitmap_->GetHeight(); ++y) {
      (void)bitmap_->SetLine(reinterpret_cast<const uint32_t*>(pixels_ + int64_t{y} * bytesPerLine_), y);
    }
    CoreFree(pixels_);
  }
  bitmap_ = nullptr;
  pixels_ = nullptr;
  isDirect_ = false;
}

Status BitmapSurface::Attach(PortBitmap* bitmap) {
  // The previous bitmap must receive its pixels before bitmap_ and pixels_ are overwritten.
  Release();
  pattern_.reset();  // it would read the old pixels
  bitmap_ = bitmap;
  if (Direct32(bitmap)) {
    pixels_ = bitmap->GetPixels();
    bytesPerLine_ = bitmap->GetStride();
    isDirect_ = true;
    return STATUS_OK;
  }
  const int64_t bytes = int64_t{bitmap->GetWidth()} * bitmap->GetHeight() * 4;
  if (bytes > INT32_MAX || bytes < 0) {
    // bitmap_ is cleared so that a later Release has nothing to write back and the size reads as 0
    // by 0.
    bitmap_ = nullptr;
    return STATUS_NO_MEMORY;
  }
  pixels_ = static_cast<uint8_t*>(CoreAlloc(static_cast<size_t>(std::max<int64_t>(bytes, 4))));
  if (!pixels_) {
    bitmap_ = nullptr;
    return STATUS_NO_MEMORY;
  }
  bytesPerLine_ = 4 * bitmap->GetWidth();
  isDirect_ = false;
  for (int32_t y = 0; y < bitmap->GetHeight(); ++y) {
    (void)bitmap->GetLine(reinterpret_cast<uint32_t*>(pixels_ + int64_t{y} * bytesPerLine_), y);
  }
  return STATUS_OK;
}

int32_t BitmapSurface::GetWidth() const { return bitmap_ ? bitmap_->GetWidth() : 0; }
int32_t BitmapSurface::GetHeight() const { return bitmap_ ? bitmap_->GetHeight() : 0; }

Status BitmapSurface::GetPattern(PatternPaint** out) {
  return MakePattern(&pattern_, pixels_, GetWidth(), GetHeight(), bytesPerLine_, out);
}

Status BitmapSurface::CopyToBitmap(PortBitmap* target, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t tx,
                                   int32_t ty) {
  // No pixels are held before a successful Attach.
  if (!pixels_) return STATUS_ERROR;
  return CopyPixelsToBitmap(pixels_, GetWidth(), GetHeight(), bytesPerLine_, target, w, h, sx, sy, tx, ty);
}
