// UiControlListener: the owner of a widget hears through it what the user
// does with the widget (a form control, or a compound widget for its own
// parts). Every notification does nothing unless overridden.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class UiControl;

struct WidgetPoint {
  int32_t x = 0;
  int32_t y = 0;
};

class UiControlListener {
 public:
  virtual ~UiControlListener() = default;
  virtual void OnEnabledChanged(UiControl* /*widget*/, bool /*enabled*/) {}
  virtual void OnNotice2(UiControl* /*widget*/) {}
  virtual void OnNotice3(UiControl* /*widget*/) {}
  virtual void OnNotice4(UiControl* /*widget*/) {}
  virtual void OnClick(UiControl* /*widget*/, int32_t /*datum*/) {}
  virtual void OnKeyActivate(UiControl* /*widget*/, int32_t /*datum*/) {}
  virtual void OnChange(UiControl* /*widget*/, int32_t /*extra*/) {}
  virtual void OnChangeCommitted(UiControl* /*widget*/) {}
  // pressed 1 for a press, 0 for a release; index -1 for the widget itself.
  virtual void OnMouse(UiControl* /*widget*/, int32_t /*index*/, int32_t /*x*/, int32_t /*y*/,
                       int32_t /*button*/, int32_t /*pressed*/, int32_t /*click_count*/) {}
  virtual void OnPointerMove(UiControl* /*widget*/, WidgetPoint /*point*/) {}
  virtual void OnPointerLeave(UiControl* /*widget*/) {}
  // True when handled.
  virtual bool OnContextMenu(UiControl* /*widget*/, int32_t /*index*/, int32_t /*x*/, int32_t /*y*/) {
    return false;
  }
  virtual void OnSelectionChanged(UiControl* /*widget*/) {}
  virtual void OnScroll(UiControl* /*widget*/, int32_t /*old_value*/, int32_t /*new_value*/, bool /*by_user*/) {}
  // False refuses the typed character.
  virtual bool OnCharacter(uni_char /*character*/) { return true; }
  virtual void OnPopup(UiControl* /*widget*/, bool /*open*/) {}
};
