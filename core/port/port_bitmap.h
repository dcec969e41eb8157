// PortBitmap: the platform bitmap of decoded images, canvases, skins and
// offscreen layers. Its pixels are a software pixel store in one of three
// formats: 9 (palette indices) when indexed, else 0 (32-bit with per-pixel
// alpha, drawn in blend mode 2) when it has alpha or a transparent colour,
// else 3 (RGB565). Rows cross in 32-bit 0xAARRGGBB colours.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"

struct PixelBuffer;
class PortPainter;
class PortBitmap;

// Makes a bitmap as Create describes; the port installs one at start-up.
using PortBitmapMaker = Status (*)(PortBitmap** out, int32_t width, int32_t height, bool alpha, bool transparent,
                                   uint32_t transparent_color, bool indexed, bool check);

class PortBitmap {
 public:
  // Alpha: per-pixel alpha. Transparent: the bitmap has a transparent colour
  // (the palette index when indexed). Out is null unless the status is 0;
  // -2 when memory runs out, -9 before the port installed its maker.
  static Status Create(PortBitmap** out, int32_t width, int32_t height, bool alpha, bool transparent,
                       uint32_t transparent_color, bool indexed, bool check) {
    *out = nullptr;
    if (!maker_) return STATUS_NOT_SUPPORTED;
    const Status status = maker_(out, width, height, alpha, transparent, transparent_color, indexed, check);
    if (status.IsError()) *out = nullptr;
    return status;
  }
  static void SetMaker(PortBitmapMaker maker) { maker_ = maker; }
  // The bytes Create takes for a bitmap of that kind, in 64 bits.
  static int64_t GetByteCount(int32_t width, int32_t height, bool transparent, bool alpha, bool indexed) {
    const int64_t pixels = int64_t{width} * height;
    if (indexed) return pixels + 768;
    return pixels * (alpha || transparent ? 4 : 2);
  }

  virtual ~PortBitmap() = default;
  // 0 the store holds 32-bit 0xAARRGGBB words; 1 and 2 always; 3 not indexed.
  virtual bool Supports(int32_t feature) = 0;
  virtual PortBitmap* CreateTiledCopy(int32_t, int32_t) { return nullptr; }
  virtual uint8_t* GetPixels() = 0;
  virtual void ReleasePixels() = 0;
  virtual PortPainter* GetPainter() { return nullptr; }
  virtual void ReleasePainter() {}
  virtual int32_t GetStride() = 0;
  // 0, or -1 for a row out of range or a store it cannot write.
  virtual int32_t SetLine(const uint32_t* colors, int32_t row) = 0;
  virtual int32_t SetLineIndexed(const uint8_t* indices, int32_t row) = 0;
  // 1, or 0 when not indexed or count is above 256.
  virtual int32_t SetPalette(const uint8_t* entries, int32_t count) = 0;
  virtual uint32_t GetTransparentColor() = 0;
  virtual int32_t GetLineIndexed(uint8_t* indices, int32_t row) = 0;
  virtual int32_t GetPalette(uint8_t* entries) = 0;  // 768 bytes
  // The colour, or the transparent colour when use_transparent; the whole
  // bitmap when rect is null. 1.
  virtual int32_t Fill(const uint32_t* color, bool use_transparent, const PixelRect* rect) = 0;
  // 1 when the row exists and was converted, else 0.
  virtual int32_t GetLine(uint32_t* colors, int32_t row) = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  virtual int32_t GetBitsPerPixel() = 0;
  virtual bool IsTransparent() = 0;
  virtual bool HasAlpha() = 0;
  // Called after new pixels were copied in; nothing to do on this port.
  virtual void OnPixelsChanged() {}
  virtual int32_t SetConstantOpacity() { return 0; }
  virtual Status GetInitStatus() = 0;
  virtual PortBitmap* GetTileCache(int32_t times_x, int32_t times_y) = 0;
  virtual void ReleaseTileCache(PortBitmap* bitmap) = 0;

  PixelBuffer* GetPixelStore() const { return pixel_store_; }

 protected:
  PixelBuffer* pixel_store_ = nullptr;

 private:
  inline static PortBitmapMaker maker_ = nullptr;
};
