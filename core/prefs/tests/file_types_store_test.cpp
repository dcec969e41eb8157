// The handlers by MIME type in the preference file, and the list of
// ignored plug-ins of the install group.
#include "core/prefs/file_types_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_groups.h"

namespace {

// Keeps the low byte of each unit, which is exact for the ASCII text used here. Null gives an
// empty string, so a null path can still be printed when a check fails.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

class FileTypesStoreTest : public ::testing::Test {
 protected:
  // Puts a user layer and a global layer under file_ and loads both at once. A null text skips
  // Init for that layer, and Load still has to answer OK. user_ is kept so that a test can look at
  // the bytes after Commit; nothing here deletes it.
  void Open(const char* user, const char* global = nullptr) {
    file_.CreateParts();
    user_ = new MemoryIniSource();
    file_.SetFile(user_);
    if (user) {
      ASSERT_EQ(STATUS_OK, user_->Init(user));
    }
    MemoryIniSource* global_source = new MemoryIniSource();
    file_.SetGlobalFile(global_source);
    if (global) {
      ASSERT_EQ(STATUS_OK, global_source->Init(global));
    }
    ASSERT_EQ(STATUS_OK, file_.Load());
  }

  // Every entry of "File Types" as "key=value".
  std::vector<std::string> Entries(FileTypesStore* store) {
    std::vector<std::string> out;
    UniString key;
    UniString value;
    // True restarts the walk and false asks for the next entry. The loop passes true once, so each
    // call of Entries gives the whole list.
    for (bool first = true; store->ReadFileType(first, &key, &value); first = false) {
      out.push_back(Narrow(key.CStr()) + "=" + Narrow(value.CStr()));
    }
    return out;
  }

  IniFile file_;
  MemoryIniSource* user_ = nullptr;
};

TEST_F(FileTypesStoreTest, IterationRunsThroughTheLayersAndRestarts) {
  Open("[File Types]\r\ntext/html=2,,,,htm,html,|\r\n[File Types Extension]\r\naudio/x-wav=wav,128\r\n",
       "[File Types]\r\naudio/x-wav=6,,\\p\\wav.dll,Wave,wav,|Sound\r\ntext/html=0,,,,,|\r\n");
  FileTypesStore store(&file_);
  // text/html stands in both files but comes out once, with the user file's 2 and not the global
  // 0. audio/x-wav is in the global file alone and is still listed.
  std::vector<std::string> expected = {"audio/x-wav=6,,\\p\\wav.dll,Wave,wav,|Sound", "text/html=2,,,,htm,html,|"};
  EXPECT_EQ(expected, Entries(&store));
  // A second walk starts from the beginning again.
  EXPECT_EQ(expected, Entries(&store));
  UniString value;
  ASSERT_TRUE(store.ReadFileTypeExtension(u"AUDIO/X-WAV", &value));
  EXPECT_EQ("wav,128", Narrow(value.CStr()));
  // The entry for text/html in "File Types" does not answer for the other section.
  EXPECT_FALSE(store.ReadFileTypeExtension(u"text/html", &value));

  // A store without a file behaves as an empty one.
  FileTypesStore empty_store(nullptr);
  UniString key;
  EXPECT_FALSE(empty_store.ReadFileType(true, &key, &value));
}

TEST_F(FileTypesStoreTest, WritesUseTheEntryFormatsAndRefuseShiftingFields) {
  Open("[File Types]\r\nold/type=0,,,,,|\r\n[Other]\r\nx=1\r\n");
  FileTypesStore store(&file_);
  ASSERT_EQ(STATUS_OK, store.ClearFileTypes());
  EXPECT_TRUE(Entries(&store).empty());
  // The value is the number, application, handler file, handler name, extensions, then "|" and the
  // description. Null texts become empty fields, so this gives "2,,,,png,|" with every comma in
  // place.
  ASSERT_EQ(STATUS_OK, store.WriteFileType(u"image/png", 2, nullptr, nullptr, nullptr, u"png", nullptr));
  // The extension list may hold commas of its own, here "swf,spl", because "|" marks its end.
  ASSERT_EQ(STATUS_OK, store.WriteFileType(u"application/x-shockwave-flash", 6, u"\\Windows\\player.exe",
                                   u"\\Plugins\\flash.dll", u"Flash Player", u"swf,spl", u"Flash movie"));
  ASSERT_EQ(STATUS_OK, store.WriteFileTypeExtension(u"application/x-shockwave-flash", u"swf", 128));
  ASSERT_EQ(STATUS_OK, store.WriteFileTypeExtension(u"image/png", nullptr, -1));
  std::vector<std::string> expected = {
      "image/png=2,,,,png,|",
      "application/x-shockwave-flash=6,\\Windows\\player.exe,\\Plugins\\flash.dll,Flash Player,swf,spl,|Flash movie"};
  EXPECT_EQ(expected, Entries(&store));
  EXPECT_STREQ("swf,128", file_.GetValue("File Types Extension", "application/x-shockwave-flash"));
  EXPECT_STREQ(",-1", file_.GetValue("File Types Extension", "image/png"));

  // Texts that would end a field early, move the fields after it or start
  // a line of their own never reach the file.
  struct Case {
    // The fields follow the parameters of WriteFileType without the number. Each row has one bad
    // text and null for the other optional ones, so a wrong status points at that text.
    const uni_char* key;
    const uni_char* application;
    const uni_char* handler_file;
    const uni_char* handler_name;
    const uni_char* extensions;
    const uni_char* description;
    Status status;
  } cases[] = {
      {u"a/b", u"x.exe,\\evil.dll", nullptr, nullptr, nullptr, nullptr, STATUS_BAD_FORMAT},
      {u"a/b", nullptr, u"\"q,r\"", nullptr, nullptr, nullptr, STATUS_BAD_FORMAT},
      {u"a/b", nullptr, nullptr, u"Name,6", nullptr, nullptr, STATUS_BAD_FORMAT},
      {u"a/b", nullptr, nullptr, nullptr, nullptr, u"one|two", STATUS_BAD_FORMAT},
      {u"a/b", nullptr, nullptr, nullptr, u"x\r\n[User Prefs]", nullptr, STATUS_BAD_FORMAT},
      {u"a/b", u"x\nHome URL=y", nullptr, nullptr, nullptr, nullptr, STATUS_BAD_FORMAT},
      {u"a/b]\r\n[User Prefs", nullptr, nullptr, nullptr, nullptr, nullptr, STATUS_BAD_FORMAT},
      {u"a=b", nullptr, nullptr, nullptr, nullptr, nullptr, STATUS_BAD_FORMAT},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, STATUS_BAD_FORMAT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status, store.WriteFileType(c.key, 2, c.application, c.handler_file, c.handler_name, c.extensions,
                                            c.description));
  }
  // In this section a comma parts the name from the number: "swf,7" with 0 would be stored as
  // "swf,7,0" and read back with 7 as the number.
  EXPECT_EQ(STATUS_BAD_FORMAT, store.WriteFileTypeExtension(u"a/b", u"swf,7", 0));
  EXPECT_EQ(STATUS_BAD_FORMAT, store.WriteFileTypeExtension(u"a/b", u"\"", 0));
  EXPECT_EQ(expected, Entries(&store));
  EXPECT_FALSE(file_.HasKey("File Types Extension", "a/b"));

  ASSERT_EQ(STATUS_OK, file_.Commit());
  std::string written = user_->Bytes().CStr();
  // Searching for both lines in one string shows that the new entry directly follows its section
  // line, with nothing of the cleared list between them.
  EXPECT_NE(std::string::npos, written.find("[File Types]\r\nimage/png=2,,,,png,|\r\n"));
  EXPECT_EQ(std::string::npos, written.find("old/type"));
  EXPECT_NE(std::string::npos, written.find("[Other]\r\nx=1"));
}

TEST(FileTypesStoreMemoryTest, OutOfMemoryLeavesTheSectionWhole) {
  // The body runs repeatedly while allocations are made to fail, so each step must accept success
  // or STATUS_NO_MEMORY and nothing else. The count checked at the end shows that failures were
  // really met.
  uint64_t failures = SweepAllocationFailures([] {
    IniFile file;
    Status status = RecoveryFrame::Run([&] {
      file.CreateParts();
      MemoryIniSource* user = new MemoryIniSource();
      file.SetFile(user);
      RaiseIfError(user->Init("[File Types]\nimage/gif=2,,,,gif,|\n"));
      return file.Load();
    });
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      return;
    }
    FileTypesStore store(&file);
    status = store.WriteFileType(u"image/png", 2, nullptr, nullptr, nullptr, u"png", u"PNG image");
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // Saved now because status is reused for the walk below.
    bool written = status.IsOk();
    int32_t count = 0;
    // ReadFileType returns just true or false, so a lack of memory leaves it as a raise, which the
    // frame turns back into a status.
    status = RecoveryFrame::Run([&] {
      UniString key;
      UniString value;
      for (bool first = true; store.ReadFileType(first, &key, &value); first = false) ++count;
      return STATUS_OK;
    });
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      return;
    }
    // A failed write may leave neither a partial image/png entry nor a damaged image/gif one: one
    // entry after a failure, two after a success.
    EXPECT_EQ(written ? 2 : 1, count);
    EXPECT_STREQ("2,,,,gif,|", file.GetValue("File Types", "image/gif"));
  });
  EXPECT_GT(failures, 5u);
}

class PluginIgnoreTest : public DeviceFolderFixture {
 protected:
  void SetUp() override {
    DeviceFolderFixture::SetUp();
    resolver_.folders[FOLDER_PLUGIN_IGNORE] = u"\\Profile\\";
  }
};

TEST_F(PluginIgnoreTest, PluginsListedByPathOrFileNameAreIgnored) {
  // A bare file name matches in any folder, a full path matches that path alone, and case does not
  // count. So \Other\npold.dll is not ignored although \Windows\np\npold.dll is listed. The value
  // 0, the line behind ";" and the entry in [Other] ignore nothing.
  PutFile(u"\\Profile\\plugin-ignore.ini",
          "Nimbo Preferences version 2.1\r\n[Plugins]\r\nnpbad.dll=1\r\n\\Windows\\np\\npold.dll=1\r\n"
          "npkept.dll=0\r\n; npnote.dll=1\r\n[Other]\r\nnpother.dll=1\r\n");
  InstallPrefGroup install;
  struct Case {
    const uni_char* path;
    bool ignored;
  } cases[] = {
      {u"\\Program Files\\Plugins\\npbad.dll", true},
      {u"\\Windows\\NPBAD.DLL", true},
      {u"npbad.dll", true},
      {u"\\windows\\np\\NPOLD.dll", true},
      {u"\\Other\\npold.dll", false},
      {u"\\Windows\\npkept.dll", false},
      {u"\\Windows\\npnote.dll", false},
      {u"\\Windows\\npother.dll", false},
      {u"\\Windows\\npbad.dll.bak", false},
      {u"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so a result that was not assigned fails the
    // check.
    bool ignored = !c.ignored;
    Status status = RecoveryFrame::Run([&] {
      ignored = install.IsPluginIgnored(c.path);
      return STATUS_OK;
    });
    ASSERT_EQ(STATUS_OK, status);
    EXPECT_EQ(c.ignored, ignored) << Narrow(c.path);
  }
}

TEST_F(PluginIgnoreTest, WithoutTheFileOrItsFolderNothingIsIgnored) {
  InstallPrefGroup install;
  bool ignored = true;
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] {
              ignored = install.IsPluginIgnored(u"\\Windows\\npbad.dll");
              return STATUS_OK;
            }));
  EXPECT_FALSE(ignored);

  resolver_.folders.erase(FOLDER_PLUGIN_IGNORE);
  // A second group, so that nothing held by the first can answer for it.
  InstallPrefGroup no_folder;
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] {
              ignored = no_folder.IsPluginIgnored(u"\\Windows\\npbad.dll");
              return STATUS_OK;
            }));
  EXPECT_FALSE(ignored);
}

TEST(PluginIgnoreMemoryTest, AListInMemoryAndOutOfMemory) {
  uint64_t failures = SweepAllocationFailures([] {
    InstallPrefGroup install;
    Status status = RecoveryFrame::Run([&] {
      // The guard owns the source until Release passes it on, so a raise from Init does not leak
      // it.
      LocalGuard<MemoryIniSource> source(new MemoryIniSource());
      RaiseIfError(source->Init("[Plugins]\nnpbad.dll=1\n"));
      return install.SetPluginIgnoreSource(source.Release());
    });
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      return;
    }
    bool ignored = false;
    status = RecoveryFrame::Run([&] {
      ignored = install.IsPluginIgnored(u"\\Plugins\\npbad.dll");
      return STATUS_OK;
    });
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      // A list that could not be read is read again on the next question.
      return;
    }
    EXPECT_TRUE(ignored);
  });
  EXPECT_GT(failures, 2u);
  InstallPrefGroup install;
  // Null is refused with a status of its own, not taken as an empty list.
  EXPECT_EQ(STATUS_ERROR, install.SetPluginIgnoreSource(nullptr));
}

}  // namespace
