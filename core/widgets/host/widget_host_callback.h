// The embedding host as the widgets reach it: host messages answered by the
// front end (the edit menu, 25; file selection, 67 and 68) and the width of
// text as the widget text measures it until the widget text joins.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

inline constexpr int32_t HOST_MESSAGE_EDIT_MENU = 25;

class WidgetHostCallback {
 public:
  virtual ~WidgetHostCallback() = default;
  // words: the message's record; its answer.
  virtual intptr_t CallHost(int32_t message, const intptr_t* words, int32_t count) = 0;
};

// How wide the first count characters of a text are in a widget's font.
class WidgetTextMeasure {
 public:
  virtual ~WidgetTextMeasure() = default;
  virtual int32_t MeasureText(const uni_char* text, int32_t count) = 0;
};
