#include "app/druv_skin_source.h"

#include "core/base/strings/byte_string.h"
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
