// BitmapImageSource: the content of an image made from an existing bitmap
// (skins, canvases, script-made images); it owns the bitmap.
//
// Core thread only.
#pragma once

#include <utility>

#include "core/graphics/images/image_copies.h"
#include "core/graphics/images/image_source.h"

class BitmapImageSource final : public ImageSource {
 public:
  explicit BitmapImageSource(Own<PortBitmap> bitmap) : bitmap_(std::move(bitmap)) {}

  int32_t GetType() const override { return 2; }
  PortBitmap* GetBitmap(ImageListener*) override { return bitmap_.get(); }
  int32_t Width() override { return bitmap_->GetWidth(); }
  int32_t Height() override { return bitmap_->GetHeight(); }
  bool IsInterlaced() override { return false; }
  int32_t LastDecodedLine() override { return bitmap_->GetHeight(); }
  PortBitmap* GetTileBitmap(ImageListener*, int32_t, int32_t) override { return bitmap_.get(); }
  PortBitmap* GetEffectBitmap(PortBitmap* bitmap, int32_t effect_flags, int32_t amount) override {
    return effect_.Get(bitmap, effect_flags, amount);
  }
  void ReleaseEffectBitmap() override { effect_.Release(); }

 private:
  Own<PortBitmap> bitmap_;
  ImageEffectCopy effect_;
};
