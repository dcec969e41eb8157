// WinPortBitmap: the port's platform bitmap. Its pixels are a software pixel
// store (format 9 when indexed, else 0 when it has alpha or a transparent
// colour, else 3); it converts rows to and from 0xAARRGGBB colours, keeps a
// palette for indexed images, hands out a painter bound to its pixels and
// keeps one tiled copy of itself for repeated backgrounds. Install() makes
// it the maker behind PortBitmap::Create.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/port/port_bitmap.h"

class WinPortBitmap : public PortBitmap {
 public:
  static void Install() { PortBitmap::SetMaker(&Make); }
  static Status Make(PortBitmap** out, int32_t width, int32_t height, bool alpha, bool transparent,
                     uint32_t transparent_color, bool indexed, bool check);

  WinPortBitmap() = default;
  ~WinPortBitmap() override;

  // -1 for a size of 0 or less, -2 when memory runs out or the size cannot
  // be held.
  [[nodiscard]] Status Init(int32_t width, int32_t height, bool alpha, bool transparent,
                            uint32_t transparent_color, bool indexed, bool check);
  // A new store of the bitmap's size; the old one goes.
  [[nodiscard]] Status AllocatePixels(uint32_t format, int32_t palette_entries);

  bool Supports(int32_t feature) override;
  PortBitmap* CreateTiledCopy(int32_t width, int32_t height) override;
  uint8_t* GetPixels() override;
  void ReleasePixels() override {}
  PortPainter* GetPainter() override;
  void ReleasePainter() override;
  int32_t GetStride() override;
  int32_t SetLine(const uint32_t* colors, int32_t row) override;
  int32_t SetLineIndexed(const uint8_t* indices, int32_t row) override;
  int32_t SetPalette(const uint8_t* entries, int32_t count) override;
  uint32_t GetTransparentColor() override { return transparent_color_; }
  int32_t GetLineIndexed(uint8_t* indices, int32_t row) override;
  int32_t GetPalette(uint8_t* entries) override;
  int32_t Fill(const uint32_t* color, bool use_transparent, const PixelRect* rect) override;
  int32_t GetLine(uint32_t* colors, int32_t row) override;
  int32_t GetWidth() override { return width_; }
  int32_t GetHeight() override { return height_; }
  int32_t GetBitsPerPixel() override;
  bool IsTransparent() override { return transparent_; }
  bool HasAlpha() override { return alpha_; }
  Status GetInitStatus() override { return init_status_; }
  PortBitmap* GetTileCache(int32_t times_x, int32_t times_y) override;
  void ReleaseTileCache(PortBitmap* bitmap) override;

 private:
  uint8_t* Row(int32_t row) const;

  int32_t width_ = 0;
  int32_t height_ = 0;
  bool transparent_ = false;
  bool alpha_ = false;
  bool indexed_ = false;
  uint32_t transparent_color_ = 0;
  Own<BitmapPainter> painter_;
  Own<PortBitmap> tile_cache_;
  Status init_status_ = STATUS_ERROR;
};
