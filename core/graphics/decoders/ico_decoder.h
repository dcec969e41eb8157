// IcoDecoder: the image decoder of Windows icons. It reads the directory,
// chooses one entry (a 16 x 16 one where there is one) and, once the whole
// entry is present, decodes its bitmap with the AND mask into one frame of
// 0xAARRGGBB rows. The whole file is presented from its start each call.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/graphics/images/image_decoder.h"
#include "core/graphics/images/image_decoder_listener.h"

class IcoDecoder final : public ImageDecoder {
 public:
  explicit IcoDecoder(ImageDecoderListener* listener) : listener_(listener) {}

  int32_t Decode(const uint8_t* data, int32_t length, int32_t more_data) override;
  void SetListener(ImageDecoderListener* listener) override { listener_ = listener; }

 private:
  struct Entry {
    uint8_t width, height;
    int32_t colourCount;
    uint16_t planes, bitCount;
    uint32_t byteSize, fileOffset;
  };

  int32_t ReadDirectory(const uint8_t* data, int32_t length);
  int32_t DecodeImage(const uint8_t* data);

  ImageDecoderListener* listener_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bit_count_ = 0;
  int32_t palette_count_ = 0;
  int32_t chosen_entry_ = 0;
  int32_t finished_ = 0;
  int32_t has_alpha_ = 0;
  int32_t entry_count_ = 0;
  Own<Entry[]> entries_;
  bool size_announced_ = false;
};

// The ICO factory's size peek: the chosen entry's size.
int32_t IcoPeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height);
