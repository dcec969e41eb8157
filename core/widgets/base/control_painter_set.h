// The painters of the widgets: how each kind draws its frame, face and
// parts. The skins give the real set; until one is given widgets draw with
// none and only paint what they draw themselves.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

class UiControl;
class WidgetView;

class ControlPainterSet {
 public:
  // Arrow directions.
  static constexpr int32_t ARROW_UP = 0;
  static constexpr int32_t ARROW_DOWN = 1;
  static constexpr int32_t ARROW_LEFT = 2;
  static constexpr int32_t ARROW_RIGHT = 3;

  virtual ~ControlPainterSet() = default;
  // True when this widget is drawn classically (no skin images).
  virtual bool PrefersClassic(UiControl* widget) = 0;
  virtual void BeginPaint(WidgetView* view, UiControl* widget) = 0;
  // Non-zero when the painter paints the widget all by itself.
  virtual int32_t QueryHook(UiControl* /*widget*/) { return 0; }

  // Scrollbars: the breadth of a vertical bar (and of its arrows) and the
  // height of a horizontal one, and their parts.
  virtual int32_t GetScrollbarWidth(UiControl* widget) = 0;
  virtual int32_t GetScrollbarHeight(UiControl* widget) = 0;
  // The knob skin's minimum length along the axis; 0 when it has none.
  virtual int32_t GetScrollbarKnobMinSize(UiControl* /*widget*/, bool /*horizontal*/) { return 0; }
  virtual void DrawScrollbarArrow(UiControl* widget, const PixelRect& rect, int32_t direction, bool pressed,
                                  bool hot) = 0;
  virtual void DrawScrollbarTrack(UiControl* widget, const PixelRect& rect) = 0;
  virtual void DrawScrollbarKnob(UiControl* widget, const PixelRect& rect, bool pressed, bool hot) = 0;
};
