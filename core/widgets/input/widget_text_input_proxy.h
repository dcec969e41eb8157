// WidgetTextInputProxy: the widgets module's one TextInputProxy, handed to
// the platform views of widget hosts. From a start to a cancel it remembers
// the focused target and passes the host editor's calls to its composition
// slots; with no target remembered every call does nothing.
//
// Core thread only.
#pragma once

#include "core/port/text_input_proxy.h"
#include "core/prefs/input/input_target.h"

class WidgetTextInputProxy : public TextInputProxy {
 public:
  void Start(CompositionText* text, TextInputDescription* description) override;
  void Update(CompositionText* text) override;
  void Commit(CompositionText* text) override;
  void Cancel(int32_t flag, int32_t reason) override;
  void OnWindowChanged(bool shown, int32_t extra) override;
  void GetCaretRect(PixelRect* rect) override;

  InputTarget* RememberedTarget() const { return target_; }
  // The target is going away: the current proxy lets go of it.
  static void ForgetTarget(const InputTarget* target) noexcept {
    if (current_ != nullptr && current_->target_ == target) current_->target_ = nullptr;
  }
  // The proxy every target tells of its end; the module sets it.
  static void SetCurrent(WidgetTextInputProxy* proxy) noexcept {
    current_ = proxy;
    InputTarget::SetEndHook(proxy != nullptr ? &ForgetTarget : nullptr);
  }

 private:
  inline static WidgetTextInputProxy* current_ = nullptr;
  InputTarget* target_ = nullptr;
};
