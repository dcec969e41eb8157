// The input actions' names as "input.ini" and action text write them, and
// the ids the router and its targets agree on. Ids 1 to 148 have names; the
// ids above are internal actions the router makes itself.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class UniString;

inline constexpr int32_t INPUT_ACTION_NAME_COUNT = 149;

inline constexpr int32_t INPUT_ACTION_NONE = 0;
inline constexpr int32_t INPUT_ACTION_PAN_DOCUMENT = 1;
inline constexpr int32_t INPUT_ACTION_PAN_DOCUMENT_VERTICAL = 2;
inline constexpr int32_t INPUT_ACTION_ACTIVATE_ELEMENT = 3;
inline constexpr int32_t INPUT_ACTION_KIVA = 23;
inline constexpr int32_t INPUT_ACTION_DELETE = 38;
inline constexpr int32_t INPUT_ACTION_BACK = 43;
inline constexpr int32_t INPUT_ACTION_FORWARD = 44;
inline constexpr int32_t INPUT_ACTION_SCROLL_LEFT = 55;
inline constexpr int32_t INPUT_ACTION_SCROLL_RIGHT = 56;
inline constexpr int32_t INPUT_ACTION_SCROLL_UP = 57;
inline constexpr int32_t INPUT_ACTION_SCROLL_DOWN = 58;
inline constexpr int32_t INPUT_ACTION_SHOW_DROPDOWN = 95;
inline constexpr int32_t INPUT_ACTION_CLOSE_DROPDOWN = 96;
inline constexpr int32_t INPUT_ACTION_STOP = 101;
inline constexpr int32_t INPUT_ACTION_EXTERNAL = 106;
inline constexpr int32_t INPUT_ACTION_INPUT_METHOD_STATUS_CHANGED = 121;
inline constexpr int32_t INPUT_ACTION_UNFOCUS_FORM = 128;
inline constexpr int32_t INPUT_ACTION_GO_TO_HOMEPAGE = 148;
// Internal actions without a name.
inline constexpr int32_t INPUT_ACTION_STATE_QUERY = 150;  // carries the queried action
inline constexpr int32_t INPUT_ACTION_KEY_DOWN = 152;
inline constexpr int32_t INPUT_ACTION_KEY_UP = 153;
inline constexpr int32_t INPUT_ACTION_KEY_PRESSED = 154;  // character input
inline constexpr int32_t INPUT_ACTION_MOUSE_CONTEXT = 156;
inline constexpr int32_t INPUT_ACTION_KEY_NOTICE = 157;  // carries the key action about to run

// The name of an id, or null for 0 and for ids without a name.
const uni_char* ActionNameById(int32_t id) noexcept;
// Copies the name (empty for ids without one); out of memory is recorded.
void GetActionName(int32_t id, UniString* out);

// Leading white space is skipped and case does not count. *id is the action
// id, 0 for an unknown name; a name held twice gives its lower id. -2 when
// the look-up table cannot be made (it is made on first use).
Status GetActionIdByName(const uni_char* name, int32_t* id) noexcept;
