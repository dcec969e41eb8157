/*
 * Answers the port's questions from the folder table and the install preference group.
 */
#include "app/device_port_environment.h"

#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"

const uni_char* DevicePortEnvironment::FolderPath(int32_t folder_id) {
  const uni_char* path = folders_->GetPath(folder_id);
  // An empty path is answered as null; GetPath itself must give a string.
  return *path ? path : nullptr;
}

const uni_char* DevicePortEnvironment::PluginPathPreference() {
  PrefGroup* install = CurrentPrefGroup(PREF_GROUP_INSTALL);
  return install ? install->StringValue(install->FindString("Install", "Plugin Path")) : nullptr;
}
