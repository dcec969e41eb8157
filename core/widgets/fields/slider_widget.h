// SliderWidget: the widget of a range input. The painter draws the track,
// ticks and thumb and leaves the thumb and groove for the hit tests; the
// user drags the thumb, presses beside it or uses the arrow keys. While the
// thumb is dragged the slider shows and reports a provisional value and
// keeps the stored one until the release; a drag that strays more than 40
// pixels from the slider shows the stored value again.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/base/ui_control.h"

class SliderWidget : public UiControl {
 public:
  static constexpr int32_t DRAG_ZONE = 40;

  SliderWidget() = default;
  ~SliderWidget() override = default;

  // -2 when out of memory.
  [[nodiscard]] static Status Create(Own<SliderWidget>* out);

  // The form code writes the limits and the grid directly; step 0 is "any".
  void SetMinimum(double value) { minimum_ = value; }
  void SetMaximum(double value) { maximum_ = value; }
  void SetStep(double step) { step_ = step; }
  void SetStepBase(double base) { step_base_ = base; }
  double GetValue() const { return value_; }
  double GetShownValue() const { return dragging_ ? drag_value_ : value_; }
  bool IsDragging() const { return dragging_; }
  bool IsHorizontal() const { return GetWidth() >= GetHeight(); }
  // The value within the limits and on the step grid (the minimum wins over
  // a lower maximum; a snapped value may end just outside the limits).
  double Constrain(double value) const;
  const PixelRect& GetThumb() const { return thumb_; }

  // UiControl
  void SetReadOnly(bool read_only, int32_t extra = 0) override;
  void GetPreferredSize(int32_t* width, int32_t* height, int32_t columns, int32_t rows) override;
  void OnPointerMove(WidgetPoint point) override;
  void OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) override;
  void OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) override;
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
  // Empty changes nothing; -1 for a text that is not a finite number; the
  // number is stored as it is.
  Status SetText(const uni_char* text) override;
  Status GetText(UniString* text) override;
  bool HandleInputAction(InputCommand* action) override;
  void OnFocusChanged(bool gained, int32_t reason) override;

 private:
  int32_t GrooveLength() const;
  bool InDragZone(WidgetPoint point) const;
  double DraggedValue(WidgetPoint point) const;
  void MoveToPoint(WidgetPoint point);
  void TellChange();

  double minimum_ = 0;
  double maximum_ = 100;
  double value_ = 50;
  double step_ = 1;
  double step_base_ = 1;
  bool read_only_ = false;
  bool dragging_ = false;
  int32_t press_x_ = 0;
  int32_t press_y_ = 0;
  double drag_value_ = 0;
  PixelRect thumb_{};
  WidgetPoint groove_start_{};
  WidgetPoint groove_end_{};
};
