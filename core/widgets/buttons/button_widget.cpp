/*
 * Turns pointer, key and timer events into button flags, derives the skin state from them, and
 * runs the button's action or tells its listener. Handlers change button_flags_ first and then
 * call UpdateSkinState, which passes the result to the images. Clicks end in Click, either
 * directly, through RunNow when the selected look must show meanwhile, or from OnTimer after a key
 * press. That one timer also serves the hover fade and the long press, so hover_time_ and
 * press_time_ use 0 to mean that nothing is being timed.
 */
#include "core/widgets/buttons/button_widget.h"

#include <algorithm>

#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/base/time/current_time.h"
#include "core/port/port_ui_defaults.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/widgets/base/widget_shared_state.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/text/text_drawing_view.h"

namespace {

// Indexed by ButtonStyle, so the rows must keep the order of the enum. The last row, 12, also
// answers for values outside the table.
constexpr ButtonStyleInfo kStyles[] = {
    {"Push Button Skin", nullptr, true, true},
    {"Push Default Button Skin", nullptr, true, true},
    {"Toolbar Button Skin", nullptr, false, false},
    {"Selector Button Skin", nullptr, false, false},
    {"Link Button Skin", nullptr, false, false},
    {"Tab Button Skin", nullptr, false, false},
    {"Pagebar Button Skin", nullptr, false, false},
    {"Header Button Skin", nullptr, false, false},
    {"Menu Button Skin", nullptr, false, false},
    {"Start Button Skin", "Push Button Skin", false, false},
    {nullptr, nullptr, true, true},
    {nullptr, nullptr, true, true},
    {nullptr, nullptr, true, false},
};
constexpr int32_t kStyleCount = static_cast<int32_t>(sizeof(kStyles) / sizeof(kStyles[0]));

constexpr int32_t kCorePrefSpecialEffects = 18;
constexpr uint32_t kStateDisabled = 0x01;
constexpr uint32_t kStateHover = 0x04;
constexpr uint32_t kStateSelected = 0x20;
constexpr uint32_t kStatePressed = 0x40;
constexpr uint32_t kStateMini = 0x80;

bool SpecialEffectsOn() {
  PrefGroup* core = CurrentPrefGroup(PREF_GROUP_CORE);
  return core != nullptr && core->GetInt(kCorePrefSpecialEffects) != 0;
}

// Without a module or platform defaults the answer is yes, so buttons stay reachable from the
// keyboard.
bool ButtonsTakeFocus() {
  WidgetsModule* module = WidgetsModule::Current();
  PortUiDefaults* ui = module != nullptr ? module->GetUiDefaults() : nullptr;
  return ui == nullptr || ui->ButtonsTakeFocus() != 0;
}

}  // namespace

const ButtonStyleInfo& GetButtonStyleInfo(int32_t style) {
  if (style < 0 || style >= kStyleCount) return kStyles[kStyleCount - 1];
  return kStyles[style];
}

// Walks the chain once; the first plus joiner divides the primary action from the secondary one.
// An ordinary action joined by plus to a show-popup-menu action first gives SECONDARY, then
// SECONDARY_MENU at the second action. A hidden popup menu counts only after the plus.
int32_t ComputeButtonMenuMode(const InputCommand* chain) {
  int32_t mode = BUTTON_MENU_NONE;
  bool passed_plus = false;
  for (const InputCommand* a = chain; a != nullptr; a = a->Next()) {
    if (a->ActionId() == button_action::ACTION_SHOW_POPUP_MENU) {
      mode = passed_plus ? BUTTON_MENU_SECONDARY_MENU : BUTTON_MENU_PRIMARY;
    } else if (passed_plus && a->ActionId() == button_action::ACTION_SHOW_HIDDEN_POPUP_MENU) {
      mode = BUTTON_MENU_SECONDARY_HIDDEN_MENU;
    } else if (!passed_plus && a->Joiner() == INPUT_JOINER_PLUS) {
      mode = BUTTON_MENU_SECONDARY;
      passed_plus = true;
    }
  }
  return mode;
}

void FitButtonLabelInsets(int32_t label_width, int32_t line_height, int32_t width, int32_t height, int32_t* left,
                          int32_t* top, int32_t* right, int32_t* bottom) {
  // This is the overflow of label plus insets. A label of 90 in a width of 100 with insets 10 and
  // 10 overflows by 10, so each side gives up 5.
  const int32_t horizontal = label_width - width + *left + *right;
  if (horizontal > 0) {
    *left = std::max(0, *left - horizontal / 2);
    *right = std::max(0, *right - horizontal / 2);
  }
  const int32_t vertical = line_height - height + *top + *bottom;
  const int32_t sum = *top + *bottom;
  if (vertical > 0 && sum > 0) {
    // Each side is cut by its share of the sum, in thousandths. A line of 18 in a height of 20
    // with insets 2 and 6 overflows by 6; the shares 250 and 750 cut 1 and 4, leaving 1 and 2.
    // Both divisions round down, so a pixel of overflow can remain. The check on sum keeps the
    // division from meeting zero.
    const int32_t top_cut = vertical * (*top * 1000 / sum) / 1000;
    const int32_t bottom_cut = vertical * (*bottom * 1000 / sum) / 1000;
    *top = std::max(0, *top - top_cut);
    *bottom = std::max(0, *bottom - bottom_cut);
  }
}

ButtonWidget::ButtonWidget(int32_t style, int32_t appearance) : appearance_(appearance) {
  label_.SetOwner(&label_owner_);
  indicator_.SetRegistry(GetSkinRegistry());
  SetImageFlag(true);
  (void)SetStyle(style, appearance, false);
}

ButtonWidget::~ButtonWidget() = default;

Status ButtonWidget::Create(Own<ButtonWidget>* out, int32_t style, int32_t appearance) {
  return CreateWidget(out, style, appearance);
}

// The returned status covers only the skin; appearance, alignment and focusability are applied
// even when the skin fails to load. A push button asked for appearance 0 ends up with 1, because
// its row forces text only, unless keep_appearance restores the requested value.
Status ButtonWidget::SetStyle(int32_t style, int32_t appearance, bool keep_appearance) {
  style_ = style;
  appearance_ = appearance;
  const ButtonStyleInfo& info = GetButtonStyleInfo(style);
  const Status status = GetSkinImage()->SetSkin(info.skin, 0, 0, info.fallback);
  if (info.forces_text_only && style >= 0 && style < kStyleCount) appearance_ = 1;
  if (keep_appearance) appearance_ = appearance;
  (void)SetAlignment(appearance_ == 3 || appearance_ == 4 ? 0 : 1, false);
  const bool takes_keys = style == BUTTON_STYLE_PUSH || style == BUTTON_STYLE_PUSH_DEFAULT ||
                          style == BUTTON_STYLE_START || style == BUTTON_STYLE_RADIO ||
                          style == BUTTON_STYLE_CHECKBOX;
  SetFlag(FLAG_FOCUSABLE, takes_keys && ButtonsTakeFocus());
  return status;
}

void ButtonWidget::SetButtonStyle(int32_t style, bool keep_appearance) {
  (void)SetStyle(style, appearance_, keep_appearance);
  InvalidateAll();
}

// Inside a host only the flag changes here, and the host is asked to bring its default buttons up
// to date. A button without a host switches its own style between push and default push.
void ButtonWidget::SetDefault(bool is_default) {
  if (IsDefault() == is_default) return;
  button_flags_ = is_default ? (button_flags_ | BUTTON_DEFAULT) : (button_flags_ & ~BUTTON_DEFAULT);
  if (ControlHost* host = GetHost()) {
    host->UpdateDefaultButtons();
  } else {
    (void)SetStyle(is_default ? BUTTON_STYLE_PUSH_DEFAULT : BUTTON_STYLE_PUSH, appearance_, false);
  }
}

void ButtonWidget::SetHighlighted(bool on) {
  button_flags_ = on ? (button_flags_ | BUTTON_HIGHLIGHTED) : (button_flags_ & ~BUTTON_HIGHLIGHTED);
  UpdateSkinState();
}

// Plain SECONDARY is left out: it has a second action, but that action is not a popup menu.
bool ButtonWidget::HasMenu() {
  return menu_mode_ == BUTTON_MENU_PRIMARY || menu_mode_ == BUTTON_MENU_SECONDARY_MENU ||
         menu_mode_ == BUTTON_MENU_SECONDARY_HIDDEN_MENU;
}

// The value changes before OnClick is sent, so a listener that reads GetIntValue there sees the
// new state.
void ButtonWidget::Toggle() {
  SetIntValue(GetIntValue() != 0 ? 0 : 1);
  if (UiControlListener* listener = GetListener()) {
    listener->OnClick(this, 0);
    listener->OnChange(this, 0);
  }
}

// With an action the chain is dispatched and the listener is told afterwards; a check box then
// does not toggle. Without one, a check box toggles and other styles only tell the listener.
void ButtonWidget::Click(bool alternate) {
  if (!IsEnabled()) return;
  InputCommand* action = GetAction();
  // The alternate click runs what follows the plus. When nothing follows it, the click is handled
  // as if the button had no action.
  if (alternate && action != nullptr) action = action->FindNextAfter(INPUT_JOINER_PLUS);
  if (action != nullptr) {
    InputRouter* router = InputRouter::Current();
    if (router == nullptr) return;
    // The copy that runs says it was invoked by the pointer; the stored
    // chain keeps its own markers.
    InputCommand* copy = InputCommand::CopyChain(action);
    // Without memory for the copy the click is dropped, and the listener does not hear of it.
    if (copy == nullptr) return;
    for (InputCommand* a = copy; a != nullptr; a = a->Next()) a->SetMarker(INPUT_MARKER_POINTER);
    (void)router->DispatchAction(copy, GetInputTarget()->GetParentTarget(), nullptr, 1, INPUT_MARKER_POINTER);
    delete copy;
  } else {
    if (style_ == BUTTON_STYLE_CHECKBOX) {
      // Toggle has already sent OnClick, so falling through would send it twice.
      Toggle();
      return;
    }
  }
  if (UiControlListener* listener = GetListener()) listener->OnClick(this, 0);
}

// A pointer press shows only while the pointer is inside, so dragging off the button raises it and
// dragging back lowers it again.
bool ButtonWidget::ShowsPressed() const {
  return (button_flags_ & BUTTON_KEY_PRESS_SHOWN) != 0 ||
         ((button_flags_ & BUTTON_PRESSED) != 0 && PointerInside()) || (button_flags_ & BUTTON_SELECTED) != 0;
}

void ButtonWidget::SetSkinRegistry(SkinRegistry* registry) {
  UiControl::SetSkinRegistry(registry);
  // The indicator belongs to this class, so the base call does not reach it.
  indicator_.SetRegistry(registry);
}

// The menu mode is worked out only here, so a changed chain must be set again to take effect. The
// base getter is called by name because the override below also places the action. A hidden popup
// menu gets no dropdown mark.
void ButtonWidget::SetAction(InputCommand* action) {
  UiControl::SetAction(action);
  action_head_ = UiControl::GetAction();
  menu_mode_ = ComputeButtonMenuMode(action_head_);
  if (style_ != BUTTON_STYLE_LINK) {
    const bool shows = menu_mode_ == BUTTON_MENU_PRIMARY || menu_mode_ == BUTTON_MENU_SECONDARY_MENU;
    (void)indicator_.SetSkin(shows ? "Dropdown" : nullptr, 0, 0, nullptr);
  }
}

// This getter writes to the action: each call stores the button's current screen rectangle in the
// head of the chain. Click calls it before copying the chain, so the position is fresh even after
// the button has moved.
InputCommand* ButtonWidget::GetAction() {
  // A popup menu the action opens appears at the button.
  if (action_head_ != nullptr && GetView() != nullptr) {
    PixelRect own;
    GetRect(&own, true);
    PixelRect screen;
    GetView()->ScaleRectToScreen(&screen, own);
    int32_t origin_x = 0, origin_y = 0;
    if (WidgetViewNode* node = GetView()->GetViewNode()) node->GetOrigin(&origin_x, &origin_y);
    action_head_->SetRect(InputRect{screen.x + origin_x, screen.y + origin_y, GetWidth(), GetHeight()});
  }
  return action_head_;
}

// The host is asked to update its default buttons only on a real change, while the skin state is
// refreshed either way.
bool ButtonWidget::SetEnabled(bool enabled) {
  const bool changed = UiControl::SetEnabled(enabled);
  if (changed && GetHost() != nullptr) GetHost()->UpdateDefaultButtons();
  UpdateSkinState();
  return changed;
}

// Rebuilds the state from nothing on each call, so no stale bit survives. A selected, disabled
// button gives 0x20 + 0x01 = 0x21. Code that changes a flag read here must call this afterwards,
// or the images keep the old look.
void ButtonWidget::UpdateSkinState() {
  uint32_t state = 0;
  if ((button_flags_ & BUTTON_SELECTED) != 0) state |= kStateSelected;
  if (appearance_ == 0 && (button_flags_ & BUTTON_HIGHLIGHTED) != 0) state |= kStateHover;
  if ((button_flags_ & BUTTON_KEY_PRESS_SHOWN) != 0 ||
      ((button_flags_ & BUTTON_PRESSED) != 0 && PointerInside())) {
    state |= kStatePressed;
  }
  if (!IsEnabled()) state |= kStateDisabled;
  if ((GetFlags() & FLAG_MINI) != 0) state |= kStateMini;
  skin_state_ = state;
  GetSkinImage()->SetState(state, 0xFFFFFFFF, hover_level_);
  // The base getter is named on purpose: the override can return the indicator or null.
  UiControl::GetForegroundImage()->SetState(state, 0xFFFFFFFF, hover_level_);
  indicator_.SetState(state, 0xFFFFFFFF, hover_level_);
}

void ButtonWidget::RunNow(bool alternate) {
  button_flags_ |= BUTTON_SELECTED;
  // Zero ends the long-press timing, so a timer tick during the action cannot start it a second
  // time.
  press_time_ = 0;
  UpdateSkinState();
  // Draws the selected look before the action starts, since the action may keep control for a
  // while.
  UpdateScreenNow();
  Click(alternate);
  // With PRESSED cleared, the release that follows is ignored by OnPointerUp and does not click
  // again.
  button_flags_ &= ~(BUTTON_SELECTED | BUTTON_PRESSED);
  UpdateSkinState();
}

void ButtonWidget::StartTimerQuietly(int32_t period) {
  // Without the timer the look only stays a little longer; nothing is lost.
  if (StartTimer(period) != STATUS_OK) ReportNoMemory();
}

// The listener hears of every press first, including those the button then ignores. Button 2 only
// opens a link action in a new page, and only button 0 goes on to press.
void ButtonWidget::OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) {
  if (UiControlListener* listener = GetListener()) listener->OnMouse(this, -1, point.x, point.y, button, 1, click_count);
  if (button == 2) {
    InputCommand* action = GetAction();
    InputRouter* router = InputRouter::Current();
    if (action != nullptr && action->ActionId() == button_action::ACTION_OPEN_LINK && router != nullptr) {
      (void)router->InvokeAction(button_action::ACTION_OPEN_LINK_IN_NEW_PAGE, action->Data(), action->Text());
    }
    return;
  }
  if (button != 0 || RefusesFocus()) return;
  if (GetButtonStyleInfo(style_).focus_on_press && !IsFormWidget()) GetInputTarget()->TakeFocus(0);
  // A split button runs its menu at once when the press lands on the indicator. With a width of
  // 100, insets 4 and 4, an image 10 wide and margins 2 and 2, start is 78: x = 79 opens the menu,
  // while x = 78 is an ordinary press.
  if (menu_mode_ == BUTTON_MENU_SECONDARY_MENU) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    GetInsets(&left, &top, &right, &bottom);
    int32_t image_width = 0, image_height = 0;
    indicator_.GetSize(&image_width, &image_height);
    int32_t margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
    indicator_.GetMargins(&margin_left, &margin_top, &margin_right, &margin_bottom);
    const int32_t start = GetWidth() - (left + right) - image_width - margin_left - margin_right;
    if (point.x > start) {
      RunNow(true);
      return;
    }
  }
  // The pointer is evidently inside when it presses, so the outside flag is cleared together with
  // setting PRESSED. OnTimer compares press_time_ with the clock to recognise a long press.
  button_flags_ = (button_flags_ | BUTTON_PRESSED) & ~BUTTON_POINTER_OUTSIDE;
  press_time_ = GetCurrentTimeMs();
  UpdateSkinState();
}

void ButtonWidget::OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) {
  if (UiControlListener* listener = GetListener()) listener->OnMouse(this, -1, point.x, point.y, button, 0, click_count);
  // A missing PRESSED flag means the press never counted, the pointer left, or RunNow has already
  // handled it.
  if (button != 0 || (button_flags_ & BUTTON_PRESSED) == 0 || RefusesFocus()) return;
  // A primary menu goes through RunNow, so the button looks selected while the menu action runs.
  if (PointerInside() && menu_mode_ == BUTTON_MENU_PRIMARY) {
    RunNow(false);
    return;
  }
  button_flags_ &= ~BUTTON_PRESSED;
  press_time_ = 0;
  UpdateSkinState();
  // A release outside cancels the press: the look is reset but nothing runs.
  if (PointerInside()) Click(false);
}

// Acts only when the pointer crosses the edge; moves that stay on one side return early. A button
// that refuses focus counts the pointer as outside everywhere, so it never shows hover.
void ButtonWidget::OnPointerMove(WidgetPoint point) {
  PixelRect bounds;
  GetBounds(&bounds);
  const uint32_t before = button_flags_ & BUTTON_POINTER_OUTSIDE;
  const bool outside = RefusesFocus() || !PixelRect::ContainsPoint(bounds, point.x, point.y);
  button_flags_ = outside ? (button_flags_ | BUTTON_POINTER_OUTSIDE) : (button_flags_ & ~BUTTON_POINTER_OUTSIDE);
  if ((button_flags_ & BUTTON_POINTER_OUTSIDE) == before) return;
  InvalidateAll();
  if ((button_flags_ & BUTTON_KEY_PRESS_SHOWN) != 0) return;
  UpdateSkinState();
  // A nonzero hover_time_ means a fade is already running, and coming back during a fade-out
  // simply turns it around. The hidden menu needs the timer for its long press even when effects
  // are off.
  if (!outside && hover_time_ == 0 &&
      (SpecialEffectsOn() || menu_mode_ == BUTTON_MENU_SECONDARY_HIDDEN_MENU)) {
    hover_time_ = GetCurrentTimeMs();
    StartTimerQuietly(HOVER_PERIOD_MS);
  }
  // Dragging a held press out through the bottom edge opens the menu without a release: the
  // primary action for a primary menu, the one after the plus for the others.
  if (outside && (button_flags_ & BUTTON_PRESSED) != 0 && HasMenu() && point.y >= GetHeight()) {
    RunNow(menu_mode_ != BUTTON_MENU_PRIMARY);
  }
}

// Dropping PRESSED cancels the click. The timer is left running so that OnTimer can fade the hover
// out.
void ButtonWidget::OnPointerLeave() {
  button_flags_ = (button_flags_ & ~BUTTON_PRESSED) | BUTTON_POINTER_OUTSIDE;
  press_time_ = 0;
  UpdateSkinState();
}

void ButtonWidget::OnTimer() {
  if (WidgetSharedState* shared = WidgetsModule::Current() != nullptr ? WidgetsModule::Current()->SharedState()
                                                                     : nullptr) {
    // Without the capture this button may not be told that the pointer left, so the shared hover
    // state decides. While it holds the capture, OnPointerMove keeps the flag right.
    if (shared->captureWidget != this) {
      button_flags_ = shared->hoverWidget == this ? (button_flags_ & ~BUTTON_POINTER_OUTSIDE)
                                                  : (button_flags_ | BUTTON_POINTER_OUTSIDE);
    }
  }
  // Ends the short pressed look of a key press. The flag and timer are cleared before the click,
  // so the click runs once.
  if ((button_flags_ & BUTTON_KEY_PRESS_SHOWN) != 0) {
    button_flags_ &= ~BUTTON_KEY_PRESS_SHOWN;
    StopTimer();
    UpdateSkinState();
    Click(false);
    return;
  }
  const double now = GetCurrentTimeMs();
  // A press held for more than 500 ms runs the action after the plus. RunNow resets press_time_,
  // so it fires once per press.
  if (press_time_ != 0 && now - press_time_ > LONG_PRESS_MS &&
      (menu_mode_ == BUTTON_MENU_SECONDARY || menu_mode_ == BUTTON_MENU_SECONDARY_HIDDEN_MENU)) {
    RunNow(true);
    return;
  }
  if (!SpecialEffectsOn()) {
    if (!PointerInside()) StopTimer();
    return;
  }
  // The level moves by one per elapsed millisecond rather than per tick, so a full fade takes
  // about 100 ms even when ticks come late. From 80, a tick after 30 ms gives 110, capped at 100.
  // Less than a whole millisecond returns before hover_time_ moves, so that time is not lost.
  const int32_t elapsed = static_cast<int32_t>(now - hover_time_);
  if (elapsed <= 0) return;
  hover_time_ = now;
  if (!PointerInside()) {
    hover_level_ -= elapsed;
    // Resetting hover_time_ to 0 is what lets the next entry in OnPointerMove start the timer
    // again.
    if (hover_level_ <= 0) {
      StopTimer();
      hover_level_ = 0;
      hover_time_ = 0;
    }
    UpdateSkinState();
  } else if (hover_level_ < 100) {
    hover_level_ = std::min(100, hover_level_ + elapsed);
    UpdateSkinState();
  }
  UpdateScreenNow();
}

// Draws the whole button from its bounds, ignoring the given rectangle. With a painter set of
// another type nothing is drawn.
void ButtonWidget::PaintContent(ControlPainterSet* painters, const PixelRect& /*rect*/) {
  auto* set = dynamic_cast<WidgetPainterSet*>(painters);
  if (set == nullptr) return;
  PixelRect bounds;
  GetBounds(&bounds);
  const bool checked = GetIntValue() != 0;
  if (style_ == BUTTON_STYLE_RADIO) {
    (void)set->Draw([&](WidgetPainter* p) { return p->DrawRadioButton(bounds, checked); });
  } else if (style_ == BUTTON_STYLE_CHECKBOX) {
    (void)set->Draw([&](WidgetPainter* p) { return p->DrawCheckBox(bounds, checked); });
  } else {
    const bool pressed = ShowsPressed();
    const bool is_default = IsDefault();
    (void)set->Draw([&](WidgetPainter* p) { return p->DrawButton(bounds, pressed, is_default); });
  }
}

void ButtonWidget::PaintLabel(int32_t x, int32_t y, int32_t width, int32_t height) {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  GetInsets(&left, &top, &right, &bottom);
  // Shrinks the insets before the box is computed, so a label that is too big takes space from the
  // padding first.
  FitButtonLabelInsets(label_.GetWidth(), label_.GetLineHeight(), width, height, &left, &top, &right, &bottom);
  const PixelRect box{x + left, y + top, (width - right) - left, height - bottom - top};
  label_.Paint(box, TextViewSource::For(GetView()), GetTextColour(0, 0), -1, false, false, 0, false);
}

// Without metrics the outputs stay untouched, so the caller must set them beforehand; the same
// holds for GetMinimumSize.
void ButtonWidget::GetPreferredSize(int32_t* width, int32_t* height, int32_t columns, int32_t rows) {
  label_.SetOwner(&label_owner_);
  auto* set = dynamic_cast<WidgetPainterSet*>(GetPainterSet());
  if (WidgetMetrics* metrics = set != nullptr ? set->GetMetrics(this) : nullptr) {
    metrics->GetPreferredSize(this, width, height, columns, rows);
  }
}

void ButtonWidget::GetMinimumSize(int32_t* width, int32_t* height) {
  auto* set = dynamic_cast<WidgetPainterSet*>(GetPainterSet());
  if (WidgetMetrics* metrics = set != nullptr ? set->GetMetrics(this) : nullptr) {
    metrics->GetButtonMinSize(this, WIDGET_KIND_PUSH_BUTTON, width, height);
  }
}

void ButtonWidget::OnFontChanged(bool /*font_changed*/, bool /*anything_changed*/) { label_.SetOwner(&label_owner_); }

// Setting the same text again returns early and causes no repaint. A null text skips the
// comparison and is passed on to the label.
Status ButtonWidget::SetText(const uni_char* text) {
  const uni_char* current = label_.GetText();
  if (text != nullptr && current != nullptr && UniStrCompare(text, current) == 0) return STATUS_OK;
  const Status status = label_.SetText(text, &label_owner_);
  InvalidateAll();
  return status;
}

Status ButtonWidget::GetText(UniString* text) { return text->Set(label_.GetText()); }

// The checked value is the SELECTED flag itself, and any nonzero value means checked. Setting 2 on
// a checked button is therefore no change and sends no OnChange.
void ButtonWidget::SetIntValue(int32_t value) {
  const bool checked = value != 0;
  if (checked == (GetIntValue() != 0)) return;
  button_flags_ = checked ? (button_flags_ | BUTTON_SELECTED) : (button_flags_ & ~BUTTON_SELECTED);
  UpdateSkinState();
  InvalidateAll();
  if (UiControlListener* listener = GetListener()) listener->OnChange(this, 0);
}

int32_t ButtonWidget::GetKind() const {
  if (style_ == BUTTON_STYLE_RADIO) return WIDGET_KIND_RADIO_BUTTON;
  if (style_ == BUTTON_STYLE_CHECKBOX) return WIDGET_KIND_CHECK_BOX;
  return WIDGET_KIND_PUSH_BUTTON;
}

const char* ButtonWidget::GetShortcutSectionName() const {
  if (style_ == BUTTON_STYLE_RADIO) return "Radiobutton Widget";
  if (style_ == BUTTON_STYLE_CHECKBOX) return "Checkbox Widget";
  return "Button Widget";
}

// The default button can depend on which control has the focus, so the host looks again on gain
// and on loss.
void ButtonWidget::OnFocusChanged(bool /*gained*/, int32_t /*reason*/) {
  if (GetHost() != nullptr) GetHost()->UpdateDefaultButtons();
  InvalidateAll();
}

bool ButtonWidget::HandleInputAction(InputCommand* action) {
  if (action == nullptr) return false;
  UiControlListener* listener = GetListener();
  switch (action->ActionId()) {
    case button_action::ACTION_CLICK_BUTTON:
      if (style_ == BUTTON_STYLE_PUSH || style_ == BUTTON_STYLE_PUSH_DEFAULT) {
        // Push buttons show the pressed look first and click from OnTimer about 100 ms later. A
        // repeated key in that time does not start a second click, but it is still handled and
        // reported to the listener.
        if ((button_flags_ & BUTTON_KEY_PRESS_SHOWN) == 0) {
          button_flags_ |= BUTTON_KEY_PRESS_SHOWN;
          UpdateSkinState();
          StartTimerQuietly(KEY_PRESS_PERIOD_MS);
        }
      } else {
        Click(false);
      }
      if (listener != nullptr) listener->OnKeyActivate(this, 0);
      return true;
    case button_action::ACTION_CHECK_ITEM:
    case button_action::ACTION_UNCHECK_ITEM: {
      const bool want_checked = action->ActionId() == button_action::ACTION_CHECK_ITEM;
      // Only a button without an action can be checked from the keyboard, and only when its state
      // would change. Checking a checked box returns false, which reports the key as unhandled.
      if (GetAction() != nullptr || (GetIntValue() != 0) == want_checked) return false;
      Toggle();
      if (listener != nullptr) listener->OnKeyActivate(this, 0);
      return true;
    }
    default:
      return UiControl::HandleInputAction(action);
  }
}
