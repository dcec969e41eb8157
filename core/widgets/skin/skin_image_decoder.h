// SkinImageDecoder: turns the bytes of a skin image file into a 32-bit
// platform bitmap with alpha, decoded whole. PngSkinImageDecoder does it
// for PNG files over the graphics area's PNG decoder core.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class PortBitmap;

class SkinImageDecoder {
 public:
  virtual ~SkinImageDecoder() = default;
  // -1 for bytes it cannot decode, -2 when memory runs out; *out is the
  // caller's to delete.
  [[nodiscard]] virtual Status Decode(const uint8_t* bytes, int32_t length, PortBitmap** out) = 0;
};

class PngSkinImageDecoder : public SkinImageDecoder {
 public:
  // The largest side taken; a larger image is refused as not decodable.
  static constexpr int32_t MAX_SIDE = 4096;
  [[nodiscard]] Status Decode(const uint8_t* bytes, int32_t length, PortBitmap** out) override;
};
