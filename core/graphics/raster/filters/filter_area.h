// FilterArea: the clipped rectangle one filter application works on, with the
// row addressing of its input and its destination, shared by every raster
// filter. An input whose rows are narrower than four bytes a pixel is an
// 8-bit alpha surface and reads as alpha-only pixels.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/base/status/status.h"
#include "core/graphics/raster/raster_filter.h"

struct FilterArea {
  const uint8_t* input = nullptr;
  int32_t inputBytesPerLine = 0;
  int32_t inputWidth = 0;
  int32_t inputHeight = 0;
  bool inputIsAlpha = false;  // one byte a pixel
  bool alphaOnly = false;
  uint8_t* output = nullptr;
  int32_t outputBytesPerLine = 0;
  int32_t srcX = 0, srcY = 0, dstX = 0, dstY = 0, width = 0, height = 0;

  // The input pixel at absolute input position (x, y), alpha-only when asked.
  uint32_t Input(int32_t x, int32_t y) const {
    const uint8_t* row = input + int64_t{y} * inputBytesPerLine;
    if (inputIsAlpha) return uint32_t{row[x]} << 24;
    uint32_t p;
    std::memcpy(&p, row + int64_t{x} * 4, 4);
    return alphaOnly ? p & 0xFF000000u : p;
  }
  // Rectangle-relative forms.
  uint32_t Src(int32_t x, int32_t y) const { return Input(srcX + x, srcY + y); }
  uint32_t* DstRow(int32_t y) const {
    return reinterpret_cast<uint32_t*>(output + int64_t{dstY + y} * outputBytesPerLine) + dstX;
  }
  uint32_t Dst(int32_t x, int32_t y) const {
    uint32_t p;
    std::memcpy(&p, DstRow(y) + x, 4);
    return p;
  }
  void SetDst(int32_t x, int32_t y, uint32_t p) const { std::memcpy(DstRow(y) + x, &p, 4); }
};

// Clips (x, y, w, h) to the filter's input and to the destination; -1 when
// there is no input, no destination or nothing left.
[[nodiscard]] Status PrepareFilterArea(const RasterFilter& filter, uint8_t* pixels, int32_t width, int32_t height,
                                       int32_t bytes_per_line, int32_t x, int32_t y, int32_t w, int32_t h,
                                       bool use_offset, FilterArea* area);

// Pixel channel helpers on 0xAARRGGBB words.
inline uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 255u; }
inline uint32_t PackPixel(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
// (c × (a + 1)) >> 8, and 0 for a = 0.
inline uint32_t Premultiply(uint32_t c, uint32_t a) { return a ? (c * (a + 1)) >> 8 : 0; }
// c × a / 255 rounded: for the filters that sum many premultiplied values,
// where truncating each would darken the sum.
inline uint32_t PremultiplyRounded(uint32_t c, uint32_t a) { return (c * a + 127) / 255; }
inline uint32_t PremultiplyPixel(uint32_t p) {
  const uint32_t a = p >> 24;
  return PackPixel(a, Premultiply(Channel(p, 16), a), Premultiply(Channel(p, 8), a), Premultiply(Channel(p, 0), a));
}
inline int32_t ClampByte(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : int32_t(v); }
// (int)(v + 0.5) clamped to 0..255; anything not a number gives 0.
inline uint32_t RoundToByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint32_t(int32_t(v + 0.5f));
}
