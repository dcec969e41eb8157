#include "core/widgets/fields/slider_widget.h"

#include <cmath>

#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/widgets/fields/number_widget.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/paint/widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/values/form_number.h"

Status SliderWidget::Create(Own<SliderWidget>* out) { return CreateWidget(out); }

double SliderWidget::Constrain(double value) const {
  double c = value < maximum_ ? value : maximum_;
  if (minimum_ > c) c = minimum_;
  if (step_ == 0) return c;
  double d = (c - step_base_) / step_;
  d = d < 0 ? d - 0.5 : d + 0.5;
  // Cut towards zero at every magnitude: an uncut count would land half a
  // step off the grid.
  return step_base_ + step_ * std::trunc(d);
}

void SliderWidget::SetReadOnly(bool read_only, int32_t extra) {
  UiControl::SetReadOnly(read_only, extra);
  read_only_ = read_only;
}

void SliderWidget::GetPreferredSize(int32_t* width, int32_t* height, int32_t /*columns*/, int32_t /*rows*/) {
  *width = 160;
  *height = 20;
}

int32_t SliderWidget::GrooveLength() const {
  return IsHorizontal() ? groove_end_.x - groove_start_.x : groove_end_.y - groove_start_.y;
}

bool SliderWidget::InDragZone(WidgetPoint point) const {
  return point.x >= -DRAG_ZONE && point.y >= -DRAG_ZONE && point.x < GetWidth() + DRAG_ZONE &&
         point.y < GetHeight() + DRAG_ZONE;
}

double SliderWidget::DraggedValue(WidgetPoint point) const {
  const int32_t length = GrooveLength();
  if (length == 0) return minimum_;
  const int32_t moved = IsHorizontal() ? point.x - press_x_ : press_y_ - point.y;
  return Constrain(value_ + static_cast<double>(moved) / length * (maximum_ - minimum_));
}

void SliderWidget::TellChange() {
  if (UiControlListener* listener = GetListener()) listener->OnChange(this, 0);
}

void SliderWidget::MoveToPoint(WidgetPoint point) {
  const int32_t length = GrooveLength();
  if (length == 0) return;
  const double f = IsHorizontal() ? static_cast<double>(point.x - groove_start_.x) / length
                                  : static_cast<double>(groove_end_.y - point.y) / length;
  const double value = Constrain(minimum_ + f * (maximum_ - minimum_));
  if (value == value_) return;
  value_ = value;
  InvalidateAll();
  TellChange();
}

void SliderWidget::OnPointerDown(WidgetPoint point, int32_t button, int32_t /*click_count*/) {
  if (button != 0 || !IsEnabled()) return;
  GetInputTarget()->TakeFocus(0);
  if (read_only_) return;
  if (PixelRect::ContainsPoint(thumb_, point.x, point.y)) {
    drag_value_ = value_;
    dragging_ = true;
    press_x_ = point.x;
    press_y_ = point.y;
    InvalidateAll();
    return;
  }
  PixelRect bounds;
  GetBounds(&bounds);
  if (PixelRect::ContainsPoint(bounds, point.x, point.y)) MoveToPoint(point);
}

void SliderWidget::OnPointerMove(WidgetPoint point) {
  if (!dragging_) return;
  WidgetView* view = GetView();
  if (view != nullptr && view->GetViewNode() != nullptr && !view->GetViewNode()->IsPointerButtonDown(0)) {
    // The release went elsewhere; this move is still the last word.
    dragging_ = false;
    InvalidateAll();
  }
  const double shown = InDragZone(point) ? DraggedValue(point) : value_;
  if (shown == drag_value_) return;
  drag_value_ = shown;
  InvalidateAll();
  TellChange();
}

void SliderWidget::OnPointerUp(WidgetPoint point, int32_t /*button*/, int32_t /*click_count*/) {
  if (!dragging_) return;
  dragging_ = false;
  if (InDragZone(point)) value_ = DraggedValue(point);
  InvalidateAll();
}

void SliderWidget::PaintContent(ControlPainterSet* painters, const PixelRect& /*rect*/) {
  auto* set = dynamic_cast<WidgetPainterSet*>(painters);
  if (set == nullptr) return;
  PixelRect bounds;
  GetBounds(&bounds);
  const bool horizontal = IsHorizontal();
  const bool focused = GetInputTarget()->IsFocused() && (GetFlags() & FLAG_KEYBOARD_CUE) != 0;
  const double shown = GetShownValue();
  RangeSliderParts parts;
  parts.step = step_;
  parts.step_base = step_base_;
  (void)set->Draw([&](WidgetPainter* p) {
    return p->DrawRangeSlider(bounds, horizontal, minimum_, maximum_, shown, focused, dragging_, &parts);
  });
  thumb_ = parts.thumb;
  // The groove's ends along its length; a vertical slider's end is its foot.
  groove_start_ = WidgetPoint{parts.track.x, parts.track.y};
  groove_end_ = horizontal ? WidgetPoint{parts.track.x + parts.track.width, parts.track.y}
                           : WidgetPoint{parts.track.x, parts.track.y + parts.track.height};
}

Status SliderWidget::SetText(const uni_char* text) {
  if (text == nullptr || *text == 0) return STATUS_OK;
  double value = 0;
  if (!ReadWholeNumber(std::u16string_view(text, UniStrLen(text)), &value)) return STATUS_ERROR;
  value_ = value;
  InvalidateAll();
  return STATUS_OK;
}

Status SliderWidget::GetText(UniString* text) {
  uni_char buffer[FORM_NUMBER_BUFFER_LENGTH];
  RETURN_IF_ERROR(FormatFormNumber(GetShownValue(), buffer));
  return text->Set(buffer);
}

bool SliderWidget::HandleInputAction(InputCommand* action) {
  if (action->ActionId() != INPUT_ACTION_KEY_PRESSED) return false;
  if (!IsEnabled() || read_only_ || dragging_) return false;
  const uint32_t key = static_cast<uint32_t>(action->Data());
  const bool horizontal = IsHorizontal();
  const uint32_t increase = horizontal ? INPUT_KEY_RIGHT : INPUT_KEY_UP;
  const uint32_t decrease = horizontal ? INPUT_KEY_LEFT : INPUT_KEY_DOWN;
  if (key != increase && key != decrease) return false;
  const double amount = step_ != 0 ? step_ : (maximum_ - minimum_) / 10;
  const double candidate = key == increase ? value_ + amount : value_ - amount;
  if (candidate == value_ || candidate > maximum_ || candidate < minimum_) return true;
  value_ = candidate;
  InvalidateAll();
  TellChange();
  return true;
}

void SliderWidget::OnFocusChanged(bool gained, int32_t /*reason*/) {
  if (!gained && !dragging_) InvalidateAll();
}
