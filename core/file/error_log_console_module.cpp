/*
 * Ties the error-log watcher's lifetime to the console's: made after it and deleted before it,
 * since the watcher holds a plain pointer to the console.
 */
#include "core/file/error_log_console_module.h"

#include <utility>

#include "core/base/status/raise.h"
#include "core/file/error_log_settings_watcher.h"

ErrorLogConsoleModule::~ErrorLogConsoleModule() { Destroy(); }

void ErrorLogConsoleModule::Init(const CoreStartupInfo& info) {
  ConsoleModule::Init(info);
  // Undoes only the base: until the last line the watcher is a local, deleted before this guard.
  auto undo = OnRaise([this] { ConsoleModule::Destroy(); });
  Own<ErrorLogSettingsWatcher> watcher = MakeOwn<ErrorLogSettingsWatcher>(Console(), Preferences());
  if (!watcher) RaiseNoMemory();
  RaiseIfError(watcher->Start());
  watcher_ = std::move(watcher);
}

void ErrorLogConsoleModule::Destroy() {
  watcher_.reset();
  ConsoleModule::Destroy();
}
