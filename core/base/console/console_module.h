// ConsoleModule: the module of g_core that owns the message console. It sits
// after the preferences, whose "Max Console Messages" sizes the console, and
// before every module that attaches a console listener. The error log writes
// files, so it is added above the port by ErrorLogConsoleModule.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"

class ConsolePreferences;
class MessageConsole;

class ConsoleModule : public CoreModule {
 public:
  static constexpr int SLOT = 6;

  ConsoleModule() noexcept;
  ~ConsoleModule() override;

  // Where the module reads its settings (not owned); set before Init.
  // Without it the console has its default size.
  void SetPreferences(ConsolePreferences* preferences) noexcept { preferences_ = preferences; }

  // Makes the console. Raises STATUS_NO_MEMORY.
  void Init(const CoreStartupInfo& info) override;
  // Deletes the console.
  void Destroy() override;
  // Empties the console only when aggressive (answering 1).
  int ReleaseCaches(bool aggressive) override;

  // Null outside Init..Destroy.
  MessageConsole* Console() const noexcept { return console_.get(); }

 protected:
  ConsolePreferences* Preferences() const noexcept { return preferences_; }

 private:
  ConsolePreferences* preferences_ = nullptr;
  Own<MessageConsole> console_;
};

// The console of g_core's console module, or null (no core, no console
// module in its slot, or outside its lifetime).
MessageConsole* GetCoreConsole() noexcept;
