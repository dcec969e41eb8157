/*
 * Creates the message console at Init, sized from the preferences if they are set, and drops it at
 * Destroy. GetCoreConsole reaches it through the module's slot in g_core, so callers need no
 * pointer to the module.
 */
#include "core/base/console/console_module.h"

#include <utility>

#include "core/base/console/console_preferences.h"
#include "core/base/console/message_console.h"
#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"

ConsolePreferences::~ConsolePreferences() = default;

ConsoleModule::ConsoleModule() noexcept = default;
ConsoleModule::~ConsoleModule() { Destroy(); }

void ConsoleModule::Init(const CoreStartupInfo& /*info*/) {
  int32_t capacity = MessageConsole::DEFAULT_CAPACITY;
  if (preferences_) capacity = preferences_->GetIntegerPref(CONSOLE_PREF_GROUP_CORE, PREF_MAX_CONSOLE_MESSAGES);
  // Zero or less becomes 1; without this the cast below would turn -1 into 4294967295.
  if (capacity < 1) capacity = 1;

  Own<MessageConsole> console = MakeOwn<MessageConsole>();
  if (!console) RaiseNoMemory();
  // A console that could not subscribe keeps messages without telling
  // anyone; that is no reason to fail start-up.
  console->Construct(static_cast<uint32_t>(capacity)).Ignore();
  console_ = std::move(console);
}

void ConsoleModule::Destroy() { console_.reset(); }

int ConsoleModule::ReleaseCaches(bool aggressive) {
  if (!aggressive || !console_) return 0;
  console_->Clear();
  return 1;
}

MessageConsole* GetCoreConsole() noexcept {
  if (!Core::Exists()) return nullptr;
  // The cast gives null when the slot is empty or holds another type of module.
  auto* module = dynamic_cast<ConsoleModule*>(g_core.Module(ConsoleModule::SLOT));
  return module ? module->Console() : nullptr;
}
