/*
 * Makes altered copies of bitmaps: one with tint or alpha effects applied to each pixel, one with
 * the source repeated over a given area. Both functions return the source pointer itself when
 * there is nothing to do or a copy cannot be made, and otherwise a new bitmap that the caller must
 * release, so callers have to compare the pointers to know what they own. Each tries direct access
 * to the pixel memory first and falls back to reading and writing rows as 32-bit colours.
 */
#include "core/display/bitmaps/bitmap_effects.h"

#include <cstring>

#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/port/port_bitmap.h"

namespace {

// A copy larger than this is not made: the image is drawn as it is.
constexpr int64_t MAX_COPY_BYTES = int64_t{1} << 28;

// Caps the sum at the top: 200 + 170 = 370 gives 255 instead of wrapping to 114.
uint8_t Tint(uint32_t channel, int64_t add) {
  const int64_t v = channel + add;
  return uint8_t(v > 255 ? 255 : v);
}

// Byte 3 is alpha. The one amount is read on two scales: out of 255 for the tint, where 128 adds
// 4, 85 and 85, and as a percentage for alpha. Halving comes before scaling, so with both and an
// amount of 50, an alpha of 200 becomes 100 and then 50.
void ApplyToPixel(uint8_t* p, int32_t effects, int32_t amount) {
  if (effects & BITMAP_EFFECT_HALVE_ALPHA) p[3] = uint8_t(p[3] >> 1);
  if (effects & BITMAP_EFFECT_TINT) {
    p[0] = Tint(p[0], int64_t{8} * amount / 255);
    p[1] = Tint(p[1], int64_t{170} * amount / 255);
    p[2] = Tint(p[2], int64_t{170} * amount / 255);
  }
  if (effects & BITMAP_EFFECT_SCALE_ALPHA) {
    const int64_t a = int64_t{p[3]} * amount / 100;
    p[3] = uint8_t(a < 0 ? 0 : a > 255 ? 255 : a);
  }
}

// 15-bit pixels take two bytes, but 15 / 8 would give 1. Depths below 8 give 0, which keeps
// MakeTiledBitmap off its raw copy.
int32_t BytesPerPixel(PortBitmap* bitmap) {
  const int32_t bits = bitmap->GetBitsPerPixel();
  return bits == 15 ? 2 : bits / 8;
}

}  // namespace

PortBitmap* ApplyBitmapEffect(PortBitmap* bitmap, int32_t effects, int32_t amount) {
  if (effects == 0 || !bitmap || bitmap->GetHeight() <= 0 || bitmap->GetWidth() <= 0) {
    return bitmap;
  }
  const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  // The limit itself is allowed: 8192 x 8192 at four bytes a pixel is exactly 1 << 28 and is still
  // copied.
  if (int64_t{width} * height * 4 > MAX_COPY_BYTES) return bitmap;
  PortBitmap* made = nullptr;
  if (PortBitmap::Create(&made, width, height, true, false, 0, false, false) != STATUS_OK ||
      !made) {
    return bitmap;
  }
  // Owned from here, so each early return frees the copy; release() hands it to the caller.
  Own<PortBitmap> result(made);
  const int32_t wanted = BITMAP_EFFECT_TINT | BITMAP_EFFECT_HALVE_ALPHA | BITMAP_EFFECT_SCALE_ALPHA;
  Own<uint32_t[]> row = MakeOwnArray<uint32_t>(size_t(width));
  if (!row) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    return bitmap;
  }
  if (!(effects & wanted)) {
    // Nothing to copy: the new bitmap is blank, not whatever its memory held.
    for (int32_t y = 0; y < height; ++y) (void)result->SetLine(row.get(), y);
    return result.release();
  }

  // ApplyToPixel works on four-byte pixels, so both stores must be 32 bits deep before their
  // memory is touched directly.
  const bool direct = bitmap->GetBitsPerPixel() == 32 && result->GetBitsPerPixel() == 32 &&
                      bitmap->Supports(0) && result->Supports(0);
  if (direct) {
    uint8_t* from = bitmap->GetPixels();
    uint8_t* to = result->GetPixels();
    if (from && to) {
      for (int32_t y = 0; y < height; ++y) {
        // Each bitmap steps by its own stride, as the two may pad their rows differently.
        const uint8_t* in = from + size_t(y) * size_t(bitmap->GetStride());
        uint8_t* out = to + size_t(y) * size_t(result->GetStride());
        std::memcpy(out, in, size_t(width) * 4);
        for (int32_t x = 0; x < width; ++x) ApplyToPixel(out + size_t(x) * 4, effects, amount);
      }
      bitmap->ReleasePixels();
      result->ReleasePixels();
      result->OnPixelsChanged();
      return result.release();
    }
    // Only one of the two gave its pixels: it is released before the row path below uses the
    // bitmaps again.
    if (from) bitmap->ReleasePixels();
    if (to) result->ReleasePixels();
  }
  for (int32_t y = 0; y < height; ++y) {
    // A row that cannot be read becomes zeros. Its alpha stays 0 through halving and scaling, so
    // it comes out transparent.
    if (!bitmap->GetLine(row.get(), y)) std::memset(row.get(), 0, size_t(width) * 4);
    auto* bytes = reinterpret_cast<uint8_t*>(row.get());
    for (int32_t x = 0; x < width; ++x) ApplyToPixel(bytes + size_t(x) * 4, effects, amount);
    (void)result->SetLine(row.get(), y);
  }
  return result.release();
}

PortBitmap* MakeTiledBitmap(PortBitmap* bitmap, int32_t width, int32_t height) {
  if (!bitmap) return bitmap;
  const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return bitmap;
  if (int64_t{width} * height * 4 > MAX_COPY_BYTES) return bitmap;
  PortBitmap* made = nullptr;
  // The copy takes over the source's alpha and transparent colour, so see-through parts stay so in
  // each tile.
  if (PortBitmap::Create(&made, width, height, bitmap->HasAlpha(), bitmap->IsTransparent(),
                         bitmap->GetTransparentColor(), false, false) != STATUS_OK ||
      !made) {
    return bitmap;
  }
  Own<PortBitmap> result(made);
  // Raw rows copy only between stores of one depth.
  const int32_t bytes = BytesPerPixel(bitmap);
  if (bitmap->Supports(0) && result->Supports(0) && bytes > 0 && bytes == BytesPerPixel(made)) {
    uint8_t* from = bitmap->GetPixels();
    uint8_t* to = result->GetPixels();
    if (from && to) {
      const size_t run = size_t(w) * size_t(bytes);
      for (int32_t y = 0; y < height; ++y) {
        // Rows wrap around: with a source 4 high, row 9 of the result is copied from row 1.
        const uint8_t* in = from + size_t(y % h) * size_t(bitmap->GetStride());
        uint8_t* out = to + size_t(y) * size_t(result->GetStride());
        // The last copy is cut where the width is not a multiple.
        for (int64_t x = 0; x < width; x += w) {
          // With a source 3 wide and a result 8 wide, copies start at 0, 3 and 6, and the last
          // takes 2 pixels. x is 64-bit, so x + w cannot overflow near the largest width.
          const size_t n = x + w <= width ? run : size_t(width - x) * size_t(bytes);
          std::memcpy(out + size_t(x) * size_t(bytes), in, n);
        }
      }
      bitmap->ReleasePixels();
      result->ReleasePixels();
      result->OnPixelsChanged();
      return result.release();
    }
    if (from) bitmap->ReleasePixels();
    if (to) result->ReleasePixels();
  }
  // Otherwise row by row in 32-bit colours.
  Own<uint32_t[]> from = MakeOwnArray<uint32_t>(size_t(w));
  Own<uint32_t[]> to = MakeOwnArray<uint32_t>(size_t(width));
  if (!from || !to) return bitmap;
  for (int32_t y = 0; y < height; ++y) {
    // Unlike ApplyBitmapEffect, one unreadable row gives up the whole copy, and the caller gets
    // the source back.
    if (!bitmap->GetLine(from.get(), y % h)) return bitmap;
    for (int32_t x = 0; x < width; ++x) to[size_t(x)] = from[size_t(x % w)];
    (void)result->SetLine(to.get(), y);
  }
  return result.release();
}
