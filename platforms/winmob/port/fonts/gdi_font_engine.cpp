#include "platforms/winmob/port/fonts/gdi_font_engine.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/graphics/raster/pixel_buffer.h"
#include "core/port/pixel_format.h"
#include "wince/registry.h"

using namespace wince;

namespace {

// Format 0's masks put GDI's blue in the byte the core reads as alpha: white
// on black leaves the coverage there.
constexpr uint32_t SURFACE_FORMAT = 0;
constexpr int32_t COVERAGE_BYTE = 3;

bool InFolder(const uni_char* path, const uni_char* folder) {
  const size_t length = UniStrLen(folder);
  if (UniStrNCompareNoCase(path, folder, length) != 0 || path[length] != u'\\') return false;
  for (const uni_char* c = path + length + 1; *c != 0; ++c) {
    if (*c == u'\\') return false;
  }
  return true;
}

bool SameFace(const WCHAR* a, const WCHAR* b) {
  for (int i = 0; i < LF_FACESIZE; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

HGDIOBJ SystemFont() { return GetStockObject(SYSTEM_FONT); }

}  // namespace

Status PortFontEngine::Create(Own<PortFontEngine>* out) {
  if (out == nullptr) return STATUS_MISSING;
  Own<GdiFontEngine> engine = MakeOwn<GdiFontEngine>();
  if (engine == nullptr) return STATUS_NO_MEMORY;
  *out = std::move(engine);
  return STATUS_OK;
}

GdiFontEngine::~GdiFontEngine() {
  surface_.reset();
  if (context_ != nullptr) {
    ::SelectObject(context_, SystemFont());
    DeleteDC(context_);
  }
}

bool GdiFontEngine::IsSingleCjk(const uni_char* text, int32_t length) {
  if (length != 1) return false;
  const uni_char c = text[0];
  return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x4E00 && c <= 0x9FCF) ||
         (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xFF00 && c <= 0xFFEF);
}

int32_t GdiFontEngine::ReadQuality() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, QUALITY_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LONG found = RegQueryValueExW(key, QUALITY_VALUE, nullptr, &type,
                                        reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (found == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value)) {
      const int32_t quality = static_cast<int32_t>(value & 0xFFFF);
      return quality > CLEARTYPE_COMPAT_QUALITY ? CLEARTYPE_QUALITY : quality;
    }
  }
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SMOOTHING_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    return ANTIALIASED_QUALITY;
  }
  return CLEARTYPE_QUALITY;
}

bool GdiFontEngine::EnsureContext() {
  if (context_ != nullptr) return true;
  context_ = CreateCompatibleDC(nullptr);
  if (context_ == nullptr) return false;
  quality_ = ReadQuality();
  return true;
}

Status GdiFontEngine::AddFont(const char* path) {
  if (path == nullptr) return STATUS_ERROR;
  UniString wide;
  RETURN_IF_ERROR(wide.SetFromUtf8(path));
  const uni_char* text = wide.CStr();
  if (InFolder(text, u"\\Windows\\Fonts") || InFolder(text, u"\\Windows")) return STATUS_OK;
  return AddFontResourceW(text) > 0 ? STATUS_OK : STATUS_ERROR;
}

int GdiFontEngine::OnFace(const ENUMLOGFONTEXW* font, const NEWTEXTMETRICEXW* metrics, DWORD,
                          LPARAM parameter) {
  auto* engine = reinterpret_cast<GdiFontEngine*>(parameter);
  ++engine->enumeration_count_;
  engine->enumeration_status_ = engine->AddFace(font->elfLogFont, metrics->ntmFontSig);
  return engine->enumeration_status_.IsOk() ? 1 : 0;
}

Status GdiFontEngine::AddFace(const LOGFONTW& log, const FONTSIGNATURE& signature) {
  // A family listed before takes the face in: enumerating again (after fonts
  // were added) must neither repeat families nor renumber them.
  Entry* last = nullptr;
  for (Entry* entry : entries_) {
    if (SameFace(entry->log.lfFaceName, log.lfFaceName)) last = entry;
  }
  if (last != nullptr) {
    for (int w = 0; w < 4; ++w) last->ranges[w] |= signature.fsUsb[w];
    last->code_pages[0] |= signature.fsCsb[0];
    if (log.lfItalic != 0) last->log.lfItalic = 1;
    return STATUS_OK;
  }
  Own<Entry> entry = MakeOwn<Entry>();
  if (entry == nullptr) return STATUS_NO_MEMORY;
  entry->log = log;
  entry->log.lfFaceName[LF_FACESIZE - 1] = 0;
  std::memcpy(entry->ranges, signature.fsUsb, sizeof(entry->ranges));
  std::memcpy(entry->code_pages, signature.fsCsb, sizeof(entry->code_pages));
  return entries_.Add(std::move(entry));
}

Status GdiFontEngine::EnumerateFonts() {
  if (!EnsureContext()) return STATUS_ERROR;
  enumeration_count_ = 0;
  enumeration_status_ = STATUS_OK;
  LOGFONTW filter{};
  filter.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(context_, &filter, &GdiFontEngine::OnFace, reinterpret_cast<LPARAM>(this), 0);
  return enumeration_status_;
}

HFONT GdiFontEngine::MakeGdiFont(const Entry& entry, int32_t pixel_size, bool bold,
                                 bool italic) const {
  LOGFONTW log{};
  log.lfHeight = -pixel_size;
  log.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  log.lfItalic = italic ? 1 : 0;
  log.lfCharSet = DEFAULT_CHARSET;
  log.lfQuality = static_cast<BYTE>(quality_);
  std::memcpy(log.lfFaceName, entry.log.lfFaceName, sizeof(log.lfFaceName));
  return CreateFontIndirectW(&log);
}

bool GdiFontEngine::HasExactWeight(const Entry& entry, bool bold, bool italic) {
  HFONT font = MakeGdiFont(entry, STYLE_PROBE_SIZE, bold, italic);
  if (font == nullptr) return false;
  ::SelectObject(context_, font);
  TEXTMETRICW metrics{};
  const bool got = GetTextMetricsW(context_, &metrics) != 0;
  ::SelectObject(context_, selected_ != nullptr ? selected_ : SystemFont());
  DeleteObject(font);
  return got && metrics.tmWeight == (bold ? FW_BOLD : FW_NORMAL);
}

void GdiFontEngine::CheckStyles(Entry* entry) {
  if (entry->style_checked || !EnsureContext()) return;
  entry->regular = HasExactWeight(*entry, false, false);
  entry->italic = HasExactWeight(*entry, false, true);
  entry->bold = HasExactWeight(*entry, true, false);
  entry->bold_italic = HasExactWeight(*entry, true, true);
  entry->style_checked = true;
}

Status GdiFontEngine::GetFontInfo(int32_t number, PortFontInfo* info) {
  Entry* entry = info != nullptr ? entries_.Get(number) : nullptr;
  if (entry == nullptr) return STATUS_ERROR;
  info->name = entry->log.lfFaceName;
  info->fixed_pitch = (entry->log.lfPitchAndFamily & 3) == FIXED_PITCH;
  CheckStyles(entry);
  info->regular = entry->regular;
  info->bold = entry->bold;
  info->italic = entry->italic;
  info->bold_italic = entry->bold_italic;

  switch (entry->log.lfPitchAndFamily & 0xF0) {
    case FF_ROMAN:
      info->generic = PortFontInfo::GENERIC_SERIF;
      break;
    case FF_SWISS:
      info->generic = PortFontInfo::GENERIC_SANS_SERIF;
      break;
    case FF_MODERN: {
      static const uni_char* const kSansFaces[] = {u"ms mincho", u"\xFF2D\xFF33 \x660E\x671D",
                                                   u"ms gothic",
                                                   u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF"};
      info->generic = PortFontInfo::GENERIC_OTHER;
      for (const uni_char* face : kSansFaces) {
        if (UniStrCompareNoCase(entry->log.lfFaceName, face) == 0)
          info->generic = PortFontInfo::GENERIC_SANS_SERIF;
      }
      break;
    }
    default:
      info->generic = PortFontInfo::GENERIC_OTHER;
  }

  // The first 126 bits are Unicode ranges; the top two say other things.
  for (int w = 0; w < 4; ++w)
    info->ranges[w] |= entry->ranges[w] & (w == 3 ? 0x3FFFFFFFu : 0xFFFFFFFFu);
  auto set = [info](int bit) { info->ranges[bit / 32] |= 1u << (bit % 32); };
  const bool empty = entry->ranges[0] == 0 && entry->ranges[1] == 0 && entry->ranges[2] == 0 &&
                     entry->ranges[3] == 0 && entry->code_pages[0] == 0;
  if (entry->log.lfCharSet == 255) {
    set(0);
  } else if (empty) {
    set(0);
    set(1);
  }
  const uint32_t pages = entry->code_pages[0];
  if ((pages & 0x3) != 0) {
    set(31);
    set(33);
  }
  if ((pages & 0x3E0000) != 0) {
    for (int bit : {31, 38, 45, 48, 68}) set(bit);
  }
  info->code_pages = pages;
  return STATUS_OK;
}

void GdiFontEngine::SelectForMeasuring(HFONT font, int32_t spacing) {
  if (font != selected_) {
    ::SelectObject(context_, font);
    selected_ = font;
  }
  if (spacing != spacing_) {
    SetTextCharacterExtra(context_, spacing);
    spacing_ = spacing;
  }
}

PortEngineFont* GdiFontEngine::CreateFont(int32_t number, int32_t pixel_size, bool bold,
                                          bool italic) {
  Entry* entry = entries_.Get(number);
  if (entry == nullptr || !EnsureContext()) return nullptr;
  Own<PortEngineFont> font = MakeOwn<PortEngineFont>();
  Own<PortFontHandle> handle = MakeOwn<PortFontHandle>();
  if (font == nullptr || handle == nullptr) return nullptr;
  handle->font = MakeGdiFont(*entry, pixel_size, bold, italic);
  if (handle->font == nullptr) return nullptr;
  SelectForMeasuring(handle->font, spacing_);
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(context_, &metrics) == 0) {
    ::SelectObject(context_, SystemFont());
    selected_ = nullptr;
    DeleteObject(handle->font);
    return nullptr;
  }
  font->ascent = metrics.tmAscent;
  font->descent = metrics.tmDescent;
  font->height = metrics.tmHeight;
  font->internal_leading = metrics.tmInternalLeading;
  handle->cjk_width = (metrics.tmMaxCharWidth + metrics.tmAveCharWidth) / 2;
  font->handle = handle.release();
  return font.release();
}

void GdiFontEngine::ReleaseFont(PortEngineFont* font) {
  if (font == nullptr) return;
  Own<PortEngineFont> owned(font);
  Own<PortFontHandle> handle(font->handle);
  if (handle == nullptr || handle->font == nullptr) return;
  // A font still selected anywhere cannot be deleted, and a later font could
  // reuse its handle and fool the selection caches: leave every place.
  if (selected_ == handle->font) {
    ::SelectObject(context_, SystemFont());
    selected_ = nullptr;
  }
  if (surface_ != nullptr && surface_font_ == handle->font) {
    surface_->SelectObject(SystemFont());
    surface_font_ = nullptr;
  }
  DeleteObject(handle->font);
}

int32_t GdiFontEngine::GetStringWidth(PortEngineFont* font, const uni_char* text, int32_t length,
                                      int32_t spacing) {
  if (length <= 0 || text == nullptr || font == nullptr || font->handle == nullptr) return 0;
  PortFontHandle* handle = font->handle;
  const bool single_cjk = IsSingleCjk(text, length);
  if (single_cjk && handle->cjk_width != 0) return handle->cjk_width;
  if (!EnsureContext()) return 0;
  SelectForMeasuring(handle->font, spacing);
  SIZE size{};
  if (GetTextExtentExPointW(context_, text, length, 0, nullptr, nullptr, &size) == 0) return 0;
  if (single_cjk) handle->cjk_width = size.cx;
  return size.cx;
}

GdiTextSurface* GdiFontEngine::SharedSurface(const PixelBuffer& target) {
  if (target.width <= 0 || target.height <= 0) return nullptr;
  uint8_t* pixels = nullptr;
  if (surface_ == nullptr) {
    surface_ = MakeOwn<GdiTextSurface>(SURFACE_FORMAT);
    if (surface_ == nullptr) return nullptr;
    if (surface_->CreateCompatible(nullptr, target.width, target.height, &surface_stride_,
                                   &pixels) != 0) {
      surface_.reset();
      return nullptr;
    }
    surface_width_ = target.width;
    surface_height_ = target.height;
    surface_font_ = nullptr;
    surface_spacing_ = 0;
    // The surface's colour cache starts at white, GDI's colour at black.
    surface_->SetTextColor(0xFF000000u);
  } else if (target.width > surface_width_ || target.height > surface_height_) {
    const int32_t width = std::max(target.width, surface_width_);
    const int32_t height = std::max(target.height, surface_height_);
    if (surface_->Resize(width, height, &surface_stride_, &pixels) != 0) {
      surface_font_ = nullptr;
      surface_.reset();
      return nullptr;
    }
    surface_width_ = width;
    surface_height_ = height;
  }
  return surface_.get();
}

int32_t GdiFontEngine::DrawOnOwnSurface(PortEngineFont* font, const uni_char* text, int32_t length,
                                        int32_t x, int32_t y, int32_t spacing,
                                        PixelBuffer* target) {
  auto* surface = static_cast<GdiTextSurface*>(target->textSurface);
  if (surface->Context() == nullptr) return -1;
  // The surface is the outermost buffer's pixels: text and clip move by the
  // buffer's origin, and the text goes straight on in the buffer's colour.
  const int64_t left = int64_t{target->clip.x} + target->originX;
  const int64_t top = int64_t{target->clip.y} + target->originY;
  auto clamp = [](int64_t v) {
    return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  const RECT clip{clamp(left), clamp(top), clamp(left + target->clip.width),
                  clamp(top + target->clip.height)};
  HGDIOBJ previous = surface->SelectObject(font->handle->font);
  const int previous_spacing = SetTextCharacterExtra(surface->Context(), spacing);
  surface->SetTextColor(target->fillColor);
  const int32_t drawn =
      surface->DrawText(clamp(int64_t{x} + target->originX), clamp(int64_t{y} + target->originY),
                        ETO_CLIPPED, &clip, text, length, nullptr);
  SetTextCharacterExtra(surface->Context(), previous_spacing);
  // Owned by someone else, the surface must not keep the font past this call.
  surface->SelectObject(previous != nullptr ? previous : SystemFont());
  return drawn != 0 ? 0 : -1;
}

namespace {

// The coverage byte of each of the row's pixels, one byte apart.
void GatherCoverage(const uint8_t* from, int32_t count, uint8_t* out) {
  int32_t i = 0;
#if defined(__SSE2__)
  static_assert(COVERAGE_BYTE == 3, "the top byte of each pixel");
  for (; i + 16 <= count; i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(from - COVERAGE_BYTE + 4 * i);
    auto top = [&](int k) { return _mm_srli_epi32(_mm_loadu_si128(at + k), 24); };
    const __m128i low = _mm_packs_epi32(top(0), top(1));
    const __m128i high = _mm_packs_epi32(top(2), top(3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; ++i) out[i] = from[4 * i];
}

}  // namespace

int32_t GdiFontEngine::BlendCoverage(const PixelRect& box, PixelBuffer* target) {
  if (box.width > mask_capacity_) {
    mask_row_ = MakeOwnArray<uint8_t>(static_cast<size_t>(box.width));
    mask_capacity_ = mask_row_ != nullptr ? box.width : 0;
    if (mask_row_ == nullptr) return STATUS_NO_MEMORY.Value();
  }
  BlendInfo mask;
  mask.fillColor = target->fillColor;
  mask.blitMode = BLIT_TINT;
  mask.format = 9;
  const LineCopyFn copy = PixelFormat::GetCopyFn(target, 9);
  const uint8_t* pixels = surface_->Pixels();
  uint8_t* row_mask = mask_row_.get();
  const bool whole_rows = target->format == 3;
  for (int32_t row = box.y; row < box.y + box.height; ++row) {
    const uint8_t* from =
        pixels + int64_t{row} * surface_stride_ + int64_t{box.x} * 4 + COVERAGE_BYTE;
    uint8_t* to =
        target->data + int64_t{row} * target->stride + int64_t{box.x} * target->bytesPerPixel;
    if (whole_rows) {
      // The screen's format: a pixel without ink is left as it is by the
      // tint, so a row goes in one call from its first ink to its last.
      GatherCoverage(from, box.width, row_mask);
      int32_t first = 0;
      int32_t last = box.width - 1;
      while (first < box.width && row_mask[first] == 0) ++first;
      while (last > first && row_mask[last] == 0) --last;
      if (first < box.width && copy(to + int64_t{first} * target->bytesPerPixel, row_mask + first,
                                    last - first + 1, &mask, target) == 0) {
        return -1;
      }
      continue;
    }
    // Only the runs that have ink: most of a text box is empty.
    for (int32_t start = 0; start < box.width;) {
      while (start < box.width && from[4 * start] == 0) ++start;
      int32_t end = start;
      for (; end < box.width && from[4 * end] != 0; ++end) row_mask[end - start] = from[4 * end];
      if (end > start && copy(to + int64_t{start} * target->bytesPerPixel, row_mask, end - start,
                              &mask, target) == 0) {
        return -1;
      }
      start = end;
    }
  }
  return 0;
}

int32_t GdiFontEngine::DrawString(PortEngineFont* font, const uni_char* text, int32_t length,
                                  int32_t x, int32_t y, int32_t spacing, PixelBuffer* target) {
  if (font == nullptr || font->handle == nullptr || target == nullptr || target->data == nullptr)
    return -1;
  if (length < 0 || (text == nullptr && length > 0)) return -1;
  if (target->textSurface != nullptr)
    return DrawOnOwnSurface(font, text, length, x, y, spacing, target);
  GdiTextSurface* surface = SharedSurface(*target);
  if (surface == nullptr) return -1;
  if (surface_font_ != font->handle->font) {
    surface->SelectObject(font->handle->font);
    surface_font_ = font->handle->font;
  }
  if (surface_spacing_ != spacing) {
    SetTextCharacterExtra(surface->Context(), spacing);
    surface_spacing_ = spacing;
  }

  PixelRect box = target->clip;
  SIZE size{};
  if (length > 0 &&
      GetTextExtentExPointW(surface->Context(), text, length, 0, nullptr, nullptr, &size) != 0) {
    // Slanted and overhanging glyphs reach past the advances.
    const int64_t margin = size.cy / 4 + 1;
    const int64_t left = std::max<int64_t>(int64_t{x} - margin, INT32_MIN);
    const int64_t width = std::min<int64_t>(int64_t{size.cx} + 2 * margin, INT32_MAX);
    box = PixelRect{static_cast<int32_t>(left), y, static_cast<int32_t>(width), size.cy};
  }
  PixelRect::Intersection(&box, box, target->clip);
  PixelRect::Intersection(&box, box, PixelRect{0, 0, target->width, target->height});
  if (box.IsEmpty() || length == 0) return 0;

  uint8_t* pixels = surface->Pixels();
  for (int32_t row = box.y; row < box.y + box.height; ++row) {
    std::memset(pixels + int64_t{row} * surface_stride_ + int64_t{box.x} * 4, 0,
                static_cast<size_t>(box.width) * 4);
  }
  surface->SetTextColor(0xFFFFFFFFu);
  const RECT clip{box.x, box.y, static_cast<LONG>(box.Right()), static_cast<LONG>(box.Bottom())};
  if (surface->DrawText(x, y, ETO_CLIPPED, &clip, text, length, nullptr) == 0) return -1;
  return BlendCoverage(box, target);
}
