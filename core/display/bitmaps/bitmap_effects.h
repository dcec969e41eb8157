// Bitmap copies the image painting asks the display for: a tinted or faded
// copy, and a bitmap holding a small background image repeated, so that it
// is drawn a few times rather than hundreds. Both answer the bitmap they
// were given when they cannot make a new one; the caller then draws it
// unchanged.
//
// Core thread only.
#pragma once

#include <cstdint>

class PortBitmap;

// Effects, applied in this order: halve the alpha, tint toward yellow by
// amount / 255, scale the alpha by amount per cent.
inline constexpr int32_t BITMAP_EFFECT_TINT = 1;
inline constexpr int32_t BITMAP_EFFECT_HALVE_ALPHA = 4;
inline constexpr int32_t BITMAP_EFFECT_SCALE_ALPHA = 8;

// A new 32-bit bitmap with alpha the caller owns, or the bitmap itself.
PortBitmap* ApplyBitmapEffect(PortBitmap* bitmap, int32_t effects, int32_t amount);
// A new bitmap of width x height holding repeated copies (the sizes are
// multiples of the bitmap's), or the bitmap itself.
PortBitmap* MakeTiledBitmap(PortBitmap* bitmap, int32_t width, int32_t height);
