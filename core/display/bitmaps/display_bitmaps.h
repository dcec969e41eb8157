// DisplayBitmaps: the display's bitmap services for images: effect copies,
// tiled copies and the frame bitmaps of animations. Installed at start-up.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/graphics/images/display_bitmap_helpers.h"

class DisplayBitmaps : public DisplayBitmapHelpers {
 public:
  PortBitmap* ApplyBitmapEffect(PortBitmap* bitmap, int32_t effect_flags, int32_t amount) override;
  PortBitmap* MakeTiledBitmap(PortBitmap* bitmap, int32_t width, int32_t height) override;
  // A frame bitmap: of the palette depth when one is given, else 32 bits.
  PortBitmap* CreateOffscreenBitmap(int32_t width, int32_t height, bool transparent, bool alpha,
                                    uint32_t transparent_index, int32_t palette_bits) override;
  int64_t OffscreenBitmapSize(int32_t width, int32_t height, bool transparent, bool alpha,
                              bool indexed) override;
};
