#include "core/widgets/dates/time_field_widget.h"

#include <cmath>

#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/spinner_widget.h"
#include "core/widgets/text/text_drawing_view.h"
#include "core/widgets/text/widget_text.h"
#include "core/widgets/text/widget_text_owner_adapter.h"
#include "core/widgets/values/form_number.h"

namespace {

// The five masks, each the text form with its digits as spaces.
constexpr const char16_t* kMasks[TimeFieldWidget::LEVEL_COUNT] = {
    u"  :  ", u"  :  :  ", u"  :  :  .   ", u"  :  :  .      ", u"  :  :  .         ",
};
constexpr int32_t kFractionDigits[TimeFieldWidget::LEVEL_COUNT] = {0, 0, 3, 6, 9};

int64_t Pow10(int32_t n) {
  int64_t v = 1;
  while (n-- > 0) v *= 10;
  return v;
}

double ToMs(const TimeValue& t) { return std::round(t.ToSeconds() * 1000); }

}  // namespace

const uni_char* TimeFieldWidget::MaskOf(int32_t level) {
  return kMasks[level < 0 ? 0 : level >= LEVEL_COUNT ? LEVEL_COUNT - 1 : level];
}

TimeFieldWidget::TimeFieldWidget() {
  Own<EditWidget> edit;
  Status status = EditWidget::Create(&edit);
  if (status.IsOk()) {
    edit_ = edit.release();
    AddChild(edit_, true);
    status = edit_->SetMask(MaskOf(0));
  }
  if (status.IsOk()) status = edit_->SetAllowedCharacters("0123456789");
  if (status.IsOk()) {
    edit_->SetListener(&child_listener_, true);
    Own<SpinnerWidget> spinner;
    status = SpinnerWidget::Create(&spinner);
    if (status.IsOk()) {
      spinner_ = spinner.release();
      AddChild(spinner_, true);
      spinner_->SetListener(&child_listener_, true);
    }
  }
  if (status.IsError()) construction_status_ = status;
}

TimeFieldWidget::~TimeFieldWidget() = default;

Status TimeFieldWidget::Create(Own<TimeFieldWidget>* out) {
  Own<TimeFieldWidget> widget = MakeOwn<TimeFieldWidget>();
  if (widget == nullptr || widget->GetConstructionStatus().IsError()) return STATUS_NO_MEMORY;
  *out = std::move(widget);
  return STATUS_OK;
}

// ---- value and text ----

Status TimeFieldWidget::SetValue(const TimeValue& time) {
  stored_ = time;
  has_stored_ = true;
  TimeValue v = time;
  const int32_t digits = kFractionDigits[precision_];
  if (precision_ == 0) {
    v.second = -1;
    v.SetFraction(0, 0);
  } else {
    if (v.second < 0) v.second = 0;
    if (precision_ == 1) v.SetFraction(0, 0);
  }
  uni_char text[24];
  int32_t length = 0;
  if (digits == 0) {
    length = v.ToText(text);
  } else {
    // The fraction's own digits, never cut to hundredths.
    TimeValue whole = v;
    whole.SetFraction(0, 0);
    length = whole.ToText(text);
    text[length++] = u'.';
    int64_t fraction = v.fraction_digits > 0 ? v.fraction : 0;
    const int32_t have = v.fraction_digits;
    fraction = have <= digits ? fraction * Pow10(digits - have) : fraction / Pow10(have - digits);
    for (int32_t i = digits - 1; i >= 0; --i) {
      text[length + i] = static_cast<uni_char>(u'0' + fraction % 10);
      fraction /= 10;
    }
    length += digits;
    text[length] = 0;
  }
  const int32_t caret = edit_->GetCaretPosition();
  const Status status = edit_->ReplaceText(text, true);
  // The caret stays in its part, so the next press steps the same one.
  edit_->SetCaretPosition(caret);
  UpdateArrows();
  return status == STATUS_NO_MEMORY ? status : (status.IsError() ? STATUS_ERROR : STATUS_OK);
}

bool TimeFieldWidget::HasText() const {
  const uni_char* text = edit_->Text();
  if (text == nullptr || *text == 0) return false;
  return UniStrCompare(text, MaskOf(precision_)) != 0;
}

bool TimeFieldWidget::ParseShown(TimeValue* out) const {
  if (!HasText()) return false;
  return TimeValue::Parse(std::u16string_view(edit_->Text(), edit_->GetTextLength()), out);
}

bool TimeFieldWidget::GetTime(TimeValue* out) const {
  TimeValue t;
  if (!ParseShown(&t)) return false;
  if (has_stored_ && precision_ <= 1) {
    if (precision_ == 0 && stored_.second >= 0) t.second = stored_.second;
    if (stored_.HasFraction() && t.second >= 0) {
      const int32_t shown = stored_.FractionDigitsShown();
      t.SetFraction(shown == 3 ? stored_.Thousandths() : stored_.Hundredths(), shown);
    }
  }
  *out = t;
  return true;
}

void TimeFieldWidget::Clear() {
  has_stored_ = false;
  stored_ = TimeValue{};
  if (edit_->ReplaceText(MaskOf(precision_), true).IsError()) ReportNoMemory();
  UpdateArrows();
}

Status TimeFieldWidget::SetPrecision(int32_t level) {
  if (level < 0 || level >= LEVEL_COUNT) return STATUS_ERROR;
  if (level == precision_) return STATUS_OK;
  precision_ = level;
  RETURN_IF_ERROR(edit_->SetMask(MaskOf(level)));
  UpdateArrows();
  return STATUS_OK;
}

Status TimeFieldWidget::SetText(const uni_char* text) {
  if (text == nullptr || *text == 0) {
    Clear();
    return STATUS_OK;
  }
  TimeValue t;
  if (!TimeValue::Parse(std::u16string_view(text, UniStrLen(text)), &t)) return STATUS_ERROR;
  return SetValue(t);
}

Status TimeFieldWidget::GetText(UniString* text) {
  TimeValue t;
  if (!GetTime(&t)) return STATUS_OK;
  uni_char buffer[TimeValue::MAX_TEXT_LENGTH + 1];
  t.ToText(buffer);
  return text->Set(buffer);
}

// ---- limits and arrows ----

void TimeFieldWidget::SetMinimum(bool set, const TimeValue& time) {
  if (set) {
    if (has_minimum_ && minimum_.ToSeconds() == time.ToSeconds()) return;
    minimum_ = time;
    has_minimum_ = true;
  } else {
    if (!has_minimum_) return;
    has_minimum_ = false;
  }
  UpdateArrows();
}

void TimeFieldWidget::SetMaximum(bool set, const TimeValue& time) {
  if (set) {
    if (has_maximum_ && maximum_.ToSeconds() == time.ToSeconds()) return;
    maximum_ = time;
    has_maximum_ = true;
  } else {
    if (!has_maximum_) return;
    has_maximum_ = false;
  }
  UpdateArrows();
}

void TimeFieldWidget::SetStep(bool set, const TimeValue& base, double step) {
  if (set) {
    if (has_step_ && step_base_.ToSeconds() == base.ToSeconds() && step_ == step) return;
    step_base_ = base;
    step_ = step;
    has_step_ = true;
  } else {
    if (!has_step_) return;
    has_step_ = false;
  }
  UpdateArrows();
}

bool TimeFieldWidget::GetMinimum(TimeValue* out) const {
  if (has_minimum_) *out = minimum_;
  return has_minimum_;
}

bool TimeFieldWidget::GetMaximum(TimeValue* out) const {
  if (has_maximum_) *out = maximum_;
  return has_maximum_;
}

bool TimeFieldWidget::LimitsConsistent() const {
  return !(has_minimum_ && has_maximum_ && TimeIsAfter(minimum_, maximum_));
}

double TimeFieldWidget::UpperLimitMs() const {
  if (has_maximum_) return ToMs(maximum_);
  return Wraps() ? DAY_MS : DAY_MS - 1;
}

void TimeFieldWidget::UpdateArrows() {
  if (spinner_ == nullptr) return;
  bool up = IsEnabled() && !read_only_;
  bool down = up;
  TimeValue t;
  if (GetTime(&t)) {
    if (LimitsConsistent()) {
      if (has_maximum_ && !TimeIsBefore(t, maximum_)) up = false;
      if (has_minimum_ && !TimeIsAfter(t, minimum_)) down = false;
    }
    if (has_step_) {
      const double ms = ToMs(t);
      const double low = has_minimum_ ? ToMs(minimum_) : 0;
      double out = 0;
      if (StepNumber(ms, low, UpperLimitMs(), ToMs(step_base_), step_, 1, Wraps(), true, &out).IsError()) up = false;
      if (StepNumber(ms, low, UpperLimitMs(), ToMs(step_base_), step_, -1, Wraps(), true, &out).IsError()) {
        down = false;
      }
    }
  }
  (void)spinner_->GetUpButton()->SetEnabled(up);
  (void)spinner_->GetDownButton()->SetEnabled(down);
}

bool TimeFieldWidget::SetEnabled(bool enabled) {
  const bool changed = UiControl::SetEnabled(enabled);
  UpdateArrows();
  return changed;
}

void TimeFieldWidget::SetReadOnly(bool read_only, int32_t extra) {
  if (read_only == read_only_) return;
  UiControl::SetReadOnly(read_only, extra);
  read_only_ = read_only;
  edit_->SetReadOnly(read_only, extra);
  UpdateArrows();
}

// ---- stepping ----

void TimeFieldWidget::TellChange() {
  if (UiControlListener* listener = GetListener()) listener->OnChange(this, 0);
}

void TimeFieldWidget::Step(int32_t direction) {
  TimeValue value;
  if (!GetTime(&value)) {
    // Midnight with only the parts the mask shows, so nothing is hidden.
    TimeValue start;
    if (precision_ >= 1) start.second = 0;
    if (precision_ >= 2) start.SetFraction(0, 3);
    if (direction < 0 && has_minimum_ && LimitsConsistent() && TimeIsBefore(start, minimum_)) start = minimum_;
    if (SetValue(start).IsError()) ReportNoMemory();
    TellChange();
    return;
  }
  const double e_rounded = has_step_ ? std::round(step_) : 0;
  const int32_t caret = edit_->GetCaretPosition();
  const bool in_fraction = caret >= 9;
  double e = e_rounded;
  int64_t count = direction;
  // Steps below a minute follow the caret's part (30 s with the caret in
  // the hours moves 120 steps); coarser ones move one whole step.
  if (e_rounded == 0 || (e_rounded < 60000 && !in_fraction) || (e_rounded == 60000 && caret < 6) ||
      (e_rounded == 3600000 && caret < 3)) {
    if (in_fraction) {
      if (!has_step_ || e_rounded == 0) e = value.HasFraction() ? 10 : 1000;
    } else {
      const double unit = caret < 3 ? 3600000 : caret < 6 ? 60000 : 1000;
      if (!has_step_ || e_rounded == 0) {
        e = unit;
      } else {
        const int64_t steps = static_cast<int64_t>(direction * unit) / static_cast<int64_t>(e_rounded);
        count = steps != 0 ? steps : direction;
      }
    }
  }
  const double ms = ToMs(value);
  const double low = has_minimum_ ? ToMs(minimum_) : 0;
  const double base = has_step_ ? ToMs(step_base_) : ms;
  double result = 0;
  const bool wrap = Wraps();
  if (StepNumber(ms, low, UpperLimitMs(), base, e, static_cast<int32_t>(count), wrap, true, &result).IsOk()) {
    result = std::round(result);
    if (result > DAY_MS - 1) result = wrap ? 0 : DAY_MS - 1;
    if (result < 0) result = 0;
    TimeValue next = value;
    next.SetFromCount(static_cast<int64_t>(result), 1000);
    if (SetValue(next).IsError()) ReportNoMemory();
  }
  TellChange();
}

void TimeFieldWidget::ChildListener::OnClick(UiControl* widget, int32_t datum) {
  if (widget != owner_->spinner_) return;
  owner_->Step(datum == SpinnerWidget::CLICK_DOWN ? -1 : 1);
}

void TimeFieldWidget::ChildListener::OnChangeCommitted(UiControl* widget) {
  if (widget != owner_->edit_) return;
  // The user's own text: hidden parts of the old value are gone.
  owner_->has_stored_ = false;
  owner_->stored_ = TimeValue{};
  TimeValue t;
  if (!owner_->ParseShown(&t)) owner_->Clear();
  owner_->UpdateArrows();
  owner_->TellChange();
}

bool TimeFieldWidget::HandleInputAction(InputCommand* action) {
  if (action->ActionId() != INPUT_ACTION_KEY_PRESSED) return false;
  const uint32_t key = static_cast<uint32_t>(action->Data());
  if (key != INPUT_KEY_UP && key != INPUT_KEY_DOWN) return false;
  if (!IsEnabled() || read_only_) return true;
  Step(key == INPUT_KEY_UP ? 1 : -1);
  return true;
}

void TimeFieldWidget::OnFocusChanged(bool gained, int32_t reason) {
  if (gained) edit_->GetInputTarget()->TakeFocus(reason);
}

// ---- size ----

void TimeFieldWidget::GetPreferredSize(int32_t* width, int32_t* height, int32_t /*columns*/, int32_t /*rows*/) {
  WidgetTextOwnerAdapter owner(this);
  WidgetText text;
  text.SetOwner(&owner);
  const int32_t a = text.SetText(u":", &owner).IsOk() ? text.GetWidth() : 0;
  const int32_t b = text.SetText(u"00", &owner).IsOk() ? text.GetWidth() : 0;
  static constexpr int32_t kColons[LEVEL_COUNT] = {1, 2, 3, 3, 3};
  static constexpr int32_t kPairs[LEVEL_COUNT] = {2, 3, 5, 6, 8};
  *width = kColons[precision_] * a + kPairs[precision_] * b + spinner_->WidthForHeight(GetFontSize() + 8) + 10;
  *height = 0;
}

void TimeFieldWidget::OnResized(int32_t width, int32_t height) {
  const int32_t spinner_width = spinner_->WidthForHeight(height);
  spinner_->SetRect(PixelRect{width - spinner_width, 0, spinner_width, height});
  const int32_t edit_width = width - spinner_width - 2;
  edit_->SetRect(PixelRect{0, 0, edit_width > 0 ? edit_width : 0, height});
}
