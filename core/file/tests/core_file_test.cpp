/*
 * Tests the core file object with its safe-write, memory and archive variants and the folder
 * lister, over a temporary host directory that stands for the device. Most tests put files on the
 * device, work on them through the file object by folder id and name, and then look at the host
 * files directly, so the result does not depend on the code under test. Injected faults and
 * failing allocations cover the paths where an operation breaks off half way. The memory file
 * tests need no device folder.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include <wince/stand_in.h>

#include "core/file/core_file.h"
#include "core/file/core_memory_file.h"
#include "core/file/core_safe_file.h"
#include "core/file/folder_lister.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/file/tests/device_folder_fixture.h"

namespace {

// Null becomes an empty string, because a std::u16string must not be built from a null pointer.
std::u16string Text(const uni_char* text) { return text ? text : u""; }

class CoreFileTest : public DeviceFolderFixture {};

TEST_F(CoreFileTest, NamesStayInsideTheirFolder) {
  // A null path marks a case that is refused. Under a real folder id, parent steps, leading
  // separators and drive letters are refused, while two dots inside a name such as "a..b.txt" are
  // allowed. The two ids that take a path as given do not apply these checks.
  const struct {
    const char16_t* name;
    int32_t folder_id;
    Status status;
    const char16_t* path;
  } cases[] = {
      {u"a.txt", FOLDER_ID_PROFILE, STATUS_OK, u"\\Profile\\a.txt"},
      {u"sub/a..b.txt", FOLDER_ID_PROFILE, STATUS_OK, u"\\Profile\\sub/a..b.txt"},
      {u"x.js", FOLDER_ID_JS_PLUGINS, STATUS_OK, u"\\Profile\\jsplugins\\x.js"},
      {u"..\\secret", FOLDER_ID_PROFILE, STATUS_NOT_ALLOWED, nullptr},
      {u"a\\..\\..\\secret", FOLDER_ID_PROFILE, STATUS_NOT_ALLOWED, nullptr},
      {u"a/..", FOLDER_ID_PROFILE, STATUS_NOT_ALLOWED, nullptr},
      {u"\\Windows\\x", FOLDER_ID_PROFILE, STATUS_NOT_ALLOWED, nullptr},
      {u"/etc/x", FOLDER_ID_PROFILE, STATUS_NOT_ALLOWED, nullptr},
      {u"C:x", FOLDER_ID_PROFILE, STATUS_NOT_ALLOWED, nullptr},
      {u"a.txt", 99, STATUS_FILE_NOT_FOUND, nullptr},
      {u"\\Any\\..\\path", FOLDER_ID_FULL_PATH, STATUS_OK, u"\\Any\\..\\path"},
      {u"\\Any\\path", FOLDER_ID_AS_GIVEN, STATUS_OK, u"\\Any\\path"},
  };
  for (const auto& c : cases) {
    CoreFile file;
    EXPECT_EQ(file.Construct(c.name, c.folder_id), c.status) << Text(c.name).size();
    if (c.path) {
      EXPECT_EQ(Text(file.GetFullPath()), c.path);
    } else {
      // A refused name must leave the object without a platform file, so that later calls cannot
      // reach a wrong path.
      EXPECT_FALSE(file.HasPortFile());
    }
  }
  // Without a resolver an id cannot be turned into a folder, which gives the same status as the
  // unknown id 99.
  SetCoreFolderResolver(nullptr);
  CoreFile file;
  EXPECT_EQ(file.Construct(u"a.txt", FOLDER_ID_PROFILE), STATUS_FILE_NOT_FOUND);
}

// The object is never constructed on a name, so its methods have nothing to pass calls to.
// IsFolder answers -1 here, apart from 0 for a file and 1 for a folder, and deleting succeeds
// because there is nothing to delete.
TEST_F(CoreFileTest, WithoutAPlatformFileEverythingAnswersSafely) {
  CoreFile file;
  EXPECT_FALSE(file.Exists());
  EXPECT_EQ(file.IsFolder(), -1);
  EXPECT_EQ(file.GetModificationTime(), 0u);
  EXPECT_EQ(file.Open(FILE_MODE_READ), STATUS_ERROR);
  EXPECT_EQ(Text(file.GetName()), u"");
  EXPECT_EQ(file.DeleteRecursive(true), STATUS_OK);
}

TEST_F(CoreFileTest, WritesAndReadsBackBytesValuesAndLines) {
  CoreFile file;
  // The folder "data" does not exist in the fresh device root, so the successful open below also
  // shows that missing folders are made.
  ASSERT_TRUE(file.Construct(u"data\\values.bin", FOLDER_ID_PROFILE).IsOk());
  EXPECT_FALSE(file.Exists());
  ASSERT_TRUE(file.Open(FILE_MODE_WRITE).IsOk());
  EXPECT_TRUE(file.WriteBinByte(0xAB).IsOk());
  EXPECT_TRUE(file.WriteBinShort(0x1234).IsOk());
  EXPECT_TRUE(file.WriteBinLong(0xDEADBEEF).IsOk());
  EXPECT_TRUE(file.WriteUtf8Line(u"h\u00e9llo").IsOk());
  EXPECT_TRUE(file.Write("tail", 4).IsOk());
  ASSERT_TRUE(file.Close().IsOk());
  // Values are stored with the high byte first: 0x1234 gives 12 34. The length is 1 + 2 + 4 bytes
  // of values, 7 for the line with its two-byte letter and line feed, and 4 for "tail", 18 in all.
  EXPECT_EQ(Contents(u"\\Profile\\data\\values.bin"),
            std::string("\xAB\x12\x34\xDE\xAD\xBE\xEF" "h\xC3\xA9llo\ntail", 18));

  // Name, time and folder queries work on the closed file too.
  EXPECT_TRUE(file.Exists());
  EXPECT_EQ(file.IsFolder(), 0);
  EXPECT_GT(file.GetModificationTime(), 0u);
  EXPECT_EQ(Text(file.GetName()), u"values.bin");
  UniString folder;
  ASSERT_TRUE(file.GetDirectory(&folder).IsOk());
  EXPECT_EQ(Text(folder.CStr()), u"\\Profile\\data");

  ASSERT_TRUE(file.Open(FILE_MODE_READ).IsOk());
  int64_t length = 0;
  ASSERT_TRUE(file.GetLength(&length).IsOk());
  EXPECT_EQ(length, 18);
  uint8_t byte = 0;
  uint16_t shortValue = 0;
  uint32_t longValue = 0;
  // Values must be read in the order and sizes they were written, since the file holds no marks
  // between them.
  EXPECT_TRUE(file.ReadBinByte(&byte).IsOk());
  EXPECT_TRUE(file.ReadBinShort(&shortValue).IsOk());
  EXPECT_TRUE(file.ReadBinLong(&longValue).IsOk());
  EXPECT_EQ(byte, 0xAB);
  EXPECT_EQ(shortValue, 0x1234);
  EXPECT_EQ(longValue, 0xDEADBEEFu);
  UniString line;
  // ReadLine returns no status but raises its failures, so it has to run inside a recovery frame,
  // which turns a raise into a status.
  ASSERT_TRUE(RecoveryFrame::Run([&] { file.ReadLine(&line); }).IsOk());
  EXPECT_EQ(Text(line.CStr()), u"h\u00e9llo");
  EXPECT_FALSE(file.AtEnd());
  // The line ended at offset 14, so skipping two bytes leaves two. The four-byte read fails and
  // uses them up, which is why the two-byte read after it fails as well.
  ASSERT_TRUE(file.SetPosition(2, FILE_SEEK_CURRENT).IsOk());
  EXPECT_EQ(file.ReadBinLong(&longValue), STATUS_ERROR);  // two bytes left
  EXPECT_EQ(file.ReadBinShort(&shortValue), STATUS_ERROR);
  EXPECT_TRUE(file.AtEnd());

  // Four bytes before the end of 18 is offset 14, where "tail" begins.
  ASSERT_TRUE(file.SetPosition(-4, FILE_SEEK_END).IsOk());
  int64_t position = 0;
  ASSERT_TRUE(file.GetPosition(&position).IsOk());
  EXPECT_EQ(position, 14);
  ASSERT_TRUE(file.SetPosition(1, FILE_SEEK_CURRENT).IsOk());
  char bytes[8] = {};
  int64_t count = 0;
  // From offset 15 three bytes are left. A read of 8 gives those three and still succeeds, so the
  // count tells how much was read, not the status.
  ASSERT_TRUE(file.Read(bytes, sizeof bytes, &count).IsOk());
  EXPECT_EQ(std::string(bytes, count), "ail");
}

// The carriage return before a line feed is dropped, the invalid byte 0xFF becomes U+FFFD, an
// empty line is kept, and the last line needs no line feed.
TEST_F(CoreFileTest, ReadLineDropsCarriageReturnsAndMendsBadUtf8) {
  PutFile(u"\\Profile\\lines.txt", "first\r\nsec\xFFond\n\nlast");
  CoreFile file;
  ASSERT_TRUE(file.Construct(u"lines.txt", FOLDER_ID_PROFILE).IsOk());
  ASSERT_TRUE(file.Open(FILE_MODE_READ).IsOk());
  std::vector<std::u16string> lines;
  ASSERT_TRUE(RecoveryFrame::Run([&] {
                // AtEnd is asked before each read, so the loop ends after "last" without adding an
                // empty line.
                while (!file.AtEnd()) {
                  UniString line;
                  file.ReadLine(&line);
                  lines.push_back(line.CStr());
                }
              }).IsOk());
  EXPECT_EQ(lines, std::vector<std::u16string>({u"first", u"sec\uFFFDond", u"", u"last"}));
  // Reading from a closed file must raise, not give an empty line; the status of the close itself
  // is of no interest here.
  file.Close().Ignore();
  UniString line;
  EXPECT_EQ(RecoveryFrame::Run([&] { file.ReadLine(&line); }), STATUS_ERROR);
}

// A safe file writes to a temporary in the same folder and puts it in place of the target on
// Commit. Until then the target keeps its old contents.
TEST_F(CoreFileTest, SafeWriteReplacesTheTargetOnlyOnCommit) {
  PutFile(u"\\Profile\\prefs.ini", "old contents");
  {
    CoreSafeFile file;
    ASSERT_TRUE(file.Construct(u"prefs.ini", FOLDER_ID_PROFILE).IsOk());
    ASSERT_TRUE(file.Open(FILE_MODE_WRITE).IsOk());
    EXPECT_TRUE(file.IsWritingTemporary());
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // of the temporary's name.
    EXPECT_EQ(Text(file.GetName()).rfind(u"nbr", 0), 0u);
    ASSERT_TRUE(file.Write("new contents", 12).IsOk());
    EXPECT_EQ(Contents(u"\\Profile\\prefs.ini"), "old contents");
    ASSERT_TRUE(file.Commit().IsOk());
    // After the commit the object names the target again and no longer the temporary.
    EXPECT_EQ(Text(file.GetName()), u"prefs.ini");
  }
  EXPECT_EQ(Contents(u"\\Profile\\prefs.ini"), "new contents");
  // Read after the object is gone, so neither the commit nor the destructor may leave a temporary
  // behind.
  EXPECT_EQ(Listing(u"\\Profile"), "prefs.ini");
}

TEST_F(CoreFileTest, SafeWriteKeepsTheOldFileWhenWritingFailsPartWay) {
  PutFile(u"\\Profile\\prefs.ini", "old contents");
  // The first pass leaves the cleaning up to the destructor, the second calls Close first. Both
  // must drop the temporary and keep the target.
  for (bool close_after_failure : {false, true}) {
    CoreSafeFile file;
    ASSERT_TRUE(file.Construct(u"prefs.ini", FOLDER_ID_PROFILE).IsOk());
    ASSERT_TRUE(file.Open(FILE_MODE_WRITE).IsOk());
    ASSERT_TRUE(file.Write("new ", 4).IsOk());
    // Set after the first write, so that the temporary already holds "new " when the failure
    // comes. The fault is used up by one write: the second pass writes "new " again without
    // clearing it.
    wince::StandIn::InjectFault(wince::Fault::FILE_WRITE, 112);  // the disk is full
    EXPECT_EQ(file.Write("contents", 8), STATUS_DISK_FULL);
    // Closing is no commit; neither is the destructor.
    if (close_after_failure) {
      EXPECT_TRUE(file.Close().IsOk());
    }
  }
  // Neither pass may leave the partial text in the target or a temporary in the folder.
  EXPECT_EQ(Contents(u"\\Profile\\prefs.ini"), "old contents");
  EXPECT_EQ(Listing(u"\\Profile"), "prefs.ini");
}

TEST_F(CoreFileTest, SafeWriteKeepsTheOldFileWhenTheReplaceFails) {
  PutFile(u"\\Profile\\prefs.ini", "old contents");
  CoreSafeFile file;
  ASSERT_TRUE(file.Construct(u"prefs.ini", FOLDER_ID_PROFILE).IsOk());
  ASSERT_TRUE(file.Open(FILE_MODE_WRITE).IsOk());
  ASSERT_TRUE(file.Write("new contents", 12).IsOk());
  // The faults are set after the open and the write, which would otherwise fail first. With both
  // opening and copying refused, Commit has no way to put the new contents in place.
  wince::StandIn::InjectFault(wince::Fault::FILE_OPEN, 5, 100);
  wince::StandIn::InjectFault(wince::Fault::FILE_COPY, 5, 100);
  EXPECT_TRUE(file.Commit().IsError());
  // Cleared before the file object is destroyed, so that its destructor runs without injected
  // faults.
  wince::StandIn::ClearFaults();
  EXPECT_EQ(Contents(u"\\Profile\\prefs.ini"), "old contents");
  // The object is still alive here, so it is the failed Commit itself that removed the temporary.
  EXPECT_EQ(Listing(u"\\Profile"), "prefs.ini");
}

TEST_F(CoreFileTest, MakeUniqueFileNameTakesTheFirstFreeNumber) {
  PutFile(u"\\Profile\\page.html", "");
  PutFile(u"\\Profile\\page (1).html", "");
  PutFile(u"\\Profile\\notes", "");
  PutFile(u"\\Profile\\dir.d\\file", "");
  PutFile(u"\\Profile\\.hidden", "");
  // The number goes before the extension: page.html and page (1).html are taken, so the answer is
  // page (2).html. A dot in a folder name or at the start of a file name does not begin an
  // extension, so there the number goes at the end. A free path comes back unchanged.
  const struct {
    const char16_t* path;
    const char16_t* unique;
  } cases[] = {
      {u"\\Profile\\page.html", u"\\Profile\\page (2).html"},
      {u"\\Profile\\notes", u"\\Profile\\notes (1)"},
      {u"\\Profile\\dir.d\\file", u"\\Profile\\dir.d\\file (1)"},
      {u"\\Profile\\.hidden", u"\\Profile\\.hidden (1)"},
      {u"\\Profile\\new.txt", u"\\Profile\\new.txt"},
  };
  for (const auto& c : cases) {
    UniString path;
    ASSERT_TRUE(path.Set(c.path).IsOk());
    EXPECT_TRUE(MakeUniqueFileName(&path).IsOk());
    EXPECT_EQ(Text(path.CStr()), c.unique);
  }
}

// The tree has files at three depths, so the deletion has to work from the inside out: a folder
// can be removed once it is empty.
TEST_F(CoreFileTest, DeleteRecursiveEmptiesFoldersFirst) {
  PutFile(u"\\Profile\\cache\\a.bin", "a");
  PutFile(u"\\Profile\\cache\\sub\\b.bin", "b");
  PutFile(u"\\Profile\\cache\\sub\\deeper\\c.bin", "c");
  PutFile(u"\\Profile\\keep.txt", "k");
  CoreFile folder;
  ASSERT_TRUE(folder.Construct(u"cache", FOLDER_ID_PROFILE).IsOk());
  EXPECT_EQ(folder.IsFolder(), 1);
  // Without the recursive flag a folder with entries is refused and stays as it was.
  EXPECT_TRUE(folder.DeleteRecursive(false).IsError());
  EXPECT_TRUE(folder.Exists());
  EXPECT_TRUE(folder.DeleteRecursive(true).IsOk());
  EXPECT_FALSE(folder.Exists());
  // The file beside the deleted folder must survive.
  EXPECT_EQ(Listing(u"\\Profile"), "keep.txt");
  EXPECT_EQ(folder.DeleteRecursive(true), STATUS_OK);  // nothing there any more

  CoreFile single;
  ASSERT_TRUE(single.Construct(u"keep.txt", FOLDER_ID_PROFILE).IsOk());
  // A plain file needs no recursive flag.
  EXPECT_TRUE(single.DeleteRecursive(false).IsOk());
  EXPECT_FALSE(single.Exists());
}

// The text file fails the pattern and the script outside lies in the parent folder, so neither may
// appear in the list.
TEST_F(CoreFileTest, FolderListerListsOneFolderByPattern) {
  PutFile(u"\\Profile\\jsplugins\\one.js", "");
  PutFile(u"\\Profile\\jsplugins\\two.js", "");
  PutFile(u"\\Profile\\jsplugins\\readme.txt", "");
  PutFile(u"\\Profile\\outside.js", "");
  Own<PortFolderLister> lister = CreateFolderLister(FOLDER_ID_JS_PLUGINS, u"*.js", u"");
  ASSERT_NE(lister, nullptr);
  std::vector<std::u16string> names;
  while (lister->Next()) names.push_back(lister->GetName());
  // The lister promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::u16string>({u"one.js", u"two.js"}));

  // A pattern with a separator, a path that leaves the folder and a null pattern give null before
  // anything is listed.
  EXPECT_EQ(CreateFolderLister(FOLDER_ID_JS_PLUGINS, u"..\\*.js", u""), nullptr);
  EXPECT_EQ(CreateFolderLister(FOLDER_ID_JS_PLUGINS, u"*.js", u".."), nullptr);
  EXPECT_EQ(CreateFolderLister(FOLDER_ID_JS_PLUGINS, nullptr, u""), nullptr);
}

// Notes the paths it is asked for and answers with a memory file of six fixed bytes, so no real
// archive is needed.
class RecordingArchiveFactory : public CoreArchiveFactory {
 public:
  Status CreateArchiveFile(const uni_char* path, Own<PortFile>* file) override {
    paths.push_back(path);
    *file = CoreMemoryFile::Create("zipped", 6, false);
    // Creating the memory file gives null when memory runs out, and that is passed on as a status.
    return *file ? STATUS_OK : STATUS_NO_MEMORY;
  }
  std::vector<std::u16string> paths;
};

TEST_F(CoreFileTest, ArchivePathsGoToTheArchiveFactory) {
  // A path counts as an archive path when a folder part of it ends in an archive extension, in
  // either case, and something follows it. The archive file itself, a folder named just "zip" and
  // the longer ending ".zipper" do not count.
  const struct {
    const char16_t* path;
    bool archive;
  } cases[] = {
      {u"\\Skins\\standard_skin.zip\\button.png", true}, {u"\\W\\App.WGT\\index.html", true},
      {u"\\Skins\\standard_skin.zip", false},           {u"\\Skins\\zip\\x", false},
      {u"\\Skins\\a.zipper\\x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsArchivePath(c.path), c.archive);

  RecordingArchiveFactory factory;
  SetCoreArchiveFactory(&factory);
  CoreFile inside, plain;
  ASSERT_TRUE(inside.Construct(u"\\Skins\\standard_skin.zip\\button.png", FOLDER_ID_FULL_PATH).IsOk());
  ASSERT_TRUE(plain.Construct(u"\\Skins\\standard_skin.zip", FOLDER_ID_FULL_PATH).IsOk());
  // The path of the archive itself did not reach the factory, so it was handled as a plain file.
  EXPECT_EQ(factory.paths, std::vector<std::u16string>({u"\\Skins\\standard_skin.zip\\button.png"}));
  char bytes[8];
  int64_t count = 0;
  // No Open is needed first, because a memory file is open from the start.
  ASSERT_TRUE(inside.Read(bytes, sizeof bytes, &count).IsOk());
  EXPECT_EQ(std::string(bytes, count), "zipped");
}

// Whichever allocation fails, the status must be success or out of memory, and a platform file
// must exist exactly when it is success.
TEST_F(CoreFileTest, OutOfMemoryWhileNamingGivesMinusTwoAndNoFile) {
  SweepAllocationFailures([] {
    CoreFile file;
    const Status status = file.Construct(u"deep\\name.txt", FOLDER_ID_PROFILE);
    EXPECT_TRUE(status.IsOk() || status == STATUS_NO_MEMORY);
    EXPECT_EQ(file.HasPortFile(), status.IsOk());
  });
}

// Reads a small host file without the core allocator, which a sweep may be
// failing.
size_t ReadHostFile(const std::string& path, char* buffer, size_t size) {
  FILE* file = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened reads as zero bytes, which leaves the caller's zeroed buffer an
  // empty string.
  if (!file) return 0;
  const size_t got = std::fread(buffer, 1, size, file);
  std::fclose(file);
  return got;
}

// Runs a whole safe write and then the choice of a unique name in one sweep, so that the failing
// allocation can fall in either part.
TEST_F(CoreFileTest, OutOfMemoryDuringASafeWriteKeepsTheOldFileAndLeavesNoTemporary) {
  PutFile(u"\\Profile\\prefs.ini", "old");
  // Takes the first number, so that the unique name must be "prefs (2).ini". It is also the second
  // of the two entries counted below.
  PutFile(u"\\Profile\\prefs (1).ini", "");
  // The host paths are made before the sweep, because building strings inside it could fail too.
  const std::string target = Host(u"\\Profile\\prefs.ini").string();
  const std::string folder = Host(u"\\Profile").string();
  SweepAllocationFailures([&] {
    Status status;
    {
      // The file lives in an inner block and the status outside it, so the destructor has cleaned
      // up before the folder is examined.
      CoreSafeFile file;
      status = file.Construct(u"prefs.ini", FOLDER_ID_PROFILE);
      if (status.IsOk()) status = file.Open(FILE_MODE_WRITE);
      if (status.IsOk()) status = file.Write("new", 3);
      if (status.IsOk()) status = file.Commit();
    }
    // One byte less than the buffer is read, which keeps a terminator for the string comparisons.
    char contents[8] = {};
    ReadHostFile(target, contents, sizeof contents - 1);
    // A failure reported after the replace landed leaves the new file: the
    // target is always one of the two whole files.
    if (status.IsOk()) {
      EXPECT_STREQ(contents, "new");
    } else {
      EXPECT_TRUE(std::strcmp(contents, "old") == 0 || std::strcmp(contents, "new") == 0) << contents;
    }
    // Counts the names that do not begin with a dot, which leaves out the entries for the folder
    // itself and its parent.
    int entries = 0;
    if (DIR* dir = opendir(folder.c_str())) {
      while (dirent* entry = readdir(dir)) entries += entry->d_name[0] != '.';
      closedir(dir);
    }
    // The two files put there at the start; a third would be a temporary left behind.
    EXPECT_EQ(entries, 2);
    // The next run expects "old" again, so a run that replaced the target puts the old contents
    // back.
    if (std::strcmp(contents, "old") != 0) {
      FILE* reset = std::fopen(target.c_str(), "wb");
      std::fputs("old", reset);
      std::fclose(reset);
    }

    UniString path;
    status = path.Set(u"\\Profile\\prefs.ini");
    if (status.IsOk()) status = MakeUniqueFileName(&path);
    // The name search may run out of memory but may not fail in another way, and when it succeeds
    // its answer must be complete.
    EXPECT_TRUE(status.IsOk() || status == STATUS_NO_MEMORY) << status.Value();
    if (status.IsOk()) {
      EXPECT_EQ(path.Compare(u"\\Profile\\prefs (2).ini"), 0);
    }
  });
}

// A memory file takes part in the same file interface without a platform file: it is open at once,
// can be read and searched, and refuses writes.
TEST(CoreMemoryFileTest, ReadsSeeksAndRefusesWrites) {
  CoreFile file;
  ASSERT_TRUE(file.ConstructOn(CoreMemoryFile::Create("one\r\ntwo", 8, false)).IsOk());
  EXPECT_TRUE(file.IsOpen());
  EXPECT_TRUE(file.Exists());
  int64_t length = 0;
  ASSERT_TRUE(file.GetLength(&length).IsOk());
  EXPECT_EQ(length, 8);
  UniString line;
  ASSERT_TRUE(RecoveryFrame::Run([&] { file.ReadLine(&line); }).IsOk());
  EXPECT_EQ(Text(line.CStr()), u"one");
  ASSERT_TRUE(RecoveryFrame::Run([&] { file.ReadLine(&line); }).IsOk());
  EXPECT_EQ(Text(line.CStr()), u"two");
  EXPECT_TRUE(file.AtEnd());

  // Three bytes before the end of 8 is offset 5, the "t" of "two". Reading two bytes leaves one,
  // so the end is not reached yet.
  EXPECT_TRUE(file.SetPosition(-3, FILE_SEEK_END).IsOk());
  char bytes[8];
  int64_t count = 0;
  ASSERT_TRUE(file.Read(bytes, 2, &count).IsOk());
  EXPECT_EQ(std::string(bytes, count), "tw");
  EXPECT_FALSE(file.AtEnd());
  // Positions outside the data are refused: 9 lies beyond the length of 8, and -1 before the
  // start.
  EXPECT_TRUE(file.SetPosition(9, FILE_SEEK_START).IsError());
  EXPECT_TRUE(file.SetPosition(-1, FILE_SEEK_START).IsError());
  EXPECT_EQ(file.Write("x", 1), STATUS_NOT_ALLOWED);
  EXPECT_EQ(file.Open(FILE_MODE_WRITE), STATUS_NOT_ALLOWED);
  // Opening again for reading is allowed and goes back to the start, although earlier reads had
  // moved the position.
  ASSERT_TRUE(file.Open(FILE_MODE_READ).IsOk());
  int64_t position = -1;
  ASSERT_TRUE(file.GetPosition(&position).IsOk());
  EXPECT_EQ(position, 0);
}

// The whole content of a small memory file.
std::string ReadAll(PortFile* file) {
  // Eight bytes suffice for the contents used here; longer ones would be cut off.
  char bytes[8];
  int64_t count = 0;
  if (file->Read(bytes, sizeof bytes, &count).IsError()) return "<failed>";
  return std::string(bytes, count);
}

// Creates a memory file in both ways, from bytes that stay the caller's and from a block it takes
// over, and checks after each that the bytes in use are back where they began.
TEST(CoreMemoryFileTest, OutOfMemoryGivesNullAndFreesAnOwnedBlock) {
  const uint64_t failures = SweepAllocationFailures([] {
    const size_t in_use = CoreAllocator::BytesInUse();
    bool gave_null = false;
    {
      // The inner block frees this file before the bytes in use are compared.
      Own<CoreMemoryFile> copy = CoreMemoryFile::Create("abc", 3, false);
      gave_null = !copy;
      if (copy) {
        EXPECT_EQ(ReadAll(copy.get()), "abc");
      }
    }
    EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
    // This allocation can be the one that fails, in which case there is no block to hand over.
    void* block = CoreAlloc(4);
    if (block) {
      std::memcpy(block, "wxyz", 4);
      // With true the file becomes the block's owner. The block is not freed here even when the
      // answer is null, as Create has then freed it already.
      Own<CoreMemoryFile> owner = CoreMemoryFile::Create(block, 4, true);
      gave_null = gave_null || !owner;
      if (owner) {
        EXPECT_EQ(ReadAll(owner.get()), "wxyz");
      }
    }
    // Null answers exactly the failed allocations, and a file refused for
    // want of memory has freed the block it was to take over.
    EXPECT_EQ(gave_null || !block, CoreAllocator::InjectedFailureHit());
    EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
  });
  // Shows that the sweep did make allocations fail, so the checks above were not passed for want
  // of a failure.
  EXPECT_GT(failures, 0u);
}

}  // namespace
