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

// The five switches of a display mode run in this order from the first
// index of their section: "Author CSS", "Author Font and Colors", "User CSS",
// "User Font and Colors", "User Link Settings".
inline constexpr int32_t DISPLAY_MODE_SWITCHES = 5;
inline constexpr int32_t DISPLAY_AUTHOR_MODE_FIRST = 6;
inline constexpr int32_t DISPLAY_USER_MODE_FIRST = 185;

// Fonts-and-colours group: the string row of each font record, by font id.
inline constexpr int32_t FONT_NORMAL = 0;
inline constexpr int32_t FONT_COUNT = 1;

// Folder group: file preferences below FILE_PREF_NONE, which stands for no
// style sheet; folder preferences from FOLDER_PREF_FIRST on.
inline constexpr int32_t FILE_PREF_NONE = 30;
inline constexpr int32_t FOLDER_PREF_FIRST = 31;
