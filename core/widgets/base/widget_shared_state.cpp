/*
 * Finds the widgets' shared record through the running module and hands out or resets the pointer
 * slots kept in it. The slot, release and clear functions look the record up on each call, so
 * without a module they answer a spare slot or do nothing.
 */
#include "core/widgets/base/widget_shared_state.h"

#include "core/base/status/raise.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/base/widgets_module.h"

// The body runs before the members are destroyed, so the record's fields are still whole while the
// waiting widgets go.
WidgetSharedState::~WidgetSharedState() { deferredDeletions.DeleteAll(); }

WidgetSharedState* GetWidgetSharedState() noexcept {
  WidgetsModule* module = WidgetsModule::Current();
  return module != nullptr ? module->SharedState() : nullptr;
}

Own<WidgetSharedState> CreateWidgetSharedState() {
  Own<WidgetSharedState> state = MakeOwn<WidgetSharedState>();
  if (state == nullptr) RaiseNoMemory();
  state->typeahead = MakeOwn<WidgetTypeahead>();
  return state;
}

void DestroyWidgetSharedState(Own<WidgetSharedState>* state) noexcept { state->reset(); }

namespace {
// What the slots answer while no module runs: always null.
UiControl* g_no_capture = nullptr;
UiControl* g_no_hover = nullptr;
}  // namespace

UiControl** GetPointerCaptureSlot() noexcept {
  WidgetSharedState* state = GetWidgetSharedState();
  if (state == nullptr) {
    // The caller gets a writable slot, so anything stored in it earlier is wiped first.
    g_no_capture = nullptr;
    return &g_no_capture;
  }
  return &state->captureWidget;
}

UiControl** GetHoverSlot() noexcept {
  WidgetSharedState* state = GetWidgetSharedState();
  if (state == nullptr) {
    g_no_hover = nullptr;
    return &g_no_hover;
  }
  return &state->hoverWidget;
}

void ReleasePointerCapture() {
  WidgetSharedState* state = GetWidgetSharedState();
  if (state == nullptr || state->captureWidget == nullptr) return;
  // The slot is cleared last, so it still names the widget during this call.
  state->captureWidget->ReleasePressedButtons();
  state->captureWidget = nullptr;
}

void ClearPointerHover() {
  WidgetSharedState* state = GetWidgetSharedState();
  if (state == nullptr || state->hoverWidget == nullptr) return;
  UiControl* hover = state->hoverWidget;
  // The listener hears before the widget does.
  if (hover->GetListener() != nullptr) hover->GetListener()->OnPointerLeave(hover);
  hover->OnPointerLeave();
  state->hoverWidget = nullptr;
}
