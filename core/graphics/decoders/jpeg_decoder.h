// JpegDecoder: the image decoder of JPEG streams (baseline, extended and
// progressive Huffman-coded, 8-bit, grey, YCbCr, RGB, CMYK and YCCK). It
// feeds each call's bytes to a JpegCore, turns the core's rows of samples
// into 0xFFRRGGBB pixels and reports size, frame, rows and the end to its
// listener.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/graphics/decoders/jpeg_core.h"
#include "core/graphics/decoders/jpeg_row_sink.h"
#include "core/graphics/images/image_decoder.h"
#include "core/graphics/images/image_decoder_listener.h"

class JpegDecoder final : public ImageDecoder, private JpegRowSink {
 public:
  explicit JpegDecoder(ImageDecoderListener* listener) : listener_(listener) {}

  int32_t Decode(const uint8_t* data, int32_t length, int32_t more_data) override;
  void SetListener(ImageDecoderListener* listener) override { listener_ = listener; }
  // 1 once the end of the image was read.
  int32_t IsFinished() const { return core_ && core_->IsFinished(); }

 private:
  Status Begin(int32_t width, int32_t height, int32_t components, int32_t progressive) override;
  void Row(int32_t row, const uint8_t* samples) override;

  ImageDecoderListener* listener_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t components_ = 0;
  int32_t progressive_ = 0;
  int32_t frame_pending_ = 1;
  int32_t done_reported_ = 0;
  Own<uint32_t[]> pixels_;
  Own<JpegCursor> cursor_;
  Own<JpegCore> core_;
};

// The JPEG factory's size peek: the frame header's size, read without
// decoding any scan.
int32_t JpegPeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height);
