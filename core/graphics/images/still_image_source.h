// StillImageSource: the first decoded frame of an image, with the range of
// rows decoded so far for progressive painting.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "core/graphics/images/image_copies.h"
#include "core/graphics/images/image_source.h"
#include "core/port/pixel_rect.h"

class StillImageSource final : public ImageSource {
 public:
  StillImageSource(Own<PortBitmap> bitmap, const PixelRect& frame, int32_t image_width,
                   int32_t image_height, bool transparent, bool alpha, bool interlaced,
                   int32_t bits_per_pixel, bool bottom_up);

  int32_t GetType() const override { return 3; }
  void GetOffset(int32_t* x, int32_t* y) override {
    *x = frame_.x;
    *y = frame_.y;
  }
  PortBitmap* GetBitmap(ImageListener*) override { return bitmap_.get(); }
  int32_t Width() override { return image_width_; }
  int32_t Height() override { return image_height_; }
  bool IsTransparent() override { return transparent_ || alpha_; }
  bool IsInterlaced() override { return interlaced_; }
  int32_t FrameCount() override { return 1; }
  int32_t BitsPerPixel() override { return bits_per_pixel_; }
  int32_t LastDecodedLine() override;
  bool ReplaceBitmap(PortBitmap* bitmap) override;
  PortBitmap* GetTileBitmap(ImageListener*, int32_t width, int32_t height) override {
    return tile_.Get(bitmap_.get(), width, height);
  }
  PortBitmap* GetEffectBitmap(PortBitmap* bitmap, int32_t effect_flags, int32_t amount) override {
    return effect_.Get(bitmap, effect_flags, amount);
  }
  void ReleaseEffectBitmap() override { effect_.Release(); }
  PortBitmap* GetEffectTileBitmap(int32_t effect_flags, int32_t amount, int32_t columns,
                                  int32_t rows) override;
  void ReleaseEffectTileBitmap() override { effect_tile_.Release(); }
  bool IsBottomUp() override { return bottom_up_; }
  int32_t FirstDecodedLine() override { return first_row_ != 0 ? first_row_ + frame_.y : 0; }

  // Rows [line, line + count) of the frame were written.
  void RowsWritten(int32_t line, int32_t count);
  PortBitmap* Bitmap() const { return bitmap_.get(); }
  // Hands the bitmap over (an animation takes it as its first frame).
  Own<PortBitmap> TakeBitmap() {
    tile_.Release();
    effect_.Release();
    effect_tile_.Release();
    return std::move(bitmap_);
  }

 private:
  Own<PortBitmap> bitmap_;
  ImageTileCopy tile_;
  ImageEffectCopy effect_;
  ImageEffectCopy effect_tile_;  // apart from effect_, so a plain request never gets a tile's copy
  PixelRect frame_;
  int32_t image_width_;
  int32_t image_height_;
  int32_t bits_per_pixel_;
  int32_t rows_done_ = 0;
  bool transparent_;
  bool alpha_;
  bool interlaced_;
  bool bottom_up_;
  int32_t first_row_;
};
