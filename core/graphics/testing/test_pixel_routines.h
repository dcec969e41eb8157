// Test double of the platform's row routines: formats 0 (0xAARRGGBB words)
// and 3 (RGB565) in the copy and per-pixel alpha modes, with the platform's
// integer rounding, installed for the lifetime of the object.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/port/pixel_format.h"

namespace test_pixels {

// Copies, scales, fills and inverts rows of two pixel formats with plain loops over single pixels.
// TestPixelRoutines registers itself with PixelFormat when built, and its getters answer pointers
// to these functions, or null for a format outside the two. Copying and scaling both go through
// TransferPixel, which picks a conversion or a blend from the modes of source and destination.
// Pixels are read and written by memcpy, so row addresses need no alignment.
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

inline int32_t Channel(uint32_t color, int shift) { return static_cast<int32_t>((color >> shift) & 0xFF); }
// The shift rounds down, so an alpha of 255 is not symmetric: 0 towards 255 stops at 254, while
// 255 towards 0 arrives at 0.
inline int32_t BlendChannel(int32_t d, int32_t s, int32_t a) { return d + (((s - d) * a) >> 8); }

inline uint16_t To565(uint32_t c) {
  return static_cast<uint16_t>(((Channel(c, 16) >> 3) << 11) | ((Channel(c, 8) >> 2) << 5) | (Channel(c, 0) >> 3));
}
inline uint32_t From565(uint16_t v) {
  return 0xFF000000u | (uint32_t{(v >> 11) & 0x1Fu} << 19) | (uint32_t{(v >> 5) & 0x3Fu} << 10) |
         (uint32_t{v & 0x1Fu} << 3);
}

// Source pixel s over destination word d; keeps_alpha composites d's alpha.
inline uint32_t Over32(uint32_t d, uint32_t s, bool keeps_alpha) {
  int32_t a = Channel(s, 24);
  if (a == 0) return d;
  int32_t da = Channel(d, 24);
  int32_t f = a;
  uint32_t alpha = d & 0xFF000000u;
  if (keeps_alpha) {
    // A fully transparent destination has no colour worth mixing in, so the source is taken whole.
    if (da == 0) return (s & 0x00FFFFFFu) | (uint32_t(a) << 24);
    // f is the source's share of the combined alpha, in 256ths. With a = 64 and da = 64 it is
    // 16384 / 129 = 127, about half, and the new alpha is 64 + 48 = 112. Once the alphas add up to
    // 255 or more, f is simply a.
    f = (a * 256) / (a + da >= 255 ? 256 : a + da + 1);
    alpha = uint32_t(da + (((256 - da) * a) >> 8)) << 24;
  }
  uint32_t out = alpha;
  for (int shift = 0; shift <= 16; shift += 8) {
    out |= uint32_t(BlendChannel(Channel(d, shift), Channel(s, shift), f)) << shift;
  }
  return out;
}

inline uint16_t Over565(uint16_t d, uint32_t s) {
  int32_t a = Channel(s, 24);
  if (a == 0) return d;
  // Opaque pixels skip the blend because it falls short at 255: a channel of 8 over 0 would come
  // out as 7 and lose its bit in the 5-bit field.
  if (a == 255) return To565(s);
  int32_t green = BlendChannel((d >> 3) & 0xFC, Channel(s, 8), a);
  int32_t red = BlendChannel(((d >> 11) & 0x1F) * 8, Channel(s, 16), a);
  // Blue is blended straight in its 5-bit field: the shift by 11 is the 8 of the alpha and the 3
  // of the widening in one step, with the same result as for red. The mask drops the red and green
  // bits that came along with d.
  int32_t blue = (d + (((Channel(s, 0) - (d & 0x1F) * 8) * a) >> 11)) & 0x1F;
  return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | blue);
}

// One destination pixel from one source pixel in the source's mode; false
// for a mode the double does not know.
inline bool TransferPixel(uint8_t* to, const uint8_t* from, const BlendInfo* source, const BlendInfo* destination) {
  const bool blend = source->blitMode == BLIT_ALPHA;
  if (source->blitMode != BLIT_COPY && !blend) return false;
  if (blend && source->format == 3) return false;  // 16-bit sources carry no alpha
  if (destination->format == 0) {
    uint32_t s = source->format == 0 ? Load32(from) : From565(Load16(from));
    // The destination's mode decides only what happens to its alpha: in alpha mode it is
    // composited, otherwise kept. Without a blend the source word, alpha included, replaces it.
    Store32(to, blend && source->format == 0 ? Over32(Load32(to), s, destination->blitMode == BLIT_ALPHA) : s);
    return true;
  }
  if (source->format == 3) {
    Store16(to, Load16(from));
    return true;
  }
  uint32_t s = Load32(from);
  Store16(to, blend ? Over565(Load16(to), s) : To565(s));
  return true;
}

inline int32_t CopyRow(uint8_t* to, const uint8_t* from, int32_t count, const BlendInfo* source,
                       const BlendInfo* destination) {
  const int32_t to_bytes = PixelFormat::BytesPerPixel(destination->format);
  const int32_t from_bytes = PixelFormat::BytesPerPixel(source->format);
  // A count of 0 asks whether the modes are supported; one trial pixel on a scratch buffer gives
  // the answer and the caller's rows stay untouched.
  if (count == 0) {
    uint8_t scratch[4] = {};
    return TransferPixel(scratch, scratch, source, destination) ? 1 : 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    // The refusal depends on formats and modes alone, so it comes at the first pixel, before
    // anything is written.
    if (!TransferPixel(to + i * to_bytes, from + i * from_bytes, source, destination)) return 0;
  }
  return 1;
}

inline void ScaleRow(uint8_t* to, const uint8_t* from, int32_t count, int64_t position, int64_t step,
                     const BlendInfo* source, const BlendInfo* destination) {
  const int32_t to_bytes = PixelFormat::BytesPerPixel(destination->format);
  const int32_t from_bytes = PixelFormat::BytesPerPixel(source->format);
  BlendInfo mode = *source;
  // Scaling converts in the modes it does not handle.
  if (mode.blitMode != BLIT_ALPHA || source->format == 3) mode.blitMode = BLIT_COPY;
  for (int32_t i = 0; i < count; ++i) {
    // Position and step are 16.16 fixed point: from position 0 a step of 0x8000 reads source
    // pixels 0 0 1 1, and 0x18000 reads 0 1 3 4. Nothing is clamped, so the caller must keep the
    // last index inside the source row.
    TransferPixel(to + i * to_bytes, from + ((position + i * step) >> 16) * from_bytes, &mode, destination);
  }
}

inline void Fill32(uint8_t* to, int32_t count, uint32_t color) {
  for (int32_t i = 0; i < count; ++i) Store32(to + 4 * i, color);
}
inline void Fill565(uint8_t* to, int32_t count, uint32_t color) {
  for (int32_t i = 0; i < count; ++i) Store16(to + 2 * i, To565(color));
}
inline void Invert32(uint8_t* to, int32_t count) {
  // Only the colour bits flip, so alpha stays and a second call restores the row.
  for (int32_t i = 0; i < count; ++i) Store32(to + 4 * i, Load32(to + 4 * i) ^ 0x00FFFFFFu);
}
inline void Invert565(uint8_t* to, int32_t count) {
  for (int32_t i = 0; i < count; ++i) Store16(to + 2 * i, static_cast<uint16_t>(~Load16(to + 2 * i)));
}

}  // namespace test_pixels

class TestPixelRoutines : public PixelRoutineTable {
 public:
  TestPixelRoutines() : previous_(PixelFormat::Installed()) { PixelFormat::Install(this); }
  // Puts back the table found at construction, so nested objects must end in reverse order of
  // their creation.
  ~TestPixelRoutines() override { PixelFormat::Install(previous_); }
  TestPixelRoutines(const TestPixelRoutines&) = delete;
  TestPixelRoutines& operator=(const TestPixelRoutines&) = delete;

  LineCopyFn GetCopyFn(uint32_t destination_format, uint32_t source_format) override {
    // One function serves all pairs because the formats are looked up per call; an unsupported
    // mode shows only when CopyRow runs.
    return Known(destination_format) && Known(source_format) ? &test_pixels::CopyRow : nullptr;
  }
  LineScaleFn GetScaleFn(uint32_t destination_format, uint32_t source_format) override {
    return Known(destination_format) && Known(source_format) ? &test_pixels::ScaleRow : nullptr;
  }
  LineFillFn GetFillFn(uint32_t format) override {
    return format == 0 ? &test_pixels::Fill32 : format == 3 ? &test_pixels::Fill565 : nullptr;
  }
  LineInvertFn GetInvertFn(uint32_t format) override {
    return format == 0 ? &test_pixels::Invert32 : format == 3 ? &test_pixels::Invert565 : nullptr;
  }

 private:
  static bool Known(uint32_t format) { return format == 0 || format == 3; }
  PixelRoutineTable* previous_;
};
