// DisplayBitmapHelpers: the display's bitmap services that images use (effect
// copies, tiling by the display, the offscreen bitmaps of animation frames).
// The display stands above the images, so it installs its helpers here at
// start-up; with none installed every request gets its "cannot" answer.
//
// Core thread only.
#pragma once

#include <cstdint>

class PortBitmap;

class DisplayBitmapHelpers {
 public:
  virtual ~DisplayBitmapHelpers() = default;
  // The same bitmap when the flags ask for nothing or the bitmap cannot take
  // the effect (also when memory runs out), else a new 32-bit bitmap the
  // caller owns.
  virtual PortBitmap* ApplyBitmapEffect(PortBitmap* bitmap, int32_t effect_flags, int32_t amount) = 0;
  // A new bitmap holding the bitmap repeated to that size, or the same bitmap.
  virtual PortBitmap* MakeTiledBitmap(PortBitmap* bitmap, int32_t width, int32_t height) = 0;
  // A new bitmap the caller owns, or null.
  virtual PortBitmap* CreateOffscreenBitmap(int32_t width, int32_t height, bool transparent, bool alpha,
                                            uint32_t transparent_index, int32_t palette_bits) = 0;
  // The bytes CreateOffscreenBitmap takes for that kind, in 64 bits.
  virtual int64_t OffscreenBitmapSize(int32_t width, int32_t height, bool transparent, bool alpha,
                                      bool indexed) = 0;

  static void Install(DisplayBitmapHelpers* helpers) { installed_ = helpers; }
  static DisplayBitmapHelpers* Get() { return installed_; }

 private:
  inline static DisplayBitmapHelpers* installed_ = nullptr;
};
