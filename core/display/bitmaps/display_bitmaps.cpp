/*
 * Forwards the bitmap services to the code that does the work: effect and tiled copies go to free
 * functions, offscreen bitmaps to FrameBitmap.
 */
#include "core/display/bitmaps/display_bitmaps.h"

#include "core/display/bitmaps/bitmap_effects.h"
#include "core/display/bitmaps/frame_bitmap.h"

PortBitmap* DisplayBitmaps::ApplyBitmapEffect(PortBitmap* bitmap, int32_t effect_flags,
                                              int32_t amount) {
  // The leading :: picks the free function; without it the name would find this method again and
  // the call would never end.
  return ::ApplyBitmapEffect(bitmap, effect_flags, amount);
}

PortBitmap* DisplayBitmaps::MakeTiledBitmap(PortBitmap* bitmap, int32_t width, int32_t height) {
  return ::MakeTiledBitmap(bitmap, width, height);
}

PortBitmap* DisplayBitmaps::CreateOffscreenBitmap(int32_t width, int32_t height, bool transparent,
                                                  bool alpha, uint32_t transparent_index,
                                                  int32_t palette_bits) {
  // release() gives up ownership, so the caller must dispose of the bitmap; a failed Create comes
  // back as null.
  return FrameBitmap::Create(width, height, transparent, alpha, int32_t(transparent_index),
                             palette_bits)
      .release();
}

int64_t DisplayBitmaps::OffscreenBitmapSize(int32_t width, int32_t height, bool, bool,
                                            bool indexed) {
  return FrameBitmap::ByteSize(width, height, indexed ? 8 : 32);
}
