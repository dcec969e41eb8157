/*
 * Serves the core's font requests by turning a face name into an engine font number and wrapping
 * the engine font made for it. Init copies the engine's names into a list whose index is the font
 * number, and face lookup runs over that list, so it must be filled before a font can be made or a
 * generic face accepted. The generic faces come from the settings hook, are tried against the
 * engine before they are stored, and supply the face when a caller gives none. Reset reloads them
 * and lets Init run again.
 */
#include "platforms/winmob/port/fonts/gdi_font_manager.h"

#include "core/base/strings/uni_cstring.h"
#include "core/port/font_engine.h"

namespace {

// A core font over one engine font, which it releases when it goes.
class EngineCoreFont : public CoreFont {
 public:
  // Takes over the font but only borrows the engine, which must outlive this object because the
  // destructor calls it.
  EngineCoreFont(PortFontEngine* engine, PortEngineFont* font) : engine_(engine) {
    // The member belongs to the base class, so it is assigned here and cannot stand in the
    // initialiser list.
    engine_font_ = font;
  }
  ~EngineCoreFont() override { engine_->ReleaseFont(engine_font_); }

  int32_t GetAscent() override { return engine_font_->ascent; }
  int32_t GetDescent() override { return engine_font_->descent; }
  int32_t GetHeight() override { return engine_font_->height; }
  int32_t GetInternalLeading() override { return engine_font_->internal_leading; }
  int32_t GetAverageWidth() override {
    // The width of one "x" serves as the average. It is measured on the first request; -1 means
    // not measured yet, so a width of 0 is cached too.
    if (average_width_ < 0) average_width_ = engine_->GetStringWidth(engine_font_, u"x", 1, 0);
    return average_width_;
  }
  int32_t GetExtraMetric() override { return 0; }
  int32_t GetStringWidth(PortPainter*, const uni_char* text, int32_t length,
                         int32_t spacing) override {
    return engine_->GetStringWidth(engine_font_, text, length, spacing);
  }
  int32_t GetStringWidth(const uni_char* text, int32_t length, int32_t spacing) override {
    return engine_->GetStringWidth(engine_font_, text, length, spacing);
  }

 private:
  PortFontEngine* engine_;
  int32_t average_width_ = -1;
};

// The shift binds tighter than the mask, so this is (word >> bit) & 1. The bit must be 0 to 31.
bool HasBit(uint32_t word, int bit) { return (word >> bit & 1) != 0; }

}  // namespace

// The manager comes back without names; Init has to run before a face can be found. A null engine
// is not noticed here but makes Init fail.
Status GdiFontManager::Make(Own<FontManager>* out) {
  Own<GdiFontManager> manager = MakeOwn<GdiFontManager>(FontEngine::Engine());
  if (manager == nullptr) return STATUS_NO_MEMORY;
  *out = std::move(manager);
  return STATUS_OK;
}

Status GdiFontManager::Init() {
  // A second Init is refused until Reset has cleared the flag.
  if (initialised_) return STATUS_ERROR;
  if (engine_ == nullptr) return STATUS_ERROR;
  const Status listed = engine_->EnumerateFonts();
  // Callers see just two failures: running out of memory, and everything else as STATUS_ERROR.
  if (listed.IsError()) return listed == STATUS_NO_MEMORY ? STATUS_NO_MEMORY : STATUS_ERROR;
  const int32_t count = engine_->GetFontCount();
  Own<UniString[]> names = MakeOwnArray<UniString>(static_cast<size_t>(count > 0 ? count : 0));
  if (names == nullptr && count > 0) return STATUS_NO_MEMORY;
  // Each number gets a name, even when the engine has none to give, because FindFace returns the
  // index as the font number; skipping an entry would shift the later ones.
  for (int32_t i = 0; i < count; ++i) {
    PortFontInfo info;
    const Status asked = engine_->GetFontInfo(i, &info);
    if (asked == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
    const uni_char* name = asked.IsOk() && info.name != nullptr ? info.name : UNKNOWN_FACE;
    RETURN_IF_ERROR(names[i].Set(name));
  }
  // The list is stored only when complete, so a failure above leaves the earlier names in place.
  // It has to be stored before the generic faces load, since CanCreate looks them up in it.
  names_ = std::move(names);
  count_ = count;
  initialised_ = true;
  // Generic faces already set, for example by Reset, are kept.
  if (generic_[GENERIC_DEFAULT].IsEmpty()) LoadGenericFonts();
  return STATUS_OK;
}

// Clears just the flag: names_ and count_ stay until the next Init replaces them, so lookups go on
// over the earlier list.
Status GdiFontManager::Reset() {
  if (!initialised_) return STATUS_ERROR;
  if (engine_ != nullptr) engine_->OnFontsReset();
  LoadGenericFonts();
  initialised_ = false;
  return STATUS_OK;
}

void GdiFontManager::LoadGenericFonts() {
  FontGenericNames names;
  if (settings_hook_ == nullptr || !settings_hook_(&names)) return;
  // Settings naming a face that is not there leave the faces as they were.
  (void)SetGenericFonts(names);
}

const uni_char* GdiFontManager::GetGenericFont(int32_t family) {
  // A family out of range gets the default face.
  if (family < 0 || family >= GENERIC_DEFAULT) family = GENERIC_DEFAULT;
  // The pointer leads into the manager's own string, so don't keep it across SetGenericFonts or
  // Reset.
  return generic_[family].CStr();
}

// The first match wins: of two fonts with the same name, the lower number is used.
int32_t GdiFontManager::FindFace(const uni_char* face) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (UniStrCompare(names_[i].CStr(), face) == 0) return i;
  }
  return -1;
}

bool GdiFontManager::CanCreate(const uni_char* face) {
  const int32_t number = FindFace(face);
  if (number < 0 || engine_ == nullptr) return false;
  // The trial font is plain, neither bold nor italic, and goes straight back to the engine.
  PortEngineFont* font = engine_->CreateFont(number, GENERIC_CHECK_SIZE, false, false);
  if (font == nullptr) return false;
  engine_->ReleaseFont(font);
  return true;
}

Status GdiFontManager::SetGenericFonts(const FontGenericNames& names) {
  if (names.default_face == nullptr) return STATUS_ERROR;
  // The order must follow the GENERIC_ indices, which pick out entries of this array and of
  // generic_ below.
  const char* given[GENERIC_COUNT] = {names.serif,   names.sans_serif, names.cursive,
                                      names.fantasy, names.monospace,  names.default_face};
  // All copies first, so a failure changes nothing.
  UniString copies[GENERIC_COUNT];
  for (int32_t i = 0; i < GENERIC_COUNT; ++i) {
    if (given[i] != nullptr) RETURN_IF_ERROR(copies[i].SetFromUtf8(given[i]));
  }
  // The default face must work, as it replaces a serif face that is missing or cannot be made.
  if (!CanCreate(copies[GENERIC_DEFAULT].CStr())) return STATUS_ERROR;
  if (given[GENERIC_SERIF] == nullptr || !CanCreate(copies[GENERIC_SERIF].CStr())) {
    RETURN_IF_ERROR(copies[GENERIC_SERIF].Set(copies[GENERIC_DEFAULT].CStr()));
  }
  // Nothing can fail from here on, so the six faces change together.
  for (int32_t i = 0; i < GENERIC_COUNT; ++i) generic_[i] = std::move(copies[i]);
  return STATUS_OK;
}

Own<CoreFont> GdiFontManager::CreateFont(const uni_char* face, int32_t pixel_size, int32_t weight,
                                         bool italic, bool probe) {
  if (engine_ == nullptr) return nullptr;
  if (face == nullptr) face = GetGenericFont(GENERIC_SANS_SERIF);
  const int32_t number = FindFace(face);
  if (number < 0) return nullptr;
  // Weights are on a scale where 5 is still regular and 6 is bold. If the engine cannot make the
  // styled font, the plain one of the same face is tried next.
  PortEngineFont* font = engine_->CreateFont(number, pixel_size, weight > 5, italic);
  if (font == nullptr) font = engine_->CreateFont(number, pixel_size, false, false);
  if (font == nullptr) return nullptr;
  if (probe) {
    engine_->ReleaseFont(font);
    return nullptr;
  }
  Own<EngineCoreFont> wrapped = MakeOwn<EngineCoreFont>(engine_, font);
  if (wrapped == nullptr) {
    // No wrapper exists to release the font, so it is given back here.
    engine_->ReleaseFont(font);
    return nullptr;
  }
  return wrapped;
}

Status GdiFontManager::GetFontInfo(int32_t number, FontInfo* info) {
  if (info == nullptr || engine_ == nullptr) return STATUS_ERROR;
  PortFontInfo found;
  // Asks the engine directly instead of using names_; on failure the caller's info is left
  // untouched.
  const Status asked = engine_->GetFontInfo(number, &found);
  if (asked.IsError()) return asked;
  *info = FontInfo{};
  const uni_char* name = found.name != nullptr ? found.name : UNKNOWN_FACE;
  // Stops one short of the capacity, so the zero from the cleared struct remains as the end mark
  // of a cut name.
  for (int32_t i = 0; i + 1 < FontInfo::NAME_CAPACITY && name[i] != 0; ++i) info->name[i] = name[i];
  info->font_number = number;
  info->regular = found.regular;
  info->bold = found.bold;
  info->italic = found.italic;
  info->bold_italic = found.bold_italic;
  info->fixed_pitch = found.fixed_pitch;
  switch (found.generic) {
    case PortFontInfo::GENERIC_SANS_SERIF:
      info->family_class = FontInfo::FAMILY_SANS_SERIF;
      break;
    case PortFontInfo::GENERIC_SERIF:
      info->family_class = FontInfo::FAMILY_SERIF;
      break;
    default:
      info->family_class = FontInfo::FAMILY_OTHER;
  }
  for (int w = 0; w < 4; ++w) info->ranges[w] = found.ranges[w];
  // The engine only tells weights 400 and 700 apart.
  if (found.regular) info->weights |= 1u << 4;
  // Bit n stands for weight n × 100, so a font with both weights gets 0x10 | 0x80 = 0x90.
  if (found.bold) info->weights |= 1u << 7;
  const uint32_t pages = found.code_pages;
  info->script_support[1] = HasBit(pages, 18);
  info->script_support[2] = HasBit(pages, 20);
  info->script_support[3] = HasBit(pages, 17);
  // Either of two bits sets this entry, while the others follow one bit each: code pages of
  // 0x00200000 (bit 21) set entry 4 alone.
  info->script_support[4] = HasBit(pages, 19) || HasBit(pages, 21);
  info->script_support[5] = HasBit(pages, 2);
  return STATUS_OK;
}
