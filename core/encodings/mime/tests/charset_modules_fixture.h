/*
 * Brings up the core with the preference and charset modules installed, so that tests can run
 * against the repository's own table file. SetUp depends on its order: the table goes into the
 * profile first, then the core is created, the modules are installed and the folder paths filled
 * in, and InitModules runs on the result. TearDown goes back from the shared buffers to the device
 * folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/base/memory/scratch_buffers.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_module.h"

// The preference and charset modules over a device profile holding the
// shipped table file.
class CharsetModulesTest : public testing::Test {
 protected:
  void SetUp() override {
    device_.SetUp();
    SetCoreFolderResolver(nullptr);
    std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/data/encoding.bin", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    device_.PutFile(u"\\Profile\\encoding.bin", bytes.str());
    ASSERT_EQ(Core::Create(), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(CharsetModule::SLOT, &charsets_), STATUS_OK);
    ASSERT_EQ(folders_.SetDefaults(u"\\Profile"), STATUS_OK);
    for (int id = 0; id < CoreStartupInfo::FOLDER_COUNT; ++id) info_.folders[id] = folders_.GetPath(id);
    ASSERT_EQ(RecoveryFrame::Run([&] { g_core.InitModules(info_); }), STATUS_OK);
    CoreScratchBuffers::SetShared(scratch_.get());
  }
  void TearDown() override {
    // Cleared while scratch_ is still alive, so the shared pointer does not outlast the buffers it
    // points to.
    CoreScratchBuffers::SetShared(nullptr);
    g_core.DestroyModules();
    Core::Delete();
    device_.TearDown();
  }

  DeviceFolder device_;
  PrefModule prefs_;
  CharsetModule charsets_;
  FolderTable folders_;
  CoreStartupInfo info_;
  Own<CoreScratchBuffers> scratch_ = MakeOwn<CoreScratchBuffers>();
};
