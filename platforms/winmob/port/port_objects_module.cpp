#include "platforms/winmob/port/port_objects_module.h"

#include "core/base/status/raise.h"
#include "platforms/winmob/port/port_time.h"

void PortObjectsModule::Init(const CoreStartupInfo&) {
  RaiseIfFailed(PortUiDefaults::Create(&ui_defaults_)).Ignore();
  RaiseIfFailed(PortSystemInfo::Create(&system_info_)).Ignore();
  if (screen_info_factory_) RaiseIfFailed(screen_info_factory_(&screen_info_)).Ignore();
  RaiseIfFailed(PortMainThread::Create(&main_thread_)).Ignore();
  RaiseIfFailed(PortClipboard::Create(&clipboard_)).Ignore();
  RaiseIfFailed(PortLocale::Create(&locale_)).Ignore();
}

void PortObjectsModule::Destroy() {
  delete ui_defaults_;
  ui_defaults_ = nullptr;
  delete system_info_;
  system_info_ = nullptr;
  // The network module stops the refresher first when it exists; without it
  // the refresher must not outlive the core's queue.
  StopTimeZoneRefresher();
  delete screen_info_;
  screen_info_ = nullptr;
  delete clipboard_;
  clipboard_ = nullptr;
  delete locale_;
  locale_ = nullptr;
  delete main_thread_;
  main_thread_ = nullptr;
}
