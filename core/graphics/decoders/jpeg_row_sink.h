// JpegRowSink: where the JPEG core hands the frame's size and its finished
// rows of 8-bit samples.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class JpegRowSink {
 public:
  virtual ~JpegRowSink() = default;
  // Once, at the frame header, before any buffer of the frame is made;
  // components is 1 for grey and 3 otherwise. A non-zero answer stops the
  // core with that status.
  [[nodiscard]] virtual Status Begin(int32_t width, int32_t height, int32_t components,
                                     int32_t progressive) = 0;
  // width grey bytes, or width B, G, R triples.
  virtual void Row(int32_t row, const uint8_t* samples) = 0;
  virtual void Unused() {}
  // Asked before each block and each rendered row; 0 suspends decoding.
  virtual int32_t MayContinue() { return 1; }
};
