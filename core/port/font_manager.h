// FontManager: the platform's font database as the style system's face
// registry reads it: the installed faces by number with what each offers,
// the faces of the five generic families, and fonts made by face name.
// FontInfo is the record it fills for one face.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/port/core_font.h"

struct FontInfo {
  static constexpr int32_t NAME_CAPACITY = 32;  // with the terminating 0
  static constexpr int32_t SCRIPT_VARIANT_COUNT = 6;
  // Family classes.
  static constexpr int32_t FAMILY_OTHER = 0;
  static constexpr int32_t FAMILY_SERIF = 1;
  static constexpr int32_t FAMILY_SANS_SERIF = 2;

  uni_char name[NAME_CAPACITY] = {};
  int32_t font_number = -1;
  // Which of the four styles the system really has.
  bool regular = false;
  bool bold = false;
  bool italic = false;
  bool bold_italic = false;
  bool fixed_pitch = false;
  int32_t family_class = FAMILY_OTHER;
  // Bit n of word n / 32 for Unicode block n of the "uniblocks" table.
  uint32_t ranges[4] = {};
  // Bit w for weight w (1 to 9) that is available.
  uint16_t weights = 0;
  bool hidden = false;
  // By script variant: 0 none, 1 simplified Chinese, 2 traditional Chinese,
  // 3 Japanese, 4 Korean, 5 Cyrillic.
  bool script_support[SCRIPT_VARIANT_COUNT] = {};
  bool script_preference[SCRIPT_VARIANT_COUNT] = {};
};

// Face names in UTF-8 for SetGenericFonts; any may be null but the default.
struct FontGenericNames {
  const char* serif = nullptr;
  const char* sans_serif = nullptr;
  const char* cursive = nullptr;
  const char* fantasy = nullptr;
  const char* monospace = nullptr;
  const char* default_face = nullptr;
};

class FontManager;
using FontManagerMaker = Status (*)(Own<FontManager>* out);

class FontManager {
 public:
  // Generic families of GetGenericFont; any other number is the default face.
  static constexpr int32_t GENERIC_SERIF = 0;
  static constexpr int32_t GENERIC_SANS_SERIF = 1;
  static constexpr int32_t GENERIC_CURSIVE = 2;
  static constexpr int32_t GENERIC_FANTASY = 3;
  static constexpr int32_t GENERIC_MONOSPACE = 4;
  static constexpr int32_t GENERIC_DEFAULT = 5;

  // -2 when memory runs out, STATUS_NOT_SUPPORTED before the port installed
  // its maker.
  static Status Create(Own<FontManager>* out) {
    out->reset();
    if (!maker_) return STATUS_NOT_SUPPORTED;
    const Status status = maker_(out);
    if (status.IsError()) out->reset();
    return status;
  }
  static void SetMaker(FontManagerMaker maker) { maker_ = maker; }

  virtual ~FontManager() = default;
  // The face by its exact name, the sans-serif face when null; weight in
  // hundreds. Falls back to the face's upright regular font. With probe the
  // font is only tried and the answer is null.
  virtual Own<CoreFont> CreateFont(const uni_char* face, int32_t pixel_size, int32_t weight,
                                   bool italic, bool probe) = 0;
  virtual int32_t GetFontCount() = 0;
  [[nodiscard]] virtual Status GetFontInfo(int32_t number, FontInfo* info) = 0;
  // Lists the faces; -1 once done already.
  [[nodiscard]] virtual Status Init() = 0;
  // Takes the generic faces from the settings again and lets Init list the
  // faces anew; -1 when not initialised.
  [[nodiscard]] virtual Status Reset() = 0;
  // Never null.
  virtual const uni_char* GetGenericFont(int32_t family) = 0;
  // -1 without a default face, or when it cannot be made.
  [[nodiscard]] virtual Status SetGenericFonts(const FontGenericNames& names) = 0;

 private:
  inline static FontManagerMaker maker_ = nullptr;
};
