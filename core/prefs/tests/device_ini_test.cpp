// The preference files on the device, through the core file object.
#include <gtest/gtest.h>

#include <wince/stand_in.h>

#include "core/base/module/core.h"
#include "core/base/file/core_file.h"
#include "core/base/status/raise.h"
#include "core/base/file/tests/device_folder_fixture.h"
#include "core/prefs/folder_pref_group.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_tables.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/console_pref_adapter.h"
#include "core/prefs/host/host_override_store.h"

namespace {

class DeviceIniTest : public DeviceFolderFixture {
 protected:
  void SetUp() override {
    DeviceFolderFixture::SetUp();
    resolver_.folders[FOLDER_USER_PREFS] = u"\\Profile\\";
    resolver_.folders[FOLDER_GLOBAL_PREFS] = u"\\Profile\\global\\";
  }

  // The preference file over the three device files, as the start-up builds it.
  Status OpenPreferences(IniFile* ini) {
    return RecoveryFrame::Run([&] {
      CoreFile user;
      CoreFile global;
      CoreFile fixed;
      RaiseIfError(user.Construct(u"nimbo.ini", FOLDER_USER_PREFS));
      RaiseIfError(global.Construct(u"nimborc", FOLDER_GLOBAL_PREFS));
      RaiseIfError(fixed.Construct(u"nimborc.fixed", FOLDER_GLOBAL_PREFS));
      ini->CreateParts();
      ini->SetFile(user);
      ini->SetGlobalFile(global);
      ini->SetFixedFile(fixed);
      return ini->Load();
    });
  }
};

TEST_F(DeviceIniTest, ThreeFilesLoadAndTheUserFileIsReplacedWhole) {
  PutFile(u"\\Profile\\nimbo.ini", "Nimbo Preferences version 2.1\n[User Prefs]\nOffline Mode=1\n[Mine]\nx=y\n");
  PutFile(u"\\Profile\\global\\nimborc", "[Cache]\nFigure=500\n");
  PutFile(u"\\Profile\\global\\nimborc.fixed", "[User Prefs]\nEnable Cookies=0\n");
  IniFile ini;
  ASSERT_EQ(STATUS_OK, OpenPreferences(&ini));
  EXPECT_EQ(1, ini.ReadInt("User Prefs", "Offline Mode", 0));
  EXPECT_EQ(500, ini.ReadInt("Cache", "Figure", 0));
  EXPECT_EQ(STATUS_NOT_ALLOWED, ini.WriteInt("User Prefs", "Enable Cookies", 3));
  ASSERT_EQ(STATUS_OK, ini.WriteInt("User Prefs", "Offline Mode", 0));
  ASSERT_EQ(STATUS_OK, ini.Commit());
  EXPECT_EQ(
      "Nimbo Preferences version 2.1\r\n\r\n[User Prefs]\r\nOffline Mode=0\r\n\r\n[Mine]\r\nx=y\r\n",
      Contents(u"\\Profile\\nimbo.ini"));
  // No temporary file is left, and the other layers are untouched.
  EXPECT_EQ("global nimbo.ini", Listing(u"\\Profile"));
  EXPECT_EQ("[Cache]\nFigure=500\n", Contents(u"\\Profile\\global\\nimborc"));
}

TEST_F(DeviceIniTest, MissingFilesAreNoFailure) {
  IniFile ini;
  ASSERT_EQ(STATUS_OK, OpenPreferences(&ini));
  EXPECT_FALSE(ini.HasSection("User Prefs"));
  ASSERT_EQ(STATUS_OK, ini.WriteString("User Prefs", "Home URL", "nimbo:blank"));
  ASSERT_EQ(STATUS_OK, ini.Commit());
  EXPECT_EQ("Nimbo Preferences version 2.1\r\n\r\n[User Prefs]\r\nHome URL=nimbo:blank\r\n",
            Contents(u"\\Profile\\nimbo.ini"));
}

TEST_F(DeviceIniTest, AFailedWriteKeepsThePreviousFile) {
  const std::string old_text = "[User Prefs]\nOffline Mode=1\n";
  PutFile(u"\\Profile\\nimbo.ini", old_text);
  IniFile ini;
  ASSERT_EQ(STATUS_OK, OpenPreferences(&ini));
  ASSERT_EQ(STATUS_OK, ini.WriteInt("User Prefs", "Offline Mode", 0));
  wince::StandIn::InjectFault(wince::Fault::FILE_WRITE, 112);  // the disk is full
  EXPECT_EQ(STATUS_DISK_FULL, ini.Commit());
  EXPECT_EQ(old_text, Contents(u"\\Profile\\nimbo.ini"));
  EXPECT_EQ("nimbo.ini", Listing(u"\\Profile"));
  ASSERT_EQ(STATUS_OK, ini.Commit());
  EXPECT_NE(std::string::npos, Contents(u"\\Profile\\nimbo.ini").find("Offline Mode=0"));
}

TEST_F(DeviceIniTest, AUserFileThatCannotBeReadIsNeverWrittenOver) {
  const std::string old_text = "[User Prefs]\nOffline Mode=1\n";
  PutFile(u"\\Profile\\nimbo.ini", old_text);
  wince::StandIn::InjectFault(wince::Fault::FILE_READ, 30);  // a read fault
  IniFile ini;
  ASSERT_EQ(STATUS_OK, OpenPreferences(&ini));
  EXPECT_FALSE(ini.HasSection("User Prefs"));
  ASSERT_EQ(STATUS_OK, ini.WriteInt("User Prefs", "Scale", 120));
  EXPECT_TRUE(ini.Commit().IsError());
  EXPECT_EQ(old_text, Contents(u"\\Profile\\nimbo.ini"));
}

// A stray NUL byte (a sector gone bad) costs its own line, not the rest of
// the file, and the next commit keeps everything after it.
TEST_F(DeviceIniTest, ANulByteLosesItsLineOnly) {
  using namespace std::string_literals;
  PutFile(u"\\Profile\\nimbo.ini", "[User Prefs]\nOffline Mode=1\nBroken=a\0b\n[Mine]\nx=y\n"s);
  IniFile ini;
  ASSERT_EQ(STATUS_OK, OpenPreferences(&ini));
  EXPECT_EQ(1, ini.ReadInt("User Prefs", "Offline Mode", 0));
  EXPECT_FALSE(ini.HasKey("User Prefs", "Broken"));
  EXPECT_STREQ("y", ini.GetValue("Mine", "x"));
  ASSERT_EQ(STATUS_OK, ini.WriteInt("User Prefs", "Offline Mode", 0));
  ASSERT_EQ(STATUS_OK, ini.Commit());
  EXPECT_EQ("Nimbo Preferences version 2.1\r\n\r\n[User Prefs]\r\nOffline Mode=0\r\n\r\n[Mine]\r\nx=y\r\n",
            Contents(u"\\Profile\\nimbo.ini"));
}

TEST_F(DeviceIniTest, TheModuleResolvesFoldersAndFilePreferences) {
  SetCoreFolderResolver(nullptr);
  ASSERT_TRUE(Core::Create().IsOk());
  PrefModule module;
  ASSERT_EQ(STATUS_OK, g_core.InstallModule(PrefModule::SLOT, &module));
  FolderTable defaults;
  ASSERT_EQ(STATUS_OK, defaults.SetDefaults(u"\\Profile"));
  CoreStartupInfo info;
  for (int id = 0; id < CoreStartupInfo::FOLDER_COUNT; ++id) info.folders[id] = defaults.GetPath(id);
  EXPECT_EQ(STATUS_OK, RecoveryFrame::Run([&] { g_core.InitModules(info); }));

  CoreFile file;
  ASSERT_EQ(STATUS_OK, file.Construct(u"override.ini", FOLDER_HOME));
  EXPECT_EQ(std::u16string(u"\\Profile\\override.ini"), file.GetFullPath());
  EXPECT_EQ(STATUS_FILE_NOT_FOUND, file.Construct(u"x", FOLDER_DOWNLOAD));

  auto* group = static_cast<FolderPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FOLDERS));
  CoreFile skin;
  EXPECT_EQ(STATUS_OK, RecoveryFrame::Run([&] { group->GetFileCopy(4, &skin); }));
  EXPECT_EQ(std::u16string(u"\\Profile\\skin\\standard_skin.zip"), skin.GetFullPath());
  EXPECT_EQ(STATUS_OUT_OF_RANGE, RecoveryFrame::Run([&] { group->GetFileCopy(FILE_PREF_NONE, &skin); }));

  g_core.DestroyModules();
  EXPECT_EQ(nullptr, GetCoreFolderResolver());
  Core::Delete();
}

// One start of the module over the profile folder "\Profile".
class PrefModuleStart {
 public:
  explicit PrefModuleStart(Status* status) {
    SetCoreFolderResolver(nullptr);
    *status = Core::Create();
    if (status->IsError()) return;
    *status = g_core.InstallModule(PrefModule::SLOT, &module_);
    if (status->IsError()) return;
    *status = folders_.SetDefaults(u"\\Profile");
    for (int id = 0; id < CoreStartupInfo::FOLDER_COUNT; ++id) info_.folders[id] = folders_.GetPath(id);
    if (status->IsOk()) *status = RecoveryFrame::Run([&] { g_core.InitModules(info_); });
  }
  ~PrefModuleStart() {
    g_core.DestroyModules();
    Core::Delete();
  }
  PrefModule& Module() { return module_; }

 private:
  PrefModule module_;
  FolderTable folders_;
  CoreStartupInfo info_;
};

TEST_F(DeviceIniTest, HostOverridesLiveInTheProfileFolderAndCommitWithThePreferences) {
  PutFile(u"\\Profile\\override.ini", "[example.com]\nUser Prefs|Enable Referrer=0\n");
  PutFile(u"\\Profile\\override_downloaded.ini", "[example.com]\nUser Prefs|Client Pull=0\n");
  const int32_t referrer = 70;
  {
    Status status;
    PrefModuleStart start(&status);
    ASSERT_EQ(STATUS_OK, status);
    PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
    bool overridden = false;
    EXPECT_EQ(0, network->GetInt(referrer, u"example.com", &overridden));
    EXPECT_TRUE(overridden);
    EXPECT_EQ(0, network->GetInt(network->FindInt("User Prefs", "Client Pull"), u"example.com"));
    EXPECT_EQ(1, network->GetInt(referrer, u"other.org"));
    // Every host group reads the same store.
    for (int32_t id : {PREF_GROUP_CORE, PREF_GROUP_UI, PREF_GROUP_FOLDERS, PREF_GROUP_SCRIPT}) {
      EXPECT_EQ(start.Module().OverrideStore(), static_cast<HostPrefGroup*>(CurrentPrefGroup(id))->OverrideStore());
    }
    ASSERT_EQ(STATUS_OK, static_cast<HostPrefGroup*>(network)->OverrideInt(u"other.org", referrer, 0));
    ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] { start.Module().CommitFiles(); }));
  }
  EXPECT_NE(std::string::npos, Contents(u"\\Profile\\override.ini").find("[other.org]"));
  EXPECT_EQ("[example.com]\nUser Prefs|Client Pull=0\n", Contents(u"\\Profile\\override_downloaded.ini"));
  Status status;
  PrefModuleStart restart(&status);
  ASSERT_EQ(STATUS_OK, status);
  EXPECT_EQ(0, CurrentPrefGroup(PREF_GROUP_NETWORK)->GetInt(referrer, u"other.org"));
}

TEST_F(DeviceIniTest, AFailedOverrideCommitKeepsTheChangesForTheNextOne) {
  Status status;
  PrefModuleStart start(&status);
  ASSERT_EQ(STATUS_OK, status);
  auto* network = static_cast<HostPrefGroup*>(CurrentPrefGroup(PREF_GROUP_NETWORK));
  ASSERT_EQ(STATUS_OK, network->OverrideInt(u"other.org", 70, 0));
  wince::StandIn::InjectFault(wince::Fault::FILE_WRITE, 112);  // the disk is full
  EXPECT_EQ(STATUS_DISK_FULL, RecoveryFrame::Run([&] { start.Module().CommitFiles(); }));
  EXPECT_EQ("<missing>", Contents(u"\\Profile\\override.ini"));
  EXPECT_TRUE(start.Module().OverrideStore()->HasChanges());
  EXPECT_EQ(STATUS_OK, RecoveryFrame::Run([&] { start.Module().CommitFiles(); }));
  EXPECT_NE(std::string::npos, Contents(u"\\Profile\\override.ini").find("[other.org]"));
}

TEST_F(DeviceIniTest, ModuleStartRunsOutOfMemoryCleanly) {
  // Both files there: the stand-in's search for a missing name leaks its
  // folder handle when an allocation fails mid-scan.
  PutFile(u"\\Profile\\override.ini", "[example.com]\nUser Prefs|Enable Referrer=0\n");
  PutFile(u"\\Profile\\override_downloaded.ini", "");
  uint64_t failures = SweepAllocationFailures([] {
    Status status;
    PrefModuleStart start(&status);
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      return;
    }
    EXPECT_EQ(0, CurrentPrefGroup(PREF_GROUP_NETWORK)->GetInt(70, u"example.com"));
  });
  EXPECT_GT(failures, 10u);
}

TEST(ConsolePrefAdapterTest, WithoutPreferencesTheTablesAnswer) {
  ConsolePrefAdapter adapter;
  EXPECT_EQ(512, adapter.GetIntegerPref(CONSOLE_PREF_GROUP_CORE, PREF_MAX_CONSOLE_MESSAGES));
  EXPECT_EQ(0, adapter.GetIntegerPref(CONSOLE_PREF_GROUP_CORE, PREF_CONSOLE_ERROR_LOG_ENABLED));
  UniString filter;
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] {
    adapter.GetStringPrefOrRaise(CONSOLE_PREF_GROUP_CORE, PREF_CONSOLE_ERROR_LOG_FILTER, &filter);
  }));
  EXPECT_EQ(0, filter.Compare(u"javascript"));
  CoreFile log;
  EXPECT_EQ(STATUS_ERROR, RecoveryFrame::Run([&] { adapter.GetFilePrefOrRaise(FILE_PREF_CONSOLE_ERROR_LOG, &log); }));
}

}  // namespace
