// PngImageDecoder: the image decoder of PNG streams. It owns the PNG core's
// input record and its decoding state, steps the core over each call's
// bytes and forwards the core's row batches to the listener: the size once,
// a frame description whenever the core starts a frame, then each row.
// The core copies every byte it is given, so every call takes all bytes.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/graphics/decoders/png_decoder.h"
#include "core/graphics/images/image_decoder.h"
#include "core/graphics/images/image_decoder_listener.h"

class PngImageDecoder final : public ImageDecoder {
 public:
  // Null when memory runs out: a decoder is never half made.
  static Own<PngImageDecoder> Create(ImageDecoderListener* listener);
  // The PNG factory's maker.
  static ImageDecoder* Make(ImageDecoderListener* listener);

  explicit PngImageDecoder(ImageDecoderListener* listener) : listener_(listener) {}
  ~PngImageDecoder() override;
  PngImageDecoder(const PngImageDecoder&) = delete;
  PngImageDecoder& operator=(const PngImageDecoder&) = delete;

  // 0 (all bytes taken), -1 a broken or unsupported stream, -2 out of
  // memory or an image too large. Once the image has ended, nothing more
  // is read or reported.
  int32_t Decode(const uint8_t* data, int32_t length, int32_t more_data) override;
  void SetListener(ImageDecoderListener* listener) override { listener_ = listener; }

 private:
  // False when the rows no longer fit the frame's pixel form.
  bool Deliver();

  ImageDecoderListener* listener_;
  Own<PngInput> input_;
  Own<PngRowBatch> batch_;
  int32_t last_frame_ = -1;
  bool indexed_ = false;
  bool size_reported_ = false;
  bool ended_ = false;
};
