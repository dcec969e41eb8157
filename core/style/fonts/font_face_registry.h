// FontFaceRegistry: layout's one table of font faces. It numbers the faces
// the platform's font database lists, resolves face names and the five
// generic family names to face numbers, scales the absolute font-size
// keywords, steps sizes and weights, keeps the fonts configured per element
// type and per script, and chooses a fallback face by Unicode block when a
// face cannot show a character.
//
// It answers the preferences' face names (FontFaceDatabase) and the tree's
// face look-ups (FontFaceLookup), and follows the display preferences that
// name the generic families' faces. The fonts module owns the one registry.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/containers/string_key_table.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/doctree/text/document_text.h"
#include "core/port/font_manager.h"
#include "core/prefs/font_setting.h"
#include "core/prefs/pref_group.h"
#include "core/style/fonts/element_font_setting.h"
#include "core/style/fonts/font_face_list.h"

class IniFile;

class FontFaceRegistry final : public PrefListener, public FontFaceDatabase, public FontFaceLookup {
 public:
  // Generic families, in the registry's order.
  static constexpr int32_t GENERIC_SERIF = 0;
  static constexpr int32_t GENERIC_SANS_SERIF = 1;
  static constexpr int32_t GENERIC_FANTASY = 2;
  static constexpr int32_t GENERIC_CURSIVE = 3;
  static constexpr int32_t GENERIC_MONOSPACE = 4;
  static constexpr int32_t GENERIC_COUNT = 5;

  static constexpr int32_t ELEMENT_TYPE_COUNT = 365;
  static constexpr int32_t SCRIPT_SETTING_COUNT = 8;
  // The PRE element, whose faceless font is the monospace family's.
  static constexpr int32_t ELEMENT_TYPE_PRE = 284;
  // Above this many faces names are found through a table.
  static constexpr int32_t NAME_TABLE_THRESHOLD = 50;
  static constexpr int32_t NAME_LENGTH_LIMIT = 4095;
  // The block of characters outside every block, and of white space.
  static constexpr int32_t NO_BLOCK = 128;
  static constexpr int32_t SCRIPT_VARIANT_COUNT = FontInfo::SCRIPT_VARIANT_COUNT;
  // Sizes at the 16 px base for the keyword indexes 0 to 7.
  static constexpr int32_t ABSOLUTE_SIZES[8] = {8, 10, 13, 16, 18, 24, 32, 48};

  // The layout's font switching at the start of a text: the face it picks
  // starting from the given one.
  using FaceSwitcher = int32_t (*)(const uni_char* text, int32_t length, int32_t face,
                                   int32_t variant);
  // The platform's named data tables (for "uniblocks").
  using DataTableLookup = const void* (*)(const char* name);
  // Told when added faces are turned off, so cached fonts of theirs can go.
  using AddedFacesDropped = void (*)();

  // A running registry, or null (*status, when given, says why).
  static Own<FontFaceRegistry> Create(Status* status = nullptr);
  ~FontFaceRegistry() override;

  // Makes the platform's font database, lists its faces and takes its
  // generic families' faces. On failure nothing is kept and the status is
  // answered (-2 also recorded as an error condition).
  [[nodiscard]] Status Init();

  // The number of the face, a generic family's face, or an added face
  // (while added faces are on); -1 for an empty or unknown name.
  int32_t GetFontNumber(std::u16string_view name) override;
  int32_t GetFontNumber(std::u16string_view name) const;
  // The same for the first length characters (at most 4095 are read), but an
  // unknown face gets the number past the faces, never a negative one.
  int32_t GetFontNumberByName(const uni_char* name, int32_t length) const;
  // The tree's form of the same look-up.
  int32_t GetFontNumberByName(std::u16string_view name) override {
    const size_t length = name.size() < NAME_LENGTH_LIMIT ? name.size() : NAME_LENGTH_LIMIT;
    return GetFontNumberByName(name.data(), static_cast<int32_t>(length));
  }
  // Null for a number the registry does not know.
  const FontInfo* GetFontInfo(int32_t number) const;
  const uni_char* GetFaceName(int32_t number) const noexcept override;
  bool IsFaceAvailable(int32_t number) const;
  bool IsUsable(int32_t number) override { return IsFaceAvailable(number); }
  int32_t GetFaceNumber(const uni_char* name) const noexcept override;
  int32_t FaceCount() const noexcept { return faces_.Count(); }
  // The platform's font database the faces come from; null before Init.
  FontManager* GetFontManager() const noexcept { return database_.get(); }
  const FontFaceList& Faces() const noexcept { return faces_; }
  // -1 while the family has no face.
  int32_t GetGenericFamilyFace(int32_t family) const noexcept;

  // "SERIF", "SANS-SERIF", "FANTASY", "CURSIVE", "MONOSPACE" without case:
  // 0 to 4; anything else -1.
  static int32_t GenericFamilyIndex(std::u16string_view name) noexcept;
  // The family's face becomes the face of that name, -1 when there is none;
  // a name that is not a generic family's changes nothing.
  void SetGenericFamilyFace(std::u16string_view generic_name, std::u16string_view face_name);
  // Listens to the display preferences and takes the generic faces they
  // name. A preference left empty keeps the platform's choice.
  [[nodiscard]] Status LoadGenericFamilies();
  void StopListening() noexcept;
  // A display string preference 0 to 4 (Cursive, Fantasy, Monospace,
  // Sans-Serif, Serif) changed; an empty value brings the platform's choice
  // back.
  void OnFontPreferenceChanged(int32_t group_id, int32_t index, const uni_char* value);
  void PrefStringChanged(int32_t group_id, int32_t index, const uni_char* value) override {
    OnFontPreferenceChanged(group_id, index, value);
  }

  // The slot's setting, or the shared default for an empty slot or a type
  // out of range. Slot 0 is the base setting.
  const ElementFontSetting* GetElementFontSetting(int32_t element_type) const noexcept;
  // Stores the setting in the slot, giving a faceless one the family face of
  // its type; -2 (the setting then not stored) when memory runs out.
  [[nodiscard]] Status SetElementFontSetting(int32_t element_type, Own<ElementFontSetting> setting);
  const ElementFontSetting* GetScriptFontSetting(int32_t index) const noexcept;
  // Stores the setting in slot 0 to 7 (others change nothing) and deletes the
  // one it replaces.
  void SetScriptFontSetting(int32_t index, Own<ElementFontSetting> setting);

  // The pixel size of keyword index 0 (xx-small) to 7 for the font's size as
  // the base (the base setting's without a font), held within the minimum
  // and maximum font size preferences; -1 without a base.
  int32_t GetSizeForKeyword(const FontSetting* font, int32_t index) const;
  // One step along the keyword sizes, larger or smaller; at least 6.
  int32_t StepFontSize(int32_t size, bool smaller) const;
  // The next weight up or down (1 to 9) that the face has.
  int32_t StepWeight(int32_t face, int32_t weight, bool bolder) const;

  // The Unicode block of the character with its first and last character
  // (block 128 for none, first and last then the character itself; for white
  // space first and last are left alone).
  void GetUnicodeBlock(uni_char character, int32_t* block, uni_char* first, uni_char* last);
  // Blocks whose faces are chosen per script variant.
  static bool IsVariantBlock(int32_t block) noexcept;

  // The preferred face of the block and variant for one pitch: a face name
  // sets it (when that face can show the block), null clears it. Without
  // replace a face already set stays. -2 when memory runs out.
  [[nodiscard]] Status SetPreferredFace(int32_t block, bool monospaced, const uni_char* face_name,
                                        int32_t variant, bool replace);
  // One entry of the "Preferred fonts" sections: the variants its block
  // stands for.
  [[nodiscard]] Status SetPreferredFaceFromSettings(int32_t block, bool monospaced,
                                                    const uni_char* face_name, bool replace);
  // Both sections of the preference file; -2 when memory runs out.
  [[nodiscard]] Status LoadPreferredFaces(const IniFile& file);
  const FontInfo* FindPreferredFace(int32_t block, bool monospaced, int32_t variant) const;
  const FontInfo* FindPreferredFaceForVariant(int32_t variant, bool monospaced) const;
  // The face that shows the block best in place of the current one, or null.
  const FontInfo* FindFaceForBlock(const FontInfo* current, int32_t block, int32_t variant,
                                   bool use_preferences) const;
  // The face the layout's font switching picks for the start of the text;
  // the given face without a switcher.
  int32_t PickFaceForText(const uni_char* text, int32_t length, int32_t face,
                          int32_t variant) const;

  // While set, the added faces (of SVG fonts) are looked up too.
  void SetAddedFacesEnabled(bool enabled);
  bool AddedFacesEnabled() const noexcept { return added_enabled_; }
  // The faces SVG fonts add, numbered on from their first record's number.
  FontFaceList* AddedFaces() noexcept { return &added_faces_; }

  // Hooks the layers above fill; null turns each off.
  static void SetFaceSwitcher(FaceSwitcher switcher) noexcept;
  static void SetDataTableLookup(DataTableLookup lookup) noexcept;
  static void SetAddedFacesDroppedHook(AddedFacesDropped hook) noexcept;

 private:
  struct PreferredFace : ListItem {
    int32_t block = 0;
    int32_t variant = 0;
    const FontInfo* proportional = nullptr;
    const FontInfo* monospaced = nullptr;
  };
  struct BlockEntry {
    uint16_t block;
    uint16_t first;
    uint16_t last;
  };

  FontFaceRegistry() noexcept;

  void UpdateNameTable() const;
  int32_t FindFace(std::u16string_view name) const;
  int32_t BaseSize() const;
  PreferredFace* FindPreferredNode(int32_t block, int32_t variant) const;
  bool CanServe(const FontInfo& face, int32_t block, int32_t variant) const;
  int32_t BaseDefaultFace() const noexcept;
  void ClearPreferredFaces() noexcept;
  void ClearSettings() noexcept;

  ElementFontSetting default_setting_;
  Own<ElementFontSetting> element_settings_[ELEMENT_TYPE_COUNT];
  Own<ElementFontSetting> script_settings_[SCRIPT_SETTING_COUNT];
  Own<FontManager> database_;
  FontFaceList faces_;
  int32_t generic_faces_[GENERIC_COUNT] = {-1, -1, -1, -1, -1};
  // Rebuilt when the face count differs from the count it was built for.
  mutable int32_t name_table_count_ = 0;
  mutable StringKeyTable name_table_{false, nullptr};
  ListHead preferred_faces_;
  bool added_enabled_ = false;
  FontFaceList added_faces_;
  const BlockEntry* blocks_ = nullptr;
  bool blocks_to_request_ = true;
  int32_t block_count_ = 500;
  PrefGroup* listening_to_ = nullptr;
};
