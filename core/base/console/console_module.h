// ConsoleModule: the module of g_core that owns the message console and the
// error-log settings watcher. It sits after the preferences, whose "Max
// Console Messages" sizes the console, and before every module that attaches
// a console listener.
#pragma once

#include <cstdint>

#include "core/base/core_module.h"

class ConsolePreferences;
class ErrorLogSettingsWatcher;
class MessageConsole;

class ConsoleModule : public CoreModule {
 public:
  static constexpr int SLOT = 6;

  ConsoleModule() noexcept = default;
  ~ConsoleModule() override;

  // Where the module reads its settings (not owned); set before Init.
  // Without it the console has its default size and no error log.
  void SetPreferences(ConsolePreferences* preferences) noexcept { preferences_ = preferences; }

  // Makes the console, then the watcher, and starts the watcher. Raises -2.
  void Init(const CoreStartupInfo& info) override;
  // Deletes the watcher, then the console.
  void Destroy() override;
  // Empties the console only when aggressive (answering 1).
  int ReleaseCaches(bool aggressive) override;

  // Null outside Init..Destroy.
  MessageConsole* Console() const noexcept { return console_; }
  ErrorLogSettingsWatcher* Watcher() const noexcept { return watcher_; }

 private:
  ConsolePreferences* preferences_ = nullptr;
  MessageConsole* console_ = nullptr;
  ErrorLogSettingsWatcher* watcher_ = nullptr;
};

// The console of g_core's console module, or null (no core, no console
// module in its slot, or outside its lifetime).
MessageConsole* GetCoreConsole() noexcept;
