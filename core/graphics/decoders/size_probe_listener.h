// The listener a size peek runs a decoder with: it keeps the first size it
// is told and stops the decoder there.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/graphics/images/image_decoder_listener.h"

class SizeProbeListener final : public ImageDecoderListener {
 public:
  void OnLineReady(const void*, int32_t, int32_t) override {}
  int32_t OnSize(int32_t w, int32_t h) override {
    width = w;
    height = h;
    return 0;
  }
  Status OnFrameStart(const ImageFrameInfo*) override { return STATUS_OK; }
  void SetLoopCount(int32_t) override {}
  void OnImageDone() override {}

  int32_t width = 0;
  int32_t height = 0;
};
