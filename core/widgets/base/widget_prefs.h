// The display preferences widgets read, by row of the display group.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

inline constexpr int32_t DISPLAY_PREF_SCROLLBAR_COLORS = 194;
inline constexpr int32_t DISPLAY_PREF_STYLING_ON_FORMS = 195;
inline constexpr int32_t DISPLAY_PREF_LEFT_HANDED_UI = 200;
inline constexpr int32_t DISPLAY_PREF_RTL_FLIPS_UI = 205;
inline constexpr int32_t DISPLAY_PREF_SCROLL_IS_PAN = 209;
inline constexpr int32_t DISPLAY_PREF_SMOOTH_SCROLLING = 211;

// The value for host (null: the global one); the default while the
// preferences are not running.
int32_t ReadDisplayPref(int32_t index, int32_t default_value, const uni_char* host = nullptr);
