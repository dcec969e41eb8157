// The tables of keys and defaults of the nine preference groups, one
// source file per group under tables/. Inside a group the rows run by
// section and then key, in ASCII order; free rows keep the indexes other
// code relies on.
#pragma once

#include "core/prefs/pref_group.h"

extern const PrefTable CORE_PREF_TABLE;
extern const PrefTable NETWORK_PREF_TABLE;
extern const PrefTable DISPLAY_PREF_TABLE;
extern const PrefTable UI_PREF_TABLE;
extern const PrefTable FONT_COLOR_PREF_TABLE;
extern const PrefTable INSTALL_PREF_TABLE;
extern const PrefTable FOLDER_PREF_TABLE;
extern const PrefTable SCRIPT_PREF_TABLE;
extern const PrefTable DEBUGGER_PREF_TABLE;

// Render-mode keys: 41 per section "RM1" to "RM4", by kind.
inline constexpr int32_t RENDER_MODE_COUNT = 4;
inline constexpr int32_t RENDER_MODE_KINDS = 41;
inline constexpr int32_t DISPLAY_RENDER_MODE_FIRST = 20;

// Folder group: file preferences below FILE_PREF_NONE, which stands for no
// style sheet; folder preferences from FOLDER_PREF_FIRST on.
inline constexpr int32_t FILE_PREF_NONE = 30;
inline constexpr int32_t FOLDER_PREF_FIRST = 31;
