// Test double of the platform bitmap: a PortBitmap whose pixel store is a
// PixelBuffer in memory, with the platform's store formats and row
// conversions. It hands out no painter and keeps no tile cache. Install()
// makes it the maker behind PortBitmap::Create, which can be told to fail
// the Nth create as the port does when memory runs out.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/base/memory/own.h"
#include "core/graphics/raster/pixel_buffer.h"
#include "core/port/port_bitmap.h"

// Keeps the pixels in a PixelBuffer and converts whole rows between 32-bit colours and the stored
// format. Make chooses the format, allocates the store and sets the status to OK last; the row,
// fill and size methods use pixel_store_ without a null check, so they need a bitmap that came
// from Make. After Install, PortBitmap's creates run through MakeForPort, which counts them and
// hands the caller a bitmap to delete. The counters and the failure point are static, so tests in
// one process share them.
class MemoryBitmap : public PortBitmap {
 public:
  // Null when memory runs out.
  static Own<MemoryBitmap> Make(int32_t width, int32_t height, bool alpha, bool transparent,
                                uint32_t transparent_color, bool indexed) {
    Own<MemoryBitmap> bitmap = MakeOwn<MemoryBitmap>();
    if (!bitmap) return nullptr;
    bitmap->alpha_ = alpha;
    bitmap->transparent_ = transparent;
    bitmap->indexed_ = indexed;
    bitmap->transparent_color_ = transparent_color;
    // Indexed wins over the two alpha flags. Format 9 holds one palette index per pixel, 0 a
    // 32-bit colour and 3 a packed 5-6-5 colour, so alpha = false, transparent = true still gives
    // a 32-bit store.
    const uint32_t format = indexed ? 9 : alpha || transparent ? 0 : 3;
    bitmap->pixel_store_ = PixelBuffer::Create(width, height, format, indexed ? 256 : 0);
    // Leaving here destroys the half-made bitmap through its Own, so live_ drops back and a failed
    // Make does not count as a leak.
    if (!bitmap->pixel_store_) return nullptr;
    if (format == 0) bitmap->pixel_store_->blitMode = BLIT_ALPHA;
    // 768 bytes are 256 entries of three, so each index reads as white until SetPalette replaces
    // its entry.
    if (indexed) std::memset(bitmap->pixel_store_->palette, 0xFF, 768);
    bitmap->status_ = STATUS_OK;
    return bitmap;
  }

  MemoryBitmap() { ++live_; }
  ~MemoryBitmap() override {
    PixelBuffer::Destroy(&pixel_store_);
    --live_;
  }

  static void Install() { PortBitmap::SetMaker(&MakeForPort); }
  // From now on the Nth create answers -2 (0: none fails); counting restarts.
  static void FailNthCreate(int64_t n) {
    fail_at_ = n;
    creates_ = 0;
  }
  static int64_t Creates() { return creates_; }
  // Memory bitmaps not yet deleted, to show that every bitmap made was released.
  static int64_t Live() { return live_; }

  bool Supports(int32_t feature) override {
    switch (feature) {
      case 0: return pixel_store_->format == 0;
      case 1: case 2: return true;
      case 3: return !indexed_;
      default: return false;
    }
  }
  // Rows repeat down and across as the platform's tiled copy does.
  PortBitmap* CreateTiledCopy(int32_t width, int32_t height) override {
    // An indexed bitmap is refused because SetLine below cannot write format 9.
    if (indexed_ || width <= 0 || height <= 0) return nullptr;
    Own<MemoryBitmap> tile = Make(width, height, alpha_, transparent_, transparent_color_, false);
    Own<uint32_t[]> from = MakeOwnArray<uint32_t>(size_t(GetWidth()));
    Own<uint32_t[]> to = MakeOwnArray<uint32_t>(size_t(width));
    if (!tile || !from || !to) return nullptr;
    for (int32_t y = 0; y < height; ++y) {
      if (!GetLine(from.get(), y % GetHeight())) return nullptr;
      // Both axes wrap by remainder from the source's top left corner: with a source 3 wide and a
      // tile 7 wide the columns read 0 1 2 0 1 2 0.
      for (int32_t x = 0; x < width; ++x) to[x] = from[x % GetWidth()];
      (void)tile->SetLine(to.get(), y);
    }
    return tile.release();
  }
  // The caller gets the store itself, not a copy, so writes take effect at once and ReleasePixels
  // has nothing to write back.
  uint8_t* GetPixels() override { return pixel_store_->data; }
  void ReleasePixels() override {}
  PortPainter* GetPainter() override { return nullptr; }
  void ReleasePainter() override {}
  int32_t GetStride() override { return pixel_store_->stride; }

  // Answers 0 for success and -1 for failure, whereas GetLine, GetPalette and SetPalette answer 1
  // and 0.
  int32_t SetLine(const uint32_t* colors, int32_t row) override {
    if (row < 0 || row >= GetHeight()) return -1;
    uint8_t* to = Row(row);
    for (int32_t x = 0; x < GetWidth(); ++x) {
      const uint32_t c = colors[x];
      if (pixel_store_->format == 0) {
        std::memcpy(to + 4 * x, &c, 4);
      } else if (pixel_store_->format == 3) {
        // Keeps the top 5, 6 and 5 bits of red, green and blue and drops alpha: 0xFF123456 gives
        // 2, 13 and 10, packed as 0x11AA, which GetLine reads back as 0xFF103450.
        const uint16_t v = uint16_t(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
        std::memcpy(to + 2 * x, &v, 2);
      } else {
        return -1;
      }
    }
    return 0;
  }
  int32_t SetLineIndexed(const uint8_t* indices, int32_t row) override {
    if (!indexed_ || row < 0 || row >= GetHeight()) return -1;
    // Copies a full stride, padding included, so indices must hold that many bytes; GetLineIndexed
    // hands back only the width.
    std::memcpy(Row(row), indices, size_t(pixel_store_->stride));
    return 0;
  }
  int32_t SetPalette(const uint8_t* entries, int32_t count) override {
    if (!indexed_ || count < 0 || count > 256) return 0;
    // Entries from count upwards keep their old colours. Each entry is red, green, blue, the order
    // in which GetLine reads them.
    std::memcpy(pixel_store_->palette, entries, size_t(count) * 3);
    return 1;
  }
  uint32_t GetTransparentColor() override { return transparent_color_; }
  int32_t GetLineIndexed(uint8_t* indices, int32_t row) override {
    if (row < 0 || row >= GetHeight() || pixel_store_->format != 9) return 0;
    std::memcpy(indices, Row(row), size_t(GetWidth()));
    return 1;
  }
  int32_t GetPalette(uint8_t* entries) override {
    if (!pixel_store_->palette) return 0;
    std::memcpy(entries, pixel_store_->palette, 768);
    return 1;
  }
  int32_t Fill(const uint32_t* color, bool use_transparent, const PixelRect* rect) override {
    if (!color && !use_transparent) return 1;
    // A bitmap not made transparent is cleared to 0, and the colour it was made with is lost:
    // GetTransparentColor answers 0 from then on. When use_transparent is set, color is ignored
    // and may be null.
    if (use_transparent && !transparent_) transparent_color_ = 0;
    const uint32_t value = use_transparent ? transparent_color_ : *color;
    PixelRect area = rect ? *rect : pixel_store_->bounds;
    // Clipping to the bounds first keeps PixelAddress and the fill inside the store when the
    // caller's rectangle reaches past an edge.
    PixelRect::Intersection(&area, area, pixel_store_->bounds);
    LineFillFn fill = PixelFormat::GetFillFn(pixel_store_);
    for (int32_t y = area.y; y < area.Bottom(); ++y) {
      int32_t stride;
      fill(pixel_store_->PixelAddress(area.x, y, &stride), area.width, value);
    }
    return 1;
  }
  int32_t GetLine(uint32_t* colors, int32_t row) override {
    if (row < 0 || row >= GetHeight()) return 0;
    const uint8_t* from = Row(row);
    for (int32_t x = 0; x < GetWidth(); ++x) {
      uint32_t c = 0;
      if (pixel_store_->format == 0) {
        std::memcpy(&c, from + 4 * x, 4);
      } else if (pixel_store_->format == 3) {
        uint16_t v;
        std::memcpy(&v, from + 2 * x, 2);
        c = 0xFF000000u | uint32_t(v >> 11) << 19 | uint32_t((v >> 5) & 0x3F) << 10 | uint32_t(v & 0x1F) << 3;
      } else if (pixel_store_->format == 9) {
        const uint8_t* entry = pixel_store_->palette + 3 * from[x];
        // For an indexed bitmap transparent_color_ is a palette index, not a colour; pixels with
        // that index read as 0, and others are opaque.
        c = (transparent_ && from[x] == transparent_color_)
                ? 0
                : 0xFF000000u | uint32_t(entry[0]) << 16 | uint32_t(entry[1]) << 8 | entry[2];
      }
      colors[x] = c;
    }
    return 1;
  }
  int32_t GetWidth() override { return pixel_store_->width; }
  int32_t GetHeight() override { return pixel_store_->height; }
  int32_t GetBitsPerPixel() override { return pixel_store_->bytesPerPixel * 8; }
  bool IsTransparent() override { return transparent_; }
  bool HasAlpha() override { return alpha_; }
  Status GetInitStatus() override { return status_; }
  PortBitmap* GetTileCache(int32_t, int32_t) override { return nullptr; }
  void ReleaseTileCache(PortBitmap*) override {}

 private:
  static Status MakeForPort(PortBitmap** out, int32_t width, int32_t height, bool alpha, bool transparent,
                            uint32_t transparent_color, bool indexed, bool) {
    *out = nullptr;
    // The count goes up before the comparison, so the first create is number 1 and a fail_at_ of 0
    // never matches. Only that one create fails; later ones have passed the number.
    if (++creates_ == fail_at_) return STATUS_NO_MEMORY;
    *out = Make(width, height, alpha, transparent, transparent_color, indexed).release();
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }

  inline static int64_t fail_at_ = 0;
  inline static int64_t creates_ = 0;
  inline static int64_t live_ = 0;

  // The product is taken in 64 bits so that a large row times the stride cannot overflow. The row
  // is not checked here; callers do that first.
  uint8_t* Row(int32_t row) { return pixel_store_->data + int64_t{row} * pixel_store_->stride; }

  bool alpha_ = false;
  bool transparent_ = false;
  bool indexed_ = false;
  uint32_t transparent_color_ = 0;
  Status status_ = STATUS_ERROR;
};
