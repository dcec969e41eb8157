// Test double of the display's bitmap helpers. Its effect is visible: the
// copy has every colour inverted (alpha kept), so a test can tell a copy
// from the bitmap; flags 0 ask for nothing. Tiles and offscreen bitmaps are
// memory bitmaps, and the Nth offscreen bitmap can be made to fail.
#pragma once

#include <cstdint>

#include "core/graphics/images/display_bitmap_helpers.h"
#include "core/graphics/testing/memory_bitmap.h"

class TestBitmapHelpers : public DisplayBitmapHelpers {
 public:
  TestBitmapHelpers() { DisplayBitmapHelpers::Install(this); }
  ~TestBitmapHelpers() override { DisplayBitmapHelpers::Install(nullptr); }

  PortBitmap* ApplyBitmapEffect(PortBitmap* bitmap, int32_t effect_flags, int32_t) override {
    ++effects;
    if (effect_flags == 0) return bitmap;
    return Repeat(bitmap, bitmap->GetWidth(), bitmap->GetHeight(), 0x00FFFFFFu);
  }
  PortBitmap* MakeTiledBitmap(PortBitmap* bitmap, int32_t width, int32_t height) override {
    ++tiles;
    return Repeat(bitmap, width, height, 0);
  }
  PortBitmap* CreateOffscreenBitmap(int32_t width, int32_t height, bool transparent, bool alpha,
                                    uint32_t transparent_index, int32_t palette_bits) override {
    if (++offscreens == fail_offscreen_at) return nullptr;
    return MemoryBitmap::Make(width, height, alpha, transparent, transparent_index, palette_bits > 0).release();
  }
  int64_t OffscreenBitmapSize(int32_t width, int32_t height, bool transparent, bool alpha, bool indexed) override {
    return PortBitmap::GetByteCount(width, height, transparent, alpha, indexed);
  }

  int64_t effects = 0;
  int64_t tiles = 0;
  int64_t offscreens = 0;
  int64_t fail_offscreen_at = 0;

 private:
  // A 32-bit copy repeating the bitmap, its colours xored with flip; the
  // bitmap itself when memory runs out, as the display answers.
  static PortBitmap* Repeat(PortBitmap* bitmap, int32_t width, int32_t height, uint32_t flip) {
    Own<MemoryBitmap> copy = MemoryBitmap::Make(width, height, true, false, 0, false);
    Own<uint32_t[]> from = MakeOwnArray<uint32_t>(size_t(bitmap->GetWidth()));
    Own<uint32_t[]> to = MakeOwnArray<uint32_t>(size_t(width));
    if (!copy || !from || !to) return bitmap;
    for (int32_t y = 0; y < height; ++y) {
      if (!bitmap->GetLine(from.get(), y % bitmap->GetHeight())) return bitmap;
      for (int32_t x = 0; x < width; ++x) to[x] = from[x % bitmap->GetWidth()] ^ flip;
      (void)copy->SetLine(to.get(), y);
    }
    return copy.release();
  }
};
