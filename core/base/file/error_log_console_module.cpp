/*
 * Ties the life of an ErrorLogSettingsWatcher to that of the console module.
 */
#include "core/base/file/error_log_console_module.h"

#include "core/base/file/error_log_settings_watcher.h"
#include "core/base/status/raise.h"

ErrorLogConsoleModule::~ErrorLogConsoleModule() { Destroy(); }

void ErrorLogConsoleModule::Init(const CoreStartupInfo& info) {
  ConsoleModule::Init(info);
  // If creating or starting the watcher raises, the base module's Init is undone.
  auto undo = OnRaise([this] { ConsoleModule::Destroy(); });
  LocalGuard<ErrorLogSettingsWatcher> watcher(new ErrorLogSettingsWatcher(Console(), Preferences()));
  RaiseIfFailed(watcher->Start()).Ignore();
  watcher_ = watcher.Release();
}

void ErrorLogConsoleModule::Destroy() {
  // The watcher goes before the base module whose console and preferences it was given.
  delete watcher_;
  watcher_ = nullptr;
  ConsoleModule::Destroy();
}
