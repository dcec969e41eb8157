// StyleProfile: the built-in look of each HTML element type: default
// spacing, an italic flag, an optional font and a text colour, and four
// entries for form controls by kind. The spacing follows the sample style
// sheet that CSS 2.1 gives for HTML 4, so plain pages space as other
// browsers do.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

struct StyleProfileFont {
  // A face or generic family name; null for none.
  const uni_char* face;
  // 1 to 9 (4 normal, 7 bold).
  int32_t weight;
  // Pixels; negative: relative to the default size.
  int32_t size;
};

struct StyleProfileEntry {
  // Left, right, two unused, top, bottom: -n is n twenty-fourths of an em,
  // a positive value pixels, 0 none.
  int32_t spacing[6];
  bool italic;
  bool has_font;
  StyleProfileFont font;
  bool size_relative;
  uint32_t color;
};

// Form-control kinds of the profile.
inline constexpr int32_t PROFILE_TEXT_AREA = 1;
inline constexpr int32_t PROFILE_LIST = 2;
inline constexpr int32_t PROFILE_BUTTON = 3;
inline constexpr int32_t PROFILE_TEXT_FIELD = 4;

// The entry of an HTML element type; an empty entry for other types.
const StyleProfileEntry& GetStyleProfileEntry(int32_t element_type) noexcept;
// The entry of a form-control kind 1 to 4.
const StyleProfileEntry& GetFormControlProfileEntry(int32_t kind) noexcept;
