// The copies an image source keeps between a request and its release: the
// effect copy the display's converter made, and the tile that repeats a
// small bitmap to fill an area, so painting a tiled background does not
// draw a tiny bitmap hundreds of times.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/port/port_bitmap.h"

class ImageEffectCopy {
 public:
  // The held copy when there is one, else the display's copy of bitmap
  // (then held), else bitmap itself.
  PortBitmap* Get(PortBitmap* bitmap, int32_t effect_flags, int32_t amount);
  void Release() { copy_.reset(); }
  PortBitmap* Held() const { return copy_.get(); }

 private:
  Own<PortBitmap> copy_;
};

class ImageTileCopy {
 public:
  // Bitmaps of 4096 pixels or more are not tiled.
  static constexpr int64_t MAX_TILED_PIXELS = 4096;

  // The smallest whole multiples of the bitmap's size that are at least the
  // area's size capped at 64; false when the bitmap is not tiled.
  static bool TileSize(int32_t width, int32_t height, int32_t area_width, int32_t area_height, int32_t* tile_width,
                       int32_t* tile_height);

  // The kept tile when it is large enough, else a new one; the bitmap itself
  // when it is not tiled or no tile can be made.
  PortBitmap* Get(PortBitmap* bitmap, int32_t area_width, int32_t area_height);
  void Release() { tile_.reset(); }
  PortBitmap* Held() const { return tile_.get(); }

 private:
  Own<PortBitmap> tile_;
};
