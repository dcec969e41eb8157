// RasterSurface: a rectangle of pixels the vector rasterizer draws into or
// reads as a mask: 32-bit straight-alpha 0xAARRGGBB words (format 0) or 8-bit
// alpha values (format 1), rows top to bottom. MemorySurface owns its pixels.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class PatternPaint;
class PortBitmap;

inline constexpr int32_t SURFACE_ARGB = 0;
inline constexpr int32_t SURFACE_ALPHA = 1;

class RasterSurface {
 public:
  virtual ~RasterSurface() = default;
  virtual RasterSurface* Self() { return this; }
  // Copies w by h pixels from (sx, sy) to (tx, ty) of the bitmap; 0 for w or
  // h means the whole source. -1 when the rectangle does not fit.
  virtual Status CopyToBitmap(PortBitmap* bitmap, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t tx,
                              int32_t ty) = 0;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  virtual int32_t GetFormat() const = 0;
  // The surface's pixels as a pattern, made on first use and kept by the
  // surface; -1 for an 8-bit surface.
  virtual Status GetPattern(PatternPaint** out) = 0;
  // Widens the box of what was drawn (inclusive edges).
  virtual void MarkDirty(int32_t x0, int32_t x1, int32_t y0, int32_t y1) = 0;
  virtual uint8_t* GetPixels() = 0;
  virtual int32_t GetBytesPerLine() const = 0;

  // Placement when the surface serves as a mask: target pixel (x, y) reads
  // pixel (x - offsetX, y - offsetY).
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  // Everything drawn so far; empty (x0 > x1) at first.
  int32_t dirtyX0 = INT32_MAX;
  int32_t dirtyX1 = 0;
  int32_t dirtyY0 = INT32_MAX;
  int32_t dirtyY1 = 0;
};

// The copy into a bitmap that every surface uses.
Status CopyPixelsToBitmap(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line,
                          PortBitmap* bitmap, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t tx, int32_t ty);

class MemorySurface : public RasterSurface {
 public:
  MemorySurface();
  ~MemorySurface() override;
  MemorySurface(const MemorySurface&) = delete;
  MemorySurface& operator=(const MemorySurface&) = delete;

  // Replaces the pixels by an array of undefined contents; -2 when memory
  // runs out or the size cannot be held (the old array is gone either way).
  Status Allocate(int32_t width, int32_t height, int32_t format);

  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  int32_t GetFormat() const override { return format_; }
  Status GetPattern(PatternPaint** out) override;
  Status CopyToBitmap(PortBitmap* bitmap, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t tx,
                      int32_t ty) override;
  void MarkDirty(int32_t x0, int32_t x1, int32_t y0, int32_t y1) override;
  uint8_t* GetPixels() override { return pixels_; }
  int32_t GetBytesPerLine() const override { return format_ == SURFACE_ALPHA ? width_ : 4 * width_; }

 private:
  uint8_t* pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t format_ = SURFACE_ARGB;
  Own<PatternPaint> pattern_;
};

// A surface over a platform bitmap: its own 32-bit pixels when it gives
// them directly, else a 32-bit copy written back when the surface goes.
class BitmapSurface : public RasterSurface {
 public:
  BitmapSurface();
  ~BitmapSurface() override;
  BitmapSurface(const BitmapSurface&) = delete;
  BitmapSurface& operator=(const BitmapSurface&) = delete;

  // -2 when the copy cannot be made.
  Status Attach(PortBitmap* bitmap);

  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  int32_t GetFormat() const override { return SURFACE_ARGB; }
  Status GetPattern(PatternPaint** out) override;
  Status CopyToBitmap(PortBitmap* target, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t tx,
                      int32_t ty) override;
  void MarkDirty(int32_t, int32_t, int32_t, int32_t) override {}
  uint8_t* GetPixels() override { return pixels_; }
  int32_t GetBytesPerLine() const override { return bytesPerLine_; }
  bool IsDirect() const { return isDirect_; }

 private:
  void Release();

  PortBitmap* bitmap_ = nullptr;
  uint8_t* pixels_ = nullptr;
  int32_t bytesPerLine_ = 0;
  bool isDirect_ = false;
  Own<PatternPaint> pattern_;
};
