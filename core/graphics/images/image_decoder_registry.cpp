/*
 * Keeps the factories in one list and searches it from the front, either by content type or by
 * showing each sniffable factory the data.
 */
#include "core/graphics/images/image_decoder_registry.h"

#include <utility>

Status ImageDecoderRegistry::Register(Own<ImageDecoderFactory>& factory, int32_t content_type, bool sniffable) {
  Own<Registration> registration = MakeOwn<Registration>();
  if (!registration) return STATUS_NO_MEMORY;
  // Moved only after the allocation succeeded, so a failed call leaves the factory with the
  // caller.
  registration->factory = std::move(factory);
  registration->contentType = content_type;
  registration->sniffable = sniffable ? 1 : 0;
  registration.release()->AppendTo(&registrations_);
  return STATUS_OK;
}

ImageDecoderFactory* ImageDecoderRegistry::FindFactory(int32_t content_type) const {
  for (ListItem* item = registrations_.First(); item; item = item->Next()) {
    const Registration* registration = static_cast<const Registration*>(item);
    if (registration->contentType == content_type) return registration->factory.get();
  }
  return nullptr;
}

int32_t ImageDecoderRegistry::DetectType(const uint8_t* data, int32_t length) const {
  for (ListItem* item = registrations_.First(); item; item = item->Next()) {
    const Registration* registration = static_cast<const Registration*>(item);
    if (!registration->sniffable || !registration->factory) continue;
    const int32_t answer = registration->factory->CheckType(data, length);
    if (answer == 1) return registration->contentType;
    // An undecided factory ends the search, so later ones cannot jump ahead. For 4 bytes of a BMP,
    // GIF needs 6 and answers -1, so the result is 0.
    if (answer == -1) return 0;
  }
  return -1;
}
