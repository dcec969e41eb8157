// RasterSurface: a rectangle of pixels the vector rasterizer draws into or
// reads as a mask: 32-bit straight-alpha 0xAARRGGBB words (format 0) or 8-bit
// alpha values (format 1), rows top to bottom. MemorySurface owns its pixels.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

inline constexpr int32_t SURFACE_ARGB = 0;
inline constexpr int32_t SURFACE_ALPHA = 1;

class RasterSurface {
 public:
  virtual ~RasterSurface() = default;
  virtual RasterSurface* Self() { return this; }
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  virtual int32_t GetFormat() const = 0;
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

class MemorySurface : public RasterSurface {
 public:
  MemorySurface() = default;
  ~MemorySurface() override;
  MemorySurface(const MemorySurface&) = delete;
  MemorySurface& operator=(const MemorySurface&) = delete;

  // Replaces the pixels by an array of undefined contents; -2 when memory
  // runs out or the size cannot be held (the old array is gone either way).
  Status Allocate(int32_t width, int32_t height, int32_t format);

  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  int32_t GetFormat() const override { return format_; }
  void MarkDirty(int32_t x0, int32_t x1, int32_t y0, int32_t y1) override;
  uint8_t* GetPixels() override { return pixels_; }
  int32_t GetBytesPerLine() const override { return format_ == SURFACE_ALPHA ? width_ : 4 * width_; }

 private:
  uint8_t* pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t format_ = SURFACE_ARGB;
};
