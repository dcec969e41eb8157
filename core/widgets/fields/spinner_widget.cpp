#include "core/widgets/fields/spinner_widget.h"

#include <cmath>

#include "core/widgets/buttons/button_widget.h"

SpinnerWidget::SpinnerWidget() {
  Status status = MakeArrow(&up_, "Up Arrow", u"+");
  if (status.IsOk()) status = MakeArrow(&down_, "Down Arrow", u"-");
  if (status.IsError()) construction_status_ = status;
}

SpinnerWidget::~SpinnerWidget() = default;

Status SpinnerWidget::Create(Own<SpinnerWidget>* out) {
  Own<SpinnerWidget> widget = MakeOwn<SpinnerWidget>();
  if (widget == nullptr || widget->GetConstructionStatus().IsError()) return STATUS_NO_MEMORY;
  *out = std::move(widget);
  return STATUS_OK;
}

Status SpinnerWidget::MakeArrow(ButtonWidget** out, const char* skin, const uni_char* text) {
  Own<ButtonWidget> button;
  RETURN_IF_ERROR(ButtonWidget::Create(&button, BUTTON_STYLE_PUSH, 3));
  ButtonWidget* raw = button.release();
  // Owned by the spinner from here on, so a later failure frees it too.
  AddChild(raw, true);
  *out = raw;
  RETURN_IF_ERROR(raw->GetIndicatorImage()->SetSkin(skin, 0, 0, nullptr));
  RETURN_IF_ERROR(raw->SetStyle(raw->GetStyle(), 0, true));
  RETURN_IF_ERROR(raw->SetText(text));
  // The arrows never take keyboard focus; the field keeps it.
  raw->SetFlag(FLAG_FOCUSABLE, false);
  raw->SetListener(&arrow_listener_, true);
  (void)raw->SetAlignment(1, true);
  return STATUS_OK;
}

void SpinnerWidget::ArrowListener::OnClick(UiControl* widget, int32_t /*datum*/) {
  UiControlListener* listener = owner_->GetListener();
  if (listener == nullptr) return;
  if (widget == owner_->up_) listener->OnClick(owner_, CLICK_UP);
  if (widget == owner_->down_) listener->OnClick(owner_, CLICK_DOWN);
}

void SpinnerWidget::GetPreferredSize(int32_t* width, int32_t* height, int32_t /*columns*/, int32_t /*rows*/) {
  int32_t w = 0, h = 0;
  if (up_ != nullptr) up_->GetPreferredSize(&w, &h, 0, 0);
  *width = w > h ? w : h;
  *height = 2 * h;
}

int32_t SpinnerWidget::WidthForHeight(int32_t height) {
  int32_t pw = 0, ph = 0;
  GetPreferredSize(&pw, &ph);
  if (ph <= 0) return 0;
  return static_cast<int32_t>(static_cast<float>(height) / static_cast<float>(ph) * static_cast<float>(pw) + 0.5f);
}

void SpinnerWidget::PaintContent(ControlPainterSet* /*painters*/, const PixelRect& /*rect*/) {
  // Reset at every paint: page styles may have reached the arrows since.
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    child->ResetTextColour();
    child->ResetBackgroundColour();
  }
}

void SpinnerWidget::OnResized(int32_t width, int32_t height) {
  const int32_t half = height / 2;
  if (up_ != nullptr) up_->SetRect(PixelRect{0, 0, width, half});
  if (down_ != nullptr) down_->SetRect(PixelRect{0, half, width, height - half});
}
