// The composition of g_core: places the program's real module objects into
// their fixed slots after Core::Create and before Core::InitModules. The
// module objects live in static storage here, so no core library has to know
// the subsystems above it.
#pragma once

#include "core/base/status/status.h"

class PortObjectsModule;
class DevicePrefModule;

// Installs every real module; -1 without a core.
Status InstallCoreModules();

// The installed modules; null before InstallCoreModules.
PortObjectsModule* CorePortObjects() noexcept;
DevicePrefModule* CorePreferences() noexcept;

// Writes the changed preference and override files. Every file is tried;
// the first failure is answered. 0 without preferences.
Status CommitCorePreferences();
