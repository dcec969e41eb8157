// ImageDecoder and ImageDecoderFactory: one decoder per decode of one image,
// made by its format's factory, which also recognises the format and peeks
// the size from the first bytes.
//
// Core thread only.
#pragma once

#include <cstdint>

class ImageDecoderListener;

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  // A negative status (-1 corrupt or unsupported, -2 out of memory), or the
  // count of trailing bytes not consumed, which the caller presents again
  // at the front of the next call. more_data is 0 on the last call.
  virtual int32_t Decode(const uint8_t* data, int32_t length, int32_t more_data) = 0;
  virtual void SetListener(ImageDecoderListener* listener) = 0;
};

class ImageDecoderFactory {
 public:
  virtual ~ImageDecoderFactory() = default;
  // Owned by the caller, its listener set; null when it cannot be made.
  virtual ImageDecoder* CreateDecoder(ImageDecoderListener* listener) = 0;
  // 1 the size is known, 0 not this format or broken, -1 more bytes needed.
  virtual int32_t PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) = 0;
  // 1 this format, 0 not, -1 too short to tell.
  virtual int32_t CheckType(const uint8_t* data, int32_t length) = 0;
};
