// WbmpDecoder: the image decoder of WAP bitmaps of type 0, one bit a pixel,
// white shown as transparent and black as opaque. The header is read a
// byte at a time across calls; only the partial row is kept.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/graphics/images/image_decoder.h"
#include "core/graphics/images/image_decoder_listener.h"

class WbmpDecoder final : public ImageDecoder {
 public:
  explicit WbmpDecoder(ImageDecoderListener* listener) : listener_(listener) {}

  int32_t Decode(const uint8_t* data, int32_t length, int32_t more_data) override;
  void SetListener(ImageDecoderListener* listener) override { listener_ = listener; }

 private:
  int32_t StartImage();
  void Finish();

  ImageDecoderListener* listener_;
  int32_t bits_per_pixel_ = 1;
  int32_t header_done_ = 0;
  int32_t row_ = 0;
  Own<uint32_t[]> row_pixels_;
  int32_t field_ = 0;  // 0 type, 1 fixed header, 2 width, 3 height
  uint32_t fields_[4] = {};
  int32_t column_ = 0;
  bool unsupported_ = false;
  bool done_ = false;
};
