// Colour keywords and colour values. A colour value is a 32-bit word: red in
// bits 0-7, green 8-15, blue 16-23; bit 24 marks a named colour whose bits
// 0-22 index the keyword table, bits 23 and 24 together a system colour
// whose index the platform resolves.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"

class PortUiDefaults;

inline constexpr uint32_t COLOR_NAMED = 1u << 24;
inline constexpr uint32_t COLOR_SYSTEM = (1u << 23) | COLOR_NAMED;
inline constexpr uint32_t COLOR_INDEX_MASK = (1u << 23) - 1;
inline constexpr int32_t COLOR_KEYWORD_COUNT = 707;
// "rgb(255, 255, 255)" and its terminator.
inline constexpr int32_t COLOR_TEXT_SIZE = 19;

// The row's position with COLOR_NAMED, or -1; without regard to case.
int32_t LookupColorKeywordIndex(std::u16string_view name) noexcept;
// The row's colour value, or -1.
int32_t LookupColorKeyword(std::u16string_view name) noexcept;
// Null outside 0 to 706.
const char* GetColorKeywordName(int32_t index) noexcept;

// A plain value as it is; a named one by its row; a system one through the
// installed source (black while none is installed).
uint32_t ResolveColorValue(uint32_t value) noexcept;
// The platform object that knows the system colours; null uninstalls. Core
// thread only.
void SetSystemColorSource(PortUiDefaults* source) noexcept;

// "rgb(r, g, b)", or with as_hex "#rrggbb", terminated, into a buffer of
// COLOR_TEXT_SIZE; answers the characters written.
int32_t FormatColorValue(uint32_t value, uni_char* out, bool as_hex) noexcept;
// The two lower-case hexadecimal digits of a byte.
void HexDigitPair(uint8_t byte, uni_char out[2]) noexcept;
