// A text view double that measures with fixed advances (7, "W" 11; ascent
// 10, descent 3, average width 7) and records what is drawn, and a widget
// text owner whose answers a test sets.
#pragma once

#include <cstdint>

#include "core/widgets/testing/recording_widget_view.h"
#include "core/widgets/text/text_drawing_view.h"
#include "core/widgets/text/widget_text.h"

// Lets text code be measured and drawn without real fonts. Widths come from the fixed advances
// alone, and drawing calls go to the log with the current translation added, so a test reads final
// positions. A test normally points FakeTextOwner's view at one of these and hands the owner to
// the text under test.
class RecordingTextView : public TextDrawingView {
 public:
  static constexpr int32_t ADVANCE = 7;
  static constexpr int32_t WIDE_ADVANCE = 11;

  // Only the number and the log entry are kept; a new font or size changes neither the metrics nor
  // the widths.
  void SetFont(int32_t font_number, int32_t size, int32_t weight, int32_t style) override {
    font = font_number;
    log.Add("SetFont", font_number, size, weight, style);
  }
  void SetWordSpacing(int32_t) override {}
  TextFontMetrics GetFontMetrics() override { return metrics; }
  // The metrics are written even when the answer is false.
  bool GetDefaultFontMetrics(TextFontMetrics* out) override {
    *out = default_metrics;
    return has_default_font;
  }
  int32_t ScaleToDoc(int32_t value) override { return value; }
  int32_t GetStringWidth(const uni_char* text, int32_t count) override {
    int32_t width = 0;
    // "AWA" measures 7 + 11 + 7 = 25; a count of 0 gives 0.
    for (int32_t i = 0; i < count; ++i) width += text[i] == u'W' ? WIDE_ADVANCE : ADVANCE;
    return width;
  }
  // Records x, y, count, flags and the first character.
  void DrawString(int32_t x, int32_t y, const uni_char* text, int32_t count, int32_t flags) override {
    // The text is read only when count is above 0, so an empty run may come with a null pointer;
    // it logs 0 as its character.
    log.Add("DrawString", x + dx, y + dy, count, flags, count > 0 ? text[0] : 0);
  }
  void SetColor(uint32_t c) override {
    color = c;
    log.Add("SetColor", static_cast<int32_t>(c));
  }
  uint32_t GetColor() override { return color; }
  void FillRect(const PixelRect& r) override { log.Add("FillRect", r.x + dx, r.y + dy, r.width, r.height); }
  void BeginClipping(const PixelRect& r) override { log.Add("BeginClipping", r.x + dx, r.y + dy, r.width, r.height); }
  void EndClipping() override { log.Add("EndClipping"); }
  // Offsets add up, so a caller undoes Translate(5, 0) with Translate(-5, 0).
  void Translate(int32_t x, int32_t y) override {
    dx += x;
    dy += y;
  }

  ViewCallLog log;
  TextFontMetrics metrics{10, 3, 13, 7};
  TextFontMetrics default_metrics{9, 3, 12, 6};
  bool has_default_font = true;
  uint32_t color = 0;
  int32_t font = 0;
  int32_t dx = 0;
  int32_t dy = 0;
};

// Each answer is read from a public field at the time of the call, so a test can change it between
// two calls. The view is not owned and is null until set.
class FakeTextOwner : public WidgetTextOwner {
 public:
  TextDrawingView* GetTextView() override { return view; }
  bool GetTextFont(WidgetTextFont* out) override {
    *out = font;
    return has_font;
  }
  int32_t GetTextAlignment() override { return alignment; }
  bool IsTextRightToLeft() override { return right_to_left; }
  int32_t GetTextTransform() override { return transform; }
  int32_t GetTextIndent() override { return indent; }
  bool HasTextFocus() override { return focused; }
  // Gives each index its own colour, 0x106 for 6, so a logged colour shows which one was asked
  // for.
  uint32_t GetUiColour(int32_t index) override { return 0x100 + static_cast<uint32_t>(index); }
  bool ClipsText() override { return clips; }
  int32_t GetFontFallbackHint() override { return 0; }

  TextDrawingView* view = nullptr;
  WidgetTextFont font{3, 12, 4, false, 0};
  bool has_font = true;
  int32_t alignment = 0;
  bool right_to_left = false;
  int32_t transform = 0;
  int32_t indent = 0;
  bool focused = true;
  bool clips = true;
};
