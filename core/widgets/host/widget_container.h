// WidgetContainer: the root widget of a host's tree. It paints nothing of
// its own unless its host asks it to fill its own background colour behind
// its children (the pop-up trees do).
#pragma once

#include "core/widgets/base/ui_control.h"

class WidgetContainer : public UiControl {
 public:
  explicit WidgetContainer(ControlHost* host) { SetHost(host); }
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
};
