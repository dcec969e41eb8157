#include "core/modules/core_composition.h"

#include <new>

#include "core/base/utilities_module.h"
#include "core/modules/module_slots.h"

namespace {

// Built on first use and kept until the process ends: a module's storage
// outlives DestroyModules, as g_core's does.
struct RealModules {
  UtilitiesModule utilities;
};

RealModules& Modules() {
  static RealModules* modules = new RealModules();
  return *modules;
}

}  // namespace

Status InstallCoreModules() {
  if (!Core::Exists()) return STATUS_ERROR;
  RealModules& modules = Modules();
  struct Slot {
    int slot;
    CoreModule* module;
  } slots[] = {
      {MODULE_SLOT_UTILITIES, &modules.utilities},
  };
  for (const Slot& s : slots) {
    Status status = g_core.InstallModule(s.slot, s.module);
    if (status.IsError()) return status;
  }
  return STATUS_OK;
}
