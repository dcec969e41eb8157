// GdiFontManager: the port's font manager over the font engine: the face
// names by font number, the faces of the five generic families and the
// default, and core fonts made by face name.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/port/font_manager.h"
#include "core/port/port_font_engine.h"

class GdiFontManager : public FontManager {
 public:
  // The embedding instance's font settings, which the generic faces are
  // taken from at the first Init and at every Reset; false when it has none.
  using SettingsHook = bool (*)(FontGenericNames* out);
  static void SetSettingsHook(SettingsHook hook) { settings_hook_ = hook; }
  // The maker FontManager::Create calls: a manager over the process's engine.
  static Status Make(Own<FontManager>* out);

  // The size a face must be made at to be taken as a generic face.
  static constexpr int32_t GENERIC_CHECK_SIZE = 8;
  static constexpr const uni_char* UNKNOWN_FACE = u"unknown";

  explicit GdiFontManager(PortFontEngine* engine) : engine_(engine) {}

  Own<CoreFont> CreateFont(const uni_char* face, int32_t pixel_size, int32_t weight, bool italic,
                           bool probe) override;
  int32_t GetFontCount() override { return count_; }
  [[nodiscard]] Status GetFontInfo(int32_t number, FontInfo* info) override;
  [[nodiscard]] Status Init() override;
  [[nodiscard]] Status Reset() override;
  const uni_char* GetGenericFont(int32_t family) override;
  [[nodiscard]] Status SetGenericFonts(const FontGenericNames& names) override;

 private:
  static constexpr int32_t GENERIC_COUNT = 6;

  int32_t FindFace(const uni_char* face) const;
  bool CanCreate(const uni_char* face);
  void LoadGenericFonts();

  PortFontEngine* engine_;
  UniString generic_[GENERIC_COUNT];
  Own<UniString[]> names_;
  int32_t count_ = 0;
  bool initialised_ = false;

  inline static SettingsHook settings_hook_ = nullptr;
};
