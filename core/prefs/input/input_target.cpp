#include "core/prefs/input/input_target.h"

#include "core/prefs/input/input_router.h"

InputTarget::~InputTarget() {
  if (end_hook_ != nullptr) end_hook_(this);
  if (InputRouter* router = InputRouter::Current()) router->ForgetTarget(this, INPUT_FOCUS_REASON_RELEASE);
}

void InputTarget::StartComposition(CompositionText* text, TextInputDescription* description) {
  *text = CompositionText{};
  *description = TextInputDescription{};
  GetCaretRectForIme(&description->rect);
}

void InputTarget::OnFocusGained(InputTarget* new_target, InputTarget* /*old_target*/, int reason) {
  if (new_target == this) OnFocusChanged(true, reason);
}

void InputTarget::OnFocusLost(InputTarget* /*new_target*/, InputTarget* old_target, int reason) {
  if (old_target == this) OnFocusChanged(false, reason);
}

void InputTarget::SetParentTarget(InputTarget* parent) {
  if (InputRouter* router = InputRouter::Current()) router->ForgetTarget(this, INPUT_FOCUS_REASON_RELEASE);
  parent_ = parent;
}

bool InputTarget::IsAncestorOf(const InputTarget* target) const noexcept {
  if (!target || target == this) return false;
  for (const InputTarget* t = target->parent_; t; t = t->parent_) {
    if (t == this) return true;
  }
  return false;
}

bool InputTarget::IsDescendantOf(const InputTarget* target) const noexcept {
  return target && target->IsAncestorOf(this);
}

void InputTarget::TakeFocus(int reason) {
  if (InputRouter* router = InputRouter::Current()) (void)router->SetKeyboardContext(this, reason);
}

void InputTarget::FocusSelfOrRemembered(int reason) {
  if (InputRouter* router = InputRouter::Current()) router->FocusRememberedOrOther(this, nullptr, reason);
}

void InputTarget::ReleaseFocus(int reason) {
  if (InputRouter* router = InputRouter::Current()) router->ForgetTarget(this, reason);
}

bool InputTarget::IsFocused(bool within) const noexcept {
  InputRouter* router = InputRouter::Current();
  if (!router) return false;
  InputTarget* focused = router->KeyboardTarget();
  return within ? IsAncestorOf(focused) : focused == this;
}
