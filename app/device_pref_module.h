// DevicePrefModule: the preference module as the program runs it on the
// device. Once the groups are read it brings in the device's own settings:
// the preference keys kept in the registry (whose later changes it writes
// back there), the platform's plug-in folder and source viewer as the
// install group's defaults, the Accept-Language list of the system's languages when the
// user has none, and the console as the place where the debugger group
// warns of a proxy off the device.
#pragma once

#include "core/base/memory/own.h"
#include "core/prefs/console_pref_reports.h"
#include "core/prefs/host/registry_pref_import.h"
#include "core/prefs/pref_module.h"
#include "platforms/winmob/port/win_pref_registry.h"

class PortObjectsModule;
class PortSystemInfo;

class DevicePrefModule : public PrefModule {
 public:
  // The port objects (not owned) give the system's languages; null: none.
  explicit DevicePrefModule(PortObjectsModule* port_objects) noexcept : port_objects_(port_objects) {}
  ~DevicePrefModule() override;

  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  // Null outside Init..Destroy.
  RegistryPrefImport* RegistryImport() const noexcept { return registry_import_.get(); }
  // The groups the registry import serves, in the order it asks them.
  static constexpr int32_t REGISTRY_GROUPS[] = {PREF_GROUP_UI, PREF_GROUP_CORE, PREF_GROUP_SCRIPT,
                                                PREF_GROUP_NETWORK, PREF_GROUP_DISPLAY};
  static constexpr int32_t REGISTRY_GROUP_COUNT = 5;

 private:
  void ImportRegistry();
  // Raises STATUS_NO_MEMORY.
  void SetInstallDefaults(PortSystemInfo* system);
  void ReleaseDeviceSettings() noexcept;

  PortObjectsModule* port_objects_;
  WinPrefRegistry registry_;
  Own<RegistryPrefImport> registry_import_;
  ConsoleDebuggerProxyWarning proxy_warning_;
};
