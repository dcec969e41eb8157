/*
 * Holds one value, a date, ISO week or month by kind, and lets the user pick it from a calendar in
 * a pop-up window. ToggleDropdown opens through OpenPopup, which builds window and calendar and
 * hands over limits, step and value. A choice comes back through CalendarListener to
 * OnCalendarChoice, which stores it, closes the pop-up and tells the field's listener. Closing has
 * two stages: ClosePopup(false) hides the window and posts a message, and that message's handler
 * deletes it. popup_ being null or not decides what keys, pointer moves and focus changes do, so
 * it must be kept exact.
 */
#include "core/widgets/dates/date_field_widget.h"

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/prefs/input/input_router.h"
#include "core/widgets/base/widget_shared_state.h"
#include "core/widgets/dates/calendar_widget.h"
#include "core/widgets/dates/date_popup_window.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/input/widget_kinds.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/skin/skin_color.h"
#include "core/widgets/paint/widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/text/text_drawing_view.h"

namespace {

constexpr int32_t ACTION_FOCUS_NEXT_WIDGET = 4;
constexpr int32_t ACTION_FOCUS_PREVIOUS_WIDGET = 5;
constexpr int32_t ACTION_CLEAR = 34;
constexpr int32_t POPUP_WINDOW_KIND = 2;

// The field's own address is the message parameter. The subscription, the posted close and the
// check in HandleMessage must all use this same value, or the close is not recognised.
MessageParam SelfParam(const DateFieldWidget* widget) { return reinterpret_cast<MessageParam>(widget); }

}  // namespace

DateFieldWidget::DateFieldWidget() {
  text_.SetOwner(&text_owner_);
  MessageRouter* router = g_core.MainRouter();
  // On failure the constructor returns with subscribed_ still false, so the destructor does not
  // unsubscribe a part that was never subscribed. Create turns the stored status into
  // STATUS_NO_MEMORY.
  if (router == nullptr || router->Subscribe(&message_part_, MSG_WIDGET_POPUP, SelfParam(this)).IsError()) {
    construction_status_ = STATUS_NO_MEMORY;
    return;
  }
  subscribed_ = true;
  SetFlag(FLAG_FOCUSABLE, true);
  SetImageFlag(true);
  if (GetSkinImage()->SetSkin("Dropdown Skin", 0, 0, nullptr).IsError())
    construction_status_ = STATUS_NO_MEMORY;
}

DateFieldWidget::~DateFieldWidget() {
  DestroyPopup();
  if (subscribed_) {
    if (MessageRouter* router = g_core.MainRouter()) router->UnsubscribeListener(&message_part_);
  }
}

Status DateFieldWidget::Create(Own<DateFieldWidget>* out) {
  Own<DateFieldWidget> widget = MakeOwn<DateFieldWidget>();
  // *out is written only on success; a half-built field is deleted here when widget goes out of
  // scope.
  if (widget == nullptr || widget->GetConstructionStatus().IsError()) return STATUS_NO_MEMORY;
  *out = std::move(widget);
  return STATUS_OK;
}

Status DateFieldWidget::MakePopup(Own<DatePopupWindow>* out) {
  *out = MakeOwn<DatePopupWindow>(this);
  return *out != nullptr ? STATUS_OK : STATUS_NO_MEMORY;
}

// Only stores the value. Repainting and telling the listener are left to the caller, as
// OnCalendarChoice does.
void DateFieldWidget::SetDate(const DateValue& date) {
  date_ = date;
  has_value_ = true;
}

void DateFieldWidget::SetWeek(const IsoWeek& week) {
  week_ = week;
  has_value_ = true;
}

void DateFieldWidget::SetMonth(const MonthValue& month) {
  // A month is kept in date_ with day 0. OpenPopup therefore builds its own date with day 1 and
  // does not pass date_ on as it is.
  date_ = DateValue{month.year, month.month, 0};
  has_value_ = true;
}

// Returns true only when the limit really changed, comparing the dates by their word form. The
// first limit set counts as a change.
bool DateFieldWidget::SetMinDate(const DateValue& date) {
  if (has_minimum_ && minimum_.ToWord() == date.ToWord()) return false;
  minimum_ = date;
  has_minimum_ = true;
  return true;
}

bool DateFieldWidget::SetMaxDate(const DateValue& date) {
  if (has_maximum_ && maximum_.ToWord() == date.ToWord()) return false;
  maximum_ = date;
  has_maximum_ = true;
  return true;
}

bool DateFieldWidget::GetMinDate(DateValue* out) const {
  if (has_minimum_) *out = minimum_;
  return has_minimum_;
}

bool DateFieldWidget::GetMaxDate(DateValue* out) const {
  if (has_maximum_) *out = maximum_;
  return has_maximum_;
}

void DateFieldWidget::SetStep(double base, double step) {
  if (has_step_) {
    if (base == step_base_ && step == step_) return;
    // A step of 0 means no step, so it drops the present one. step_ itself is never 0 while
    // has_step_ is true, which keeps the equality test above from swallowing this case.
    if (step == 0) {
      has_step_ = false;
      return;
    }
  } else if (step == 0) {
    return;
  }
  step_base_ = base;
  step_ = step;
  has_step_ = true;
}

CalendarWidget* DateFieldWidget::GetCalendar() const { return popup_ != nullptr ? popup_->GetCalendar() : nullptr; }

void DateFieldWidget::SetReadOnly(bool read_only, int32_t extra) {
  UiControl::SetReadOnly(read_only, extra);
  // A copy is kept because the calendar does not exist until the pop-up opens; OpenPopup passes it
  // on then.
  read_only_ = read_only;
}

// ---- the pop-up ----

void DateFieldWidget::ClearPopupShown() {
  if (WidgetSharedState* shared = GetWidgetSharedState()) shared->popupShown = false;
}

bool DateFieldWidget::FocusInsideCalendar() const {
  CalendarWidget* calendar = GetCalendar();
  if (calendar == nullptr) return false;
  InputTarget* target = calendar->GetInputTarget();
  return target->IsFocused() || target->IsFocused(true);
}

Status DateFieldWidget::OpenPopup() {
  // The listener is told before anything is made, so it hears of the opening even when a later
  // step fails.
  if (UiControlListener* listener = GetListener()) listener->OnPopup(this, true);
  Own<DatePopupWindow> popup;
  RETURN_IF_ERROR(MakePopup(&popup));
  WidgetView* view = GetView();
  popup->SetScale(view != nullptr ? view->GetScalePercent() : 100);
  RETURN_IF_ERROR(popup->Create(POPUP_WINDOW_KIND, GetPlatformWindow()));
  Own<CalendarWidget> made;
  RETURN_IF_ERROR(CalendarWidget::Create(&made));
  UiControl* root = popup->GetControlHost() != nullptr ? popup->GetControlHost()->GetRoot() : nullptr;
  if (root == nullptr) return STATUS_ERROR;
  // The calendar leaves its Own here because it goes into the pop-up's control tree; the early
  // returns below must not delete it a second time.
  CalendarWidget* calendar = made.release();
  root->AddChild(calendar);
  popup->SetCalendar(calendar);
  calendar->SetListener(&calendar_listener_, true);
  calendar->SetFont(GetFontFace(), GetFontSize(), IsItalic(), GetFontWeight(), GetAlignment(), 0);
  calendar->SetTextColour(GetTextColour(UiControl::DEFAULT_TEXT_COLOUR, 0));
  if (HasOwnBackground()) (void)calendar->SetBackgroundColour(GetBackgroundColour(0));
  calendar->owner = this;

  // The mode is set before the size is asked for, so that the calendar is measured as it will be
  // shown.
  if (kind_ == KIND_WEEK) RETURN_IF_ERROR(calendar->SetWeekMode());
  if (kind_ == KIND_MONTH) RETURN_IF_ERROR(calendar->SetMonthMode());
  int32_t width = 0, height = 0;
  calendar->GetPreferredSize(&width, &height);
  const int32_t scale = popup->GetScale();
  // The scale is a percentage: a preferred width of 200 at scale 150 gives 300. Fractions are cut
  // off.
  width = width * scale / 100;
  height = height * scale / 100;
  // Up to here an early return deletes the pop-up through the local Own. From here popup_ holds
  // it, and a failing return relies on ToggleDropdown calling DestroyPopup.
  popup_ = popup.release();
  PixelRect rect;
  popup_->ComputeRect(&rect, this, width, height, false);
  // OnPointerMove subtracts this position to turn screen coordinates into calendar ones.
  popup_->shown_at = rect;
  popup_->ShowAt(true, &rect);
  // Limits and step go in before ShowMonth, which keeps the month it shows within the limits.
  if (has_minimum_) RETURN_IF_ERROR(calendar->SetMinimum(minimum_));
  if (has_maximum_) RETURN_IF_ERROR(calendar->SetMaximum(maximum_));
  if (has_step_) RETURN_IF_ERROR(calendar->SetStep(step_base_, step_));
  if (has_value_) {
    DateValue shown{date_.year, date_.month, 1};
    if (kind_ == KIND_WEEK) {
      // Estimates the zero-based month of a week, taking 105/24 = 4.375 weeks to a month. Week 1
      // gives 0, week 6 gives 120/105 = 1 and week 53 gives 1248/105 = 11, so weeks 1 to 53 stay
      // within 0 to 11.
      shown = DateValue{week_.year, static_cast<uint8_t>((week_.week - 1) * 24 / 105), 1};
    }
    const Status status = calendar->ShowMonth(shown);
    // Only lack of memory stops the opening. A year out of range leaves the calendar on the month
    // it had, and the pop-up still opens.
    if (status == STATUS_NO_MEMORY) return status;
  }
  calendar->SetReadOnly(read_only_);
  // ClosePopup(true) looks at this mark before it moves focus back to the field.
  popup_->MarkSetUp();
  if (!FocusInsideCalendar()) calendar->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
  return STATUS_OK;
}

void DateFieldWidget::ToggleDropdown() {
  if (popup_ != nullptr) {
    ClosePopup(false);
    return;
  }
  const Status status = OpenPopup();
  if (status.IsOk()) return;
  // The failure may have come before or after popup_ was set; DestroyPopup copes with both, since
  // deleting null does nothing.
  DestroyPopup();
  if (status == STATUS_NO_MEMORY) (void)RecordErrorCondition(status);
}

void DateFieldWidget::DestroyPopup() {
  DatePopupWindow* popup = popup_;
  // popup_ is cleared before the delete, so that a call reaching the field while the window is
  // torn down finds no pop-up and no calendar.
  popup_ = nullptr;
  close_posted_ = false;
  ClearPopupShown();
  delete popup;  // the field owns its pop-up; its window goes with it
}

// With immediately false the pop-up is only hidden, and its deletion waits for a posted message.
// Calls from the calendar's listener need this: deleting there would destroy the calendar while
// its own code is still on the stack.
void DateFieldWidget::ClosePopup(bool immediately) {
  if (popup_ == nullptr) return;
  if (immediately) {
    if (popup_->IsSetUp() && FocusInsideCalendar()) GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
    DestroyPopup();
    return;
  }
  popup_->SetVisible(true, false);
  ClearPopupShown();
  // One message is enough. Several closes may come before it is handled, such as a choice followed
  // by a mouse release.
  if (close_posted_) return;
  MessageRouter* router = g_core.MainRouter();
  if (router != nullptr && router->PostWithDelay(MSG_WIDGET_POPUP, SelfParam(this), 0, 0) != 0) {
    close_posted_ = true;
  }
  // Without a message the hidden pop-up waits for the next toggle or the
  // field's end.
}

void DateFieldWidget::OnPopupWindowGone() {
  // Focus is asked about first, because the answer needs popup_. popup_ is then cleared before the
  // field takes focus; otherwise OnFocusChanged would send focus back to the calendar that is
  // going away. Nothing is deleted here.
  const bool had_focus = FocusInsideCalendar();
  popup_ = nullptr;
  close_posted_ = false;
  ClearPopupShown();
  if (had_focus) GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
}

void DateFieldWidget::MessagePart::HandleMessage(MessageId id, MessageParam first, MessageParam /*second*/) {
  // The identifier alone is not enough, since other date fields post the same message; the address
  // picks out this one.
  if (id != MSG_WIDGET_POPUP || first != SelfParam(owner_)) return;
  owner_->close_posted_ = false;
  owner_->ClosePopup(true);
}

void DateFieldWidget::OnCalendarChoice() {
  CalendarWidget* calendar = GetCalendar();
  if (calendar == nullptr) return;
  // The calendar is read before ClosePopup, and the listener is told last, when the field already
  // holds its new value.
  if (calendar->clear_chosen) {
    has_value_ = false;
  } else {
    DateValue date;
    IsoWeek week;
    if (kind_ == KIND_DATE && calendar->GetChosenDate(&date)) SetDate(date);
    if (kind_ == KIND_WEEK && calendar->GetChosenWeek(&week)) SetWeek(week);
    // The calendar reports a chosen month as a date; Month() drops the day.
    if (kind_ == KIND_MONTH && calendar->GetChosenDate(&date)) SetMonth(date.Month());
  }
  ClosePopup(false);
  InvalidateAll();
  if (UiControlListener* listener = GetListener()) listener->OnChange(this, 0);
}

void DateFieldWidget::CalendarListener::OnClick(UiControl* widget, int32_t /*datum*/) {
  // The null test matters: with no pop-up GetCalendar returns null, and a null widget would
  // otherwise match it.
  if (widget != nullptr && widget == owner_->GetCalendar()) owner_->OnCalendarChoice();
}

void DateFieldWidget::CalendarListener::OnMouse(UiControl* widget, int32_t index, int32_t x, int32_t y,
                                                int32_t button, int32_t pressed, int32_t click_count) {
  if (widget == nullptr || widget != owner_->GetCalendar()) return;
  if (UiControlListener* listener = owner_->GetListener()) {
    listener->OnMouse(owner_, index, x, y, button, pressed, click_count);
  }
  // A release over the calendar closes the pop-up, after the field's listener has received the
  // event with the field as its source.
  if (pressed == 0) owner_->ClosePopup(false);
}

// ---- pointer, keys and focus ----

void DateFieldWidget::OnPointerMove(WidgetPoint point) {
  ClearPopupShown();
  PixelRect bounds;
  GetBounds(&bounds);
  const bool inside = PixelRect::ContainsPoint(bounds, point.x, point.y);
  if (inside && IsEnabled() && !hover_) {
    hover_ = true;
    InvalidateAll();
  }
  CalendarWidget* calendar = GetCalendar();
  // With the pop-up open, moves outside the field are passed to the calendar, so a press on the
  // field can be dragged into it.
  if (calendar == nullptr || inside) return;
  // Through the screen into the pop-up, in its unscaled units.
  WidgetView* view = GetView();
  const int32_t scale = popup_->GetScale();
  PixelRect own;
  GetRect(&own, true);
  WidgetPoint document;
  GetDocumentPosition(&document);
  int32_t origin_x = 0, origin_y = 0, tx = 0, ty = 0;
  if (view != nullptr) {
    if (WidgetViewNode* node = view->GetViewNode()) node->GetOrigin(&origin_x, &origin_y);
    view->GetTranslation(&tx, &ty);
  }
  const int32_t view_scale = view != nullptr ? view->GetScalePercent() : 100;
  // Field units become screen pixels. With origin 100, document.x 40, point.x 10, translation 20
  // and view scale 200, this is 100 + 30 * 200 / 100 = 160.
  const int32_t screen_x = origin_x + (document.x + point.x - tx) * view_scale / 100;
  const int32_t screen_y = origin_y + (document.y + point.y - ty) * view_scale / 100;
  // Screen pixels become unscaled calendar units. For screen_x 160, a pop-up at 100 and scale 150,
  // this is 60 * 100 / 150 - 1 = 39. The pop-up's scale must not be 0.
  const WidgetPoint inner{(screen_x - popup_->shown_at.x) * 100 / scale - 1,
                          (screen_y - popup_->shown_at.y) * 100 / scale - 1};
  // The calendar did not see the press that began on the field, so the first move passed on is
  // given as a press of button 0. Later ones go as plain moves.
  if (!popup_->pressed_passed) {
    popup_->pressed_passed = true;
    calendar->OnPointerDown(inner, 0, 1);
  } else {
    calendar->OnPointerMove(inner);
  }
}

void DateFieldWidget::OnPointerLeave() {
  if (!hover_) return;
  hover_ = false;
  InvalidateAll();
}

void DateFieldWidget::OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) {
  // The listener hears a press of any button; only button 0 goes on to take focus and toggle the
  // pop-up.
  if (UiControlListener* listener = GetListener()) listener->OnMouse(this, -1, point.x, point.y, button, 1, click_count);
  if (button != 0) return;
  InvalidateAll();
  GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_PRESS);
  ToggleDropdown();
}

bool DateFieldWidget::HandleInputAction(InputCommand* action) {
  const int32_t id = action->ActionId();
  CalendarWidget* calendar = GetCalendar();
  if ((id == ACTION_FOCUS_NEXT_WIDGET || id == ACTION_FOCUS_PREVIOUS_WIDGET) && calendar != nullptr) {
    const bool forward = id == ACTION_FOCUS_NEXT_WIDGET;
    // If the calendar offers no focusable child, focus goes to one of its ends by direction:
    // FocusFirst forward, FocusLast backward.
    if (UiControl* first = calendar->FindFirstFocusable(forward)) {
      first->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
    } else if (forward) {
      calendar->FocusFirst();
    } else {
      calendar->FocusLast();
    }
    return true;
  }
  if (id == ACTION_CLEAR) {
    has_value_ = false;
    InvalidateAll();
    return true;
  }
  if (id == INPUT_ACTION_STOP) {
    // With no pop-up the action is reported as unhandled, so that stop can still serve something
    // else.
    if (popup_ == nullptr) return false;
    ClosePopup(false);
    return true;
  }
  if (id == INPUT_ACTION_KEY_PRESSED && static_cast<uint32_t>(action->Data()) == INPUT_KEY_ENTER) {
    const bool was_open = popup_ != nullptr;
    ToggleDropdown();
    if (was_open) GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
    return true;
  }
  // Other actions go to the open calendar, so its keys work even while the field itself has focus.
  if (calendar != nullptr) return calendar->HandleInputAction(action);
  return false;
}

void DateFieldWidget::OnFocusChanged(bool gained, int32_t /*reason*/) {
  InvalidateAll();
  CalendarWidget* calendar = GetCalendar();
  if (gained) {
    if (calendar != nullptr && !FocusInsideCalendar()) calendar->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
    return;
  }
  InputRouter* router = InputRouter::Current();
  InputTarget* next = router != nullptr ? router->KeyboardTarget() : nullptr;
  // Focus moving within the field or into its pop-up is not a real loss, and closing then would
  // shut the calendar as it opens. With any other target, or none, the pop-up closes.
  if (next != nullptr && (GetInputTarget()->IsAncestorOf(next) ||
                          (popup_ != nullptr && (next == popup_ || popup_->IsAncestorOf(next))))) {
    return;
  }
  ClosePopup(false);
}

// ---- text, size and paint ----

const uni_char* DateFieldWidget::SampleText(int32_t kind) {
  // These texts serve only to measure a typical width for each kind; they are never parsed, and
  // any kind other than date or week gets the month text.
  return kind == KIND_DATE ? u"1944-06-06" : kind == KIND_WEEK ? u"1942-W12" : u"2004-52";
}

void DateFieldWidget::GetPreferredSize(int32_t* width, int32_t* /*height*/, int32_t /*columns*/, int32_t /*rows*/) {
  // If the text cannot be measured the width falls back to EXTRA_WIDTH alone. The height is left
  // as the caller set it.
  const int32_t text_width = text_.SetText(SampleText(kind_), &text_owner_).IsOk() ? text_.GetWidth() : 0;
  *width = text_width + EXTRA_WIDTH;
}

Status DateFieldWidget::SetText(const uni_char* text) {
  // Null or empty text clears the value and counts as success. Text that does not parse returns
  // STATUS_ERROR and leaves the old value in place.
  if (text == nullptr || *text == 0) {
    has_value_ = false;
    InvalidateAll();
    return STATUS_OK;
  }
  const std::u16string_view view(text, UniStrLen(text));
  if (kind_ == KIND_DATE) {
    DateValue date;
    if (!DateValue::Parse(view, &date)) return STATUS_ERROR;
    SetDate(date);
  } else if (kind_ == KIND_WEEK) {
    IsoWeek week;
    if (!IsoWeek::Parse(view, &week)) return STATUS_ERROR;
    SetWeek(week);
  } else {
    MonthValue month;
    if (!MonthValue::Parse(view, &month)) return STATUS_ERROR;
    SetMonth(month);
  }
  return STATUS_OK;
}

Status DateFieldWidget::GetText(UniString* text) {
  // An empty field succeeds without touching *text, so the caller must start with an empty string.
  // PaintContent does so and takes a null CStr() as nothing to draw.
  if (!has_value_) return STATUS_OK;
  uni_char buffer[DateValue::TEXT_LENGTH + 1];
  if (kind_ == KIND_DATE) {
    date_.ToText(buffer);
  } else if (kind_ == KIND_WEEK) {
    week_.ToText(buffer);
  } else {
    GetMonth().ToText(buffer);
  }
  return text->Set(buffer);
}

void DateFieldWidget::PaintContent(ControlPainterSet* painters, const PixelRect& /*rect*/) {
  auto* set = dynamic_cast<WidgetPainterSet*>(painters);
  // A painter set of another type cannot draw the field, so nothing is painted.
  if (set == nullptr) return;
  PixelRect bounds;
  GetBounds(&bounds);
  // The field's frame and its one button are the painters'.
  (void)set->Draw([&](WidgetPainter* p) { return p->DrawDropdownField(bounds); });
  // The value stands where a drop-down shows its item: inside the frame, clear of the button.
  PixelRect box = bounds;
  WidgetMetrics* metrics = set->GetMetrics(this);
  if (metrics != nullptr) {
    metrics->InsetContent(this, WIDGET_KIND_DROPDOWN, &box);
    // The button's width is taken from the side it is on. For a box at x 2, width 100 and a button
    // of 16, the left case gives x 18 and width 84, the right case x 2 and width 84.
    if (ScrollbarOnLeft()) {
      const int32_t left = metrics->GetDropdownLeftButtonWidth();
      box.x += left;
      box.width -= left;
    } else {
      box.width -= metrics->GetDropdownButtonWidth();
    }
  }
  if (box.width <= 0 || box.height <= 0) return;
  // In the classic look nothing else fills the field, as a drop-down's
  // item row would: its background goes under the value.
  WidgetView* view = GetView();
  WidgetPainter* first = set->GetFirstPainter();
  if (view != nullptr && metrics != nullptr && first != nullptr && first->IsClassic() != 0 &&
      (GetFlags() & FLAG_STYLED_BACKGROUND) == 0) {
    const int32_t window = metrics->GetUiColour(IsEnabled() ? UI_COLOR_WINDOW : UI_COLOR_WINDOW_DISABLED);
    // The mask keeps the low 24 bits of the colour and drops the top byte; the text colour below
    // is treated the same way.
    view->SetColor(GetBackgroundColour(static_cast<uint32_t>(window)) & 0xFFFFFF);
    view->FillRect(box);
  }
  UniString shown;
  if (GetText(&shown).IsError() || shown.CStr() == nullptr) return;
  if (text_.SetText(shown.CStr(), &text_owner_).IsError()) return;
  text_.Paint(box, TextViewSource::For(GetView()), GetTextColour(0, 0) & 0xFFFFFF, -1, true, false,
              0, false);
}
