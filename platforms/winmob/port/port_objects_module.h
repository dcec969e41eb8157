// PortObjectsModule: module 3 of g_core, holding the small platform service
// objects in their fixed order.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/base/status/status.h"
#include "core/port/port_clipboard.h"
#include "core/port/port_locale.h"
#include "core/port/port_main_thread.h"
#include "core/port/port_screen_info.h"
#include "core/port/port_system_info.h"
#include "core/port/port_ui_defaults.h"

class PortObjectsModule : public CoreModule {
 public:
  // The embedding layer's maker of the screen-properties object; without one
  // the slot stays empty.
  using ScreenInfoFactory = Status (*)(Own<PortScreenInfo>* out);
  void SetScreenInfoFactory(ScreenInfoFactory factory) { screen_info_factory_ = factory; }

  ~PortObjectsModule() override { Destroy(); }
  // Creates UI defaults, system information, screen properties, the
  // main-thread window object, clipboard and locale, raising any failure.
  void Init(const CoreStartupInfo& info) override;
  // Deletes them in the order held.
  void Destroy() override;

  PortUiDefaults* UiDefaults() const { return ui_defaults_.get(); }
  PortSystemInfo* SystemInfo() const { return system_info_.get(); }
  PortScreenInfo* ScreenInfo() const { return screen_info_.get(); }
  PortClipboard* Clipboard() const { return clipboard_.get(); }
  PortLocale* Locale() const { return locale_.get(); }
  PortMainThread* MainThread() const { return main_thread_.get(); }

 private:
  bool owns_font_maker_ = false;
  Own<PortUiDefaults> ui_defaults_;
  Own<PortSystemInfo> system_info_;
  Own<PortScreenInfo> screen_info_;
  Own<PortClipboard> clipboard_;
  Own<PortLocale> locale_;
  Own<PortMainThread> main_thread_;
  ScreenInfoFactory screen_info_factory_ = nullptr;
};
