// ImageDecoderListener: what a format decoder reports as it decodes: the
// image size, each frame's description, its rows, the loop count and the
// end. The decoder holds a pointer to it and never deletes it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

// One frame as the decoder describes it, in this field order. The palette
// is pointer-sized on this host.
struct ImageFrameInfo {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t interlaced = 0;
  int32_t transparent = 0;
  int32_t alpha = 0;
  int32_t delay = 0;  // hundredths of a second
  int32_t replace = 0;
  int32_t disposal = 1;  // 1 keep, 2 clear to transparent, 3 restore what was under the frame
  int32_t bitsPerPixel = 0;
  const uint8_t* palette = nullptr;  // RGB triples
  int32_t globalPalette = 0;
  int32_t transparentIndex = 0;
  int32_t paletteCount = 0;
  int32_t bottomUp = 0;
};

class ImageDecoderListener {
 public:
  virtual ~ImageDecoderListener() = default;
  // Pixels are 8-bit palette indices when the frame has a palette, else
  // 32-bit 0xAARRGGBB words; repeat copies the row to the rows below it.
  virtual void OnLineReady(const void* pixels, int32_t line, int32_t repeat) = 0;
  // 0 asks the decoder to stop.
  virtual int32_t OnSize(int32_t width, int32_t height) = 0;
  [[nodiscard]] virtual Status OnFrameStart(const ImageFrameInfo* info) = 0;
  virtual void SetLoopCount(int32_t count) = 0;
  virtual void OnImageDone() = 0;
};
