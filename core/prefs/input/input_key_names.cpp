#include "core/prefs/input/input_key_names.h"

#include "core/base/strings/uni_cstring.h"
#include "core/base/unicode/uni_case.h"

namespace {

constexpr int KEY_NAME_COUNT = INPUT_KEY_LAST - INPUT_KEY_FIRST + 1;

// Indexed by code - 0xE001.
const uni_char* const KEY_NAMES[KEY_NAME_COUNT] = {
    u"MAGIC_INPUT_1",  // 0xE001
    u"MAGIC_INPUT_2",  // 0xE002
    u"MAGIC_INPUT_3",  // 0xE003
    u"MAGIC_INPUT_4",  // 0xE004
    u"MAGIC_INPUT_5",  // 0xE005
    u"MAGIC_INPUT_6",  // 0xE006
    u"MAGIC_INPUT_7",  // 0xE007
    u"MAGIC_INPUT_8",  // 0xE008
    u"MAGIC_INPUT_9",  // 0xE009
    u"MAGIC_INPUT_10",  // 0xE00A
    u"F1",  // 0xE00B
    u"F2",  // 0xE00C
    u"F3",  // 0xE00D
    u"F4",  // 0xE00E
    u"F5",  // 0xE00F
    u"F6",  // 0xE010
    u"F7",  // 0xE011
    u"F8",  // 0xE012
    u"F9",  // 0xE013
    u"F10",  // 0xE014
    u"F11",  // 0xE015
    u"F12",  // 0xE016
    u"Home",  // 0xE017
    u"End",  // 0xE018
    u"PageUp",  // 0xE019
    u"PageDown",  // 0xE01A
    u"Up",  // 0xE01B
    u"Down",  // 0xE01C
    u"Left",  // 0xE01D
    u"Right",  // 0xE01E
    u"Esc",  // 0xE01F
    u"Div",  // 0xE020
    u"Mul",  // 0xE021
    u"Add",  // 0xE022
    u"Dec",  // 0xE023
    u"Ins",  // 0xE024
    u"Del",  // 0xE025
    u"Backspace",  // 0xE026
    u"Tab",  // 0xE027
    u"Space",  // 0xE028
    u"Enter",  // 0xE029
    u"Alt",  // 0xE02A
    u"Shift",  // 0xE02B
    u"Control",  // 0xE02C
    u"ContextMenu",  // 0xE02D
    u"Button1",  // 0xE02E
    u"Button2",  // 0xE02F
    u"Button3",  // 0xE030
    u"Button4",  // 0xE031
    u"Button5",  // 0xE032
    u"Button6",  // 0xE033
    u"Button7",  // 0xE034
    u"Button8",  // 0xE035
    u"Button9",  // 0xE036
    u"GestureUp",  // 0xE037
    u"GestureRight",  // 0xE038
    u"GestureDown",  // 0xE039
    u"GestureLeft",  // 0xE03A
    u"GestureUpLeft",  // 0xE03B
    u"GestureUpRight",  // 0xE03C
    u"GestureDownLeft",  // 0xE03D
    u"GestureDownRight",  // 0xE03E
    u"FlipBack",  // 0xE03F
    u"FlipForward",  // 0xE040
};

// Whole-name match without case over the first n units of name.
bool NameEquals(const uni_char* table_name, const uni_char* name, int n) noexcept {
  int i = 0;
  for (; table_name[i]; ++i) {
    if ((n >= 0 && i >= n) || !name[i]) return false;
    if (UniToLower(table_name[i]) != UniToLower(name[i])) return false;
  }
  return n >= 0 ? i == n : name[i] == 0;
}

}  // namespace

const uni_char* KeyName(uint32_t code) noexcept {
  if (code < INPUT_KEY_FIRST || code > INPUT_KEY_LAST) return nullptr;
  return KEY_NAMES[code - INPUT_KEY_FIRST];
}

uint32_t KeyCodeByName(const uni_char* name, int n) noexcept {
  if (!name || n == 0) return 0;
  for (int i = 0; i < KEY_NAME_COUNT; ++i) {
    if (NameEquals(KEY_NAMES[i], name, n)) return INPUT_KEY_FIRST + i;
  }
  return 0;
}
