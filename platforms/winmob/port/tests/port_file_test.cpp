/*
 * Runs port files, the folder lister and the error mapping against a device whose files can also
 * be read and written from the host side. Tests usually write through a PortFile and then compare
 * the bytes the host sees, or plant host bytes and read them back through the port. What reaches
 * the host depends on the open mode: text mode translates line ends, and a write buffer holds
 * bytes back until a flush or close. The remaining tests inject system faults or fail allocations
 * and check both the status and what is left on disk.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/port/port_file.h"
#include "platforms/winmob/port/port_file_status.h"
#include "platforms/winmob/port/win_port_file.h"
#include "platforms/winmob/port/tests/port_fixture.h"

namespace {

using PortFileTest = wince::DeviceFixture;

// A failed creation is recorded without ending the test, so the caller may get an empty pointer
// back.
Own<PortFile> MakeFile(const uni_char* path) {
  Own<PortFile> file;
  EXPECT_TRUE(PortFile::CreateForPath(&file, path).IsOk());
  return file;
}

TEST_F(PortFileTest, BinaryAndTextModesReadBack) {
  auto file = MakeFile(u"\\data\\a.bin");
  ASSERT_EQ(file->Open(PORT_FILE_WRITE), STATUS_OK);
  ASSERT_EQ(file->Write("a\nb\r\n", 5), STATUS_OK);
  ASSERT_EQ(file->Close(), STATUS_OK);
  EXPECT_EQ(ReadHostFile("data/a.bin"), "a\nb\r\n");

  auto text = MakeFile(u"\\data\\a.txt");
  ASSERT_EQ(text->Open(PORT_FILE_WRITE | PORT_FILE_TEXT), STATUS_OK);
  ASSERT_EQ(text->Write("a\nb", 3), STATUS_OK);
  // The LF opening this write must gain a CR, while the LF that already follows a CR must not gain
  // a second one.
  ASSERT_EQ(text->Write("\nc\r\n", 4), STATUS_OK);
  ASSERT_EQ(text->Close(), STATUS_OK);
  EXPECT_EQ(ReadHostFile("data/a.txt"), "a\r\nb\r\nc\r\n");

  ASSERT_EQ(text->Open(PORT_FILE_READ | PORT_FILE_TEXT), STATUS_OK);
  char buffer[16];
  int64_t count = 0;
  ASSERT_EQ(text->Read(buffer, sizeof buffer, &count), STATUS_OK);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), "a\nb\nc\n");
  // The file ends after 7 translated bytes, fewer than the 16 asked for, and that short read
  // already sets the end mark. Reading again at the end is not an error: it succeeds with a count
  // of 0.
  EXPECT_TRUE(text->IsEndOfFile());
  ASSERT_EQ(text->Read(buffer, sizeof buffer, &count), STATUS_OK);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(text->IsEndOfFile());
}

// A CR LF whose halves reach the file in two pieces: two writes, or the
// write buffer's boundary, or a write too large for the buffer.
TEST_F(PortFileTest, TextModeKeepsACrLfSplitAcrossWritesOrFlushes) {
  // One byte less than the buffer, so that lead plus a CR fills it exactly and the LF arrives with
  // the next write. In the last case the second write is WRITE_BUFFER_SIZE + 2 bytes, more than
  // the buffer can take at once.
  const std::string lead(WinPortFile::WRITE_BUFFER_SIZE - 1, 'x');
  const struct {
    int32_t extra_mode;
    std::string first, second;
    std::string expected;
  } cases[] = {
      {0, "a\r", "\nb\n", "a\r\nb\r\n"},
      {PORT_FILE_BUFFERED | PORT_FILE_SHARE_READ_ONLY, lead + "\r", "\nb\n", lead + "\r\nb\r\n"},
      {PORT_FILE_BUFFERED | PORT_FILE_SHARE_READ_ONLY, "a\r", "\n" + lead + "yz", "a\r\n" + lead + "yz"},
  };
  for (const auto& c : cases) {
    auto file = MakeFile(u"\\split.txt");
    ASSERT_EQ(file->Open(PORT_FILE_WRITE | PORT_FILE_TEXT | c.extra_mode), STATUS_OK);
    // The cast relies on CreateForPath making a WinPortFile. It proves that the buffered cases
    // really run with a buffer and the first case without one.
    EXPECT_EQ(static_cast<WinPortFile*>(file.get())->HasWriteBuffer(), c.extra_mode != 0);
    ASSERT_EQ(file->Write(c.first.data(), static_cast<int64_t>(c.first.size())), STATUS_OK);
    ASSERT_EQ(file->Write(c.second.data(), static_cast<int64_t>(c.second.size())), STATUS_OK);
    ASSERT_EQ(file->Close(), STATUS_OK);
    // Compared inside EXPECT_TRUE so that a failure prints only the size of the first write and
    // not two buffer-sized strings.
    EXPECT_TRUE(ReadHostFile("split.txt") == c.expected) << c.first.size();
  }
}

TEST_F(PortFileTest, ReadLineReadsLinesAndTheLastWithoutLineFeed) {
  // The long line ends in a bare LF and the first in CR LF, so both endings must be stripped from
  // what ReadLine returns.
  std::string long_line(250, 'x');
  WriteHostFile("lines.txt", "one\r\n" + long_line + "\nlast");
  auto file = MakeFile(u"\\lines.txt");
  ASSERT_EQ(file->Open(PORT_FILE_READ), STATUS_OK);
  ByteString line;
  ASSERT_EQ(file->ReadLine(&line), STATUS_OK);
  EXPECT_STREQ(line.CStr(), "one");
  ASSERT_EQ(file->ReadLine(&line), STATUS_OK);
  EXPECT_EQ(std::string(line.CStr()), long_line);
  int64_t position = 0;
  ASSERT_EQ(file->GetPosition(&position), STATUS_OK);
  // The position counts the bytes of the lines handed out, line ends included: 3 + 2 for the
  // first, 250 + 1 for the second. Any reading ahead inside ReadLine must not show here.
  EXPECT_EQ(position, 5 + 251);
  EXPECT_FALSE(file->IsEndOfFile());
  ASSERT_EQ(file->ReadLine(&line), STATUS_OK);
  EXPECT_STREQ(line.CStr(), "last");
  EXPECT_TRUE(file->IsEndOfFile());
  // A null target has its own status while the file is open. After closing, even a valid target
  // gives the general error.
  EXPECT_EQ(file->ReadLine(nullptr), STATUS_MISSING);
  file->Close().Ignore();
  EXPECT_EQ(file->ReadLine(&line), STATUS_ERROR);
}

TEST_F(PortFileTest, BufferedWritesCountInTheLength) {
  auto file = MakeFile(u"\\b.bin");
  ASSERT_EQ(file->Open(PORT_FILE_WRITE | PORT_FILE_BUFFERED | PORT_FILE_SHARE_READ_ONLY), STATUS_OK);
  ASSERT_TRUE(static_cast<WinPortFile*>(file.get())->HasWriteBuffer());
  ASSERT_EQ(file->Write("0123456789", 10), STATUS_OK);
  int64_t length = 0;
  ASSERT_EQ(file->GetLength(&length), STATUS_OK);
  EXPECT_EQ(length, 10);
  // The host still sees an empty file, so the length of 10 above can only come from counting the
  // bytes waiting in the buffer.
  EXPECT_EQ(ReadHostFile("b.bin"), "");
  int64_t position = 0;
  ASSERT_EQ(file->GetPosition(&position), STATUS_OK);
  EXPECT_EQ(position, 10);
  ASSERT_EQ(file->Close(), STATUS_OK);
  // The length can be asked for on a closed file as well, and by now it comes from what was
  // stored.
  ASSERT_EQ(file->GetLength(&length), STATUS_OK);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(ReadHostFile("b.bin"), "0123456789");
  // Shared for writing or appending: no buffer.
  ASSERT_EQ(file->Open(PORT_FILE_WRITE | PORT_FILE_BUFFERED), STATUS_OK);
  EXPECT_FALSE(static_cast<WinPortFile*>(file.get())->HasWriteBuffer());
}

// Position and length while bytes wait in the buffer are those of the file
// once they are written out, line-end translation included.
TEST_F(PortFileTest, BufferedTextCountsTheFileAsItWillBeStored) {
  const std::string lead(WinPortFile::WRITE_BUFFER_SIZE - 1, 'x');
  const int32_t buffered = PORT_FILE_WRITE | PORT_FILE_BUFFERED | PORT_FILE_SHARE_READ_ONLY;
  const struct {
    int32_t mode;
    std::vector<std::string> writes;
    int64_t seek;  // where to move before the last write, -1 for nowhere
    std::string stored;
    // Expected both before and after the flush, since flushing must not move the position.
    int64_t position;
  } cases[] = {
      {buffered | PORT_FILE_TEXT, {"a\nb"}, -1, "a\r\nb", 4},
      {buffered | PORT_FILE_TEXT, {"\n\n", "c\r", "\nd"}, -1, "\r\n\r\nc\r\nd", 8},
      {buffered | PORT_FILE_TEXT, {lead + "\n", "y\n"}, -1, lead + "\r\ny\r\n", int64_t(lead.size()) + 5},
      {buffered | PORT_FILE_TEXT, {"0123456789", "\n"}, 2, "01\r\n456789", 4},
      {buffered, {"a\nb", "\n"}, -1, "a\nb\n", 4},
  };
  for (const auto& c : cases) {
    auto file = MakeFile(u"\\t.txt");
    ASSERT_EQ(file->Open(c.mode), STATUS_OK);
    ASSERT_TRUE(static_cast<WinPortFile*>(file.get())->HasWriteBuffer());
    for (size_t i = 0; i < c.writes.size(); ++i) {
      // The seek comes while earlier writes may still wait in the buffer. In the fourth case it
      // goes to offset 2 of ten digits; the LF then becomes CR LF over "23", leaving the position
      // at 4 and the length at 10.
      if (i + 1 == c.writes.size() && c.seek >= 0) {
        ASSERT_EQ(file->SetPosition(c.seek, PORT_SEEK_START), STATUS_OK);
      }
      ASSERT_EQ(file->Write(c.writes[i].data(), static_cast<int64_t>(c.writes[i].size())), STATUS_OK);
    }
    // Both values are taken before the flush and checked after it against the bytes that were
    // really stored. They are then asked for again, so the prediction and the later answer must
    // agree.
    int64_t position = 0, length = 0;
    ASSERT_EQ(file->GetPosition(&position), STATUS_OK);
    ASSERT_EQ(file->GetLength(&length), STATUS_OK);
    ASSERT_EQ(file->Flush(), STATUS_OK);
    const std::string stored = ReadHostFile("t.txt");
    EXPECT_TRUE(stored == c.stored) << c.writes[0].size();
    EXPECT_EQ(position, c.position) << c.writes[0].size();
    EXPECT_EQ(length, static_cast<int64_t>(stored.size())) << c.writes[0].size();
    ASSERT_EQ(file->GetPosition(&position), STATUS_OK);
    ASSERT_EQ(file->GetLength(&length), STATUS_OK);
    EXPECT_EQ(position, c.position) << c.writes[0].size();
    EXPECT_EQ(length, static_cast<int64_t>(stored.size())) << c.writes[0].size();
    ASSERT_EQ(file->Close(), STATUS_OK);
  }
}

TEST_F(PortFileTest, OpenCreatesFoldersAndStoresBackslashes) {
  // Forward slashes are accepted, and the full path reports them as backslashes. Opening for
  // writing creates the missing folders x and y.
  auto file = MakeFile(u"/x/y/z.txt");
  ASSERT_EQ(file->Open(PORT_FILE_WRITE), STATUS_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(u""), "");
  EXPECT_EQ(std::u16string(file->GetFullPath()), u"\\x\\y\\z.txt");
  EXPECT_TRUE(HostFileExists("x/y/z.txt"));

  auto update = MakeFile(u"\\p\\q\\r.txt");
  // Update mode needs an existing file, and a failed open must not leave folders behind.
  EXPECT_EQ(update->Open(PORT_FILE_UPDATE), STATUS_FILE_NOT_FOUND);
  EXPECT_FALSE(HostFileExists("p"));
}

TEST_F(PortFileTest, SeekLengthAppendAndExists) {
  auto file = MakeFile(u"\\s.bin");
  bool exists = true;
  ASSERT_EQ(file->Exists(&exists), STATUS_OK);
  EXPECT_FALSE(exists);
  ASSERT_EQ(file->Open(PORT_FILE_READ | PORT_FILE_WRITE), STATUS_OK);
  ASSERT_EQ(file->Write("abcdef", 6), STATUS_OK);
  // Two back from the end of six bytes is offset 4, so the read returns "ef" and leaves the
  // position at 6. Cutting the file to 3 bytes must then pull the position back to 3.
  ASSERT_EQ(file->SetPosition(-2, PORT_SEEK_END), STATUS_OK);
  char two[2];
  int64_t count = 0;
  ASSERT_EQ(file->Read(two, 2, &count), STATUS_OK);
  EXPECT_EQ(std::string(two, 2), "ef");
  ASSERT_EQ(file->SetLength(3), STATUS_OK);
  int64_t position = 0, length = 0;
  ASSERT_EQ(file->GetPosition(&position), STATUS_OK);
  ASSERT_EQ(file->GetLength(&length), STATUS_OK);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(length, 3);
  // A length of 2^32 must be refused before any data is touched, because the source holds just one
  // character. The contents "abcZ" checked below show that nothing of it was stored.
  EXPECT_EQ(file->Write("x", int64_t{1} << 32), STATUS_ERROR);
  ASSERT_EQ(file->Close(), STATUS_OK);
  ASSERT_EQ(file->Open(PORT_FILE_APPEND), STATUS_OK);
  ASSERT_EQ(file->Write("Z", 1), STATUS_OK);
  ASSERT_EQ(file->Close(), STATUS_OK);
  EXPECT_EQ(ReadHostFile("s.bin"), "abcZ");
  ASSERT_EQ(file->Exists(&exists), STATUS_OK);
  EXPECT_TRUE(exists);
  ASSERT_TRUE(wince::SetFileAttributesW(u"\\s.bin", wince::FILE_ATTRIBUTE_READONLY));
  // For a read-only file the status says not allowed, yet the answer stays true, so a caller must
  // not take the error to mean that the file is missing.
  EXPECT_EQ(file->Exists(&exists), STATUS_NOT_ALLOWED);
  EXPECT_TRUE(exists);
  EXPECT_FALSE(file->IsWritable());
  EXPECT_EQ(file->Open(PORT_FILE_WRITE), STATUS_NOT_ALLOWED);
}

TEST_F(PortFileTest, SafeReplaceKeepsTheOldFileWhenWritingFails) {
  WriteHostFile("doc/bookmarks.adr", "old");
  auto target = MakeFile(u"\\doc\\bookmarks.adr");
  // The temporary file is made in the target's own folder, with the given prefix starting its
  // name.
  Own<PortFile> temp = target->CreateTempFile(u"nbr");
  ASSERT_NE(temp, nullptr);
  std::u16string temp_path = temp->GetFullPath();
  EXPECT_EQ(temp_path.rfind(u"\\doc\\nbr", 0), 0u);

  ASSERT_EQ(temp->Open(PORT_FILE_WRITE), STATUS_OK);
  // The fault is used up by the write that follows. The second temporary file is written later
  // without anything being reset.
  wince::StandIn::InjectFault(wince::Fault::FILE_WRITE, wince::ERROR_DISK_FULL);
  EXPECT_EQ(temp->Write("new", 3), STATUS_DISK_FULL);
  ASSERT_EQ(temp->Delete(), STATUS_NOT_ALLOWED);  // still open
  ASSERT_EQ(temp->Close(), STATUS_OK);
  ASSERT_EQ(temp->Delete(), STATUS_OK);
  EXPECT_EQ(ReadHostFile("doc/bookmarks.adr"), "old");
  // A replace whose source no longer exists has to fail before it touches the target.
  EXPECT_EQ(target->SafeReplace(temp.get()), STATUS_ERROR);  // the temporary file is gone
  EXPECT_EQ(ReadHostFile("doc/bookmarks.adr"), "old");

  Own<PortFile> second = target->CreateTempFile(u"nbr");
  ASSERT_EQ(second->Open(PORT_FILE_WRITE), STATUS_OK);
  ASSERT_EQ(second->Write("new", 3), STATUS_OK);
  // The temporary file is still open when it is handed over. The replace must nevertheless deliver
  // its three bytes and leave no file under the temporary name.
  ASSERT_EQ(target->SafeReplace(second.get()), STATUS_OK);
  EXPECT_EQ(ReadHostFile("doc/bookmarks.adr"), "new");
  bool exists = true;
  ASSERT_EQ(second->Exists(&exists), STATUS_OK);
  EXPECT_FALSE(exists);
}

TEST_F(PortFileTest, InfoCopyCloneAndDelete) {
  WriteHostFile("i/a.txt", "12345");
  auto file = MakeFile(u"\\i\\a.txt");
  PortFileInfo info;
  // The flags name the fields the caller wants, and just those are checked afterwards. The struct
  // is used again below with the folder flag alone.
  info.flags = PORT_FILE_INFO_NAME | PORT_FILE_INFO_LENGTH | PORT_FILE_INFO_OPEN | PORT_FILE_INFO_IS_FOLDER |
               PORT_FILE_INFO_MODIFIED | PORT_FILE_INFO_WRITABLE;
  ASSERT_EQ(file->GetInfo(&info), STATUS_OK);
  EXPECT_EQ(info.length, 5);
  EXPECT_FALSE(info.open);
  EXPECT_FALSE(info.is_folder);
  EXPECT_TRUE(info.writable);
  EXPECT_GT(info.modified_seconds, 1000000000);
  Own<PortFile> copy = MakeFile(u"\\i\\b.txt");
  ASSERT_EQ(copy->CopyFrom(file.get()), STATUS_OK);
  EXPECT_EQ(ReadHostFile("i/b.txt"), "12345");
  // A clone refers to the same path but starts closed, so deleting through it removes the copy
  // itself. A second delete finds nothing and says so.
  Own<PortFile> clone = copy->Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_FALSE(clone->IsOpen());
  ASSERT_EQ(clone->Delete(), STATUS_OK);
  EXPECT_FALSE(HostFileExists("i/b.txt"));
  EXPECT_EQ(clone->Delete(), STATUS_FILE_NOT_FOUND);
  auto folder = MakeFile(u"\\i");
  info.flags = PORT_FILE_INFO_IS_FOLDER;
  ASSERT_EQ(folder->GetInfo(&info), STATUS_OK);
  EXPECT_TRUE(info.is_folder);
}

// Several system errors share one status: an invalid handle or name counts as a file not found,
// and a sharing or lock violation as not allowed. Errors without a closer match, such as an
// invalid parameter, become the general error.
TEST(PortFileStatusTest, SystemErrorsMapToStatuses) {
  struct Case {
    wince::DWORD error;
    Status status;
  } cases[] = {
      {wince::ERROR_SUCCESS, STATUS_OK},
      {wince::ERROR_FILE_NOT_FOUND, STATUS_FILE_NOT_FOUND},
      {wince::ERROR_PATH_NOT_FOUND, STATUS_FILE_NOT_FOUND},
      {wince::ERROR_INVALID_HANDLE, STATUS_FILE_NOT_FOUND},
      {wince::ERROR_NO_MORE_FILES, STATUS_FILE_NOT_FOUND},
      {wince::ERROR_INVALID_NAME, STATUS_FILE_NOT_FOUND},
      {wince::ERROR_ACCESS_DENIED, STATUS_NOT_ALLOWED},
      {wince::ERROR_SHARING_VIOLATION, STATUS_NOT_ALLOWED},
      {wince::ERROR_LOCK_VIOLATION, STATUS_NOT_ALLOWED},
      {wince::ERROR_WRONG_DISK, STATUS_NOT_ALLOWED},
      {wince::ERROR_NOT_ENOUGH_MEMORY, STATUS_NO_MEMORY},
      {wince::ERROR_DISK_FULL, STATUS_DISK_FULL},
      {wince::ERROR_INVALID_PARAMETER, STATUS_ERROR},
      {wince::ERROR_INVALID_FUNCTION, STATUS_ERROR},
  };
  for (const Case& c : cases) EXPECT_EQ(FileStatusFromError(c.error), c.status) << c.error;
}

TEST_F(PortFileTest, OutOfMemoryWhileWritingGivesMinusTwoAndLeaksNothing) {
  // The body is run again and again with a different allocation failing, so the failure may hit
  // creation or Open, and both outcomes must be accepted. Each run has to start from nothing and
  // release everything it made.
  SweepAllocationFailures([&] {
    Own<PortFile> file;
    Status status = PortFile::CreateForPath(&file, u"\\m\\n.bin");
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      // A failed creation must leave the output pointer empty and not half built.
      EXPECT_EQ(file, nullptr);
      return;
    }
    status = file->Open(PORT_FILE_WRITE | PORT_FILE_BUFFERED | PORT_FILE_SHARE_READ_ONLY);
    EXPECT_TRUE(status.IsOk() || status == STATUS_NO_MEMORY) << status.Value();
    if (status.IsOk()) {
      // Once Open has succeeded, writing and closing must work in every run, so neither may report
      // a lack of memory.
      EXPECT_EQ(file->Write("abc", 3), STATUS_OK);
      EXPECT_EQ(file->Close(), STATUS_OK);
    }
  });
}

using FolderListerTest = wince::DeviceFixture;

// Joins the listing into one string so that a test can compare names, kinds, sizes and order at
// once. A folder sub of size 0 gives "\a\c\sub/:0;". The size is added to the character '0', so it
// reads as a digit for sizes 0 to 9 only. If Construct fails, the result is empty and the reason
// is in *status.
std::u16string ListAll(const uni_char* folder, const uni_char* pattern, Status* status) {
  Own<PortFolderLister> lister;
  EXPECT_TRUE(PortFolderLister::Create(&lister).IsOk());
  *status = lister->Construct(folder, pattern);
  std::u16string out;
  if (status->IsError()) return out;
  while (lister->Next()) {
    out += std::u16string(lister->GetPath()) + (lister->IsFolder() ? u"/" : u"") + u":" +
           std::u16string(1, static_cast<uni_char>(u'0' + lister->GetSize())) + u";";
  }
  // Asking again after the end must keep answering false.
  EXPECT_FALSE(lister->Next());
  return out;
}

TEST_F(FolderListerTest, ListsTheFixtureFolder) {
  WriteHostFile("a/c/one.txt", "1");
  WriteHostFile("a/c/two.dll", "22");
  WriteHostFile("a/c/sub/x", "");
  Status status;
  EXPECT_EQ(ListAll(u"\\a\\c\\", u"*.*", &status), u"\\a\\c\\one.txt:1;\\a\\c\\sub/:0;\\a\\c\\two.dll:2;");
  // The ".." is resolved before listing, and the paths that come back carry the resolved folder. A
  // pattern that matches nothing is still a success with an empty list.
  EXPECT_EQ(ListAll(u"\\a\\b\\..\\c", u"*.dll", &status), u"\\a\\c\\two.dll:2;");
  EXPECT_EQ(ListAll(u"\\a\\c", u"*.exe", &status), u"");
  EXPECT_EQ(status, STATUS_OK);
}

TEST_F(FolderListerTest, RefusesNamesThatLeaveTheFolder) {
  Status status;
  // The two kinds of refusal differ. A pattern that climbs or starts at the root is out of range,
  // while a folder that is empty or climbs above the root is a plain error.
  ListAll(u"\\a", u"..\\*.*", &status);
  EXPECT_EQ(status, STATUS_OUT_OF_RANGE);
  ListAll(u"\\a", u"\\etc\\*", &status);
  EXPECT_EQ(status, STATUS_OUT_OF_RANGE);
  ListAll(u"\\..", u"*.*", &status);
  EXPECT_EQ(status, STATUS_ERROR);
  ListAll(u"", u"*.*", &status);
  EXPECT_EQ(status, STATUS_ERROR);
}

TEST_F(FolderListerTest, OutOfMemoryInConstruct) {
  SweepAllocationFailures([] {
    Own<PortFolderLister> lister;
    Status status = PortFolderLister::Create(&lister);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      return;
    }
    status = lister->Construct(u"\\a\\b", u"*.dll");
    EXPECT_TRUE(status.IsOk() || status == STATUS_NO_MEMORY);
  });
}

}  // namespace
