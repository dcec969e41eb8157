// Which presentational size attributes each HTML element type takes.
#pragma once

#include <cstdint>

inline constexpr uint32_t ELEMENT_TAKES_WIDTH = 1;
inline constexpr uint32_t ELEMENT_TAKES_HEIGHT = 2;
inline constexpr uint32_t ELEMENT_TAKES_BACKGROUND = 4;

// True when the type's capabilities hold a bit of the mask; false outside
// the HTML element types.
bool ElementTakesAttribute(int32_t element_type, uint32_t mask) noexcept;
