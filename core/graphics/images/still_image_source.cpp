/*
 * Holds one decoded frame and tracks how much of it is decoded. RowsWritten moves the marks, and
 * the line getters add the frame's offset to turn them into image rows. Tile and effect copies are
 * made on request from the current bitmap, so they must go whenever it changes.
 */
#include "core/graphics/images/still_image_source.h"

#include <algorithm>
#include <utility>

StillImageSource::StillImageSource(Own<PortBitmap> bitmap, const PixelRect& frame, int32_t image_width,
                                   int32_t image_height, bool transparent, bool alpha, bool interlaced,
                                   int32_t bits_per_pixel, bool bottom_up)
    : bitmap_(std::move(bitmap)),
      frame_(frame),
      image_width_(image_width),
      image_height_(image_height),
      bits_per_pixel_(bits_per_pixel),
      transparent_(transparent),
      alpha_(alpha),
      interlaced_(interlaced),
      bottom_up_(bottom_up),
      first_row_(bottom_up ? frame.height : 0) {}

int32_t StillImageSource::LastDecodedLine() {
  if (rows_done_ < frame_.height) return rows_done_ + frame_.y;
  return image_height_;
}

bool StillImageSource::ReplaceBitmap(PortBitmap* bitmap) {
  // The copies show the old pixels.
  tile_.Release();
  effect_.Release();
  effect_tile_.Release();
  bitmap_.reset(bitmap);
  image_width_ = bitmap ? bitmap->GetWidth() : 0;
  image_height_ = bitmap ? bitmap->GetHeight() : 0;
  return true;
}

PortBitmap* StillImageSource::GetEffectTileBitmap(int32_t effect_flags, int32_t amount, int32_t columns,
                                                  int32_t rows) {
  if (!bitmap_) return nullptr;
  // Multiplied in 64 bits, so a huge column count is capped instead of overflowing and a negative
  // one gives 0.
  const int64_t width = std::clamp<int64_t>(int64_t{columns} * bitmap_->GetWidth(), 0, INT32_MAX);
  const int64_t height = std::clamp<int64_t>(int64_t{rows} * bitmap_->GetHeight(), 0, INT32_MAX);
  PortBitmap* tile = tile_.Get(bitmap_.get(), int32_t(width), int32_t(height));
  return effect_tile_.Get(tile, effect_flags, amount);
}

void StillImageSource::RowsWritten(int32_t line, int32_t count) {
  const int32_t end = line + count;
  if (bottom_up_ && end < first_row_) first_row_ = end;
  if (end > rows_done_) rows_done_ = end;
}
