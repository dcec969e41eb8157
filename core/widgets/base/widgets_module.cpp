/*
 * Owns the shared widget record, a scratch text buffer and the text input proxy, and connects
 * pointer resets to the input router. Destroy tests what exists, so it also copes with an Init
 * that raised halfway.
 */
#include "core/widgets/base/widgets_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/modules/module_slots.h"
#include "core/prefs/input/input_router.h"

WidgetsModule::~WidgetsModule() { Destroy(); }

WidgetsModule* WidgetsModule::Current() noexcept {
  return Core::Exists() ? dynamic_cast<WidgetsModule*>(g_core.Module(MODULE_SLOT_WIDGETS)) : nullptr;
}

void WidgetsModule::Init(const CoreStartupInfo& /*info*/) {
  shared_state_ = CreateWidgetSharedState();
  scratch_ = MakeOwnArray<uni_char>(SCRATCH_LENGTH);
  if (scratch_ == nullptr) RaiseNoMemory();
  text_input_ = MakeOwn<WidgetTextInputProxy>();
  if (text_input_ == nullptr) RaiseNoMemory();
  WidgetTextInputProxy::SetCurrent(text_input_.get());
  InstallResetHooks(InputRouter::Current());
}

void WidgetsModule::Destroy() {
  // The remembered router is only compared until it proves to be the current one; a replaced
  // router is not called.
  if (reset_router_ != nullptr && reset_router_ == InputRouter::Current()) {
    reset_router_->SetResetHooks(nullptr, nullptr);
  }
  reset_router_ = nullptr;
  // Widgets still waiting go first: their destructors read the shared state.
  if (shared_state_ != nullptr) shared_state_->deferredDeletions.DeleteAll();
  DestroyWidgetSharedState(&shared_state_);
  // The current proxy is unset before its object is freed, so it does not dangle.
  if (text_input_ != nullptr) WidgetTextInputProxy::SetCurrent(nullptr);
  text_input_.reset();
  scratch_.reset();
}

void WidgetsModule::InstallResetHooks(InputRouter* router) {
  if (router == nullptr) return;
  router->SetResetHooks(&ReleasePointerCapture, &ClearPointerHover);
  reset_router_ = router;
}
