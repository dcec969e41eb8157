/*
 * Fits the calendar into the window and turns the window's close and focus events into calls on
 * the owning field. When the platform window goes first, owner_ is cleared, so the later
 * destructor does not tell the listener a second time.
 */
#include "core/widgets/dates/date_popup_window.h"

#include "core/widgets/dates/calendar_widget.h"
#include "core/widgets/dates/date_field_widget.h"
#include "core/widgets/host/control_host.h"

DatePopupWindow::~DatePopupWindow() {
  if (owner_ == nullptr) return;
  if (UiControlListener* listener = owner_->GetListener()) listener->OnPopup(owner_, false);
  owner_->InvalidateAll();
}

void DatePopupWindow::OnResized(int32_t width, int32_t height) {
  FormPopupWindow::OnResized(width, height);
  if (calendar_ == nullptr) return;
  // A window smaller than its frame leaves the calendar empty, not huge.
  int32_t w = width * 100 / scale_ - 2;
  // Undoes the scale, then takes one pixel off each side: 400 at 200 percent gives 198.
  int32_t h = height * 100 / scale_ - 2;
  calendar_->SetRect(PixelRect{1, 1, w > 0 ? w : 0, h > 0 ? h : 0});
}

void DatePopupWindow::OnCloseRequested() {
  if (owner_ != nullptr) owner_->ClosePopup(false);
}

void DatePopupWindow::OnWindowGone() {
  DateFieldWidget* owner = owner_;
  owner_ = nullptr;
  if (owner != nullptr) {
    owner->OnPopupWindowGone();
    if (UiControlListener* listener = owner->GetListener()) listener->OnPopup(owner, false);
    owner->InvalidateAll();
  }
  FormPopupWindow::OnWindowGone();
}

void DatePopupWindow::OnFocusLost(InputTarget* new_target, InputTarget* old_target, int reason) {
  FormPopupWindow::OnFocusLost(new_target, old_target, reason);
  // Focus that stays inside the pop-up or returns to the field does not close it.
  if (owner_ == nullptr || new_target == this || IsAncestorOf(new_target)) return;
  if (new_target == owner_->GetInputTarget()) return;
  owner_->ClosePopup(false);
}
