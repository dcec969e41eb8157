// The composition of g_core: places the program's real module objects into
// their fixed slots after Core::Create and before Core::InitModules. The
// module objects live in static storage here, so no core library has to know
// the subsystems above it.
#pragma once

#include "core/base/status/status.h"

class PortObjectsModule;
class DevicePrefModule;
class ScriptEngineService;
struct ScriptMemorySettings;

// Installs every real module; STATUS_ERROR without a core, STATUS_NO_MEMORY
// when memory runs out.
Status InstallCoreModules();

// After InitModules: the internal paths the running core answers from
// files ("nimbo:style/image.css"). STATUS_ERROR without the modules.
Status RegisterCoreInternalSources();

// The installed modules; null before InstallCoreModules.
PortObjectsModule* CorePortObjects() noexcept;
DevicePrefModule* CorePreferences() noexcept;

// Writes the changed preference and override files. Every file is tried;
// the first failure is answered. STATUS_OK without preferences.
Status CommitCorePreferences();

// The script engine's service in module slot 23; null before InstallCoreModules.
ScriptEngineService* CoreScriptEngineService() noexcept;
// Starts the script engine once (its service then watches its heap).
Status StartCoreScriptEngine();
// The memory check's two preferences, the tables' defaults without preferences.
ScriptMemorySettings CoreScriptMemorySettings();
// The service's memory check with the preferences and the core's budget;
// true when it collected.
bool CheckCoreScriptMemory();
