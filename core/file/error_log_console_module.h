// ErrorLogConsoleModule: the console module as the program runs it, with the
// error-log settings watcher beside the console. The watcher writes files
// through the port, so it cannot live in the base library with the console.
#pragma once

#include "core/base/console/console_module.h"
#include "core/base/memory/own.h"
#include "core/file/error_log_settings_watcher.h"

class ErrorLogConsoleModule : public ConsoleModule {
 public:
  ErrorLogConsoleModule() noexcept = default;
  ~ErrorLogConsoleModule() override;

  // Makes the console, then the watcher, and starts the watcher. Raises
  // STATUS_NO_MEMORY.
  void Init(const CoreStartupInfo& info) override;
  // Deletes the watcher, then the console.
  void Destroy() override;

  // Null outside Init..Destroy.
  ErrorLogSettingsWatcher* Watcher() const noexcept { return watcher_.get(); }

 private:
  Own<ErrorLogSettingsWatcher> watcher_;
};
