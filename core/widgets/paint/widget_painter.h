// WidgetPainter: how widgets have their frames, buttons, boxes and arrows
// drawn. A painter draws a part and answers 1, or declines it with 0 so the
// painter set asks the other painter. Rectangles are in document
// coordinates of the view given to BeginPaint.
//
// Core thread only; a painter keeps the widget and colours of its last
// BeginPaint, so one widget's parts are painted before the next begins.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

class ListWidgetItem;
class UiControl;
class WidgetMetrics;
class WidgetView;

// What a range slider's painter leaves for the slider's hit tests.
struct RangeSliderParts {
  // In: the slider's step (0 for "any") and the base its grid starts from,
  // which place the ticks.
  double step = 0;
  double step_base = 0;
  // Out: the groove and the thumb as drawn.
  PixelRect track;
  PixelRect thumb;
};

class WidgetPainter {
 public:
  static constexpr int32_t ARROW_UP = 0;
  static constexpr int32_t ARROW_DOWN = 1;
  static constexpr int32_t ARROW_LEFT = 2;
  static constexpr int32_t ARROW_RIGHT = 3;

  virtual ~WidgetPainter() = default;
  virtual int32_t BeginPaint(WidgetView* view, UiControl* widget) = 0;
  virtual int32_t IsClassic() = 0;
  virtual WidgetMetrics* GetMetrics() = 0;
  virtual int32_t DrawScrollbarArrow(const PixelRect& rect, int32_t direction, bool pressed, bool hover) = 0;
  virtual int32_t DrawScrollbarTrack(const PixelRect& rect) = 0;
  virtual int32_t DrawScrollbarKnob(const PixelRect& rect, bool pressed, bool hover) = 0;
  virtual int32_t QueryHook(intptr_t first, intptr_t second) = 0;
  virtual int32_t DrawDropdownField(const PixelRect& rect) = 0;
  virtual int32_t DrawDropdownArrow(const PixelRect& rect, bool pressed) = 0;
  virtual int32_t DrawFieldFrame(const PixelRect& rect) = 0;
  virtual int32_t DrawButton(const PixelRect& rect, bool pressed, bool is_default) = 0;
  virtual int32_t DrawEditField(const PixelRect& rect) = 0;
  virtual int32_t DrawTextArea(const PixelRect& rect) = 0;
  virtual int32_t DrawRadioButton(const PixelRect& rect, bool checked) = 0;
  virtual int32_t DrawCheckBox(const PixelRect& rect, bool checked) = 0;
  // list_mode 1 inside an open list, 0 for the current item of a closed field.
  virtual int32_t DrawListItem(const PixelRect& rect, ListWidgetItem* item, int32_t list_mode, bool item_focused,
                               int32_t left_extension) = 0;
  // Other areas call this the scrollbar corner.
  virtual int32_t DrawSizeGrip(const PixelRect& rect, bool grip_lines) = 0;
  virtual int32_t DrawSelectField(const PixelRect& rect) = 0;
  virtual int32_t DrawRangeSlider(const PixelRect& rect, bool horizontal, double minimum, double maximum,
                                  double value, bool focused, bool pressed, RangeSliderParts* parts) = 0;
  virtual int32_t PaintHook(intptr_t /*first*/, intptr_t /*second*/) { return 0; }
};
