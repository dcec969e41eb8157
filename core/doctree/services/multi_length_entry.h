// Reading one entry of a comma-separated multi-length list (a frameset's
// rows and cols, a table's multi-lengths).
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

inline constexpr int32_t MULTI_LENGTH_RELATIVE = 0;
inline constexpr int32_t MULTI_LENGTH_PERCENT = 1;
inline constexpr int32_t MULTI_LENGTH_PIXELS = 2;

// True when entry n (from 0) exists, with its value and unit. An entry that
// starts with no digit and no '*' reads as 0 pixels when another comma
// follows it, and is no entry when it ends the list.
bool ParseMultiLengthEntry(const uni_char* text, int32_t n, int32_t* value, int32_t* unit) noexcept;
