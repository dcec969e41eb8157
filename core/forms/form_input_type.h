// The input type codes the tree stores for an input's type attribute, as
// the forms read them.
#pragma once

#include <cstdint>

// Gives each input type a fixed code and picks out the types that act as push buttons. The codes
// run from 1 to 25 without a gap, and callers test some of them as ranges, date to time (13 to 15)
// and add to move down (22 to 25), so reordering or inserting codes there changes what those tests
// accept.
inline constexpr int32_t FORM_INPUT_TEXT = 1;
inline constexpr int32_t FORM_INPUT_CHECKBOX = 2;
inline constexpr int32_t FORM_INPUT_RADIO = 3;
inline constexpr int32_t FORM_INPUT_SUBMIT = 4;
inline constexpr int32_t FORM_INPUT_RESET = 5;
inline constexpr int32_t FORM_INPUT_HIDDEN = 6;
inline constexpr int32_t FORM_INPUT_IMAGE = 7;
inline constexpr int32_t FORM_INPUT_PASSWORD = 8;
inline constexpr int32_t FORM_INPUT_BUTTON = 9;
inline constexpr int32_t FORM_INPUT_PUSHBUTTON = 10;
inline constexpr int32_t FORM_INPUT_FILE = 11;
inline constexpr int32_t FORM_INPUT_URL = 12;
inline constexpr int32_t FORM_INPUT_DATE = 13;
inline constexpr int32_t FORM_INPUT_WEEK = 14;
inline constexpr int32_t FORM_INPUT_TIME = 15;
inline constexpr int32_t FORM_INPUT_EMAIL = 16;
inline constexpr int32_t FORM_INPUT_NUMBER = 17;
inline constexpr int32_t FORM_INPUT_RANGE = 18;
inline constexpr int32_t FORM_INPUT_MONTH = 19;
inline constexpr int32_t FORM_INPUT_DATETIME = 20;
inline constexpr int32_t FORM_INPUT_DATETIME_LOCAL = 21;
inline constexpr int32_t FORM_INPUT_ADD = 22;
inline constexpr int32_t FORM_INPUT_REMOVE = 23;
inline constexpr int32_t FORM_INPUT_MOVE_UP = 24;
inline constexpr int32_t FORM_INPUT_MOVE_DOWN = 25;

// Submit, reset, pushbutton and the repetition buttons.
inline bool IsButtonInputType(int32_t type) {
  // FORM_INPUT_BUTTON and FORM_INPUT_IMAGE answer false here, so a caller that wants them must
  // name them itself.
  return type == FORM_INPUT_SUBMIT || type == FORM_INPUT_RESET || type == FORM_INPUT_PUSHBUTTON ||
         (type >= FORM_INPUT_ADD && type <= FORM_INPUT_MOVE_DOWN);
}
