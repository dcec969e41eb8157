// The input manager's named keys: the codes 0xE001 to 0xE040 that the
// platform maps its keys, buttons and gestures onto, with the names
// "input.ini" writes them by, and the modifier bits of key actions.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

inline constexpr uint32_t INPUT_KEY_FIRST = 0xE001;
inline constexpr uint32_t INPUT_KEY_LAST = 0xE040;

inline constexpr uint32_t INPUT_KEY_F1 = 0xE00B;
inline constexpr uint32_t INPUT_KEY_HOME = 0xE017;
inline constexpr uint32_t INPUT_KEY_END = 0xE018;
inline constexpr uint32_t INPUT_KEY_PAGE_UP = 0xE019;
inline constexpr uint32_t INPUT_KEY_PAGE_DOWN = 0xE01A;
inline constexpr uint32_t INPUT_KEY_UP = 0xE01B;
inline constexpr uint32_t INPUT_KEY_DOWN = 0xE01C;
inline constexpr uint32_t INPUT_KEY_LEFT = 0xE01D;
inline constexpr uint32_t INPUT_KEY_RIGHT = 0xE01E;
inline constexpr uint32_t INPUT_KEY_ESC = 0xE01F;
inline constexpr uint32_t INPUT_KEY_DEL = 0xE025;
inline constexpr uint32_t INPUT_KEY_BACKSPACE = 0xE026;
inline constexpr uint32_t INPUT_KEY_TAB = 0xE027;
inline constexpr uint32_t INPUT_KEY_SPACE = 0xE028;
inline constexpr uint32_t INPUT_KEY_ENTER = 0xE029;
inline constexpr uint32_t INPUT_KEY_ALT = 0xE02A;
inline constexpr uint32_t INPUT_KEY_SHIFT = 0xE02B;
inline constexpr uint32_t INPUT_KEY_CONTROL = 0xE02C;
inline constexpr uint32_t INPUT_KEY_CONTEXT_MENU = 0xE02D;
inline constexpr uint32_t INPUT_KEY_BUTTON1 = 0xE02E;
inline constexpr uint32_t INPUT_KEY_BUTTON9 = 0xE036;
inline constexpr uint32_t INPUT_KEY_GESTURE_UP = 0xE037;
inline constexpr uint32_t INPUT_KEY_GESTURE_RIGHT = 0xE038;
inline constexpr uint32_t INPUT_KEY_GESTURE_DOWN = 0xE039;
inline constexpr uint32_t INPUT_KEY_GESTURE_LEFT = 0xE03A;
inline constexpr uint32_t INPUT_KEY_GESTURE_UP_LEFT = 0xE03B;
inline constexpr uint32_t INPUT_KEY_GESTURE_UP_RIGHT = 0xE03C;
inline constexpr uint32_t INPUT_KEY_GESTURE_DOWN_LEFT = 0xE03D;
inline constexpr uint32_t INPUT_KEY_GESTURE_DOWN_RIGHT = 0xE03E;
inline constexpr uint32_t INPUT_KEY_FLIP_BACK = 0xE03F;
inline constexpr uint32_t INPUT_KEY_FLIP_FORWARD = 0xE040;

inline constexpr uint32_t INPUT_MODIFIER_CTRL = 1;
inline constexpr uint32_t INPUT_MODIFIER_SHIFT = 2;
inline constexpr uint32_t INPUT_MODIFIER_ALT = 4;
inline constexpr uint32_t INPUT_MODIFIER_META = 8;

// Null outside the named range.
const uni_char* KeyName(uint32_t code) noexcept;
// Case does not count; 0 for a name not in the table or a null name. n
// limits the name's length (-1: up to the terminator).
uint32_t KeyCodeByName(const uni_char* name, int n = -1) noexcept;

inline bool IsModifierKey(uint32_t code) noexcept { return code >= INPUT_KEY_ALT && code <= INPUT_KEY_CONTROL; }
inline bool IsButtonKey(uint32_t code) noexcept { return code >= INPUT_KEY_BUTTON1 && code <= INPUT_KEY_BUTTON9; }
// The four straight gestures only.
inline bool IsGestureKey(uint32_t code) noexcept {
  return code >= INPUT_KEY_GESTURE_UP && code <= INPUT_KEY_GESTURE_LEFT;
}
inline bool IsFlipKey(uint32_t code) noexcept { return code == INPUT_KEY_FLIP_BACK || code == INPUT_KEY_FLIP_FORWARD; }
