// BmpDecoder: the image decoder of Windows bitmaps: core and info headers,
// palettes, 1, 4, 8, 16, 24 and 32 bits, colour masks, RLE4 and RLE8,
// bottom-up and top-down rows. It converts each row into one reusable row
// of 0xAARRGGBB pixels and never holds more than one row of input.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/graphics/images/image_decoder.h"
#include "core/graphics/images/image_decoder_listener.h"

class BmpDecoder final : public ImageDecoder {
 public:
  explicit BmpDecoder(ImageDecoderListener* listener) : listener_(listener) {}

  int32_t Decode(const uint8_t* data, int32_t length, int32_t more_data) override;
  void SetListener(ImageDecoderListener* listener) override { listener_ = listener; }

 private:
  // One colour mask: where the channel sits and how many bits it has.
  struct Channel {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t width = 0;
  };

  int32_t ReadInfoHeader(const uint8_t* p, int32_t available, int32_t more_data, int32_t* used);
  int32_t StartFrame();
  void ConvertRow(const uint8_t* p);
  uint32_t PaletteColour(uint32_t index) const;
  // Runs of a run-length image; answers the bytes used.
  int32_t DecodeRuns(const uint8_t* p, int32_t available, int32_t more_data);
  void FillIndexZero(int32_t from, int32_t to);
  bool DeliverRow();  // false once the last row is out
  void Finish();
  static Channel MakeChannel(uint32_t mask);
  static uint32_t Widen(uint32_t value, const Channel& channel);

  ImageDecoderListener* listener_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bits_ = 0;
  Channel red_, green_, blue_;
  int32_t row_ = 0;
  int32_t column_ = 0;
  Own<uint32_t[]> row_pixels_;
  Own<uint8_t[]> palette_;  // B, G, R, unused
  int32_t palette_count_ = 0;
  int32_t rle_ = 0;
  int32_t bottom_up_ = 1;
  int32_t stage_ = 0;
  uint32_t header_size_ = 0;
  uint32_t compression_ = 0;
  uint32_t colours_used_ = 0;
  uint32_t data_offset_ = 0;
  bool core_header_ = false;
  uint64_t bytes_seen_ = 0;
};
