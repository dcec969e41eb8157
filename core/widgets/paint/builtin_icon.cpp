/*
 * Picks one of two embedded images by number and decodes it into a bitmap the icon owns.
 */
#include "core/widgets/paint/builtin_icon.h"

#include "builtin_icon_data.inc"
#include "core/port/port_bitmap.h"
#include "core/widgets/skin/skin_image_decoder.h"

BuiltinIcon::~BuiltinIcon() { delete bitmap_; }

bool BuiltinIcon::GetData(int32_t which, const uint8_t** data, int32_t* length) noexcept {
  switch (which) {
    case ENVELOPE:
      *data = BUILTIN_ICON_0;
      *length = static_cast<int32_t>(sizeof(BUILTIN_ICON_0));
      return true;
    case PAGE_WITH_STAR:
      *data = BUILTIN_ICON_1;
      *length = static_cast<int32_t>(sizeof(BUILTIN_ICON_1));
      return true;
    default:
      *data = nullptr;
      *length = 0;
      return false;
  }
}

Status BuiltinIcon::Load(int32_t which, SkinImageDecoder* decoder) {
  const uint8_t* data = nullptr;
  int32_t length = 0;
  if (!GetData(which, &data, &length) || decoder == nullptr) return STATUS_ERROR;
  // Decoded into a local first, so a failure keeps the previous bitmap. Success deletes that one,
  // and pointers got earlier from GetBitmap then dangle.
  PortBitmap* decoded = nullptr;
  RETURN_IF_ERROR(decoder->Decode(data, length, &decoded));
  delete bitmap_;
  bitmap_ = decoded;
  return STATUS_OK;
}
