/*
 * Answers the host's requests for skin colours, option values and images from the current skin
 * registry, and copies an image into a system bitmap on request. The registry is looked up on each
 * call and not kept, so the skins module may come and go between calls. Section, colour and
 * element names arrive as 16-bit text and are narrowed first; a failed conversion counts as not
 * found.
 */
#include "app/druv_skin_source.h"

#include <wince/gdi.h>

#include <cstring>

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
  // One reserved colour value means unset, so a skin that holds exactly that value also gets the
  // fallback.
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
  // The element is looked up before its image, which lets the caller tell an unknown name from an
  // element without a bitmap.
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

intptr_t DruvSkinRegistrySource::MakeBitmap(const uni_char* name, int32_t* width, int32_t* height) {
  Picture picture;
  // Each row must hold at least four bytes a pixel: a width of 10 needs a stride of 40 or more.
  // The product is taken in 64 bits so that a large width cannot overflow it.
  if (Image(name, 0, &picture) != Found::IMAGE || picture.height <= 0 ||
      picture.stride < int64_t{picture.width} * 4) {
    return 0;
  }
  wince::BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(wince::BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture.width;
  // A negative height makes the section top-down, matching the order in which the rows are copied
  // below.
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = wince::BI_RGB;
  void* bits = nullptr;
  wince::HBITMAP section =
      wince::CreateDIBSection(nullptr, &info, wince::DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section) return 0;
  if (!bits) {
    wince::DeleteObject(section);
    return 0;
  }
  // Rows of 32-bit pixels need no padding in a section, so the target advances by width times 4
  // while the source advances by its own stride.
  const size_t row = static_cast<size_t>(picture.width) * 4;
  for (int32_t y = 0; y < picture.height; ++y) {
    std::memcpy(static_cast<uint8_t*>(bits) + row * static_cast<size_t>(y),
                picture.pixels + static_cast<size_t>(picture.stride) * static_cast<size_t>(y), row);
  }
  *width = picture.width;
  *height = picture.height;
  // The caller owns the handle. The sizes are written only on this path, so they mean nothing
  // after a 0.
  return reinterpret_cast<intptr_t>(section);
}
