// FrameBitmap: the software bitmap of an animated image's later frames. Each
// frame keeps its own depth (1, 4 or 8 bits through a palette, 15, 16, 24 or
// 32 bits) and rows are expanded to 32-bit pixels only when read. It answers
// the platform bitmap's calls without painting: no painter, no fill, no
// tile cache.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/display/bitmaps/row_convert.h"
#include "core/port/port_bitmap.h"

class FrameBitmap : public PortBitmap {
 public:
  // Images larger than this across or down are refused, so that sizes from
  // files never wrap the row arithmetic.
  static constexpr int32_t MAX_DIMENSION = 32767;

  // A ready bitmap, or null when memory runs out or the size or depth
  // cannot be stored. Depth 0 is 32 bits; transparency without alpha draws
  // the transparent index as nothing.
  static Own<FrameBitmap> Create(int32_t width, int32_t height, bool transparent, bool alpha,
                                 int32_t transparent_index, int32_t depth);
  // The bytes a frame of that size and depth is charged for; INT64_MAX for
  // one that cannot be made.
  static int64_t ByteSize(int32_t width, int32_t height, int32_t depth);

  FrameBitmap() = default;
  ~FrameBitmap() override = default;

  // Direct pixel access always; a palette when a depth was asked for.
  bool Supports(int32_t feature) override;
  uint8_t* GetPixels() override { return pixels.get(); }
  void ReleasePixels() override {}
  int32_t GetStride() override { return format.bytesPerRow; }
  // 0, or -1 for a row out of range or a store the row cannot go into.
  int32_t SetLine(const uint32_t* colors, int32_t row) override;
  int32_t SetLineIndexed(const uint8_t* indices, int32_t row) override;
  // Red, green and blue triples; at most the palette's entries are taken.
  // 0 without a palette.
  int32_t SetPalette(const uint8_t* entries, int32_t count) override;
  uint32_t GetTransparentColor() override { return uint32_t(transparentIndex); }
  // The stored row of a palette bitmap, as it is stored; 0 for other depths,
  // whose rows are longer than their width.
  int32_t GetLineIndexed(uint8_t* indices, int32_t row) override;
  // Every entry as red, green and blue; 0 without a palette.
  int32_t GetPalette(uint8_t* entries) override;
  int32_t Fill(const uint32_t*, bool, const PixelRect*) override { return 0; }
  int32_t GetLine(uint32_t* colors, int32_t row) override;
  int32_t GetWidth() override { return width; }
  int32_t GetHeight() override { return height; }
  int32_t GetBitsPerPixel() override { return format.bitsPerPixel; }
  bool IsTransparent() override { return usesTransparentIndex != 0; }
  // Whether a stored row had a pixel that is not opaque.
  bool HasAlpha() override { return alphaSeen != 0; }
  Status GetInitStatus() override { return status; }
  PortBitmap* GetTileCache(int32_t, int32_t) override { return nullptr; }
  void ReleaseTileCache(PortBitmap*) override {}

  const RowFormat& GetRowFormat() const { return format; }

 private:
  [[nodiscard]] Status Init(int32_t new_width, int32_t new_height, int32_t depth);
  uint8_t* Row(int32_t row) { return pixels.get() + size_t(row) * size_t(format.bytesPerRow); }

  RowFormat format;
  // -1 until made, 0 when ready, -2 when memory ran out.
  Status status{-1};
  Own<uint8_t[]> pixels;
  int32_t requestedDepth = 0;
  Own<uint8_t[]> palette;
  int32_t usesTransparentIndex = 0;
  int32_t alphaSeen = 0;
  int32_t transparentIndex = -1;
  int32_t width = 0;
  int32_t height = 0;
};
