#include "core/widgets/dates/calendar_widget.h"

#include <algorithm>
#include <cmath>

#include "core/base/language/language_manager.h"
#include "core/base/language/language_module.h"
#include "core/base/string_ids.h"
#include "core/base/strings/uni_string.h"
#include "core/base/time/current_time.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/input/input_target.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/dates/date_field_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/number_widget.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/text/text_drawing_view.h"

namespace {

constexpr const char16_t* kEnglish[] = {u"Today", u"Clear", u"Wk"};
constexpr const char16_t* kWeekdays[] = {u"Mo", u"Tu", u"We", u"Th", u"Fr", u"Sa", u"Su"};
constexpr const char16_t* kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                       u"July",    u"August",   u"September", u"October", u"November", u"December"};

// Colours as the text painter takes them: 0x00BBGGRR.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGrey = 0xA4A4A4;
constexpr uint32_t kPaleRed = 0x8080D3;
constexpr uint32_t kHover = 0xEEEEEE;
constexpr int32_t kHeaderColour = 11;

const char16_t* EnglishText(int32_t id) {
  if (id >= STR_CALENDAR_TODAY && id <= STR_CALENDAR_WEEK_HEADER) return kEnglish[id - STR_CALENDAR_TODAY];
  if (id >= STR_CALENDAR_MONDAY && id < STR_CALENDAR_MONDAY + 7) return kWeekdays[id - STR_CALENDAR_MONDAY];
  if (id >= STR_CALENDAR_JANUARY && id < STR_CALENDAR_JANUARY + 12) return kMonths[id - STR_CALENDAR_JANUARY];
  return u"";
}

DateValue AddDays(DateValue date, int32_t days) {
  for (int32_t i = 0; i < days; ++i) date = date.NextDay();
  return date;
}

int32_t WriteDecimal(int32_t value, uni_char* out) {
  char digits[12];
  int32_t count = 0;
  uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  int32_t at = 0;
  if (value < 0) out[at++] = u'-';
  while (count > 0) out[at++] = static_cast<uni_char>(digits[--count]);
  out[at] = 0;
  return at;
}

bool IsWhole(double value) { return IsIntegralDouble(value); }

DateValue Today() {
  ParsedDate fields;
  if (!SecondsToLocalCalendar(GetCurrentTimeSeconds(), &fields)) return DateValue{1970, 0, 1};
  return DateValue{static_cast<int16_t>(fields.years_since_1900 + 1900), static_cast<uint8_t>(fields.month),
                   static_cast<uint8_t>(fields.day_of_month)};
}

}  // namespace

void GetCalendarText(int32_t id, UniString* out) {
  const uni_char* text = nullptr;
  size_t length = 0;
  const LanguageManager* manager = CoreLanguageManager();
  if (manager != nullptr && manager->Find(id, &text, &length) && length > 0) {
    if (out->Set(text).IsError()) out->Free();
    return;
  }
  if (out->Set(EnglishText(id)).IsError()) out->Free();
}

bool CalendarWidget::ScaledTextOwner::GetTextFont(WidgetTextFont* font) {
  if (!WidgetTextOwnerAdapter::GetTextFont(font)) return false;
  const int32_t size = font->size > 0 ? font->size : widget_->GetFontSize();
  font->size = size * numerator / denominator;
  return true;
}

CalendarWidget::CalendarWidget() {
  text_.SetOwner(&text_owner_);
  Status status = MakeButton(&clear_, STR_CALENDAR_CLEAR);
  if (status.IsOk()) status = MakeButton(&today_, STR_CALENDAR_TODAY);
  if (status.IsOk()) status = MakeArrow(&previous_, "Left Arrow", u"<");
  if (status.IsOk()) {
    Own<EditWidget> label;
    status = EditWidget::Create(&label);
    if (status.IsOk()) {
      month_label_ = label.release();
      AddChild(month_label_);
      month_label_->SetTextPaintMode(2);
      month_label_->SetReadOnly(true);
    }
  }
  if (status.IsOk()) status = MakeArrow(&next_, "Right Arrow", u">");
  if (status.IsOk()) {
    Own<NumberWidget> year;
    status = NumberWidget::Create(&year);
    if (status.IsOk()) {
      year_ = year.release();
      AddChild(year_);
      year_->SetListener(&child_listener_, true);
    }
  }
  if (status.IsOk()) status = ShowMonth(Today());
  if (status.IsError()) construction_status_ = status;
}

CalendarWidget::~CalendarWidget() = default;

Status CalendarWidget::Create(Own<CalendarWidget>* out) {
  Own<CalendarWidget> widget = MakeOwn<CalendarWidget>();
  if (widget == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(widget->GetConstructionStatus());
  *out = std::move(widget);
  return STATUS_OK;
}

Status CalendarWidget::MakeButton(ButtonWidget** out, int32_t caption_id) {
  Own<ButtonWidget> button;
  RETURN_IF_ERROR(ButtonWidget::Create(&button, BUTTON_STYLE_PUSH, 3));
  ButtonWidget* raw = button.release();
  AddChild(raw);
  raw->SetListener(&child_listener_, true);
  *out = raw;
  UniString caption;
  GetCalendarText(caption_id, &caption);
  if (caption.CStr() == nullptr) return STATUS_NO_MEMORY;
  return raw->SetText(caption.CStr());
}

Status CalendarWidget::MakeArrow(ButtonWidget** out, const char* skin, const uni_char* text) {
  Own<ButtonWidget> button;
  RETURN_IF_ERROR(ButtonWidget::Create(&button, BUTTON_STYLE_PUSH, 3));
  ButtonWidget* raw = button.release();
  AddChild(raw);
  raw->SetListener(&child_listener_, true);
  *out = raw;
  RETURN_IF_ERROR(raw->GetIndicatorImage()->SetSkin(skin, 0, 0, nullptr));
  RETURN_IF_ERROR(raw->SetStyle(raw->GetStyle(), 0, true));
  return raw->SetText(text);
}

// ---- the grid ----

int32_t CalendarWidget::FirstWeekday() const { return DayOfWeek(DateValue{shown_.year, shown_.month, 1}); }

DateValue CalendarWidget::CellDate(int32_t row, int32_t column, int32_t* month_offset) const {
  const int32_t n = column + 7 * row - FirstWeekday();
  const int32_t length = DaysInMonth(shown_.year, shown_.month);
  const MonthValue month{shown_.year, shown_.month};
  if (n < 0) {
    const MonthValue previous = month.Previous();
    *month_offset = -1;
    return DateValue{previous.year, previous.month, static_cast<uint8_t>(n + previous.Days() + 1)};
  }
  if (n >= length) {
    const MonthValue next = month.Next();
    *month_offset = 1;
    return DateValue{next.year, next.month, static_cast<uint8_t>(n - length + 1)};
  }
  *month_offset = 0;
  return DateValue{shown_.year, shown_.month, static_cast<uint8_t>(n + 1)};
}

Status CalendarWidget::ShowMonth(const DateValue& date) {
  if (date.year < 0 || date.year > LAST_YEAR) return STATUS_OUT_OF_RANGE;
  MonthValue month{date.year, date.month};
  if (has_minimum_ && MonthIsBefore(month, minimum_.Month())) month = minimum_.Month();
  const bool limits_crossed = has_minimum_ && has_maximum_ && DateIsBefore(maximum_, minimum_);
  if (has_maximum_ && !limits_crossed && MonthIsAfter(month, maximum_.Month())) month = maximum_.Month();
  if (month.year < FIRST_YEAR) month = MonthValue{FIRST_YEAR, 0};

  UniString name;
  GetCalendarText(STR_CALENDAR_JANUARY + month.month, &name);
  if (name.CStr() == nullptr) return STATUS_NO_MEMORY;
  uni_char digits[12];
  WriteDecimal(month.year, digits);
  // Texts first: a failure leaves the grid as it was.
  showing_ = true;
  Status status = year_->SetText(digits);
  if (status.IsOk()) status = month_label_->SetText(name.CStr());
  showing_ = false;
  RETURN_IF_ERROR(status);

  shown_ = DateValue{month.year, month.month, 1};
  const int32_t w = FirstWeekday();
  const int32_t length = month.Days();
  const int32_t previous_length = month.Previous().Days();
  const bool enabled = cells_enabled_;
  for (int32_t row = 0; row < ROWS; ++row) {
    for (int32_t column = 0; column < COLUMNS; ++column) {
      DayCell& cell = cells_[row][column];
      const int32_t n = column + 7 * row - w;
      cell.sunday = column == COLUMNS - 1;
      cell.selectable = cell.active = false;
      if (n < 0) {
        cell.day = previous_length + n + 1;
      } else if (n >= length) {
        cell.day = n - length + 1;
      } else {
        cell.day = n + 1;
        const bool allowed = IsDateSelectable(DateValue{month.year, month.month, static_cast<uint8_t>(n + 1)});
        cell.active = allowed && enabled;
        cell.selectable = allowed && !read_only_;
      }
    }
  }
  DateValue row_date = shown_;
  for (int32_t row = 0; row < ROWS; ++row) {
    const IsoWeek week = IsoWeekOfDate(row_date);
    WeekCell& cell = weeks_[row];
    cell.week = week.week;
    const bool allowed = mode_ == MODE_WEEK && IsWeekSelectable(week);
    cell.active = allowed && enabled;
    cell.selectable = allowed && !read_only_;
    if (row + 1 < ROWS) row_date = AddDays(row_date, 7);
  }
  const DateValue last{month.year, month.month, static_cast<uint8_t>(length)};
  (void)previous_->SetEnabled(!(has_minimum_ && !DateIsAfter(shown_, minimum_)));
  (void)next_->SetEnabled(!(has_maximum_ && !DateIsBefore(last, maximum_)));
  // A focused cell that can no longer be chosen lets go of the focus cue.
  if (day_focus_ && !cells_[focus_row_][focus_column_].active) day_focus_ = false;
  if (week_focus_ && !weeks_[focus_row_].active) week_focus_ = false;
  InvalidateAll();
  return STATUS_OK;
}

bool CalendarWidget::IsWeekSelectable(const IsoWeek& week) const {
  if (has_maximum_ && DateIsBefore(maximum_, week.FirstDay())) return false;
  if (has_minimum_ && DateIsBefore(week.LastDay(), minimum_)) return false;
  if (!has_step_ || step_ <= 1) return true;
  return IsWhole((week.ToNumber() - step_base_) / step_);
}

bool CalendarWidget::IsDateSelectable(const DateValue& date) const {
  if (mode_ == MODE_WEEK) return IsWeekSelectable(IsoWeekOfDate(date));
  if (has_minimum_ && DateIsBefore(date, minimum_)) return false;
  if (has_maximum_ && DateIsAfter(date, maximum_)) return false;
  if (!has_step_ || step_ <= 1) return true;
  if (mode_ == MODE_MONTH) return IsWhole((date.Month().ToNumber() - step_base_) / step_);
  const double days = date.DaysSinceEpoch();
  const double x = (days - step_base_) / step_;
  if (IsWhole(x)) return true;
  // A fractional step above a day: the day holds a grid point when the
  // next one after its start falls before its end.
  const double next = (std::floor(x) + 1) * step_ + step_base_;
  return next < days + 1;
}

Status CalendarWidget::SetWeekMode() {
  mode_ = MODE_WEEK;
  return ShowShownMonthAgain();
}

Status CalendarWidget::SetMonthMode() {
  mode_ = MODE_MONTH;
  return ShowShownMonthAgain();
}

Status CalendarWidget::SetMinimum(const DateValue& date) {
  if (date.year < 0 || date.year > LAST_YEAR) return STATUS_OUT_OF_RANGE;
  minimum_ = date;
  has_minimum_ = true;
  year_->SetMinimum(date.year);
  return ShowShownMonthAgain();
}

Status CalendarWidget::SetMaximum(const DateValue& date) {
  if (date.year < 0 || date.year > LAST_YEAR) return STATUS_OUT_OF_RANGE;
  maximum_ = date;
  has_maximum_ = true;
  year_->SetMaximum(date.year);
  return ShowShownMonthAgain();
}

Status CalendarWidget::SetStep(double base, double step) {
  has_step_ = true;
  step_base_ = base;
  step_ = step;
  return ShowShownMonthAgain();
}

bool CalendarWidget::GetChosenDate(DateValue* out) const {
  if (chosen_date_.year <= 0) return false;
  *out = chosen_date_;
  return true;
}

bool CalendarWidget::GetChosenWeek(IsoWeek* out) const {
  if (chosen_week_.year <= 0 || chosen_week_.week == 0) return false;
  *out = chosen_week_;
  return true;
}

void CalendarWidget::GetFocusedCell(int32_t* row, int32_t* column) const {
  *row = day_focus_ || week_focus_ ? focus_row_ : -1;
  *column = day_focus_ ? focus_column_ : -1;
}

void CalendarWidget::UpdateActiveFlags() {
  for (auto& row : cells_) {
    for (DayCell& cell : row) cell.active = cells_enabled_ && cell.selectable;
  }
  for (WeekCell& cell : weeks_) cell.active = cells_enabled_ && cell.selectable;
  if (day_focus_ && !cells_[focus_row_][focus_column_].active) day_focus_ = false;
  if (week_focus_ && !weeks_[focus_row_].active) week_focus_ = false;
}

bool CalendarWidget::SetEnabled(bool enabled) {
  // The widget's own flag stays: only the cells grey out.
  cells_enabled_ = enabled;
  UpdateActiveFlags();
  InvalidateAll();
  return false;
}

void CalendarWidget::SetReadOnly(bool read_only, int32_t extra) {
  UiControl::SetReadOnly(read_only, extra);
  read_only_ = read_only;
  if (ShowShownMonthAgain().IsError()) ReportNoMemory();
  (void)clear_->SetEnabled(!read_only);
  (void)today_->SetEnabled(!read_only);
}

// ---- choosing ----

bool CalendarWidget::HitCell(WidgetPoint point, int32_t* row, int32_t* column) const {
  for (int32_t r = 0; r < ROWS; ++r) {
    if (mode_ != MODE_MONTH && PixelRect::ContainsPoint(weeks_[r].rect, point.x, point.y)) {
      *row = r;
      *column = -1;
      return true;
    }
    for (int32_t c = 0; c < COLUMNS; ++c) {
      if (PixelRect::ContainsPoint(cells_[r][c].rect, point.x, point.y)) {
        *row = r;
        *column = c;
        return true;
      }
    }
  }
  return false;
}

void CalendarWidget::Tell() {
  if (UiControlListener* listener = GetListener()) listener->OnClick(this, 0);
}

void CalendarWidget::ChooseCell(int32_t row, int32_t column) {
  const bool is_week = column < 0;
  const bool can = is_week ? weeks_[row].selectable && weeks_[row].active
                           : cells_[row][column].selectable && cells_[row][column].active;
  if (can) FocusCell(row, column);
  int32_t offset = 0;
  const DateValue date = CellDate(row, is_week ? 1 : column, &offset);
  if (!is_week && offset != 0) {
    if (ShowMonth(date).IsError()) ReportNoMemory();
    return;
  }
  if (!can) return;
  chosen_week_ = IsoWeekOfDate(date);
  if (!is_week) chosen_date_ = date;
  Tell();
}

void CalendarWidget::OnPointerDown(WidgetPoint point, int32_t button, int32_t /*click_count*/) {
  clear_chosen = false;
  if (button != 0) return;
  int32_t row = 0, column = 0;
  if (!HitCell(point, &row, &column)) return;
  ChooseCell(row, column);
}

void CalendarWidget::OnPointerMove(WidgetPoint point) {
  int32_t row = -1, column = -1;
  if (HitCell(point, &row, &column)) {
    const bool can = column < 0 ? weeks_[row].selectable && weeks_[row].active
                                : cells_[row][column].selectable && cells_[row][column].active;
    if (!can) row = column = -1;
  }
  if (row == hover_row_ && column == hover_column_) return;
  hover_row_ = row;
  hover_column_ = column;
  InvalidateAll();
}

void CalendarWidget::ChildListener::OnClick(UiControl* widget, int32_t /*datum*/) {
  CalendarWidget* c = owner_;
  c->clear_chosen = false;
  Status status = STATUS_OK;
  if (widget == c->clear_) {
    c->clear_chosen = true;
    c->Tell();
  } else if (widget == c->today_) {
    c->chosen_date_ = Today();
    c->chosen_week_ = IsoWeekOfDate(c->chosen_date_);
    c->Tell();
  } else if (widget == c->previous_) {
    const MonthValue m = c->GetShownMonth().Previous();
    status = c->ShowMonth(DateValue{m.year, m.month, 1});
  } else if (widget == c->next_) {
    const MonthValue m = c->GetShownMonth().Next();
    status = c->ShowMonth(DateValue{m.year, m.month, 1});
  }
  if (status == STATUS_NO_MEMORY) c->ReportNoMemory();
}

void CalendarWidget::ChildListener::OnChange(UiControl* widget, int32_t /*extra*/) {
  CalendarWidget* c = owner_;
  if (widget != c->year_ || c->showing_) return;
  double year = 0;
  // Only a whole year the calendar can show; anything else waits for more typing.
  if (!c->year_->ReadNumber(&year) || !IsWhole(year) || year < 0 || year > LAST_YEAR) return;
  if (c->ShowMonth(DateValue{static_cast<int16_t>(year), c->shown_.month, 1}) == STATUS_NO_MEMORY) {
    c->ReportNoMemory();
  }
}

// ---- keyboard ----

void CalendarWidget::FocusCell(int32_t row, int32_t column) {
  day_focus_ = column >= 0;
  week_focus_ = column < 0;
  focus_row_ = row;
  focus_column_ = column >= 0 ? column : 0;
  GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
  ScrollIntoView(column >= 0 ? cells_[row][column].rect : weeks_[row].rect);
  InvalidateAll();
}

void CalendarWidget::FocusChild(UiControl* child) {
  day_focus_ = week_focus_ = false;
  child->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
  InvalidateAll();
}

int32_t CalendarWidget::FocusedChildIndex() const {
  const UiControl* order[] = {clear_, previous_, month_label_, next_, year_};
  for (int32_t i = 0; i < 5; ++i) {
    const InputTarget* target = const_cast<UiControl*>(order[i])->GetInputTarget();
    if (target->IsFocused() || target->IsFocused(true)) return i;
  }
  return -1;
}

bool CalendarWidget::FocusFirstActiveCell() {
  for (int32_t r = 0; r < ROWS; ++r) {
    for (int32_t c = 0; c < COLUMNS; ++c) {
      if (cells_[r][c].active) {
        FocusCell(r, c);
        return true;
      }
    }
  }
  for (int32_t r = 0; r < ROWS; ++r) {
    if (weeks_[r].active) {
      FocusCell(r, -1);
      return true;
    }
  }
  return false;
}

void CalendarWidget::FocusFirst() { FocusChild(previous_->IsEnabled() ? static_cast<UiControl*>(previous_) : year_); }

void CalendarWidget::FocusLast() {
  for (int32_t r = ROWS - 1; r >= 0; --r) {
    for (int32_t c = COLUMNS - 1; c >= 0; --c) {
      if (cells_[r][c].active) {
        FocusCell(r, c);
        return;
      }
    }
  }
  FocusChild(next_->IsEnabled() ? static_cast<UiControl*>(next_) : year_);
}

bool CalendarWidget::MoveCellFocus(uint32_t key) {
  int32_t row = focus_row_;
  if (week_focus_) {
    if (key == INPUT_KEY_UP) --row;
    if (key == INPUT_KEY_DOWN) ++row;
    if (key == INPUT_KEY_RIGHT) {
      if (cells_[row][0].active) FocusCell(row, 0);
      return true;
    }
    if (key == INPUT_KEY_LEFT) return true;
    if (row >= 0 && row < ROWS && weeks_[row].active) FocusCell(row, -1);
    return true;
  }
  int32_t column = focus_column_;
  switch (key) {
    case INPUT_KEY_UP:
      if (row == 0) {
        if (clear_->IsEnabled()) FocusChild(clear_);
        return true;
      }
      --row;
      break;
    case INPUT_KEY_DOWN:
      if (row == ROWS - 1) return true;
      ++row;
      break;
    case INPUT_KEY_LEFT:
      if (column == 0) {
        if (weeks_[row].active) FocusCell(row, -1);
        return true;
      }
      --column;
      break;
    default:
      if (column == COLUMNS - 1) return true;
      ++column;
      break;
  }
  if (cells_[row][column].active) FocusCell(row, column);
  return true;
}

bool CalendarWidget::MoveChildFocus(uint32_t key) {
  UiControl* order[] = {clear_, previous_, month_label_, next_, year_};
  const int32_t at = FocusedChildIndex();
  if (key == INPUT_KEY_DOWN) {
    (void)FocusFirstActiveCell();
    return true;
  }
  if (key == INPUT_KEY_UP) return true;
  const int32_t direction = key == INPUT_KEY_LEFT ? -1 : 1;
  for (int32_t i = at + direction; i >= 0 && i < 5; i += direction) {
    if (order[i]->IsEnabled()) {
      FocusChild(order[i]);
      break;
    }
  }
  return true;
}

bool CalendarWidget::HandleInputAction(InputCommand* action) {
  if (action->ActionId() != INPUT_ACTION_KEY_PRESSED) return false;
  const uint32_t key = static_cast<uint32_t>(action->Data());
  if (key == INPUT_KEY_ENTER || key == INPUT_KEY_SPACE) {
    if (!GetInputTarget()->IsFocused() || read_only_ || !cells_enabled_ || !(day_focus_ || week_focus_)) return false;
    ChooseCell(focus_row_, day_focus_ ? focus_column_ : -1);
    return true;
  }
  if (key != INPUT_KEY_UP && key != INPUT_KEY_DOWN && key != INPUT_KEY_LEFT && key != INPUT_KEY_RIGHT) return false;
  if (FocusedChildIndex() >= 0) return MoveChildFocus(key);
  if (day_focus_ || week_focus_) return MoveCellFocus(key);
  return false;
}

void CalendarWidget::OnFocusChanged(bool gained, int32_t /*reason*/) {
  if (gained) {
    if (!day_focus_ && !week_focus_) FocusFirst();
    return;
  }
  InputRouter* router = InputRouter::Current();
  InputTarget* next = router != nullptr ? router->KeyboardTarget() : nullptr;
  if (next != nullptr && GetInputTarget()->IsAncestorOf(next)) return;
  // Closed through the message: the router is still telling this calendar.
  if (owner != nullptr) owner->ClosePopup(false);
}

// ---- layout and painting ----

int32_t CalendarWidget::TextWidth(const uni_char* text, int32_t numerator, int32_t denominator) {
  text_owner_.numerator = numerator;
  text_owner_.denominator = denominator;
  if (text_.SetText(text, &text_owner_).IsError()) return 0;
  return text_.GetWidth();
}

void CalendarWidget::GetPreferredSize(int32_t* width, int32_t* height, int32_t /*columns*/, int32_t /*rows*/) {
  int32_t b = 0;
  UniString name;
  for (int32_t i = 0; i < 7; ++i) {
    GetCalendarText(STR_CALENDAR_MONDAY + i, &name);
    if (name.CStr() != nullptr) b = std::max(b, TextWidth(name.CStr(), 3, 4) * 5 / 4);
  }
  b = std::max(b, TextWidth(u"99", 4, 5) * 3 / 2);
  const int32_t c = text_.GetLineHeight() * 4 / 3;
  *width = 9 * b + 4;
  *height = 10 * c;
}

void CalendarWidget::OnResized(int32_t width, int32_t height) {
  int32_t w = 0, h = 0;
  previous_->GetPreferredSize(&w, &h, 0, 0);
  int32_t d = TextWidth(u"9999W", 4, 5) + year_->GetExtraWidth(h);
  d = std::min(d, (width - 4) / 2);
  const int32_t e = std::max(0, (width - 4) - 2 * (w + 1) - d);
  previous_->SetRect(PixelRect{2, 2, w, h});
  month_label_->SetRect(PixelRect{w + 2, 2, e, h});
  next_->SetRect(PixelRect{w + 2 + e, 2, w, h});
  year_->SetRect(PixelRect{2 * w + e + 4, 2, std::max(0, d), h});
  grid_ = PixelRect{2, h + 7, std::max(0, width - 4), std::max(0, height - 2 * h - 14)};
  const int32_t half = std::max(0, (width - 4) / 2);
  today_->SetRect(PixelRect{2, height - h - 2, half, h});
  clear_->SetRect(PixelRect{2 + half, height - h - 2, std::max(0, width - 4 - half), h});
  const int32_t cw = grid_.width / (mode_ == MODE_MONTH ? 7 : 9);
  const int32_t rh = grid_.height / 7;
  const int32_t first_x = mode_ == MODE_MONTH ? grid_.x : grid_.x + 2 * cw - 2;
  for (int32_t r = 0; r < ROWS; ++r) {
    const int32_t y = grid_.y + rh * (r + 1);
    weeks_[r].rect = mode_ == MODE_MONTH ? PixelRect{} : PixelRect{grid_.x + cw / 4, y, cw, rh};
    for (int32_t c = 0; c < COLUMNS; ++c) cells_[r][c].rect = PixelRect{first_x + cw * c, y, cw, rh};
  }
}

void CalendarWidget::FillBox(const PixelRect& rect, uint32_t colour) {
  WidgetView* view = GetView();
  if (view == nullptr || rect.width <= 0 || rect.height <= 0) return;
  view->SetColor(colour);
  view->FillRect(rect);
}

void CalendarWidget::DrawDottedRect(const PixelRect& rect) {
  for (int32_t x = rect.x; x < rect.x + rect.width; x += 2) {
    FillBox(PixelRect{x, rect.y, 1, 1}, kBlack);
    FillBox(PixelRect{x, rect.y + rect.height - 1, 1, 1}, kBlack);
  }
  for (int32_t y = rect.y; y < rect.y + rect.height; y += 2) {
    FillBox(PixelRect{rect.x, y, 1, 1}, kBlack);
    FillBox(PixelRect{rect.x + rect.width - 1, y, 1, 1}, kBlack);
  }
}

void CalendarWidget::DrawText(const PixelRect& box, const uni_char* text, uint32_t colour, bool underline) {
  if (text_.SetText(text, &text_owner_).IsError()) return;
  text_.Paint(box, TextViewSource::For(GetView()), colour, -1, true, underline, 0, false);
}

void CalendarWidget::PaintContent(ControlPainterSet* painters, const PixelRect& /*rect*/) {
  const int32_t width = GetWidth(), height = GetHeight();
  FillBox(PixelRect{0, 0, width, 1}, kBlack);
  FillBox(PixelRect{0, height - 1, width, 1}, kBlack);
  FillBox(PixelRect{0, 0, 1, height}, kBlack);
  FillBox(PixelRect{width - 1, 0, 1, height}, kBlack);

  auto* set = dynamic_cast<WidgetPainterSet*>(painters);
  WidgetMetrics* metrics = set != nullptr ? set->GetMetrics(this) : nullptr;
  const uint32_t header = metrics != nullptr ? static_cast<uint32_t>(metrics->GetUiColour(kHeaderColour)) : kBlack;
  const int32_t rh = grid_.height / 7;
  text_owner_.numerator = 3;
  text_owner_.denominator = 4;
  UniString name;
  if (mode_ != MODE_MONTH) {
    GetCalendarText(STR_CALENDAR_WEEK_HEADER, &name);
    const PixelRect& week = weeks_[0].rect;
    if (name.CStr() != nullptr) DrawText(PixelRect{week.x - 5, grid_.y, week.width + 10, rh}, name.CStr(), header, false);
  }
  for (int32_t c = 0; c < COLUMNS; ++c) {
    GetCalendarText(STR_CALENDAR_MONDAY + c, &name);
    const PixelRect& cell = cells_[0][c].rect;
    if (name.CStr() != nullptr) DrawText(PixelRect{cell.x, grid_.y, cell.width, rh}, name.CStr(), header, false);
  }

  text_owner_.numerator = 4;
  text_owner_.denominator = 5;
  const bool any_hover = hover_row_ >= 0;
  uni_char digits[12];
  for (int32_t r = 0; r < ROWS; ++r) {
    if (mode_ != MODE_MONTH) {
      const WeekCell& cell = weeks_[r];
      const bool can = cell.selectable && cell.active;
      if (can && mode_ == MODE_WEEK && r == hover_row_) FillBox(cell.rect, kHover);
      WriteDecimal(cell.week, digits);
      DrawText(cell.rect, digits, cell.active ? kBlack : kGrey, can);
    }
    for (int32_t c = 0; c < COLUMNS; ++c) {
      const DayCell& cell = cells_[r][c];
      const bool can = cell.selectable && cell.active;
      const bool hovered = mode_ == MODE_MONTH   ? any_hover
                           : mode_ == MODE_WEEK ? r == hover_row_
                                                : r == hover_row_ && c == hover_column_;
      if (hovered && can) FillBox(cell.rect, kHover);
      const uint32_t colour = cell.active ? (cell.sunday ? kRed : kBlack) : (cell.sunday ? kPaleRed : kGrey);
      WriteDecimal(cell.day, digits);
      DrawText(cell.rect, digits, colour, can);
    }
  }
  if ((GetFlags() & FLAG_KEYBOARD_CUE) != 0 && (day_focus_ || week_focus_)) {
    DrawDottedRect(day_focus_ ? cells_[focus_row_][focus_column_].rect : weeks_[focus_row_].rect);
  }
}
