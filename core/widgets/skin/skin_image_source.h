// SkinImageSource: one whole skin image file in memory, handed to the image
// manager at once: all its bytes are there from the start, and it names no
// type of its own, so the manager sniffs the format.
//
// ImageManagerSkinDecoder decodes skin images through the image manager and
// its format factories, and gives the skin its own copy of the pixels.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/graphics/images/image_content_provider.h"
#include "core/widgets/skin/skin_image_decoder.h"

class ImageManager;

class SkinImageSource final : public ImageContentProvider {
 public:
  // Copies the bytes; -2 when memory runs out (the old bytes stay).
  [[nodiscard]] Status SetData(const uint8_t* bytes, int32_t length);
  // Frees the encoded bytes once the image is decoded.
  void Release() noexcept;

  [[nodiscard]] Status GetData(const uint8_t** data, int32_t* length, bool* more) override;
  int32_t DetectType(const uint8_t*, int32_t) override { return -1; }
  [[nodiscard]] Status GrowBuffer() override { return STATUS_ERROR; }
  void Consume(int32_t count) override;
  int32_t GetContentType() override { return content_type_; }
  void SetContentType(int32_t content_type) override { content_type_ = content_type; }
  void Rewind() override { position_ = 0; }
  bool IsSameSource(ImageContentProvider* other) override { return other == this; }
  bool IsLoaded() override { return true; }

 private:
  Own<uint8_t[]> bytes_;
  int32_t length_ = 0;
  int32_t position_ = 0;
  int32_t content_type_ = 0;
};

class ImageManagerSkinDecoder final : public SkinImageDecoder {
 public:
  // Not owned; it must outlive the decoder.
  explicit ImageManagerSkinDecoder(ImageManager* manager) noexcept : manager_(manager) {}
  [[nodiscard]] Status Decode(const uint8_t* bytes, int32_t length, PortBitmap** out) override;

 private:
  ImageManager* manager_;
};
