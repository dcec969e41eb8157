#include "core/widgets/dropdown/dropdown_popup.h"

#include <algorithm>

#include "core/base/module/core.h"
#include "core/port/port_screen_info.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter_set.h"

namespace {

PortScreenInfo* g_screen = nullptr;
DropdownPopup::WindowFactory g_window_factory = nullptr;

int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX));
}

}  // namespace

DropdownPopup::DropdownPopup(DropdownWidget* owner) noexcept : owner_(owner) {}
DropdownPopup::~DropdownPopup() = default;

void DropdownPopup::SetScreenInfo(PortScreenInfo* screen) { g_screen = screen; }
void DropdownPopup::SetWindowFactory(WindowFactory factory) { g_window_factory = factory; }

Status DropdownPopup::CreatePlatformWindow(Own<PortWindow>* out) {
  if (g_window_factory != nullptr) return g_window_factory(out);
  return FormPopupWindow::CreatePlatformWindow(out);
}

void DropdownPopup::ReadScale() {
  WidgetView* view = owner_->GetView();
  scale_percent_ = view != nullptr ? view->GetScalePercent() : 100;
}

Status DropdownPopup::Create(Own<DropdownPopup>* out, DropdownWidget* owner) {
  Own<DropdownPopup> popup = MakeOwn<DropdownPopup>(owner);
  if (popup == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(popup->FormPopupWindow::Create(WINDOW_KIND, owner->GetPlatformWindow()));
  RETURN_IF_ERROR(popup->Build());
  popup->SetOwner(owner);
  // What the list does not use ("Close dropdown" after a release outside
  // it) goes on to the drop-down.
  popup->SetParentTarget(owner->GetInputTarget());
  *out = std::move(popup);
  return STATUS_OK;
}

Status DropdownPopup::Build() {
  ReadScale();
  ControlHost* host = GetControlHost();
  UiControl* root = host != nullptr ? host->GetRoot() : nullptr;
  if (root == nullptr) return STATUS_ERROR;
  Own<ListWidget> made;
  RETURN_IF_ERROR(ListWidget::Create(&made, false));
  ListWidget* list = made.get();
  list->SetRightToLeft(owner_->IsRightToLeft());
  root->AddChild(made.release());
  list_ = list;
  // The root's black shows as a one-pixel frame around the list.
  host->SetFillRootBackground(true);
  (void)root->SetBackgroundColour(0);
  (void)list->SetStyledBorder(true);
  list->SetListener(owner_->GetPopupListener(), true);
  list->SetPopupMode(true);
  if (owner_->HasOwnBackground()) (void)list->SetBackgroundColour(owner_->GetBackgroundColour(0));
  const uint32_t default_text = UiControl::DEFAULT_TEXT_COLOUR;
  const uint32_t text = owner_->GetTextColour(default_text, 0);
  if (text != default_text) list->SetTextColour(text);
  list->SetFont(owner_->GetFontFace(), owner_->GetFontSize(), owner_->IsItalic(), owner_->GetFontWeight(),
                owner_->GetAlignment(), 0);
  RETURN_IF_ERROR(list->SetItemsFrom(owner_->GetModel(), false, true));
  list->UpdateScrollbar();
  return STATUS_OK;
}

void DropdownPopup::ComputeRect(PixelRect* out) {
  const int64_t s = Scale();
  ListModel* model = owner_->GetModel();
  int32_t button = 16;
  if (auto* set = dynamic_cast<WidgetPainterSet*>(owner_->GetPainterSet())) {
    if (WidgetMetrics* metrics = set->GetMetrics(owner_)) button = metrics->GetDropdownButtonWidth();
  }
  int64_t width = owner_->GetWidth();
  if (width <= static_cast<int64_t>(model->MaxWidth()) + button) width = static_cast<int64_t>(model->MaxWidth()) + button;
  const int64_t row = model->GetItemHeight();
  const int64_t content = row * model->RowCount();
  // A scale between whole hundreds rounds the rows up by one pixel.
  const int64_t odd = s % 100 != 0 ? 1 : 0;
  const int64_t list_height = ((content + 2 + odd) * s + 50) / 100;
  int64_t maximum = MAX_HEIGHT;
  if (g_screen != nullptr) {
    const int32_t screen = g_screen->GetHeight(nullptr);
    if (screen > 0 && screen < maximum) maximum = screen;
  }
  maximum = (row > 0 ? maximum / row * row : 0) + 2 + odd;
  const int32_t height = Clamp32(std::min(list_height, maximum));
  const int32_t screen_width = Clamp32((width * s + 50) / 100);
  FormPopupWindow::ComputeRect(out, owner_, screen_width, height, false);
  out->width = std::max(0, out->width);
  out->height = std::max(0, out->height);
}

void DropdownPopup::OnResized(int32_t width, int32_t height) {
  FormPopupWindow::OnResized(width, height);
  if (list_ == nullptr) return;
  const int64_t s = Scale();
  // Tiny windows leave no room for the list rather than a huge one.
  const int32_t w = Clamp32(static_cast<int64_t>(std::max(0, width)) * 100 / s - 2);
  const int32_t h = Clamp32(static_cast<int64_t>(std::max(0, height)) * 100 / s - 2);
  list_->SetRect(PixelRect{1, 1, w, h}, true);
  list_->SetDocumentPosition(1, 1);
}

void DropdownPopup::Update() {
  ReadScale();
  if (list_ == nullptr) return;
  if (list_->SetItemsFrom(owner_->GetModel(), false, false).IsError()) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    return;
  }
  list_->UpdateScrollbar();
  PixelRect rect;
  ComputeRect(&rect);
  if (PortWindow* window = GetPlatformWindow()) {
    window->SetPosition(rect.x, rect.y);
    window->SetSize(rect.width, rect.height);
  }
  list_->InvalidateAll();
}
