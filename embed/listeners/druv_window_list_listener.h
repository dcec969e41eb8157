// DruvWindowListListener: windows the core opens and closes by itself. A
// new window is asked for (code 4), made as an embedded window of the
// instance and offered (code 3); a closed one is announced (code 1) and
// removed.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

#include "embed/druv_listener.h"
#include "embed/listeners/druv_host_sender.h"
#include "embed/window_control/window_control_manager.h"

class DruvWindowListListener final : public DruvListener, public WindowListEvents {
 public:
  static constexpr int32_t CODE_CLOSE = 1;
  static constexpr int32_t CODE_MADE = 3;
  static constexpr int32_t CODE_WANTED = 4;
  // The user-interface preference "Ignore Target".
  static constexpr int32_t PREF_UI_IGNORE_TARGET = 10;

  explicit DruvWindowListListener(DruvInstance* instance) noexcept : sender_(instance) {}

  // 0 when the window was made; -1 refused or loaded in the opener; -2
  // when memory ran out.
  int32_t OnNewWindow(Own<WindowControl>* control, const WindowHost::NewWindowRequest& request) override;
  void OnCloseWindow(EmbeddedWindowControl* control) override;

 private:
  DruvHostSender sender_;
};
