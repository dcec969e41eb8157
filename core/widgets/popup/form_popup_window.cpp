/*
 * Creates a pop-up window with its container, computes where it fits beside a widget, and shows,
 * hides or deletes it. Deferred changes are posted through the main router with the pop-up's own
 * address as first parameter and come back in HandleMessage, which is why Create subscribes to the
 * message. Create comes before showing, since the show paths do nothing without a window.
 */
#include "core/widgets/popup/form_popup_window.h"

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/base/widget_binding.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/host/widget_view.h"

namespace {

// One placement serves all pop-ups; it is not owned here, and while it is null ComputeRect fits
// nothing to the screen.
FormPopupPlacement* g_placement = nullptr;

MessageParam SelfParam(const FormPopupWindow* popup) { return reinterpret_cast<MessageParam>(popup); }

}  // namespace

void FormPopupWindow::SetPlacement(FormPopupPlacement* placement) { g_placement = placement; }

FormPopupPlacement* FormPopupWindow::GetPlacement() { return g_placement; }

// Callbacks are cut before anything is freed, so neither window nor container can call into a
// half-destroyed pop-up. The container goes first because it was initialised with a raw pointer to
// the window.
FormPopupWindow::~FormPopupWindow() {
  if (subscribed_) {
    if (MessageRouter* router = g_core.MainRouter()) router->UnsubscribeListener(this);
  }
  if (window_ != nullptr) window_->SetListener(nullptr);
  if (host_ != nullptr) host_->SetParentTarget(nullptr);
  host_.reset();
  window_.reset();
}

Status FormPopupWindow::CreatePlatformWindow(Own<PortWindow>* out) { return PortWindow::Create(out); }

Status FormPopupWindow::Create(int32_t kind, PortWindow* parent, intptr_t, intptr_t, intptr_t) {
  // The window stays local until Init succeeds, so window_ never holds one that failed to
  // initialise. If a later step fails, the members set so far are left for the destructor.
  Own<PortWindow> window;
  RETURN_IF_ERROR(CreatePlatformWindow(&window));
  RETURN_IF_ERROR(window->Init(kind, WINDOW_STYLE, parent, nullptr, nullptr));
  window_ = std::move(window);
  window_->SetListener(this);

  Own<ControlHost> host = MakeOwn<ControlHost>();
  if (host == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(host->Init(PixelRect{}, window_.get(), nullptr));
  host_ = std::move(host);

  MessageRouter* router = g_core.MainRouter();
  if (router == nullptr) return STATUS_ERROR;
  RETURN_IF_ERROR(router->Subscribe(this, MSG_WIDGET_POPUP, SelfParam(this)));
  subscribed_ = true;
  host_->SetParentTarget(this);
  return STATUS_OK;
}

void FormPopupWindow::ShowNow(bool visible) {
  if (window_ == nullptr) return;
  if (visible) {
    window_->Show(1);
  } else {
    window_->Hide(0);
  }
}

void FormPopupWindow::SetVisible(bool now, bool visible) {
  if (now) {
    ShowNow(visible);
    return;
  }
  MessageRouter* router = g_core.MainRouter();
  // Without a queue record the change cannot wait; it happens now rather
  // than never.
  if (router == nullptr || router->PostWithDelay(MSG_WIDGET_POPUP, SelfParam(this), visible ? 1 : 0, 0) == 0) {
    ShowNow(visible);
  }
}

void FormPopupWindow::ShowAt(bool show, const PixelRect* rect) {
  if (window_ == nullptr) return;
  if (show && rect != nullptr) {
    window_->SetPosition(rect->x, rect->y);
    window_->SetSize(rect->width, rect->height);
    if (host_ != nullptr) host_->SetSize(rect->width, rect->height);
  }
  ShowNow(show);
}

void FormPopupWindow::ComputeRect(PixelRect* out, UiControl* widget, int32_t width, int32_t height, bool force) {
  WidgetView* view = widget->GetView();
  const int32_t scale = view != nullptr ? view->GetScalePercent() : 100;
  int32_t origin_x = 0, origin_y = 0, translation_x = 0, translation_y = 0;
  if (view != nullptr) {
    if (WidgetViewNode* node = view->GetViewNode()) node->GetOrigin(&origin_x, &origin_y);
    view->GetTranslation(&translation_x, &translation_y);
  }
  WidgetPoint position;
  if (WidgetBinding* binding = widget->GetBinding(true)) {
    // The binding's rectangle is brought up to date before the position is read from it.
    binding->UpdateWidgetRect();
    binding->GetWidgetDocumentPosition(&position.x, &position.y);
  } else {
    widget->GetDocumentPosition(&position);
  }
  const int32_t widget_height = widget->GetHeight();
  // Multiplying before dividing keeps the integer precision: origin 100, position 60, translation
  // 20 and scale 150 give 100 + 40 * 150 / 100 = 160.
  const int32_t x_start = origin_x + (position.x - translation_x) * scale / 100;
  const int32_t y = origin_y + (position.y - translation_y + widget_height) * scale / 100;

  FormPopupPlacement* placement = GetPlacement();
  if (placement == nullptr) {
    // Nothing to fit into: below the widget, as asked.
    *out = PixelRect{x_start, y, width, height};
    return;
  }
  PixelRect work{0, 0, 0, 0};
  if (!placement->GetHostViewportRect(widget->GetPlatformWindow(), &work)) {
    placement->GetScreenWorkArea(&work, x_start, y);
  }
  const int32_t work_bottom = work.y + work.height;
  int32_t top = y;
  int32_t popup_height = height;
  // With a work area from 0 to 600, y 500, a widget 20 high at 100 % and a height of 200, the
  // bottom would be 700. There is room for 100 below and 480 above, so the pop-up goes above with
  // its top at 280.
  if (force || y + height > work_bottom) {
    const int32_t room_below = work_bottom - y;
    const int32_t widget_top = y - widget_height * scale / 100;
    const int32_t room_above = widget_top - work.y;
    // A tie stays below, and the pop-up then takes all the room there instead of the height asked
    // for.
    if (room_above <= room_below) {
      popup_height = room_below;
    } else {
      top = widget_top - height;
      if (top < work.y) {
        // Too tall for the room above, it starts at the work area's top. With only 30 above it
        // still gets 40, covering 10 of the widget, but never more than the work area's height.
        popup_height = room_above < MIN_HEIGHT ? MIN_HEIGHT : room_above;
        if (popup_height > work.height) popup_height = work.height;
        top = work.y;
      }
    }
  }
  int32_t x = x_start;
  // The right edge is fitted first and the left last, so the left wins for a pop-up wider than the
  // work area: x 700 and width 900 in 0 to 800 give -100, then 0.
  if (x + width > work.x + work.width) x = work.x + work.width - width;
  if (x < work.x) x = work.x;
  *out = PixelRect{x, top, width, popup_height};
}

void FormPopupWindow::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  // The address check keeps a pop-up from acting on a message meant for another one.
  if (id != MSG_WIDGET_POPUP || first != SelfParam(this)) return;
  if (second == MESSAGE_DELETE) {
    // The owner is told while the object is still whole; after the delete no member may be
    // touched, hence the return before ShowNow.
    if (owner_ != nullptr) owner_->OnPopupDeleting(this);
    delete this;  // the pop-up outlives its window by contract only this long
    return;
  }
  ShowNow(second != 0);
}

void FormPopupWindow::OnResized(int32_t width, int32_t height) {
  // Keeps the container filling the window when the platform changes its size.
  if (host_ != nullptr) host_->SetSize(width, height);
}

void FormPopupWindow::OnWindowGone() {
  // The window's own call is still running: delete later, from message 6.
  MessageRouter* router = g_core.MainRouter();
  if (router != nullptr) router->PostWithDelay(MSG_WIDGET_POPUP, SelfParam(this), MESSAGE_DELETE, 0);
}
