#include "core/widgets/input/widget_text_input_proxy.h"

#include "core/prefs/input/input_router.h"

void WidgetTextInputProxy::Start(CompositionText* text, TextInputDescription* description) {
  target_ = nullptr;
  InputRouter* router = InputRouter::Current();
  if (router != nullptr) target_ = router->KeyboardTarget();
  if (target_ == nullptr) {
    *text = CompositionText{};
    *description = TextInputDescription{};
    return;
  }
  target_->StartComposition(text, description);
}

void WidgetTextInputProxy::Update(CompositionText* text) {
  if (target_ != nullptr) target_->UpdateComposition(text);
}

void WidgetTextInputProxy::Commit(CompositionText* text) {
  if (target_ != nullptr) target_->CommitComposition(text);
}

void WidgetTextInputProxy::Cancel(int32_t flag, int32_t reason) {
  InputTarget* target = target_;
  target_ = nullptr;
  if (target != nullptr) target->CancelComposition(flag, reason);
}

void WidgetTextInputProxy::OnWindowChanged(bool shown, int32_t extra) {
  if (target_ != nullptr) target_->OnImeWindowChanged(shown, extra);
}

void WidgetTextInputProxy::GetCaretRect(PixelRect* rect) {
  *rect = PixelRect{};
  if (target_ != nullptr) target_->GetCaretRectForIme(rect);
}
