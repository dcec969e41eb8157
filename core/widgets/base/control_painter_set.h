// The painters of the widgets: how each kind draws its frame, face and
// parts. The skins give the real set; until one is given widgets draw with
// none and only paint what they draw themselves.
#pragma once

#include <cstdint>

class UiControl;
class WidgetView;

class ControlPainterSet {
 public:
  virtual ~ControlPainterSet() = default;
  // True when this widget is drawn classically (no skin images).
  virtual bool PrefersClassic(UiControl* widget) = 0;
  virtual void BeginPaint(WidgetView* view, UiControl* widget) = 0;
};
