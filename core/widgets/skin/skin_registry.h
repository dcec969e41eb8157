// SkinRegistry: the core's skins: the standard skin, always open when it
// could be read, and a user-selected one whose elements come first. Finds
// elements by name, position and size (falling back to the standard skin
// as the selected skin's options allow), draws and measures them, and
// holds the skin's generic colours and options.
//
// The files behind the skins are chosen by the skins module from the
// preferences; the registry is given what to read them through.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"
#include "core/widgets/skin/skin_color.h"
#include "core/widgets/skin/skin_file.h"

class PortBitmap;
class PortUiDefaults;
class SkinCanvas;
class SkinImageDecoder;
class SkinPart;
class SkinStorage;

// The preferences a load reads.
struct SkinPreferences {
  int32_t color_scheme_mode = 0;  // "Color Scheme Mode"
  int32_t scheme_color = -1;      // the colour preference "Skin"
  int32_t scale = 100;            // "Skin scale"
  bool special_effects = false;   // "Special effects"
};

class SkinRegistry {
 public:
  static constexpr int32_t DEFAULT_FIELDSET_BORDER_COLOR = 0xDEDEDE;

  // Neither is owned; both must outlive the registry.
  SkinRegistry(SkinImageDecoder* decoder, PortUiDefaults* ui) noexcept : decoder_(decoder), ui_(ui) {}

  // Opens the standard skin and, when given, the selected one. 0, or -1
  // when the standard skin could not be opened (widgets then paint
  // classically); -2 when memory runs out.
  [[nodiscard]] Status Load(const SkinPreferences& preferences, Own<SkinStorage> standard,
                            Own<SkinStorage> selected);
  // Makes the skin the selected one; -1 (nothing changed) when it cannot be
  // opened or is refused.
  [[nodiscard]] Status SetSkin(Own<SkinStorage> storage);

  SkinPart* FindElement(const char* name, int32_t position = 0, int32_t size = 0, bool foreground = false);
  // These answer -1 when the element is missing (filling the defaults
  // named).
  int32_t DrawElement(SkinCanvas* canvas, const char* name, const PixelRect& rect, uint8_t flags,
                      int32_t hover_amount, const PixelRect* clip, int32_t position = 0, int32_t size = 0,
                      bool foreground = false);
  int32_t DrawElementAt(SkinCanvas* canvas, const char* name, int32_t x, int32_t y, uint8_t flags,
                        int32_t hover_amount, const PixelRect* clip, int32_t position = 0, int32_t size = 0,
                        bool foreground = false);
  // 0 x 0 when missing.
  int32_t GetElementSize(const char* name, int32_t* width, int32_t* height, uint8_t flags = 0, int32_t position = 0,
                         int32_t size = 0, bool foreground = false);
  // margins 0 when missing.
  int32_t GetElementMargins(const char* name, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom,
                            uint8_t flags = 0, int32_t position = 0, int32_t size = 0, bool foreground = false);
  // paddings 2 when missing.
  int32_t GetElementPadding(const char* name, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom,
                            uint8_t flags = 0, int32_t position = 0, int32_t size = 0, bool foreground = false);
  // spacing 0 when missing.
  int32_t GetElementSpacing(const char* name, int32_t* spacing, uint8_t flags = 0, int32_t position = 0,
                            int32_t size = 0, bool foreground = false);
  int32_t GetElementTextColor(const char* name, int32_t* color, uint8_t flags = 0, int32_t position = 0,
                              int32_t size = 0, bool foreground = false);
  int32_t GetElementTextBold(const char* name, int32_t* value, uint8_t flags = 0);
  int32_t GetElementTextUnderline(const char* name, int32_t* value, uint8_t flags = 0);
  int32_t GetElementTextZoom(const char* name, int32_t* value, uint8_t flags = 0);

  // "Options" of the selected skin, else of the standard one.
  int32_t GetOptionInt(const char* key, int32_t default_value) const noexcept;
  // The generic selected-text colours for types 6, 7, 13 and 14 when the
  // skin sets them, else the platform's.
  int32_t GetUiColour(int32_t type) const noexcept;
  // A colour of any section of the selected skin when there is one, else of
  // the standard one; SKIN_GENERIC_COLOR_NOT_SET when missing.
  int32_t ReadColor(const char* section, const char* key) const noexcept;
  // The main image of an element for a state, or null.
  PortBitmap* GetElementImage(const char* name, uint8_t flags);

  void SetScale(int32_t percent) noexcept;
  void Refresh() noexcept;

  int32_t GetFieldsetBorderColor() const noexcept { return fieldset_border_color_; }
  bool GetDrawFocusRect() const noexcept { return draw_focus_rect_ != 0; }
  int32_t GetLinePadding() const noexcept { return line_padding_; }
  int32_t GetScale() const noexcept { return scale_; }
  const SkinPreferences& GetPreferences() const noexcept { return preferences_; }
  SkinFile* GetSelectedSkin() const noexcept { return selected_.get(); }
  SkinFile* GetStandardSkin() const noexcept { return standard_.get(); }
  PortUiDefaults* GetUi() const noexcept { return ui_; }

 private:
  [[nodiscard]] Status OpenSkinFile(Own<SkinStorage> storage, Own<SkinFile>* out);
  void ReadGenericValues(const SkinFile& file) noexcept;
  static SkinPart* FindIn(SkinFile* file, const char* name, int32_t position, int32_t size);

  SkinImageDecoder* decoder_;
  PortUiDefaults* ui_;
  Own<SkinFile> selected_;
  Own<SkinFile> standard_;
  int32_t fallback_foreground_ = 1;
  int32_t fallback_background_ = 1;
  int32_t selected_text_color_ = SKIN_GENERIC_COLOR_NOT_SET;
  int32_t selected_text_background_ = SKIN_GENERIC_COLOR_NOT_SET;
  int32_t selected_text_color_no_focus_ = SKIN_GENERIC_COLOR_NOT_SET;
  int32_t selected_text_background_no_focus_ = SKIN_GENERIC_COLOR_NOT_SET;
  int32_t fieldset_border_color_ = DEFAULT_FIELDSET_BORDER_COLOR;
  int32_t draw_focus_rect_ = 1;
  int32_t line_padding_ = 1;
  int32_t scale_ = 100;
  SkinPreferences preferences_;
};
