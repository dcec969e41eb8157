// DevicePortEnvironment: what the running program tells the port of the
// layers above it: the profile's folder paths and the install preference
// "Plugin Path". The start-up installs it once the folders are known.
#pragma once

#include <cstdint>

#include "core/prefs/folder_table.h"
#include "platforms/winmob/port/port_environment.h"

class DevicePortEnvironment : public PortEnvironment {
 public:
  // The folders are not owned.
  explicit DevicePortEnvironment(const FolderTable* folders) noexcept : folders_(folders) {}

  const uni_char* FolderPath(int32_t folder_id) override;
  // Null while no preference module runs.
  const uni_char* PluginPathPreference() override;

 private:
  const FolderTable* folders_;
};
