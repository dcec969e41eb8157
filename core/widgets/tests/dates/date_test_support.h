// What the tests of the date, time, calendar and bubble widgets share: values
// from their text forms, texts of widgets and times, a text view source
// over the recording text view, and reading a data file.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/base/strings/uni_string.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/text/text_drawing_view.h"
#include "core/widgets/values/time_value.h"

namespace widgets_test {

// month from 1, as written.
inline DateValue Day(int year, int month, int day) {
  return DateValue{static_cast<int16_t>(year), static_cast<uint8_t>(month - 1), static_cast<uint8_t>(day)};
}

inline TimeValue Time(const char16_t* text) {
  TimeValue t;
  EXPECT_TRUE(TimeValue::Parse(text, &t));
  return t;
}

inline std::u16string TimeText(const TimeValue& t) {
  uni_char buffer[TimeValue::MAX_TEXT_LENGTH + 1];
  t.ToText(buffer);
  return buffer;
}

// The widget's text; empty when it leaves the string unset.
inline std::u16string TextOf(UiControl* widget) {
  UniString text;
  EXPECT_EQ(widget->GetText(&text), STATUS_OK);
  return text.CStr() != nullptr ? std::u16string(text.CStr()) : std::u16string();
}

class OneTextView : public TextViewSource {
 public:
  TextDrawingView* GetTextView(WidgetView*) override { return &view; }
  RecordingTextView view;
};

inline std::string ReadDataFile(const char* name) {
  std::ifstream in(std::string(NIMBO_TEST_DATA) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace widgets_test
