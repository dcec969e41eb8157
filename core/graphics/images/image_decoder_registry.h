// ImageDecoderRegistry: the image manager's registered format factories in
// registration order, which is the sniffing order. It owns the factories.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/graphics/images/image_decoder.h"

class ImageDecoderRegistry {
 public:
  ImageDecoderRegistry() = default;
  ImageDecoderRegistry(const ImageDecoderRegistry&) = delete;
  ImageDecoderRegistry& operator=(const ImageDecoderRegistry&) = delete;
  ~ImageDecoderRegistry() { registrations_.DeleteAll(); }

  // Takes the factory only when it answers 0; -2 when out of memory.
  [[nodiscard]] Status Register(Own<ImageDecoderFactory>& factory, int32_t content_type, bool sniffable);
  // The factory of the first registration of that type, or null.
  ImageDecoderFactory* FindFactory(int32_t content_type) const;
  bool IsTypeSupported(int32_t content_type) const { return FindFactory(content_type) != nullptr; }
  // The type of the first sniffable factory that knows the data; 0 when one
  // before it cannot tell yet; -1 when none knows it.
  int32_t DetectType(const uint8_t* data, int32_t length) const;

 private:
  struct Registration : ListItem {
    Own<ImageDecoderFactory> factory;
    int32_t contentType = 0;
    int32_t sniffable = 0;
  };

  ListHead registrations_;
};
