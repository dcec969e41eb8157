// WidgetSharedState: the one record of widget state shared by all widgets:
// the last press point, the hover and capture widgets, the widget whose
// images are painted, the shared texts, and the widgets waiting for
// deletion. The widgets module makes it at start-up and frees it at
// shutdown.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class UiControl;

struct WidgetTypeahead {
  int32_t first = 0;
  int32_t second = 0;
  int32_t count = 0;
  int32_t fourth = 0;
};

struct WidgetSharedState {
  int32_t downX = 0;
  int32_t downY = 0;
  UiControl* hoverWidget = nullptr;
  UiControl* captureWidget = nullptr;
  UiControl* paintingWidget = nullptr;
  int32_t paintingState = 0;
  const uni_char* maskText = u"*";
  const uni_char* emptyText = u"";
  int32_t listStateFirst = 1;
  int32_t listStateSecond = 0;
  // Null when it could not be allocated; list typing then keeps no state.
  Own<WidgetTypeahead> typeahead;
  UiControl* activeCompletion = nullptr;
  bool popupShown = false;
  ListHead deferredDeletions;

  // Deletes the widgets still waiting.
  ~WidgetSharedState();
};

// The module's record, or null outside its start-up and shutdown.
WidgetSharedState* GetWidgetSharedState() noexcept;
// Raises out of memory, like every module start-up step.
Own<WidgetSharedState> CreateWidgetSharedState();
void DestroyWidgetSharedState(Own<WidgetSharedState>* state) noexcept;

// The capture and hover slots; callers outside the widgets test them for
// null before they handle pointer input themselves. Without the module,
// slots that always hold null.
UiControl** GetPointerCaptureSlot() noexcept;
UiControl** GetHoverSlot() noexcept;
// The capture widget lets go of its pressed buttons; capture is cleared.
void ReleasePointerCapture();
// The hover widget hears that the pointer left; hover is cleared.
void ClearPointerHover();
