// The six format factories, registered in this order, which is also the
// order formats are sniffed in. The PNG decoder belongs to the port, which
// installs its maker.
//
// Core thread only.
#pragma once

#include "core/graphics/images/image_decoder.h"

// Null when memory runs out or the decoder could not make its buffers.
using PngDecoderMaker = ImageDecoder* (*)(ImageDecoderListener* listener);

// Needs 6 bytes to judge. As the first in the sniffing order, it holds back every later format
// until it has them.
class GifDecoderFactory final : public ImageDecoderFactory {
 public:
  static constexpr int32_t CONTENT_TYPE = 9;
  ImageDecoder* CreateDecoder(ImageDecoderListener* listener) override;
  int32_t PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) override;
  int32_t CheckType(const uint8_t* data, int32_t length) override;
};

// Two bytes identify a JPEG, but its size can lie far behind other segments, so PeekSize may need
// much more data than CheckType.
class JpegDecoderFactory final : public ImageDecoderFactory {
 public:
  static constexpr int32_t CONTENT_TYPE = 10;
  ImageDecoder* CreateDecoder(ImageDecoderListener* listener) override;
  int32_t PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) override;
  int32_t CheckType(const uint8_t* data, int32_t length) override;
};

class PngDecoderFactory final : public ImageDecoderFactory {
 public:
  static constexpr int32_t CONTENT_TYPE = 32;
  // The maker is shared by all instances. Until one is installed PNG data is still recognised and
  // measured, but CreateDecoder answers null.
  static void SetDecoderMaker(PngDecoderMaker maker) { maker_ = maker; }
  ImageDecoder* CreateDecoder(ImageDecoderListener* listener) override {
    return maker_ ? maker_(listener) : nullptr;
  }
  int32_t PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) override;
  int32_t CheckType(const uint8_t* data, int32_t length) override;

 private:
  inline static PngDecoderMaker maker_ = nullptr;
};

// The signature opens with the same two zero bytes as a WBMP, so the two formats are told apart by
// the bytes after them.
class IcoDecoderFactory final : public ImageDecoderFactory {
 public:
  static constexpr int32_t CONTENT_TYPE = 40;
  ImageDecoder* CreateDecoder(ImageDecoderListener* listener) override;
  int32_t PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) override;
  int32_t CheckType(const uint8_t* data, int32_t length) override;
};

// Two letters identify a BMP while PeekSize needs 26 bytes, so the type can be confirmed before
// the size is known.
class BmpDecoderFactory final : public ImageDecoderFactory {
 public:
  static constexpr int32_t CONTENT_TYPE = 13;
  ImageDecoder* CreateDecoder(ImageDecoderListener* listener) override;
  int32_t PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) override;
  int32_t CheckType(const uint8_t* data, int32_t length) override;
};

// WBMP has no signature, so CheckType accepts any start that reads as a header with a positive
// size. Being last in the order, it is asked only about data the other formats have turned down.
class WbmpDecoderFactory final : public ImageDecoderFactory {
 public:
  static constexpr int32_t CONTENT_TYPE = 5;
  ImageDecoder* CreateDecoder(ImageDecoderListener* listener) override;
  int32_t PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) override;
  int32_t CheckType(const uint8_t* data, int32_t length) override;
};
