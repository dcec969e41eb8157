// SkinWidgetPainter: the primary painter once a skin is loaded. It draws
// scrollbar arrows and knobs, check boxes and radio buttons with skin
// elements, claims the scrollbar track and field frames (the widgets draw
// those skins themselves), and declines every part it cannot draw so the
// classic painter draws it.
//
// Core thread only; keeps the widget and colours of its last BeginPaint.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter.h"

class PortUiDefaults;
class SkinCanvas;
class SkinRegistry;

class SkinWidgetPainter : public WidgetPainter {
 public:
  // classic: the metrics the skin metrics fall back to (not owned).
  SkinWidgetPainter(SkinRegistry* skin, PortUiDefaults* ui, WidgetMetrics* classic) noexcept
      : skin_(skin), ui_(ui), classic_(classic) {}

  int32_t BeginPaint(WidgetView* view, UiControl* widget) override;
  int32_t IsClassic() override { return 0; }
  WidgetMetrics* GetMetrics() override;
  int32_t DrawScrollbarArrow(const PixelRect& rect, int32_t direction, bool pressed, bool hover) override;
  int32_t DrawScrollbarTrack(const PixelRect&) override { return 1; }
  int32_t DrawScrollbarKnob(const PixelRect& rect, bool pressed, bool hover) override;
  int32_t QueryHook(intptr_t, intptr_t) override { return 0; }
  // Declines a left button without its element, an item with its own
  // background colour and a field too small for its paddings.
  int32_t DrawDropdownField(const PixelRect& rect) override;
  int32_t DrawDropdownArrow(const PixelRect&, bool) override { return 0; }
  int32_t DrawFieldFrame(const PixelRect&) override { return 1; }
  int32_t DrawButton(const PixelRect& rect, bool pressed, bool is_default) override;
  // The field's skin image is its frame, painted before its content; a
  // field without one is left to the classic painter.
  int32_t DrawEditField(const PixelRect&) override;
  int32_t DrawTextArea(const PixelRect&) override { return 0; }
  int32_t DrawRadioButton(const PixelRect& rect, bool checked) override;
  int32_t DrawCheckBox(const PixelRect& rect, bool checked) override;
  int32_t DrawListItem(const PixelRect&, ListWidgetItem*, int32_t, bool, int32_t) override { return 0; }
  int32_t DrawSizeGrip(const PixelRect&, bool) override { return 0; }
  int32_t DrawSelectField(const PixelRect& rect) override;
  int32_t DrawRangeSlider(const PixelRect&, bool, double, double, double, bool, bool, RangeSliderParts*) override {
    return 0;
  }

  // UI colours read at BeginPaint.
  int32_t GetFaceColor() const noexcept { return face_; }
  int32_t GetBackgroundColor() const noexcept { return background_; }

 private:
  int32_t DrawCheckElement(const char* element, const PixelRect& rect, bool checked);
  // The widget has keyboard focus, shows focus rectangles and the skin draws them.
  bool ShowsFocusRect() const;
  void DrawElementClipped(const char* element, const PixelRect& rect, uint8_t flags, int32_t amount);
  // A drop-down field's content inside the metrics' inset, after the
  // widget's icon, which is painted; false when nothing is left.
  bool PlaceFieldContent(WidgetMetrics* metrics, SkinCanvas* canvas, PixelRect* content);

  SkinRegistry* skin_;
  PortUiDefaults* ui_;
  WidgetMetrics* classic_;
  Own<SkinWidgetMetrics> metrics_;
  WidgetView* view_ = nullptr;
  UiControl* widget_ = nullptr;
  int32_t face_ = 0, light_ = 0, shadow_ = 0, dark_shadow_ = 0, text_ = 0, background_ = 0;
};
