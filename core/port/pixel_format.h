// PixelFormat: the pixel formats and the row routines every software drawing
// ends in. The core picks a routine by (destination format, source format)
// and calls it once per row; the platform port installs the routines at
// start-up. Until a table is installed, and for every pair the table does not
// list, the chooser answers a routine that does nothing (a copy routine that
// answers 0).
#pragma once

#include <cstdint>

// Transfer modes of a source (its blitMode); a destination whose mode is
// BLIT_ALPHA keeps an alpha channel that transfers composite.
inline constexpr uint32_t BLIT_COPY = 0;
inline constexpr uint32_t BLIT_COLOR_KEY = 1;
inline constexpr uint32_t BLIT_ALPHA = 2;
inline constexpr uint32_t BLIT_TINT = 3;
inline constexpr uint32_t BLIT_SCALED_ALPHA = 4;

// How a buffer's pixels are drawn when it is a source, and whether it keeps
// alpha when it is a destination. Colours are 0xAARRGGBB; the palette holds
// red, green, blue triples.
struct BlendInfo {
  uint8_t* palette = nullptr;
  uint32_t fillColor = 0;
  uint32_t colorKey = 0;
  uint32_t blitMode = BLIT_COPY;
  uint32_t format = 0;
};

// Answers 1 when it handled the source's mode, 0 (nothing written) otherwise.
using LineCopyFn = int32_t (*)(uint8_t* destination, const uint8_t* source, int32_t count,
                               const BlendInfo* source_info, const BlendInfo* destination_info);
// Destination pixel k takes source column (position + k * step) >> 16; both
// are 16.16 fixed point, carried in 64 bits so no product wraps.
using LineScaleFn = void (*)(uint8_t* destination, const uint8_t* source, int32_t count, int64_t position,
                             int64_t step, const BlendInfo* source_info, const BlendInfo* destination_info);
using LineFillFn = void (*)(uint8_t* destination, int32_t count, uint32_t color);
using LineInvertFn = void (*)(uint8_t* destination, int32_t count);

// The routines of a platform. A null answer stands for "no routine for this
// pair".
class PixelRoutineTable {
 public:
  virtual ~PixelRoutineTable() = default;
  virtual LineCopyFn GetCopyFn(uint32_t destination_format, uint32_t source_format) = 0;
  virtual LineScaleFn GetScaleFn(uint32_t destination_format, uint32_t source_format) = 0;
  virtual LineFillFn GetFillFn(uint32_t destination_format) = 0;
  virtual LineInvertFn GetInvertFn(uint32_t destination_format) = 0;
};

class PixelFormat {
 public:
  static constexpr int32_t BytesPerPixel(uint32_t format) {
    switch (format) {
      case 0: case 7: case 8: return 4;
      case 1: return 3;
      case 2: case 3: case 4: return 2;
      case 9: return 1;
      default: return 0;
    }
  }

  // The table stays the caller's; null removes it.
  static void Install(PixelRoutineTable* table) { table_ = table; }
  static PixelRoutineTable* Installed() { return table_; }

  static LineCopyFn GetCopyFn(const BlendInfo* destination, uint32_t source_format) {
    LineCopyFn fn = table_ ? table_->GetCopyFn(destination->format, source_format) : nullptr;
    return fn ? fn : &CopyNothing;
  }
  static LineScaleFn GetScaleFn(const BlendInfo* destination, uint32_t source_format) {
    LineScaleFn fn = table_ ? table_->GetScaleFn(destination->format, source_format) : nullptr;
    return fn ? fn : &ScaleNothing;
  }
  static LineFillFn GetFillFn(const BlendInfo* destination) {
    LineFillFn fn = table_ ? table_->GetFillFn(destination->format) : nullptr;
    return fn ? fn : &FillNothing;
  }
  static LineInvertFn GetInvertFn(const BlendInfo* destination) {
    LineInvertFn fn = table_ ? table_->GetInvertFn(destination->format) : nullptr;
    return fn ? fn : &InvertNothing;
  }

  // Asks the pair's copy routine with a count of 0 and an empty destination
  // of the destination format.
  static bool IsBlendSupported(uint32_t mode, uint32_t source_format, uint32_t destination_format) {
    BlendInfo destination;
    destination.format = destination_format;
    BlendInfo source;
    source.blitMode = mode;
    source.format = source_format;
    return GetCopyFn(&destination, source_format)(nullptr, nullptr, 0, &source, &destination) != 0;
  }

 private:
  static int32_t CopyNothing(uint8_t*, const uint8_t*, int32_t, const BlendInfo*, const BlendInfo*) { return 0; }
  static void ScaleNothing(uint8_t*, const uint8_t*, int32_t, int64_t, int64_t, const BlendInfo*,
                           const BlendInfo*) {}
  static void FillNothing(uint8_t*, int32_t, uint32_t) {}
  static void InvertNothing(uint8_t*, int32_t) {}

  static inline PixelRoutineTable* table_ = nullptr;
};
