// Doubles of the text side of the widgets: fixed advances (7, "W" 11), an
// in-memory clipboard and a host that records its messages.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_string.h"
#include "core/port/port_clipboard.h"
#include "core/widgets/host/widget_host_callback.h"

// Lets a test work out text widths by hand and read back what a widget copied or sent. Measuring
// ends at count or at a zero character, whichever comes first, so "aW" is 7 + 11 = 18 wide. The
// clipboard and the host keep their results in public fields.
class FixedAdvanceMeasure : public WidgetTextMeasure {
 public:
  static constexpr int32_t ADVANCE = 7;
  static constexpr int32_t WIDE_ADVANCE = 11;
  static constexpr int32_t ASCENT = 10;
  static constexpr int32_t DESCENT = 3;
  int32_t MeasureText(const uni_char* text, int32_t count) override {
    int32_t width = 0;
    for (int32_t i = 0; i < count && text[i] != 0; ++i) width += text[i] == u'W' ? WIDE_ADVANCE : ADVANCE;
    return width;
  }
};

class MemoryClipboard : public PortClipboard {
 public:
  bool HasText() override { return text.Length() > 0; }
  Status SetText(const uni_char* value) override { return text.Set(value); }
  Status GetText(UniString* out) override { return out->Set(text.CStr()); }
  Status SetBitmap(const void*) override { return STATUS_ERROR; }
  void SelectBuffer(bool) override {}
  UniString text;
};

class RecordingHost : public WidgetHostCallback {
 public:
  intptr_t CallHost(int32_t message, const intptr_t* record, int32_t count) override {
    last_message = message;
    // The array holds 18 values, so a longer record is cut there; a shorter one leaves the later
    // slots as an earlier call set them.
    for (int32_t i = 0; i < count && i < 18; ++i) words[i] = record[i];
    ++calls;
    return 0;
  }
  int32_t last_message = 0;
  intptr_t words[18] = {};
  int calls = 0;
};
