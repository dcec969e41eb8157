// The preference module running in g_core over a fresh device folder, for
// tests of what the URL layer reads from the preferences. g_core must exist.
#pragma once

#include <gtest/gtest.h>

#include "core/base/status/raise.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"

class UrlPrefsRunning {
 public:
  // Installs the module (and any others installed before) and inits them.
  void Start() { ASSERT_EQ(RecoveryFrame::Run([&] { g_core.InitModules(Install()); }), STATUS_OK); }
  // Installs the module over the device folder and answers the startup
  // information that names its folders, for whoever inits the core.
  CoreStartupInfo Install() {
    folder_.SetUp();
    EXPECT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    EXPECT_EQ(folders_.SetDefaults(u"\\Profile"), STATUS_OK);
    CoreStartupInfo info;
    for (int id = 0; id < CoreStartupInfo::FOLDER_COUNT; ++id) info.folders[id] = folders_.GetPath(id);
    return info;
  }
  void Stop() {
    g_core.DestroyModules();
    folder_.TearDown();
  }
  // After the core that used the module is gone.
  void RemoveFolder() { folder_.TearDown(); }
  PrefGroup* Network() const { return CurrentPrefGroup(PREF_GROUP_NETWORK); }
  void SetInt(const char* section, const char* key, int32_t value) {
    const int32_t index = Network()->FindInt(section, key);
    ASSERT_GE(index, 0) << key;
    ASSERT_EQ(Network()->WriteInt(index, value), STATUS_OK) << key;
  }
  void SetString(const char* section, const char* key, const uni_char* value) {
    const int32_t index = Network()->FindString(section, key);
    ASSERT_GE(index, 0) << key;
    ASSERT_EQ(Network()->WriteString(index, value), STATUS_OK) << key;
  }
  DeviceFolder& Folder() { return folder_; }

 private:
  DeviceFolder folder_;
  FolderTable folders_;
  PrefModule prefs_;
};
