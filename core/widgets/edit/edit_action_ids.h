// The input actions and key codes both edit fields handle.
#pragma once

#include <cstdint>

namespace edit_action {

inline constexpr int32_t ACTION_SEARCH = 17;
inline constexpr int32_t ACTION_SELECT_ALL = 19;
inline constexpr int32_t ACTION_KIVA = 23;
inline constexpr int32_t ACTION_GO = 28;
inline constexpr int32_t ACTION_LEFT_ADJUST = 97;
inline constexpr int32_t ACTION_RIGHT_ADJUST = 98;
inline constexpr int32_t ACTION_PASTE_MOUSE_SELECTION = 107;
inline constexpr int32_t ACTION_PASTE_AND_GO = 112;
inline constexpr int32_t ACTION_DIRECTION_LTR = 113;
inline constexpr int32_t ACTION_DIRECTION_RTL = 114;
inline constexpr int32_t ACTION_UNFOCUS_FORM = 128;
inline constexpr int32_t ACTION_COPY = 21;
inline constexpr int32_t ACTION_COPY_TO_NOTE = 22;
inline constexpr int32_t ACTION_UNDO = 32;
inline constexpr int32_t ACTION_REDO = 33;
inline constexpr int32_t ACTION_CLEAR = 34;
inline constexpr int32_t ACTION_INSERT = 35;
inline constexpr int32_t ACTION_TOGGLE_OVERSTRIKE = 36;
inline constexpr int32_t ACTION_CONVERT_HEX = 37;
inline constexpr int32_t ACTION_DELETE = 38;
inline constexpr int32_t ACTION_DELETE_WORD = 39;
inline constexpr int32_t ACTION_DELETE_TO_END = 40;
inline constexpr int32_t ACTION_BACKSPACE = 41;
inline constexpr int32_t ACTION_BACKSPACE_WORD = 42;
inline constexpr int32_t ACTION_LINE_START = 63;
inline constexpr int32_t ACTION_LINE_END = 64;
inline constexpr int32_t ACTION_NEXT_CHARACTER = 71;
inline constexpr int32_t ACTION_PREVIOUS_CHARACTER = 72;
inline constexpr int32_t ACTION_NEXT_WORD = 73;
inline constexpr int32_t ACTION_PREVIOUS_WORD = 74;
inline constexpr int32_t ACTION_RANGE_LINE_START = 79;
inline constexpr int32_t ACTION_RANGE_LINE_END = 80;
inline constexpr int32_t ACTION_RANGE_NEXT_CHARACTER = 87;
inline constexpr int32_t ACTION_RANGE_PREVIOUS_CHARACTER = 88;
inline constexpr int32_t ACTION_RANGE_NEXT_WORD = 89;
inline constexpr int32_t ACTION_RANGE_PREVIOUS_WORD = 90;
inline constexpr int32_t ACTION_CUT = 108;
inline constexpr int32_t ACTION_PASTE = 110;
inline constexpr int32_t ACTION_STATE_QUERY = 150;
inline constexpr int32_t ACTION_KEY_DOWN = 152;
inline constexpr int32_t ACTION_KEY_PRESSED = 154;
inline constexpr int32_t WORD_LIMIT = 1000000;
inline constexpr uint32_t KEY_FIRST = 0xE001, KEY_LAST = 0xE040, KEY_SPACE = 0xE028, KEY_ENTER = 0xE029, KEY_ALT = 0xE02A;
inline constexpr int32_t MODIFIER_CTRL = 1, MODIFIER_ALT = 4, MODIFIER_META = 8;
inline constexpr int64_t LAST_CODE = 0x10FFFF;

// Moves that extend the selection.
inline bool IsRangeAction(int32_t id) { return id >= 77 && id <= 92; }

}  // namespace edit_action
