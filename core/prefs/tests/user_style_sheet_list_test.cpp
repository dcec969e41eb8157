// The user style sheets of the folder group: "userstyle.ini" read on first
// use, hostile names kept out, flags written back and told to listeners.
#include "core/prefs/user_style_sheet_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/prefs/folder_pref_group.h"
#include "core/prefs/folder_table.h"

namespace {

// Keeps the low byte of each unit, so it suits ASCII paths and names; null gives an empty string,
// which the null entry of the name table relies on if its message is printed.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

constexpr const char16_t* USERSTYLE_INI = u"\\Profile\\userstyle.ini";

// Every sheet as "path=flag", read inside a recovery frame.
std::vector<std::string> Sheets(FolderPrefGroup* group) {
  std::vector<std::string> out;
  Status status = RecoveryFrame::Run([&] {
    for (int32_t i = 0; i < group->UserStyleSheetCount(); ++i) {
      const CoreFile* file = group->GetUserStyleSheetFile(i);
      out.push_back((file ? Narrow(file->GetFullPath()) : "<none>") + "=" +
                    std::to_string(group->GetUserStyleSheetFlag(i)));
    }
    return STATUS_OK;
  });
  EXPECT_EQ(STATUS_OK, status);
  return out;
}

// The guard in front of the file object, on its own: CoreFile refuses most
// of these too, and neither may rely on the other.
TEST(UserStyleSheetNameTest, OnlyNamesInsideTheFolderAreAcceptable) {
  // A ".." component is refused wherever it stands, even in "dark/../a.css", which would resolve
  // back inside the folder; dots within a longer component, as in "a..b.css" or "...", pass. A
  // colon is refused anywhere, at the start or in the middle.
  struct Case {
    const char16_t* name;
    bool acceptable;
  } cases[] = {
      {u"a.css", true},         {u"dark\\night.css", true}, {u"dark/night.css", true},
      {u"a..b.css", true},      {u".hidden.css", true},     {u"...", true},
      {u"", false},             {nullptr, false},           {u"\\a.css", false},
      {u"/a.css", false},       {u"C:a.css", false},        {u"dark\\C:\\a.css", false},
      {u"..", false},           {u"..\\a.css", false},      {u"dark\\..\\..\\a.css", false},
      {u"dark/../a.css", false}, {u"dark\\..", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.acceptable, UserStyleSheetList::IsAcceptableName(c.name)) << Narrow(c.name);
  }
}

class RecordingFileListener : public FilePrefListener {
 public:
  // The index names the kind of setting that changed, here USER_STYLE_SHEET_FLAGS, and not the
  // sheet, so changes to two different sheets record the same number twice.
  void FilePrefChanged(int32_t index, FolderPrefGroup*) override { changed.push_back(index); }
  std::vector<int32_t> changed;
};

class UserStyleSheetTest : public DeviceFolderFixture {
 protected:
  void SetUp() override {
    DeviceFolderFixture::SetUp();
    resolver_.folders[FOLDER_USER_STYLES] = u"\\Profile\\styles\\user\\";
  }
};

// Each case compares the whole list, so dropped lines and the order of the kept ones are checked
// together. Of the ten lines under "hostile names" eight are dropped; "a..b.css" stays because its
// dots are not a component of their own.
TEST_F(UserStyleSheetTest, TheFileListsSheetsInOrderAndLosesOnlyBadLines) {
  const std::string dir = "\\Profile\\styles\\user\\";
  struct Case {
    const char* name;
    const char* file;  // null: no file
    std::vector<std::string> sheets;
  } cases[] = {
      {"missing file", nullptr, {}},
      {"no section", "Nimbo Preferences version 2.1\r\n[Other]\r\na.css=1\r\n", {}},
      {"order and flags",
       "Nimbo Preferences version 2.1\r\n[User Style Sheets]\r\nzoom.css=1\r\nanchors.css=0\r\ndark\\night.css=1\r\n",
       {dir + "zoom.css=1", dir + "anchors.css=0", dir + "dark\\night.css=1"}},
      {"hostile names",
       "[User Style Sheets]\n..\\evil.css=1\n\\Windows\\win.css=1\n/root.css=1\nC:x.css=1\nsub\\..\\..\\up.css=1\n"
       "sub/../up.css=1\n..=1\n=1\nkept.css=1\na..b.css=0\n",
       {dir + "kept.css=1", dir + "a..b.css=0"}},
      {"bad lines and values; after a broken section head lines belong to none",
       "[User Style Sheets]\nyes.css=yes\ntwo.css=2\nempty.css=\nminus.css=-1\nno equals\n; note.css=1\n"
       "[broken\ngood.css=0\n",
       {}},
      {"a repeated key keeps its place and takes the later flag",
       "[User Style Sheets]\na.css=0\nb.css=1\nA.CSS=1\n",
       {dir + "a.css=1", dir + "b.css=1"}},
      {"a repeated section continues the list; a cut last line still counts",
       "[User Style Sheets]\na.css=1\n[Other]\nx=1\n[user style sheets]\nb.css=0",
       {dir + "a.css=1", dir + "b.css=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's file, so a null file really means a missing one; removing a file
    // that is not there is no error.
    std::filesystem::remove(Host(USERSTYLE_INI));
    if (c.file) PutFile(USERSTYLE_INI, c.file);
    // A fresh group is needed each round, since a group keeps the list after its first read and
    // would answer with the last case's sheets.
    FolderPrefGroup group(nullptr);
    EXPECT_EQ(c.sheets, Sheets(&group));
  }

}

TEST_F(UserStyleSheetTest, OutsideTheListAndWithoutTheFolderThereIsNothing) {
  PutFile(USERSTYLE_INI, "[User Style Sheets]\na.css=1\n");
  FolderPrefGroup group(nullptr);
  // Both results start at values the getters must not answer here, a non-null file and -1, so the
  // checks prove that they were assigned.
  CoreFile placeholder;
  const CoreFile* file = &placeholder;
  int32_t flag = -1;
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] {
              // With one sheet in the file, 1 is the first index past the end and -1 lies below
              // the start; both are answered without raising.
              file = group.GetUserStyleSheetFile(1);
              flag = group.GetUserStyleSheetFlag(-1);
              return STATUS_OK;
            }));
  EXPECT_EQ(nullptr, file);
  EXPECT_EQ(0, flag);

  // A folder that is not known names no file: the sheets are skipped.
  resolver_.folders.erase(FOLDER_USER_STYLES);
  FolderPrefGroup no_folder(nullptr);
  EXPECT_TRUE(Sheets(&no_folder).empty());
  // Without the profile folder there is no list at all.
  resolver_.folders.erase(FOLDER_ID_PROFILE);
  FolderPrefGroup no_profile(nullptr);
  EXPECT_TRUE(Sheets(&no_profile).empty());
}

TEST_F(UserStyleSheetTest, AFlagWrittenSurvivesAReloadAndIsToldToListeners) {
  const std::string dir = "\\Profile\\styles\\user\\";
  PutFile(USERSTYLE_INI,
          "Nimbo Preferences version 2.1\r\n[User Style Sheets]\r\n; mine\r\na.css=1\r\nb.css=0\r\n"
          "bad.css=maybe\r\n[Other]\r\nkeep=this\r\n");
  {
    // The scope ends this group before the file is read back, so the later checks see what was
    // written and not what was held in memory.
    FolderPrefGroup group(nullptr);
    RecordingFileListener listener;
    ASSERT_EQ(STATUS_OK, group.AddFileListener(&listener));
    // The first question may be the write.
    ASSERT_EQ(STATUS_OK, group.SetUserStyleSheetFlag(1, 1));
    ASSERT_EQ(STATUS_OK, group.SetUserStyleSheetFlag(0, 0));
    EXPECT_EQ((std::vector<int32_t>{FolderPrefGroup::USER_STYLE_SHEET_FLAGS, FolderPrefGroup::USER_STYLE_SHEET_FLAGS}),
              listener.changed);
    // No change, and refusals, tell nobody.
    EXPECT_EQ(STATUS_OK, group.SetUserStyleSheetFlag(1, 1));
    // The section has three keys, but "bad.css=maybe" makes no sheet, so index 2 is already past
    // the end.
    EXPECT_EQ(STATUS_OUT_OF_RANGE, group.SetUserStyleSheetFlag(2, 1));
    EXPECT_EQ(STATUS_OUT_OF_RANGE, group.SetUserStyleSheetFlag(-1, 0));
    EXPECT_EQ(STATUS_OUT_OF_RANGE, group.SetUserStyleSheetFlag(0, 2));
    EXPECT_EQ(2u, listener.changed.size());
    EXPECT_EQ((std::vector<std::string>{dir + "a.css=0", dir + "b.css=1"}), Sheets(&group));
    // The listener is declared after the group and so destroyed first; it has to be taken off
    // before that, or the group would keep a dangling pointer.
    group.RemoveFileListener(&listener);
  }
  std::string written = Contents(USERSTYLE_INI);
  EXPECT_NE(std::string::npos, written.find("keep=this")) << written;
  EXPECT_NE(std::string::npos, written.find("; mine")) << written;
  FolderPrefGroup reloaded(nullptr);
  EXPECT_EQ((std::vector<std::string>{dir + "a.css=0", dir + "b.css=1"}), Sheets(&reloaded));
}

TEST_F(UserStyleSheetTest, AFailedCommitKeepsTheFlagAndTheOldFile) {
  // The group takes the source over, so it is not deleted here; the plain pointer serves to steer
  // and inspect it while the group lives.
  MemoryIniSource* source = new MemoryIniSource();
  ASSERT_EQ(STATUS_OK, source->Init("[User Style Sheets]\na.css=1\n"));
  FolderPrefGroup group(nullptr);
  ASSERT_EQ(STATUS_OK, group.SetUserStyleSheetSource(source));
  RecordingFileListener listener;
  ASSERT_EQ(STATUS_OK, group.AddFileListener(&listener));
  source->FailWrites(STATUS_ERROR);
  // The flag changes in memory before the commit is tried, so the error comes back although
  // listeners are told and the new flag is answered; the stored bytes stay as they were.
  EXPECT_EQ(STATUS_ERROR, group.SetUserStyleSheetFlag(0, 0));
  EXPECT_EQ(std::string("[User Style Sheets]\na.css=1\n"), source->Bytes().CStr());
  EXPECT_EQ(std::vector<int32_t>{FolderPrefGroup::USER_STYLE_SHEET_FLAGS}, listener.changed);
  EXPECT_EQ(std::vector<std::string>{"\\Profile\\styles\\user\\a.css=0"}, Sheets(&group));
  // The pending change goes out with the next write.
  source->FailWrites(STATUS_OK);
  // Memory holds 0 by now, so 1 counts as a change and gets as far as the commit.
  ASSERT_EQ(STATUS_OK, group.SetUserStyleSheetFlag(0, 1));
  EXPECT_NE(nullptr, std::strstr(source->Bytes().CStr(), "a.css=1"));
  group.RemoveFileListener(&listener);
  EXPECT_EQ(STATUS_ERROR, group.SetUserStyleSheetSource(nullptr));
}

// Compares through a view instead of Narrow, whose std::string could allocate inside the sweep; a
// null file matches no path.
bool SamePath(const CoreFile* file, const char16_t* path) {
  return file && std::u16string_view(file->GetFullPath()) == path;
}

// Reading the list, then flipping a flag, with each allocation failing in
// turn: -2, nothing leaked, and the next question reads the whole list.
// The checks allocate nothing, so the failure falls only on the list.
TEST_F(UserStyleSheetTest, OutOfMemoryWhileReadingAndWriting) {
  // The third name is refused, so a complete list holds two sheets.
  PutFile(USERSTYLE_INI, "[User Style Sheets]\na.css=1\nsub\\b.css=0\n..\\c.css=1\n");
  uint64_t failures = SweepAllocationFailures([&] {
    FolderPrefGroup group(nullptr);
    // Stays -1 when the count raises, as the assignment is then never reached.
    int32_t count = -1;
    Status status = RecoveryFrame::Run([&] {
      count = group.UserStyleSheetCount();
      return STATUS_OK;
    });
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      EXPECT_EQ(-1, count);
    }
    // The old flag is needed because the file outlives the round: after 0 is flipped to 1 the next
    // round starts from 1, and 1 - before stays a real change that has to be written.
    int32_t before = -1;
    status = RecoveryFrame::Run([&] {
      before = group.GetUserStyleSheetFlag(1);
      return STATUS_OK;
    });
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      return;
    }
    // The file alternates between rounds.
    status = group.SetUserStyleSheetFlag(1, 1 - before);
    // The device's safe write may answer a failure of its own.
    EXPECT_NE(STATUS_OUT_OF_RANGE, status);
    ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] {
                EXPECT_EQ(2, group.UserStyleSheetCount());
                EXPECT_TRUE(SamePath(group.GetUserStyleSheetFile(0), u"\\Profile\\styles\\user\\a.css"));
                EXPECT_TRUE(SamePath(group.GetUserStyleSheetFile(1), u"\\Profile\\styles\\user\\sub\\b.css"));
                EXPECT_EQ(1, group.GetUserStyleSheetFlag(0));
                // A failed commit keeps the new flag; a failed write leaves the old.
                if (status.IsOk()) {
                  // Checked on success alone, as an error does not tell whether the change reached
                  // the list and only missed the file.
                  EXPECT_EQ(1 - before, group.GetUserStyleSheetFlag(1));
                }
                return STATUS_OK;
              }));
  });
  // Guards against a sweep that ends after too few failures, which would let the checks above pass
  // without being exercised.
  EXPECT_GT(failures, 5u);
}

}  // namespace
