// The preference files on the device, through the core file object.
#include <gtest/gtest.h>

#include <wince/stand_in.h>

#include <string>
#include <vector>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/module/core.h"
#include "core/file/core_file.h"
#include "core/base/status/raise.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/base/containers/string_vector.h"
#include "core/prefs/folder_pref_group.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_tables.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/console_pref_adapter.h"
#include "core/prefs/host/host_override_store.h"

namespace {

// A core holding only the message console, to read what a load told it.
class ConsoleCore {
 public:
  ConsoleCore() {
    EXPECT_EQ(STATUS_OK, Core::Create());
    EXPECT_EQ(STATUS_OK, g_core.InstallModule(ConsoleModule::SLOT, &module_));
    EXPECT_EQ(STATUS_OK, RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }));
  }
  ~ConsoleCore() {
    g_core.DestroyModules();
    Core::Delete();
  }
  // Every message as "url | text", oldest first; each must be an internal error.
  std::vector<std::u16string> Messages() {
    std::vector<std::u16string> out;
    MessageConsole* console = GetCoreConsole();
    for (uint32_t i = console->Oldest(); console->Newest() && i <= console->Newest(); ++i) {
      const ConsoleEntry* entry = console->GetEntry(i);
      if (!entry) continue;
      EXPECT_EQ(CONSOLE_SOURCE_INTERNAL, entry->source);
      out.push_back(std::u16string(entry->url.CStr()) + u" | " + entry->message.CStr());
    }
    return out;
  }

 private:
  ConsoleModule module_;
};

// The text as UTF-16 after its byte-order mark, in either order.
std::string Utf16File(std::u16string_view text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    char high = static_cast<char>(unit >> 8);
    char low = static_cast<char>(unit & 0xFF);
    out += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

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

TEST_F(DeviceIniTest, AUserFileThatCannotBeReadIsKeptAsideBeforeItIsWritten) {
  const std::string old_text = "[User Prefs]\nOffline Mode=1\n";
  PutFile(u"\\Profile\\nimbo.ini", old_text);
  PutFile(u"\\Profile\\nimbo damaged.ini", "an earlier copy");
  ConsoleCore core;
  wince::StandIn::InjectFault(wince::Fault::FILE_READ, 30);  // a read fault
  IniFile ini;
  ASSERT_EQ(STATUS_OK, OpenPreferences(&ini));
  EXPECT_FALSE(ini.HasSection("User Prefs"));
  ASSERT_EQ(STATUS_OK, ini.WriteInt("User Prefs", "Scale", 120));
  // No copy can be made: nothing is written.
  wince::StandIn::InjectFault(wince::Fault::FILE_COPY, 30);
  EXPECT_TRUE(ini.Commit().IsError());
  EXPECT_EQ(old_text, Contents(u"\\Profile\\nimbo.ini"));
  EXPECT_EQ("nimbo damaged.ini nimbo.ini", Listing(u"\\Profile"));
  // The copy takes a free name beside the file, and the console says which.
  ASSERT_EQ(STATUS_OK, ini.Commit());
  EXPECT_EQ(old_text, Contents(u"\\Profile\\nimbo damaged (1).ini"));
  EXPECT_EQ("an earlier copy", Contents(u"\\Profile\\nimbo damaged.ini"));
  EXPECT_EQ("Nimbo Preferences version 2.1\r\n\r\n[User Prefs]\r\nScale=120\r\n", Contents(u"\\Profile\\nimbo.ini"));
  EXPECT_EQ(std::vector<std::u16string>{u"\\Profile\\nimbo.ini | The file could not be read whole and was kept as "
                                        u"\"\\Profile\\nimbo damaged (1).ini\" before it was written anew"},
            core.Messages());
  // Once kept, later commits write as usual.
  ASSERT_EQ(STATUS_OK, ini.WriteInt("User Prefs", "Scale", 130));
  ASSERT_EQ(STATUS_OK, ini.Commit());
  EXPECT_EQ("nimbo damaged (1).ini nimbo damaged.ini nimbo.ini", Listing(u"\\Profile"));
}

// A file a Windows editor saved as UTF-16 keeps every preference, in either
// byte order, and is written back as UTF-8 without a copy: it was read whole.
TEST_F(DeviceIniTest, AUtf16FileIsReadInEitherByteOrder) {
  const std::u16string text =
      u"Nimbo Preferences version 2.1\r\n[User Prefs]\r\nHome URL=http://example.com/\u00FC\r\n"
      u"Offline Mode=1\r\n[Mine]\r\nx=\U0001F600\r\n";
  for (bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big endian" : "little endian");
    PutFile(u"\\Profile\\nimbo.ini", Utf16File(text, big_endian));
    ConsoleCore core;
    IniFile ini;
    ASSERT_EQ(STATUS_OK, OpenPreferences(&ini));
    EXPECT_STREQ("http://example.com/\xC3\xBC", ini.GetValue("User Prefs", "Home URL"));
    EXPECT_EQ(1, ini.ReadInt("User Prefs", "Offline Mode", 0));
    EXPECT_STREQ("\xF0\x9F\x98\x80", ini.GetValue("Mine", "x"));
    ASSERT_EQ(STATUS_OK, ini.WriteInt("User Prefs", "Offline Mode", 0));
    ASSERT_EQ(STATUS_OK, ini.Commit());
    EXPECT_EQ(
        "Nimbo Preferences version 2.1\r\n\r\n[User Prefs]\r\nHome URL=http://example.com/\xC3\xBC\r\n"
        "Offline Mode=0\r\n\r\n[Mine]\r\nx=\xF0\x9F\x98\x80\r\n",
        Contents(u"\\Profile\\nimbo.ini"));
    EXPECT_EQ("nimbo.ini", Listing(u"\\Profile"));
    EXPECT_TRUE(core.Messages().empty());
  }
}

// A NUL in a section head used to blank the line, so the keys under it
// joined the section above and turned "Enable Referrer" off there.
TEST_F(DeviceIniTest, ADamagedSectionHeadKeepsItsKeysOutOfOtherSections) {
  using namespace std::string_literals;
  const std::string damaged =
      "Nimbo Preferences version 2.1\n[User Prefs]\nEnable Referrer=1\n[Adv\0nced]\nEnable Referrer=0\n"
      "Offline Mode=1\n[Mine]\nx=y\n"s;
  PutFile(u"\\Profile\\nimbo.ini", damaged);
  ConsoleCore core;
  IniFile ini;
  ASSERT_EQ(STATUS_OK, OpenPreferences(&ini));
  EXPECT_EQ(1, ini.ReadInt("User Prefs", "Enable Referrer", 7));
  EXPECT_FALSE(ini.HasKey("User Prefs", "Offline Mode"));
  EXPECT_STREQ("y", ini.GetValue("Mine", "x"));
  StringVector names;
  ASSERT_EQ(STATUS_OK, ini.GetSectionNames(&names));
  EXPECT_EQ(2, names.Count());
  EXPECT_EQ(std::vector<std::u16string>{u"\\Profile\\nimbo.ini | A damaged section head was dropped, and the "
                                        u"entries under it (line 4, 2 entries)"},
            core.Messages());
  // The user's file is kept as it was before the first write.
  ASSERT_EQ(STATUS_OK, ini.WriteInt("User Prefs", "Scale", 120));
  ASSERT_EQ(STATUS_OK, ini.Commit());
  EXPECT_EQ(damaged, Contents(u"\\Profile\\nimbo damaged.ini"));
  EXPECT_EQ(
      "Nimbo Preferences version 2.1\r\n\r\n[User Prefs]\r\nEnable Referrer=1\r\nScale=120\r\n\r\n"
      "[Mine]\r\nx=y\r\n",
      Contents(u"\\Profile\\nimbo.ini"));
}

// A stray NUL byte (a sector gone bad) costs its own line, not the rest of
// the file; the next commit keeps everything after it, and the file as it
// was beside it.
TEST_F(DeviceIniTest, ANulByteLosesItsLineOnly) {
  using namespace std::string_literals;
  const std::string damaged = "[User Prefs]\nOffline Mode=1\nBroken=a\0b\n[Mine]\nx=y\n"s;
  PutFile(u"\\Profile\\nimbo.ini", damaged);
  ConsoleCore core;
  IniFile ini;
  ASSERT_EQ(STATUS_OK, OpenPreferences(&ini));
  EXPECT_EQ(1, ini.ReadInt("User Prefs", "Offline Mode", 0));
  EXPECT_FALSE(ini.HasKey("User Prefs", "Broken"));
  EXPECT_STREQ("y", ini.GetValue("Mine", "x"));
  EXPECT_EQ(std::vector<std::u16string>{u"\\Profile\\nimbo.ini | A damaged line (it holds a NUL byte) was dropped "
                                        u"(line 3)"},
            core.Messages());
  ASSERT_EQ(STATUS_OK, ini.WriteInt("User Prefs", "Offline Mode", 0));
  ASSERT_EQ(STATUS_OK, ini.Commit());
  EXPECT_EQ("Nimbo Preferences version 2.1\r\n\r\n[User Prefs]\r\nOffline Mode=0\r\n\r\n[Mine]\r\nx=y\r\n",
            Contents(u"\\Profile\\nimbo.ini"));
  EXPECT_EQ(damaged, Contents(u"\\Profile\\nimbo damaged.ini"));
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
