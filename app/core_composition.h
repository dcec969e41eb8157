// The composition of g_core: places the program's real module objects into
// their fixed slots after Core::Create and before Core::InitModules. The
// module objects live in static storage here, so no core library has to know
// the subsystems above it.
#pragma once

#include "core/base/status/status.h"

class PortObjectsModule;
class DevicePrefModule;

// Installs every real module; STATUS_ERROR without a core, STATUS_NO_MEMORY
// when memory runs out.
Status InstallCoreModules();

// The installed modules; null before InstallCoreModules.
PortObjectsModule* CorePortObjects() noexcept;
DevicePrefModule* CorePreferences() noexcept;

// Writes the changed preference and override files. Every file is tried;
// the first failure is answered. STATUS_OK without preferences.
Status CommitCorePreferences();
