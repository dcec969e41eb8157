#include "app/druv_skin_source.h"

#include "core/base/strings/byte_string.h"
#include "core/port/port_bitmap.h"
#include "core/widgets/skin/skin_color.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/skin/skins_module.h"

namespace {

SkinRegistry* Registry() {
  SkinsModule* skins = SkinsModule::Current();
  return skins ? skins->GetRegistry() : nullptr;
}

}  // namespace

uint32_t DruvSkinRegistrySource::Colour(const uni_char* section, const uni_char* name,
                                        uint32_t fallback) {
  SkinRegistry* registry = Registry();
  ByteString narrow_section;
  ByteString narrow_name;
  if (!registry || narrow_section.SetFrom16(section).IsError() ||
      narrow_name.SetFrom16(name).IsError()) {
    return fallback;
  }
  const int32_t colour = registry->ReadColor(narrow_section.CStr(), narrow_name.CStr());
  return colour == SKIN_GENERIC_COLOR_NOT_SET ? fallback : static_cast<uint32_t>(colour);
}

int32_t DruvSkinRegistrySource::Value(const char* name, int32_t fallback) {
  SkinRegistry* registry = Registry();
  return registry ? registry->GetOptionInt(name, fallback) : fallback;
}

DruvSkinSource::Found DruvSkinRegistrySource::Image(const uni_char* name, uint8_t state,
                                                    Picture* out) {
  SkinRegistry* registry = Registry();
  ByteString narrow;
  if (!registry || narrow.SetFrom16(name).IsError() || !registry->FindElement(narrow.CStr())) {
    return Found::NO_ELEMENT;
  }
  PortBitmap* bitmap = registry->GetElementImage(narrow.CStr(), state);
  if (!bitmap) return Found::NO_BITMAP;
  // The skin keeps the bitmap, and with it the pixels' place.
  const uint8_t* pixels = bitmap->GetPixels();
  out->pixels = pixels;
  out->width = bitmap->GetWidth();
  out->height = bitmap->GetHeight();
  out->stride = bitmap->GetStride();
  if (pixels) bitmap->ReleasePixels();
  return pixels ? Found::IMAGE : Found::NO_BITMAP;
}
