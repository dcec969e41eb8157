// How the style record reads the typed value array of a declaration (text
// shadows, clip rectangles, value lists): the declaration's own item array,
// unless a test installs a reader of its own.
#pragma once

#include <cstdint>

class StyleDecl;

// One entry of a declaration's value array: its type (a unit code 256 to
// 266, 12 auto, 44 the comma between items, 2 or 8 a colour) and its value.
struct StyleValueEntry {
  uint16_t type = 0;
  float number = 0;
  uint32_t color = 0;
};

struct StyleValueListReader {
  // The number of entries of the declaration's array.
  int32_t (*count)(const StyleDecl* decl) = nullptr;
  // Entry index (0 to count - 1).
  StyleValueEntry (*entry)(const StyleDecl* decl, int32_t index) = nullptr;
};

// Copies the reader; one with a null function uninstalls.
void SetStyleValueListReader(const StyleValueListReader& reader) noexcept;
int32_t StyleValueCount(const StyleDecl* decl) noexcept;
// Entry index, or an entry of type 0 outside the array.
StyleValueEntry StyleValueAt(const StyleDecl* decl, int32_t index) noexcept;

inline constexpr uint16_t STYLE_VALUE_COLOR = 2;
inline constexpr uint16_t STYLE_VALUE_NAMED_COLOR = 8;
inline constexpr uint16_t STYLE_VALUE_AUTO = 12;
inline constexpr uint16_t STYLE_VALUE_COMMA = 44;
