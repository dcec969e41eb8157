/*
 * Joins a date field, a time field and a UTC label into one control whose value needs both date
 * and time. A change in either part comes in through the part listener, which fills or empties the
 * other part and then tells the outer listener. Limits and step are kept here in full; the date
 * part gets only their days, and UpdateTimeLimits works out again what the time part may hold when
 * the day, a limit or the step changes.
 */
#include "core/widgets/dates/date_time_field_widget.h"

#include <algorithm>
#include <cmath>

#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/widgets/dates/date_field_widget.h"
#include "core/widgets/dates/time_field_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/text/widget_text.h"
#include "core/widgets/text/widget_text_owner_adapter.h"
#include "core/widgets/values/form_number.h"

namespace {

// 86399999 ms is 23:59:59.999, the upper limit on a day that no maximum cuts short.
TimeValue EndOfDay() {
  TimeValue t;
  t.SetFromCount(86399999, 1000);
  return t;
}

// Takes the month from 1 but stores it from 0, so Day(2020, 2, 2) holds month 1.
DateValue Day(int year, int month, int day) {
  return DateValue{static_cast<int16_t>(year), static_cast<uint8_t>(month - 1), static_cast<uint8_t>(day)};
}

bool SameDay(const DateValue& a, const DateValue& b) { return a.ToWord() == b.ToWord(); }

}  // namespace

// The first failure skips the parts after it and stays in construction_status_, which Create
// checks before it hands the widget out. The other methods use date_ and time_ without a null test
// and rely on that.
DateTimeFieldWidget::DateTimeFieldWidget() {
  Own<DateFieldWidget> date;
  Status status = DateFieldWidget::Create(&date);
  if (status.IsOk()) {
    date_ = date.release();
    AddChild(date_, true);
    date_->SetListener(&part_listener_, true);
    Own<TimeFieldWidget> time;
    status = TimeFieldWidget::Create(&time);
    if (status.IsOk()) {
      time_ = time.release();
      AddChild(time_, true);
      time_->SetListener(&part_listener_, true);
    }
  }
  if (status.IsOk()) status = MakeZoneLabel();
  if (status.IsError()) construction_status_ = status;
}

DateTimeFieldWidget::~DateTimeFieldWidget() = default;

Status DateTimeFieldWidget::Create(Own<DateTimeFieldWidget>* out) {
  Own<DateTimeFieldWidget> widget = MakeOwn<DateTimeFieldWidget>();
  if (widget == nullptr || widget->GetConstructionStatus().IsError()) return STATUS_NO_MEMORY;
  *out = std::move(widget);
  return STATUS_OK;
}

Status DateTimeFieldWidget::MakeZoneLabel() {
  Own<EditWidget> label;
  RETURN_IF_ERROR(EditWidget::Create(&label));
  RETURN_IF_ERROR(label->SetText(u"UTC"));
  // A label: read-only, never focused, in the page's border and background.
  label->SetReadOnly(true);
  label->SetFlag(FLAG_FOCUSABLE, false);
  label->SetFlag(FLAG_STYLED_BORDER | FLAG_STYLED_BACKGROUND, true);
  (void)label->SetEnabled(false);
  // Released only after the calls that can fail, so an early return still frees the label.
  zone_ = label.release();
  AddChild(zone_, true);
  return STATUS_OK;
}

Status DateTimeFieldWidget::SetShowZone(bool show) {
  if (show == show_zone_) return STATUS_OK;
  // Made before show_zone_ changes, so a failure leaves the flag and the layout as they were.
  if (show && zone_ == nullptr) RETURN_IF_ERROR(MakeZoneLabel());
  if (!show && zone_ != nullptr) {
    EditWidget* label = zone_;
    // OnResized below tests zone_, so it must be null before the label is deleted.
    zone_ = nullptr;
    label->Delete();
  }
  show_zone_ = show;
  OnResized(GetWidth(), GetHeight());
  return STATUS_OK;
}

// ---- value ----

Status DateTimeFieldWidget::SetValue(const DateValue& date, const TimeValue& time) {
  date_->SetDate(date);
  // The status is held back because the day has changed even if the time fails, and the time
  // limits must follow it.
  const Status status = time_->SetValue(time);
  UpdateTimeLimits();
  return status;
}

// Needs both parts and leaves out untouched on false; HasValue is already true with one part
// filled.
bool DateTimeFieldWidget::GetValue(DateTimeValue* out) const {
  if (!date_->HasValue() || !time_->HasText()) return false;
  DateTimeValue value;
  value.date = date_->GetDate();
  if (!time_->GetTime(&value.time)) return false;
  *out = value;
  return true;
}

bool DateTimeFieldWidget::HasValue() const { return date_->HasValue() || time_->HasText(); }

void DateTimeFieldWidget::SetMinimum(const DateTimeValue& limit) {
  if (has_minimum_ && minimum_.ToMilliseconds() == limit.ToMilliseconds()) return;
  minimum_ = limit;
  has_minimum_ = true;
  (void)date_->SetMinDate(limit.date);
  UpdateTimeLimits();
}

void DateTimeFieldWidget::SetMaximum(const DateTimeValue& limit) {
  if (has_maximum_ && maximum_.ToMilliseconds() == limit.ToMilliseconds()) return;
  maximum_ = limit;
  has_maximum_ = true;
  (void)date_->SetMaxDate(limit.date);
  UpdateTimeLimits();
}

void DateTimeFieldWidget::ClearMinimum() {
  if (!has_minimum_) return;
  has_minimum_ = false;
  date_->ClearMinDate();
  UpdateTimeLimits();
}

void DateTimeFieldWidget::ClearMaximum() {
  if (!has_maximum_) return;
  has_maximum_ = false;
  date_->ClearMaxDate();
  UpdateTimeLimits();
}

void DateTimeFieldWidget::SetStep(double base, double step) {
  if (has_step_ && base == step_base_ && step == step_) return;
  step_base_ = base;
  step_ = step;
  has_step_ = true;
  // The step comes in milliseconds and the date part counts in days, so a two-day step is passed
  // on as 2.
  date_->SetStep(base / DAY_MS, step / DAY_MS);
  UpdateTimeLimits();
}

// Finds the first grid point at or after the day's midnight and makes it the base of the time
// step. With base 0 and a 5-hour step, the day after the epoch starts at hour 24; the next point
// is hour 25, so its times run from 01:00. step_ must be above 0, as it is a divisor.
void DateTimeFieldWidget::ApplyStepForDay(const DateValue& day) {
  const double start = day.DaysSinceEpoch() * DAY_MS;
  const double grid = std::ceil((start - step_base_) / step_) * step_ + step_base_;
  const double offset = grid - start;
  // A step longer than a day can pass over this day: with base 0 and 48 hours, the day after the
  // epoch gets an offset of 24 hours. The time part then has no step.
  if (offset >= DAY_MS || offset < 0) {
    time_->SetStep(false, TimeValue{}, 0);
    return;
  }
  TimeValue base;
  base.SetFromCount(static_cast<int64_t>(std::llround(offset)), 1000);
  time_->SetStep(true, base, step_);
}

// A limit's time counts only on the limit's own day: with a minimum of 5 May 14:00, 5 May starts
// at 14:00 and 6 May at midnight. Each path sets minimum, maximum and step, so nothing remains
// from the day before.
void DateTimeFieldWidget::UpdateTimeLimits() {
  const bool stepped = has_step_ && step_ > 0;
  if (date_->HasValue()) {
    const DateValue day = date_->GetDate();
    time_->SetMinimum(true, has_minimum_ && SameDay(minimum_.date, day) ? minimum_.time : TimeValue{});
    time_->SetMaximum(true, has_maximum_ && SameDay(maximum_.date, day) ? maximum_.time : EndOfDay());
    if (stepped) {
      ApplyStepForDay(day);
    } else {
      time_->SetStep(false, TimeValue{}, 0);
    }
    return;
  }
  // No day is chosen yet, but the limits leave just one, so its times apply already.
  if (has_minimum_ && has_maximum_ && SameDay(minimum_.date, maximum_.date)) {
    time_->SetMinimum(true, minimum_.time);
    time_->SetMaximum(true, maximum_.time);
    if (stepped) {
      ApplyStepForDay(minimum_.date);
    } else {
      time_->SetStep(false, TimeValue{}, 0);
    }
    return;
  }
  time_->SetMinimum(true, TimeValue{});
  time_->SetMaximum(true, EndOfDay());
  // Any day has the same grid only when whole steps fill a day.
  if (stepped && IsIntegralDouble(DAY_MS / step_)) {
    // This date stands for any day. Six-hour steps make 4 a day and repeat; five-hour steps make
    // 4.8 and shift from day to day, so they wait for a chosen day.
    ApplyStepForDay(Day(2000, 1, 1));
  } else {
    time_->SetStep(false, TimeValue{}, 0);
  }
}

void DateTimeFieldWidget::OnDateChanged() {
  if (date_->HasValue() && !time_->HasText()) {
    DateTimeValue noon;
    noon.date = date_->GetDate();
    noon.time.hour = 12;
    TimeValue time = noon.time;
    // Noon is the default unless a limit rules it out: with a minimum of 5 May 14:00, choosing 5
    // May fills in 14:00.
    if (has_minimum_ && DateTimeIsBefore(noon, minimum_)) {
      time = minimum_.time;
    } else if (has_maximum_ && DateTimeIsAfter(noon, maximum_)) {
      time = maximum_.time;
    }
    if (time_->SetValue(time).IsError()) ReportNoMemory();
  } else if (!date_->HasValue() && time_->HasText()) {
    time_->Clear();
  }
  UpdateTimeLimits();
}

void DateTimeFieldWidget::OnTimeChanged() {
  if (date_->HasValue() && !time_->HasText()) {
    date_->ClearValue();
    UpdateTimeLimits();
    return;
  }
  TimeValue typed;
  // Goes on only for a complete time without a date, which then needs a day to go with it.
  if (date_->HasValue() || !time_->GetTime(&typed)) return;
  // A limit's own time on its own day is allowed. A missing limit bounds
  // nothing, so one far limit never empties a valid time.
  DateValue lower{};
  // A time too early for the minimum's day moves the bound on by one: minimum 5 May 14:00 and
  // 09:00 typed give 6 May. The maximum works the same way backwards.
  if (has_minimum_) lower = TimeIsAfter(minimum_.time, typed) ? minimum_.date.NextDay() : minimum_.date;
  DateValue upper{};
  if (has_maximum_) upper = TimeIsBefore(maximum_.time, typed) ? maximum_.date.PreviousDay() : maximum_.date;
  // No day may fit: from 5 May 14:00 to 6 May 10:00, a typed 12:00 gives lower 6 May and upper 5
  // May.
  if (has_minimum_ && has_maximum_ && DateIsBefore(upper, lower)) {
    time_->Clear();
    return;
  }
  // An arbitrary day, moved to the nearer bound if it lies outside them.
  DateValue day = Day(2020, 2, 2);
  if (has_minimum_ && DateIsBefore(day, lower)) day = lower;
  if (has_maximum_ && DateIsAfter(day, upper)) day = upper;
  date_->SetDate(day);
  date_->InvalidateAll();
  UpdateTimeLimits();
}

void DateTimeFieldWidget::PartListener::OnChange(UiControl* widget, int32_t /*extra*/) {
  if (widget == owner_->date_) {
    owner_->OnDateChanged();
  } else if (widget == owner_->time_) {
    owner_->OnTimeChanged();
  } else {
    return;
  }
  // Told last, so the listener finds the other part already adjusted.
  if (UiControlListener* listener = owner_->GetListener()) listener->OnChange(owner_, 0);
}

// ---- text, size and focus ----

Status DateTimeFieldWidget::SetText(const uni_char* text) {
  if (text == nullptr) return STATUS_ERROR;
  DateTimeValue value;
  // Parsing comes before either part is touched, so a text that fails leaves the value as it was.
  if (!DateTimeValue::Parse(std::u16string_view(text, UniStrLen(text)), show_zone_, &value)) return STATUS_ERROR;
  return SetValue(value.date, value.time);
}

// A half-filled control still gives text: a date alone ends in T, a time alone has no T before it.
Status DateTimeFieldWidget::GetText(UniString* text) {
  uni_char buffer[DateTimeValue::MAX_TEXT_LENGTH + 2];
  int32_t length = 0;
  if (date_->HasValue()) {
    length = date_->GetDate().ToText(buffer);
    buffer[length++] = u'T';
  }
  TimeValue time;
  if (time_->GetTime(&time)) {
    length += time.ToText(buffer + length);
    if (show_zone_) buffer[length++] = u'Z';
  }
  buffer[length] = 0;
  return text->Set(buffer);
}

void DateTimeFieldWidget::SetReadOnly(bool read_only, int32_t extra) {
  UiControl::SetReadOnly(read_only, extra);
  date_->SetReadOnly(read_only, extra);
  time_->SetReadOnly(read_only, extra);
}

int32_t DateTimeFieldWidget::ZoneWidth() {
  if (!show_zone_) return 0;
  WidgetTextOwnerAdapter owner(this);
  WidgetText text;
  text.SetOwner(&owner);
  return (text.SetText(u"UTC", &owner).IsOk() ? text.GetWidth() : 0) + 6;
}

void DateTimeFieldWidget::GetPreferredSize(int32_t* width, int32_t* height, int32_t /*columns*/, int32_t /*rows*/) {
  int32_t date_width = 0, time_width = 0, ignored = 0;
  date_->GetPreferredSize(&date_width, &ignored);
  time_->GetPreferredSize(&time_width, &ignored);
  *width = date_width + time_width + ZoneWidth() + 4;
  *height = 0;
}

void DateTimeFieldWidget::OnResized(int32_t width, int32_t height) {
  int32_t time_width = 0, ignored = 0;
  time_->GetPreferredSize(&time_width, &ignored);
  // The time part gets at most three fifths of the width, and the zone at most three fifths of the
  // rest. At width 300, with 100 for time and 30 for the zone, d is 170: the date is 166 wide, the
  // time starts at 168 and the zone at 270.
  time_width = std::max(0, std::min(time_width, width * 3 / 5));
  const int32_t zone_width = std::max(0, std::min((width - time_width) * 3 / 5, ZoneWidth()));
  const int32_t d = width - zone_width - time_width;
  date_->SetRect(PixelRect{0, 0, std::max(0, d - 4), height});
  time_->SetRect(PixelRect{d - 2, 0, time_width, height});
  if (zone_ != nullptr) zone_->SetRect(PixelRect{d + time_width, 0, zone_width, height});
}

void DateTimeFieldWidget::OnFocusChanged(bool gained, int32_t reason) {
  // Focus given to the whole control is handed on to the date part.
  if (gained) date_->GetInputTarget()->TakeFocus(reason);
  InvalidateAll();
}
