// The display preferences contents read, by their index in the display
// group; without the group the defaults hold.
#pragma once

#include <cstdint>

#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"

inline constexpr int32_t CONTENT_PREF_SCROLLBAR_COLORS = 194;   // default 0
inline constexpr int32_t CONTENT_PREF_LEFT_HANDED_UI = 200;     // default 0
inline constexpr int32_t CONTENT_PREF_MAX_MARQUEE_LOOPS = 202;  // default 16
inline constexpr int32_t CONTENT_PREF_RTL_FLIPS_UI = 205;       // default 1

inline int32_t ContentDisplayPref(int32_t index, int32_t fallback) noexcept {
  const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  return display ? display->GetInt(index) : fallback;
}
