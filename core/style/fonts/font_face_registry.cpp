/*
 * Turns face names into numbers and back, and chooses faces, sizes and weights for text. Init
 * fills faces_ from the font manager and resolves the generic names; a name lookup then tries the
 * platform faces, the generic names and, when enabled, the added faces. The name table and the
 * preferred face nodes point into faces_, so both are dropped before that list is refilled or
 * cleared. Relative sizes start from the record of element setting 0. Preferences arrive through
 * LoadGenericFamilies, OnFontPreferenceChanged and LoadPreferredFaces.
 */
#include "core/style/fonts/font_face_registry.h"

#include <cstdlib>
#include <new>

#include "core/base/format/uni_integer.h"
#include "core/base/module/core.h"
#include "core/base/strings/uni_string.h"
#include "core/base/unicode/uni_case.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_module.h"

namespace {

// These hooks belong to the process, not to one registry. Each may be null, and its callers then
// go on without it.
FontFaceRegistry::FaceSwitcher g_face_switcher = nullptr;
FontFaceRegistry::DataTableLookup g_data_table_lookup = nullptr;
FontFaceRegistry::AddedFacesDropped g_added_faces_dropped = nullptr;

constexpr int32_t MIN_STEPPED_SIZE = 6;
constexpr int32_t DEFAULT_MINIMUM_FONT_SIZE = 9;
constexpr int32_t DEFAULT_MAXIMUM_FONT_SIZE = 10000;
// "Minimum Font Size" keeps a flag in bit 30.
constexpr int32_t FONT_SIZE_MASK = 0x3FFFFFFF;

// The generic names in the registry's order, and the database's index of each.
constexpr std::u16string_view GENERIC_NAMES[FontFaceRegistry::GENERIC_COUNT] = {
    u"SERIF", u"SANS-SERIF", u"FANTASY", u"CURSIVE", u"MONOSPACE"};
constexpr int32_t DATABASE_FAMILY[FontFaceRegistry::GENERIC_COUNT] = {
    FontManager::GENERIC_SERIF, FontManager::GENERIC_SANS_SERIF, FontManager::GENERIC_FANTASY,
    FontManager::GENERIC_CURSIVE, FontManager::GENERIC_MONOSPACE};
// The display group's string preferences 0 to 4, by family.
constexpr int32_t PREF_FAMILY[FontFaceRegistry::GENERIC_COUNT] = {
    FontFaceRegistry::GENERIC_CURSIVE, FontFaceRegistry::GENERIC_FANTASY,
    FontFaceRegistry::GENERIC_MONOSPACE, FontFaceRegistry::GENERIC_SANS_SERIF,
    FontFaceRegistry::GENERIC_SERIF};
// The order in which the preferences are first applied: Serif, Sans-Serif,
// Cursive, Fantasy, Monospace.
constexpr int32_t PREF_LOAD_ORDER[FontFaceRegistry::GENERIC_COUNT] = {4, 3, 0, 1, 2};

// The view needs no terminator, but b does. The loop stops at b's end before reading past it, and
// the last test rejects a mere prefix: "Ari" does not equal "Arial".
bool EqualNoCase(std::u16string_view a, const uni_char* b) noexcept {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == 0 || UniToLower(a[i]) != UniToLower(b[i])) return false;
  }
  return b[i] == 0;
}

// Null becomes an empty view. The view borrows the text, which has to outlive it.
std::u16string_view View(const uni_char* text) noexcept {
  if (text == nullptr) return {};
  size_t length = 0;
  while (text[length] != 0) ++length;
  return {text, length};
}

// Answers a face number, not an index: a match at index 3 of a list whose first number is 200
// gives 203. Among faces of one name the first wins.
int32_t ScanFaces(const FontFaceList& list, std::u16string_view name) noexcept {
  for (int32_t i = 0; i < list.Count(); ++i) {
    const FontInfo* face = list.GetAt(i);
    if (EqualNoCase(name, face->name)) return list.FirstNumber() + i;
  }
  return -1;
}

// An unknown variant counts as 0, so the result can index the script arrays of a FontInfo.
int32_t ClampVariant(int32_t variant) noexcept {
  return variant >= 0 && variant < FontInfo::SCRIPT_VARIANT_COUNT ? variant : 0;
}

int32_t DisplayInt(const char* key, int32_t fallback) {
  const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  const int32_t index = display != nullptr ? display->FindInt("User Prefs", key) : -1;
  return index >= 0 ? display->GetInt(index) : fallback;
}

}  // namespace

FontFaceRegistry::FontFaceRegistry() noexcept = default;

FontFaceRegistry::~FontFaceRegistry() {
  StopListening();
  // Another registry may have been made the face database since; its registration is left alone.
  if (FontSetting::FaceDatabase() == this) FontSetting::SetFaceDatabase(nullptr);
  ClearSettings();
  // The nodes point at records of faces_, so they go before the list does.
  ClearPreferredFaces();
  name_table_.DeleteBackend();
  faces_.Clear();
  added_faces_.Clear();
  database_.reset();
}

// The caller gets either a registry whose Init succeeded or null; the reason is in status if one
// was passed.
Own<FontFaceRegistry> FontFaceRegistry::Create(Status* status) {
  Own<FontFaceRegistry> registry(new (std::nothrow) FontFaceRegistry());
  Status result = registry ? registry->Init() : RecordErrorCondition(STATUS_NO_MEMORY);
  if (status != nullptr) *status = result;
  if (result.IsError()) registry.reset();
  return registry;
}

Status FontFaceRegistry::Init() {
  ClearPreferredFaces();
  name_table_.DeleteBackend();
  // UpdateNameTable notices change by the count alone. Without this reset, a refill with as many
  // faces as before would pass for the old list.
  name_table_count_ = 0;
  faces_.Clear();
  database_.reset();
  // -1 marks a generic family without a face, which FindFace then skips.
  for (int32_t& face : generic_faces_) face = -1;
  Status status = FontManager::Create(&database_);
  if (status.IsOk()) status = faces_.Fill(database_.get());
  if (status.IsError()) {
    faces_.Clear();
    database_.reset();
    if (status == STATUS_NO_MEMORY) (void)RecordErrorCondition(status);
    return status;
  }
  // Has to follow Fill, since the names are looked up in faces_. A generic font that is not listed
  // there leaves its family at -1.
  for (int32_t family = 0; family < GENERIC_COUNT; ++family) {
    SetGenericFamilyFace(GENERIC_NAMES[family],
                         View(database_->GetGenericFont(DATABASE_FAMILY[family])));
  }
  return STATUS_OK;
}

// Builds the table lazily, at the first lookup after the number of faces changed. Up to
// NAME_TABLE_THRESHOLD faces it stays empty and FindFace scans the list instead.
void FontFaceRegistry::UpdateNameTable() const {
  if (faces_.Count() == name_table_count_) return;
  name_table_.DeleteBackend();
  // Set before building, so a build that fails is not tried again at every lookup.
  name_table_count_ = faces_.Count();
  if (name_table_count_ <= NAME_TABLE_THRESHOLD) return;
  for (int32_t i = 0; i < faces_.Count(); ++i) {
    const FontInfo* face = faces_.GetAt(i);
    // A second face of one name is found by its first.
    if (face->name[0] == 0 || name_table_.Contains(face->name)) continue;
    if (name_table_.Add(face->name, const_cast<FontInfo*>(face)).IsError()) {
      // A partial table has to go: FindFace does not scan while the table has entries, so the
      // names left out would seem unknown.
      name_table_.DeleteBackend();
      return;
    }
  }
}

// A platform face that is itself named like a generic family wins over that family. A family
// without a face falls through to the added faces.
int32_t FontFaceRegistry::FindFace(std::u16string_view name) const {
  UpdateNameTable();
  // No face name is this long, so only the short ones need a terminated copy.
  if (name.size() < static_cast<size_t>(FontInfo::NAME_CAPACITY)) {
    if (name_table_.GetCount() > 0) {
      uni_char key[FontInfo::NAME_CAPACITY];
      name.copy(key, name.size());
      key[name.size()] = 0;
      FontInfo* face = nullptr;
      // Platform numbers start at 0, so the record's distance from the first one is its face
      // number.
      if (name_table_.GetData(key, &face).IsOk())
        return static_cast<int32_t>(face - faces_.GetAt(0));
    } else {
      const int32_t number = ScanFaces(faces_, name);
      if (number >= 0) return number;
    }
  }
  const int32_t family = GenericFamilyIndex(name);
  if (family >= 0 && generic_faces_[family] >= 0) return generic_faces_[family];
  if (added_enabled_) return ScanFaces(added_faces_, name);
  return -1;
}

int32_t FontFaceRegistry::GetFontNumber(std::u16string_view name) const {
  // An empty name would otherwise match the first record whose name is empty.
  if (name.empty()) return -1;
  return static_cast<int16_t>(FindFace(name));
}

int32_t FontFaceRegistry::GetFontNumber(std::u16string_view name) {
  return static_cast<const FontFaceRegistry*>(this)->GetFontNumber(name);
}

// An unknown name gives a number past the listed faces rather than -1. With 10 platform faces that
// is 11; with 3 added faces enabled as well it is 15. The name needs no terminator, and what lies
// beyond NAME_LENGTH_LIMIT is ignored.
int32_t FontFaceRegistry::GetFontNumberByName(const uni_char* name, int32_t length) const {
  const size_t read =
      name == nullptr || length <= 0
          ? 0
          : static_cast<size_t>(length < NAME_LENGTH_LIMIT ? length : NAME_LENGTH_LIMIT);
  const int32_t number = read > 0 ? GetFontNumber(std::u16string_view(name, read)) : -1;
  if (number >= 0) return number;
  return added_enabled_ ? faces_.Count() + added_faces_.Count() + 2 : faces_.Count() + 1;
}

// Added faces have numbers past the platform ones and are reachable only while enabled. The record
// belongs to its list, so the pointer lasts until that list is changed.
const FontInfo* FontFaceRegistry::GetFontInfo(int32_t number) const {
  if (number < 0) return nullptr;
  if (number < faces_.Count()) return faces_.GetAt(number);
  return added_enabled_ ? added_faces_.GetByNumber(number) : nullptr;
}

const uni_char* FontFaceRegistry::GetFaceName(int32_t number) const noexcept {
  const FontInfo* face = GetFontInfo(number);
  return face != nullptr ? face->name : nullptr;
}

bool FontFaceRegistry::IsFaceAvailable(int32_t number) const {
  // The number just past the platform faces is what GetFontNumberByName gives for an unknown name,
  // so it never counts as a face.
  return number != faces_.Count() + 1 && GetFontInfo(number) != nullptr;
}

// Unlike GetFontNumberByName, a miss is reported as NO_FACE. A null name becomes an empty view and
// is a miss too.
int32_t FontFaceRegistry::GetFaceNumber(const uni_char* name) const noexcept {
  const int32_t number = GetFontNumber(View(name));
  return number >= 0 ? number : FontSetting::NO_FACE;
}

int32_t FontFaceRegistry::GetGenericFamilyFace(int32_t family) const noexcept {
  return family >= 0 && family < GENERIC_COUNT ? generic_faces_[family] : -1;
}

// Only the given name is folded, because the table is in upper case already: "Sans-Serif" gives
// GENERIC_SANS_SERIF.
int32_t FontFaceRegistry::GenericFamilyIndex(std::u16string_view name) noexcept {
  for (int32_t family = 0; family < GENERIC_COUNT; ++family) {
    const std::u16string_view generic = GENERIC_NAMES[family];
    if (name.size() != generic.size()) continue;
    size_t i = 0;
    while (i < name.size() && UniToUpper(name[i]) == generic[i]) ++i;
    if (i == name.size()) return family;
  }
  return -1;
}

void FontFaceRegistry::SetGenericFamilyFace(std::u16string_view generic_name,
                                            std::u16string_view face_name) {
  const int32_t family = GenericFamilyIndex(generic_name);
  if (family < 0) return;
  // Scans the platform faces directly, so one generic name cannot resolve through another or to an
  // added face. A name not found replaces the earlier face with -1.
  generic_faces_[family] = face_name.empty() ? -1 : ScanFaces(faces_, face_name);
}

Status FontFaceRegistry::LoadGenericFamilies() {
  PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  if (display == nullptr) return STATUS_OK;
  // Repeated loads from the same group register once. The pointer is stored after AddListener
  // succeeds, so StopListening has nothing to undo when it fails.
  if (listening_to_ != display) {
    StopListening();
    RETURN_IF_ERROR(display->AddListener(this));
    listening_to_ = display;
  }
  for (int32_t index : PREF_LOAD_ORDER) {
    const std::u16string_view face = View(display->StringValue(index));
    // An empty preference keeps the face that Init took from the font manager.
    if (!face.empty()) SetGenericFamilyFace(GENERIC_NAMES[PREF_FAMILY[index]], face);
  }
  return STATUS_OK;
}

void FontFaceRegistry::StopListening() noexcept {
  // A group that is no longer current may be gone, so its pointer is compared and forgotten but
  // not followed.
  if (listening_to_ != nullptr && CurrentPrefGroup(PREF_GROUP_DISPLAY) == listening_to_) {
    listening_to_->RemoveListener(this);
  }
  listening_to_ = nullptr;
}

void FontFaceRegistry::OnFontPreferenceChanged(int32_t group_id, int32_t index,
                                               const uni_char* value) {
  if (group_id != PREF_GROUP_DISPLAY || index < 0 || index >= GENERIC_COUNT) return;
  const int32_t family = PREF_FAMILY[index];
  std::u16string_view face = View(value);
  // Clearing a preference brings back the platform's own generic font. An index of 0, for
  // instance, is the cursive family.
  if (face.empty() && database_) face = View(database_->GetGenericFont(DATABASE_FAMILY[family]));
  SetGenericFamilyFace(GENERIC_NAMES[family], face);
}

// Never null: an element without a setting, or a type out of range, gets the default setting, so
// callers can chain on the answer.
const ElementFontSetting* FontFaceRegistry::GetElementFontSetting(
    int32_t element_type) const noexcept {
  if (element_type < 0 || element_type >= ELEMENT_TYPE_COUNT || !element_settings_[element_type]) {
    return &default_setting_;
  }
  return element_settings_[element_type].get();
}

// Stores the setting for the element, and a null one removes what was there. If an error is
// returned, the earlier setting stays in place.
Status FontFaceRegistry::SetElementFontSetting(int32_t element_type,
                                               Own<ElementFontSetting> setting) {
  if (element_type < 0 || element_type >= ELEMENT_TYPE_COUNT) return STATUS_OUT_OF_RANGE;
  // A request with a face below 1 gets the generic face: monospace for ELEMENT_TYPE_PRE,
  // sans-serif for the others.
  if (setting && setting->Request().face < 1) {
    FontSpec request = setting->Request();
    // SetFont copies the record, so this one may die at the end of the block.
    Own<FontSetting> temporary;
    if (request.record == nullptr) {
      temporary = MakeOwn<FontSetting>();
      if (!temporary) return STATUS_NO_MEMORY;
      temporary->changed = true;
      request.record = temporary.get();
    }
    const int32_t generic =
        generic_faces_[element_type == ELEMENT_TYPE_PRE ? GENERIC_MONOSPACE : GENERIC_SANS_SERIF];
    // After an earlier SetFont, request.record is the setting's own record, which is then changed
    // in place. With no generic face known, the record's face stays as it is.
    if (generic >= 0 && request.record->face != generic) {
      request.record->face = generic;
      request.record->changed = true;
    }
    RETURN_IF_ERROR(setting->SetFont(request));
  }
  if (element_settings_[element_type]) element_settings_[element_type]->ReleaseFont();
  element_settings_[element_type] = std::move(setting);
  return STATUS_OK;
}

const ElementFontSetting* FontFaceRegistry::GetScriptFontSetting(int32_t index) const noexcept {
  if (index < 0 || index >= SCRIPT_SETTING_COUNT || !script_settings_[index])
    return &default_setting_;
  return script_settings_[index].get();
}

// Unlike an element's setting, this one is stored without a generic face being filled in. With an
// index out of range the setting is deleted on return.
void FontFaceRegistry::SetScriptFontSetting(int32_t index, Own<ElementFontSetting> setting) {
  if (index < 0 || index >= SCRIPT_SETTING_COUNT) return;
  if (script_settings_[index]) script_settings_[index]->ReleaseFont();
  script_settings_[index] = std::move(setting);
}

void FontFaceRegistry::ClearSettings() noexcept {
  for (Own<ElementFontSetting>& setting : element_settings_) {
    if (setting) setting->ReleaseFont();
    setting.reset();
  }
  for (Own<ElementFontSetting>& setting : script_settings_) {
    if (setting) setting->ReleaseFont();
    setting.reset();
  }
}

// The size may be stored negative, and its magnitude counts: -16 and 16 both give 16. Without a
// record the answer is -1, which the size methods test for.
int32_t FontFaceRegistry::BaseSize() const {
  const FontSetting* base = GetElementFontSetting(0)->Record();
  return base != nullptr ? std::abs(base->size) : -1;
}

int32_t FontFaceRegistry::BaseDefaultFace() const noexcept {
  return GetElementFontSetting(0)->Face();
}

int32_t FontFaceRegistry::GetSizeForKeyword(const FontSetting* font, int32_t index) const {
  const int32_t base = font != nullptr ? std::abs(font->size) : BaseSize();
  if (base < 0) return -1;
  if (index > 7) index = 7;
  if (index < 0) index = 0;
  int64_t size = ABSOLUTE_SIZES[index];
  // This is (size + 0.8) * base / 16 in whole numbers. A table entry of 16 with base 20 gives 168
  // * 20 / 160 = 21.
  if (base != 16) size = (10 * size + 8) * base / 160;
  const int32_t minimum =
      DisplayInt("Minimum Font Size", DEFAULT_MINIMUM_FONT_SIZE) & FONT_SIZE_MASK;
  const int32_t maximum = DisplayInt("Maximum Font Size", DEFAULT_MAXIMUM_FONT_SIZE);
  // The maximum is applied last, so it wins if the two cross: minimum 20 and maximum 12 give 12.
  if (size < minimum) size = minimum;
  if (size > maximum) size = maximum;
  return static_cast<int32_t>(size);
}

int32_t FontFaceRegistry::StepFontSize(int32_t size, bool smaller) const {
  // Without a usable base the sizes are the 16 px ones.
  int32_t base = BaseSize();
  if (base <= 0) base = 16;
  // Takes the size back to the 16 px scale, undoing the 0.8 that scaling adds. With base 20, size
  // 21 becomes 16 and then, less 0.8 and cut, 15.
  const int64_t normalised =
      base == 16 ? size
                 : static_cast<int64_t>(static_cast<double>(int64_t{size} * 16 / base) - 0.8);
  // The position stays within 1 to 7, so both position - 1 and the guarded position + 1 are inside
  // the table. Sizes under 11 count as entry 1, and sizes past the last entry as 7.
  int32_t position = 1;
  if (normalised >= 11) {
    position = 7;
    for (int32_t i = 2; i <= 7; ++i) {
      // A size between two entries counts as the upper one: smaller then gives the entry just
      // below the size, larger the one after the upper entry.
      if (ABSOLUTE_SIZES[i] >= normalised) {
        position = i;
        break;
      }
    }
  }
  int32_t stepped = ABSOLUTE_SIZES[position];
  if (!smaller && position < 7) stepped = ABSOLUTE_SIZES[position + 1];
  if (smaller) stepped = ABSOLUTE_SIZES[position - 1];
  // Scales back to the real base. With base 20 an entry of 18 becomes 18.8 * 20 / 16 = 23.5, cut
  // to 23.
  if (base != 16) stepped = static_cast<int32_t>((stepped + 0.8) * base * 0.0625);
  return stepped < MIN_STEPPED_SIZE ? MIN_STEPPED_SIZE : stepped;
}

// Moves to the next weight the face really has: with weights 4 and 7, bolder takes 4 to 7 and
// leaves 7 as it is. For an unknown face it moves by one within 1 to 9.
int32_t FontFaceRegistry::StepWeight(int32_t face, int32_t weight, bool bolder) const {
  const FontInfo* record = GetFontInfo(face);
  if (record == nullptr) {
    if (bolder) return weight < 9 ? weight + 1 : 9;
    return weight > 1 ? weight - 1 : 1;
  }
  if (bolder) {
    for (int32_t w = weight + 1; w <= 9; ++w) {
      if (FontFaceList::HasWeight(*record, w)) return w;
    }
  } else {
    for (int32_t w = weight - 1; w >= 1; --w) {
      if (FontFaceList::HasWeight(*record, w)) return w;
    }
  }
  return weight;
}

void FontFaceRegistry::GetUnicodeBlock(uni_char character, int32_t* block, uni_char* first,
                                       uni_char* last) {
  // The table is asked for once per registry. The flag is cleared first, so a lookup that finds
  // nothing is not repeated.
  if (blocks_to_request_) {
    blocks_to_request_ = false;
    blocks_ = g_data_table_lookup != nullptr
                  ? static_cast<const BlockEntry*>(g_data_table_lookup("uniblocks"))
                  : nullptr;
    if (blocks_ == nullptr) {
      *block = NO_BLOCK;
      *first = 0;
      *last = 0xFFFF;
      return;
    }
    // An entry whose last character is 0 ends the table.
    block_count_ = 0;
    while (blocks_[block_count_].last != 0) ++block_count_;
  }
  // These characters belong to no block. Only the block is written here; first and last keep what
  // the caller had in them.
  if (character == 0 || character == 9 || character == 10 || character == 13 || character == 32) {
    *block = NO_BLOCK;
    return;
  }
  // Ranges include both ends, and the first entry that fits wins. A character in none of them gets
  // NO_BLOCK and a range of just itself.
  if (blocks_ != nullptr) {
    for (int32_t i = 0; i < block_count_; ++i) {
      const BlockEntry& entry = blocks_[i];
      if (entry.first <= character && character <= entry.last) {
        *block = entry.block;
        *first = entry.first;
        *last = entry.last;
        return;
      }
    }
  }
  *block = NO_BLOCK;
  *first = *last = character;
}

// Blocks in which the variant decides between faces. Elsewhere FindPreferredFace ignores the
// variant, and FindFaceForBlock counts script support for variant 0.
bool FontFaceRegistry::IsVariantBlock(int32_t block) noexcept {
  return block == 31 || block == 48 || block == 49 || block == 50 || block == 55 || block == 59;
}

// There is at most one node for a block and variant, since SetPreferredFace looks here before it
// makes one.
FontFaceRegistry::PreferredFace* FontFaceRegistry::FindPreferredNode(int32_t block,
                                                                     int32_t variant) const {
  for (ListItem* item = preferred_faces_.First(); item != nullptr; item = item->Next()) {
    auto* node = static_cast<PreferredFace*>(item);
    if (node->block == block && node->variant == variant) return node;
  }
  return nullptr;
}

// For variants 1 and 2 the block asked for is not examined: declared support, or either of blocks
// 55 and 59, is enough. Other variants need the block itself.
bool FontFaceRegistry::CanServe(const FontInfo& face, int32_t block, int32_t variant) const {
  if (variant == 1 || variant == 2) {
    return face.script_support[variant] || FontFaceList::HasBlock(face, 55) ||
           FontFaceList::HasBlock(face, 59);
  }
  return FontFaceList::HasBlock(face, block);
}

Status FontFaceRegistry::SetPreferredFace(int32_t block, bool monospaced, const uni_char* face_name,
                                          int32_t variant, bool replace) {
  PreferredFace* node = FindPreferredNode(block, variant);
  // Without replace, a face already chosen for this pitch stays, even when the name is null. The
  // slot for the other pitch plays no part.
  if (node != nullptr && !replace &&
      (monospaced ? node->monospaced : node->proportional) != nullptr) {
    return STATUS_OK;
  }
  // A null name clears one slot, and a node left with neither face is removed.
  if (face_name == nullptr) {
    if (node == nullptr) return STATUS_OK;
    (monospaced ? node->monospaced : node->proportional) = nullptr;
    if (node->monospaced == nullptr && node->proportional == nullptr)
      delete node;  // unlinks itself
    return STATUS_OK;
  }
  const std::u16string_view name = View(face_name);
  // Takes the first visible platform face of that name that can serve the block. If there is none,
  // the earlier choice stays and the answer is still STATUS_OK.
  for (int32_t i = 0; i < faces_.Count(); ++i) {
    const FontInfo* face = faces_.GetAt(i);
    if (face->hidden || !EqualNoCase(name, face->name) || !CanServe(*face, block, variant))
      continue;
    // A node is made only once a face is found, so no empty node enters the list. The list owns it
    // from then on.
    if (node == nullptr) {
      Own<PreferredFace> made = MakeOwn<PreferredFace>();
      if (!made) return STATUS_NO_MEMORY;
      made->block = block;
      made->variant = variant;
      node = made.release();
      node->AppendTo(&preferred_faces_);
    }
    (monospaced ? node->monospaced : node->proportional) = face;
    break;
  }
  return STATUS_OK;
}

// Spreads one setting over related blocks. Settings for 55 and 59 both write blocks 55 and 59, but
// under variants 1 and 2, so neither overwrites the other. If a later step fails, the earlier ones
// remain stored.
Status FontFaceRegistry::SetPreferredFaceFromSettings(int32_t block, bool monospaced,
                                                      const uni_char* face_name, bool replace) {
  switch (block) {
    case 49:
    case 50:
      return SetPreferredFace(block, monospaced, face_name, 3, replace);
    case 55:
      RETURN_IF_ERROR(SetPreferredFace(59, monospaced, face_name, 1, replace));
      return SetPreferredFace(55, monospaced, face_name, 1, replace);
    case 59:
      RETURN_IF_ERROR(SetPreferredFace(55, monospaced, face_name, 2, replace));
      return SetPreferredFace(59, monospaced, face_name, 2, replace);
    case 61:
      RETURN_IF_ERROR(SetPreferredFace(54, monospaced, face_name, 3, replace));
      RETURN_IF_ERROR(SetPreferredFace(55, monospaced, face_name, 3, replace));
      RETURN_IF_ERROR(SetPreferredFace(59, monospaced, face_name, 3, replace));
      return SetPreferredFace(61, monospaced, face_name, 3, replace);
    default:
      return SetPreferredFace(block, monospaced, face_name, 0, replace);
  }
}

Status FontFaceRegistry::LoadPreferredFaces(const IniFile& file) {
  for (bool monospaced : {false, true}) {
    IniSection section;
    const Status read =
        file.ReadSection(monospaced ? "Preferred fonts monospace" : "Preferred fonts", &section);
    if (read == STATUS_NO_MEMORY) return read;
    // A section that cannot be read is skipped and the other one is still tried; running out of
    // memory ends the load.
    if (read.IsError()) continue;
    for (int32_t i = 0; i < section.EntryCount(); ++i) {
      const IniEntry* entry = section.Entry(i);
      if (entry->IsComment()) continue;
      // Keys are block numbers; anything else is not ours to read.
      UniString key;
      RETURN_IF_ERROR(key.SetFromUtf8(entry->key.CStr(), entry->key.Length()));
      const uni_char* end = nullptr;
      bool overflow = false;
      const int32_t block = UniStrToOrRaise(key.CStr(), &end, 10, &overflow);
      // The whole key has to be a number below NO_BLOCK: "12a", an empty key and an overflowing
      // one are passed over.
      if (end == key.CStr() || *end != 0 || overflow || block < 0 || block >= NO_BLOCK) continue;
      UniString face;
      RETURN_IF_ERROR(face.SetFromUtf8(entry->value.CStr(), entry->value.Length()));
      if (face.Length() == 0) continue;
      // Replacing lets a later entry for the same block win, provided its face can serve.
      RETURN_IF_ERROR(SetPreferredFaceFromSettings(block, monospaced, face.CStr(), true));
    }
  }
  return STATUS_OK;
}

void FontFaceRegistry::ClearPreferredFaces() noexcept { preferred_faces_.DeleteAll(); }

const FontInfo* FontFaceRegistry::FindPreferredFace(int32_t block, bool monospaced,
                                                    int32_t variant) const {
  const bool any_variant = !IsVariantBlock(block);
  for (ListItem* item = preferred_faces_.First(); item != nullptr; item = item->Next()) {
    const auto* node = static_cast<const PreferredFace*>(item);
    if (node->block == block && (any_variant || node->variant == variant)) {
      // The first matching node decides. If it has no face for this pitch the answer is null, and
      // later nodes are not tried.
      return monospaced ? node->monospaced : node->proportional;
    }
  }
  return nullptr;
}

// Looks at the variant alone, so among several blocks the node added first decides.
const FontInfo* FontFaceRegistry::FindPreferredFaceForVariant(int32_t variant,
                                                              bool monospaced) const {
  for (ListItem* item = preferred_faces_.First(); item != nullptr; item = item->Next()) {
    const auto* node = static_cast<const PreferredFace*>(item);
    if (node->variant == variant) return monospaced ? node->monospaced : node->proportional;
  }
  return nullptr;
}

// Scores the visible faces by how well they can stand in for the current one on this block. Null
// means there is nothing better to switch to.
const FontInfo* FontFaceRegistry::FindFaceForBlock(const FontInfo* current, int32_t block,
                                                   int32_t variant, bool use_preferences) const {
  const bool current_fixed = current != nullptr && current->fixed_pitch;
  // A preferred face is returned without scoring, even if it is the current one.
  if (use_preferences) {
    if (const FontInfo* preferred = FindPreferredFace(block, current_fixed, variant))
      return preferred;
  }
  variant = ClampVariant(variant);
  const int32_t counted = IsVariantBlock(block) ? variant : 0;
  const int32_t current_class = current != nullptr ? current->family_class : FontInfo::FAMILY_OTHER;
  const int32_t default_face = BaseDefaultFace();
  const FontInfo* best = nullptr;
  int32_t best_score = -1;
  bool best_preferred = false;
  bool done = false;
  for (const FontFaceList* list : {&faces_, &added_faces_}) {
    if (done || (list == &added_faces_ && !added_enabled_)) break;
    for (int32_t i = 0; i < list->Count() && !done; ++i) {
      const FontInfo* face = list->GetAt(i);
      if (face->hidden) continue;
      const bool preferred = face->script_preference[variant];
      const bool is_default = list->FirstNumber() + i == default_face;
      // At 14 or more, only a preferred face, or the default face against a best that is not
      // preferred, can still win; the rest need no scoring.
      if (best_score >= 14 && !preferred && !(is_default && !best_preferred)) continue;
      // The block counts 8, script support 4, and preference, family class and pitch 1 each, 15 in
      // all. A face with block, class and pitch but no support gets 10.
      int32_t score = FontFaceList::HasBlock(*face, block) ? 8 : 0;
      if (preferred) ++score;
      if (current_class == FontInfo::FAMILY_OTHER || current_class == face->family_class) ++score;
      if (face->fixed_pitch == current_fixed) ++score;
      if (face->script_support[counted]) score += 4;
      // On a tie a preferred face beats one that is not, and the default face wins unless it is
      // the less preferred of the two. Otherwise the earlier face stays.
      const bool better = score > best_score ||
                          (score == best_score && preferred && !best_preferred) ||
                          (score == best_score && preferred >= best_preferred && is_default);
      if (better) {
        best = face;
        best_score = score;
        best_preferred = preferred;
      }
      // Nothing can beat 15, so both loops end.
      if (score == 15) done = true;
    }
  }
  // Having the block is enough with 8. Without it a face needs script support and two of the
  // single points; support and one point make 5, which is refused.
  if (best == nullptr || best_score < 6 || best == current) return nullptr;
  return best;
}

int32_t FontFaceRegistry::PickFaceForText(const uni_char* text, int32_t length, int32_t face,
                                          int32_t variant) const {
  // Without a switcher or any text, the given face stands.
  if (g_face_switcher == nullptr || text == nullptr || length <= 0) return face;
  return g_face_switcher(text, length, face, variant);
}

void FontFaceRegistry::SetAddedFacesEnabled(bool enabled) {
  const bool was = added_enabled_;
  added_enabled_ = enabled;
  // Runs only when the faces go from enabled to disabled, and after the flag has changed, so
  // lookups made by the hook no longer find them. The list itself is kept.
  if (was && !enabled && g_added_faces_dropped != nullptr) g_added_faces_dropped();
}

void FontFaceRegistry::SetFaceSwitcher(FaceSwitcher switcher) noexcept {
  g_face_switcher = switcher;
}

// Has to be set before a registry's first GetUnicodeBlock call, which asks once and keeps the
// answer.
void FontFaceRegistry::SetDataTableLookup(DataTableLookup lookup) noexcept {
  g_data_table_lookup = lookup;
}

void FontFaceRegistry::SetAddedFacesDroppedHook(AddedFacesDropped hook) noexcept {
  g_added_faces_dropped = hook;
}
