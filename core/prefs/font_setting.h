// FontSetting: one font description (face, weight, size and style) as the
// font-and-colour preferences and the style code hand it around. The face
// is a number of the font database, which lives above the preferences; it
// answers face names through the FontFaceDatabase it registers here.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

// The font database's side of face numbers.
class FontFaceDatabase {
 public:
  virtual ~FontFaceDatabase();
  // The face's name, or null for a number it does not know.
  virtual const uni_char* GetFaceName(int32_t face) const noexcept = 0;
  // The number of a face by name, or 0 when it has none such.
  virtual int32_t GetFaceNumber(const uni_char* name) const noexcept = 0;
};

struct FontSetting {
  static constexpr int32_t NO_FACE = 0;
  static constexpr int32_t DEFAULT_WEIGHT = 4;
  static constexpr int32_t DEFAULT_SIZE = 10;

  int32_t face = NO_FACE;
  bool changed = false;
  int32_t weight = DEFAULT_WEIGHT;  // 1 (thin) to 9 (black)
  int32_t size = DEFAULT_SIZE;      // pixels
  bool italic = false;
  bool small_caps = false;

  // The face's name through the registered database; null without a face
  // or a database.
  const uni_char* FaceName() const noexcept;

  // Not owned; null when the database goes away.
  static void SetFaceDatabase(const FontFaceDatabase* database) noexcept;
  static const FontFaceDatabase* FaceDatabase() noexcept;
};
