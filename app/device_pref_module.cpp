/*
 * Lets the base class build the preference groups, then lays the device's settings over them. The
 * groups are handed pointers to objects this module owns, the registry import and the proxy
 * warning, so one release step takes both back. Init, Destroy and the destructor all go through
 * that step, which also copes with a missing store or import.
 */
#include "app/device_pref_module.h"

#include "core/base/status/raise.h"
#include "core/prefs/ua/system_accept_language.h"
#include "platforms/winmob/port/port_objects_module.h"

DevicePrefModule::~DevicePrefModule() { ReleaseDeviceSettings(); }

void DevicePrefModule::Init(const CoreStartupInfo& info) {
  // Runs first so that a repeated Init takes the old import off the groups before ImportRegistry
  // replaces and frees it.
  ReleaseDeviceSettings();
  PrefModule::Init(info);
  if (auto* debugger = static_cast<DebuggerPrefGroup*>(Store()->Group(PREF_GROUP_DEBUGGER))) {
    debugger->SetProxyWarning(&proxy_warning_);
  }
  ImportRegistry();
  PortSystemInfo* system = port_objects_ ? port_objects_->SystemInfo() : nullptr;
  if (system) SetInstallDefaults(system);
  // Without a system list the header is the network code's own choice.
  Status status = FillAcceptLanguage(Store()->Group(PREF_GROUP_NETWORK), system);
  if (status == STATUS_NO_MEMORY) RaiseNoMemory();
}

void DevicePrefModule::ImportRegistry() {
  registry_import_ = MakeOwn<RegistryPrefImport>(&registry_);
  if (!registry_import_) RaiseNoMemory();
  PrefGroup* groups[REGISTRY_GROUP_COUNT];
  for (int32_t i = 0; i < REGISTRY_GROUP_COUNT; ++i) groups[i] = Store()->Group(REGISTRY_GROUPS[i]);
  // When nothing was imported, the import is not registered and hears of no later change in these
  // groups.
  if (registry_import_->ImportRegistryPrefs(groups, REGISTRY_GROUP_COUNT) > 0) {
    registry_import_->RegisterWith(groups, REGISTRY_GROUP_COUNT);
  }
}

void DevicePrefModule::SetInstallDefaults(PortSystemInfo* system) {
  PrefGroup* install = Store()->Group(PREF_GROUP_INSTALL);
  if (!install) return;
  UniString plugins;
  RaiseIfError(system->GetPluginPath(&plugins));
  RaiseIfError(install->SetRuntimeDefault(install->FindString("Install", "Plugin Path"), plugins.CStr()));
  RaiseIfError(install->SetRuntimeDefault(install->FindString("Install", "Source Viewer"), system->GetSourceViewer()));
}

void DevicePrefModule::ReleaseDeviceSettings() noexcept {
  PrefStore* store = Store();
  // The groups must forget the import before the reset below frees it.
  if (registry_import_ && store) {
    for (int32_t id : REGISTRY_GROUPS) {
      if (PrefGroup* group = store->Group(id)) group->RemoveListener(registry_import_.get());
    }
  }
  registry_import_.reset();
  if (auto* debugger = store ? static_cast<DebuggerPrefGroup*>(store->Group(PREF_GROUP_DEBUGGER)) : nullptr) {
    debugger->SetProxyWarning(nullptr);
  }
}

void DevicePrefModule::Destroy() {
  ReleaseDeviceSettings();
  PrefModule::Destroy();
}
