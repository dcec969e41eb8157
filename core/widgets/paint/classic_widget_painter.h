// ClassicWidgetPainter: draws every widget part with bevels, lines,
// triangles, ellipses and fills in the platform's UI colours, or in the
// colours a page's style gave the widget. It is the painter of widgets that
// keep a page's look and of whatever the skin painter declines, and the
// only one when no skin could be loaded. Texts and images of most widgets
// are drawn by the widgets that own them; this painter draws their frames
// and backgrounds, and whole list rows with their texts.
//
// Core thread only; keeps the widget and colours of its last BeginPaint.
#pragma once

#include <cstdint>

#include "core/graphics/raster/port_painter.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"

class ClassicWidgetPainter : public WidgetPainter {
 public:
  ClassicWidgetPainter(SkinRegistry* skin, PortUiDefaults* ui) noexcept : metrics_(skin, ui) {}

  int32_t BeginPaint(WidgetView* view, UiControl* widget) override;
  int32_t IsClassic() override { return 1; }
  WidgetMetrics* GetMetrics() override { return &metrics_; }
  int32_t DrawScrollbarArrow(const PixelRect& rect, int32_t direction, bool pressed, bool hover) override;
  int32_t DrawScrollbarTrack(const PixelRect& rect) override;
  int32_t DrawScrollbarKnob(const PixelRect& rect, bool pressed, bool hover) override;
  int32_t QueryHook(intptr_t, intptr_t) override { return 0; }
  int32_t DrawDropdownField(const PixelRect& rect) override;
  int32_t DrawDropdownArrow(const PixelRect& rect, bool pressed) override;
  int32_t DrawFieldFrame(const PixelRect& rect) override;
  int32_t DrawButton(const PixelRect& rect, bool pressed, bool is_default) override;
  int32_t DrawEditField(const PixelRect& rect) override;
  int32_t DrawTextArea(const PixelRect& rect) override;
  int32_t DrawRadioButton(const PixelRect& rect, bool checked) override;
  int32_t DrawCheckBox(const PixelRect& rect, bool checked) override;
  int32_t DrawListItem(const PixelRect& rect, ListWidgetItem* item, int32_t list_mode, bool item_focused,
                       int32_t left_extension) override;
  int32_t DrawSizeGrip(const PixelRect& rect, bool grip_lines) override;
  int32_t DrawSelectField(const PixelRect& rect) override;
  int32_t DrawRangeSlider(const PixelRect& rect, bool horizontal, double minimum, double maximum, double value,
                          bool focused, bool pressed, RangeSliderParts* parts) override;
  int32_t PaintHook(intptr_t, intptr_t) override { return 1; }

  // The rows of an arrow triangle in a rectangle of that size.
  static int32_t ArrowRows(int32_t width, int32_t height) noexcept;

 private:
  void Fill(int32_t color, const PixelRect& rect);
  void Bevel(int32_t a, int32_t b, const PixelRect& rect);
  void SunkenFrame(const PixelRect& rect);
  void ArrowTriangle(const PixelRect& rect, int32_t direction, int32_t color);
  void CheckMark(const PixelRect& rect, int32_t color);
  void Ellipse(const PixelRect& square, const PixelRect* clip, int32_t color);
  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t pen, int32_t color);
  int32_t DrawArrow(const PixelRect& rect, int32_t direction, bool pressed, bool styled, bool enabled);
  bool HasFrame() const;
  bool FillsBackground() const;
  int32_t EffectiveBackground() const;
  int32_t EffectiveText() const;
  const WidgetColors* StyleColors() const;
  PortPainter* ScreenPainter(int32_t* tx, int32_t* ty);

  WidgetMetrics metrics_;
  WidgetView* view_ = nullptr;
  UiControl* widget_ = nullptr;
  int32_t face_ = 0, light_ = 0, shadow_ = 0, dark_shadow_ = 0, text_ = 0, background_ = 0;
};

// The tick values of a range slider: a step that makes at most 15 ticks at
// least 10 pixels apart, the first tick at base + k x step not below the
// minimum. No ticks (count 0) when the range or step is not positive and
// finite, so a degenerate slider never loops.
struct SliderTicks {
  double first = 0;
  double step = 0;
  int32_t count = 0;
};
[[nodiscard]] SliderTicks ComputeSliderTicks(double minimum, double maximum, double step, double base,
                                             int32_t track_length) noexcept;
