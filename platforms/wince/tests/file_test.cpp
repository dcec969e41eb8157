/*
 * Exercises a Win32-style file API whose device paths resolve into a host directory, checking both
 * what the calls report and what is left on the host disk. The tests share the DeviceFixture base,
 * and root_ is the host folder behind the device root. WriteHostFile and ReadHostFile take paths
 * relative to that folder, so a test can set up or inspect files apart from the calls it checks.
 * GetLastError is read before another API call can replace the code. The allocation test repeats
 * whole operations under SweepAllocationFailures and accepts only an untouched or a finished
 * result.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/base/testing/alloc_failure_sweep.h"
#include "wince/file.h"
#include "wince/kernel.h"
#include "wince/testing/device_fixture.h"
#include "wince/version.h"

namespace wince {
namespace {

using FileTest = DeviceFixture;

// CREATE_ALWAYS empties a file that already exists, so a successful call destroys the old content.
// The default share of 0 refuses other opens until the caller closes the handle.
HANDLE OpenForWrite(const char16_t* path, DWORD share = 0) {
  return CreateFileW(path, GENERIC_WRITE, share, nullptr, CREATE_ALWAYS, 0, nullptr);
}

TEST_F(FileTest, DevicePathsMapIntoTheRootWithoutCase) {
  WriteHostFile("Application Data/Nimbo/a.txt", "abc");
  EXPECT_EQ(StandIn::HostPath(u"\\application data\\NIMBO\\A.TXT"), root_ + "/Application Data/Nimbo/a.txt");
  // The first ".." returns to the device root and the other two have nowhere higher to go, so the
  // rest of the path still lands under root_.
  EXPECT_EQ(StandIn::HostPath(u"/Application Data/../../../etc/passwd"), root_ + "/etc/passwd");
  HANDLE file = CreateFileW(u"\\APPLICATION DATA\\nimbo\\a.TXT", GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[8] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(got, 3u);
  EXPECT_STREQ(buffer, "abc");
  CloseHandle(file);
  EXPECT_EQ(GetFileAttributesW(u"\\bad|name"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(FileTest, MissingFilesAndFoldersHaveTheirErrors) {
  EXPECT_EQ(CreateFileW(u"\\none.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing parent folder gives ERROR_PATH_NOT_FOUND, while a missing last component, as above,
  // gives ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(OpenForWrite(u"\\no\\folder.txt"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(CreateDirectoryW(u"\\a\\b", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(CreateDirectoryW(u"\\a", nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"\\A", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST_F(FileTest, ShareModesAndReadOnlyAreEnforced) {
  HANDLE first = OpenForWrite(u"\\s.txt", FILE_SHARE_READ);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // The second writer's own share mode is generous, but the first handle shares reading only, so
  // its write access is refused.
  EXPECT_EQ(OpenForWrite(u"\\s.txt", FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // Sharing is checked both ways: the first handle permits readers, and this open must include
  // FILE_SHARE_WRITE because a writer is already active.
  HANDLE reader =
      CreateFileW(u"\\s.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  // Neither open handle grants FILE_SHARE_DELETE.
  EXPECT_FALSE(DeleteFileW(u"\\s.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // Both handles must be closed before the read-only checks, or a sharing violation could hide the
  // access error.
  CloseHandle(reader);
  CloseHandle(first);
  EXPECT_TRUE(SetFileAttributesW(u"\\s.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(u"\\s.txt"), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(OpenForWrite(u"\\s.txt"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileW(u"\\s.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileTest, InjectedFaultsFailOpenAndWrite) {
  StandIn::InjectFault(Fault::FILE_OPEN, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(OpenForWrite(u"\\f.txt"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // The same open now succeeds, so an injected fault is used up by one failure.
  HANDLE file = OpenForWrite(u"\\f.txt");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  StandIn::InjectFault(Fault::FILE_WRITE, ERROR_DISK_FULL);
  DWORD written = 0;
  EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_TRUE(WriteFile(file, "xy", 2, &written, nullptr));
  // A size of 2, not 3, shows that the failed write added nothing.
  EXPECT_EQ(GetFileSize(file, nullptr), 2u);
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(file, 1, &high, FILE_BEGIN), 1u);
  // The file is cut at the current pointer, so moving to offset 1 shrinks it from 2 bytes to 1.
  EXPECT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(GetFileSize(file, nullptr), 1u);
  CloseHandle(file);
}

TEST_F(FileTest, TempNamesFindAndCopy) {
  CreateDirectoryW(u"\\t", nullptr);
  char16_t name[MAX_PATH];
  // Only the first three characters of the prefix are used, so "nbrlong" gives "nbr". Passing 0 as
  // the number makes the call choose one and create the file, which is why its attributes can be
  // read below.
  ASSERT_NE(GetTempFileNameW(u"\\t", u"nbrlong", 0, name), 0u);
  std::u16string text(name);
  EXPECT_EQ(text.rfind(u"\\t\\nbr", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 4), u".tmp");
  EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetTempFileNameW(u"\\missing", u"nbr", 0, name), 0u);

  WriteHostFile("t/One.DLL", "1");
  WriteHostFile("t/two.dll", "22");
  WriteHostFile("t/three.txt", "333");
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(u"\\T\\*.dll", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // FindFirstFileW already delivers the first match, so it is stored before the loop asks for
  // more.
  std::u16string names = data.cFileName;
  while (FindNextFileW(search, &data)) names += u"," + std::u16string(data.cFileName);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  FindClose(search);
  EXPECT_EQ(names, u"One.DLL,two.dll");
  EXPECT_EQ(FindFirstFileW(u"\\t\\*.exe", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  EXPECT_TRUE(CopyFileW(u"\\t\\three.txt", u"\\t\\copy.txt", FALSE));
  EXPECT_EQ(ReadHostFile("t/copy.txt"), "333");
  EXPECT_FALSE(CopyFileW(u"\\t\\two.dll", u"\\t\\copy.txt", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  // The first path is the one replaced and the second is moved onto it: copy.txt ends up with "22"
  // and two.dll is gone.
  EXPECT_TRUE(DeleteAndRenameFile(u"\\t\\copy.txt", u"\\t\\two.dll"));
  EXPECT_EQ(ReadHostFile("t/copy.txt"), "22");
  EXPECT_FALSE(HostFileExists("t/two.dll"));
}

TEST_F(FileTest, HostLinksAreFilesSoDeletingThemLeavesWhatTheyPointAt) {
  std::string outside = root_ + "-outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  std::ofstream(outside + "/keep.txt") << "kept";
  WriteHostFile("t/plain.txt", "1");
  ASSERT_EQ(symlink(outside.c_str(), (root_ + "/t/link").c_str()), 0);

  WIN32_FIND_DATAW data;
  // The pattern "*.*" must also match names without a dot, such as "link".
  HANDLE search = FindFirstFileW(u"\\t\\*.*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  bool saw_link = false;
  do {
    if (std::u16string(data.cFileName) == u"link") {
      saw_link = true;
      // The link points at a folder but must not be reported as one, or code that deletes trees
      // would descend into it and remove files outside the root.
      EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    }
  } while (FindNextFileW(search, &data));
  FindClose(search);
  EXPECT_TRUE(saw_link);
  DWORD attributes = GetFileAttributesW(u"\\t\\link");
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

  EXPECT_TRUE(DeleteFileW(u"\\t\\link"));
  EXPECT_FALSE(HostFileExists("t/link"));
  EXPECT_EQ(access((outside + "/keep.txt").c_str(), F_OK), 0);
  unlink((outside + "/keep.txt").c_str());
  rmdir(outside.c_str());
}

TEST_F(FileTest, CopyingAFileOntoItselfFailsAndKeepsIt) {
  WriteHostFile("t/self.txt", "keep");
  // The same file is spelled exactly, in another case and through "..", so comparing the path
  // strings alone would not catch all three. Overwriting is allowed here, yet the copy must fail
  // before the target is emptied, because the target is also the source.
  for (const char16_t* target : {u"\\t\\self.txt", u"\\T\\SELF.TXT", u"\\t\\..\\t\\Self.txt"}) {
    EXPECT_FALSE(CopyFileW(u"\\t\\self.txt", target, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadHostFile("t/self.txt"), "keep");
  }
}

// Host file helpers that use no core allocation, for allocation sweeps.
void PutHostFile(const std::string& path, const char* text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  // A fatal assertion leaves only this helper, not the calling test.
  ASSERT_NE(file, nullptr);
  std::fputs(text, file);
  std::fclose(file);
}

// Returns "(none)" for a file that cannot be opened, which keeps it distinct from an empty file's
// "". Otherwise the result points into the caller's buffer and lasts until that buffer is reused.
const char* HostText(const std::string& path, char (&buffer)[16]) {
  buffer[0] = 0;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return "(none)";
  // At most 15 bytes are read, so the terminator always fits: "new" reads 3 bytes and puts the
  // zero at index 3.
  buffer[std::fread(buffer, 1, sizeof buffer - 1, file)] = 0;
  std::fclose(file);
  return buffer;
}

// Names in another case make every lookup scan its folder.
TEST_F(FileTest, OutOfMemoryChangesNothingOrTheWholeStepIsDone) {
  WriteHostFile("t/old.txt", "");
  const std::string target = root_ + "/t/old.txt";
  const std::string source = root_ + "/t/new.txt";
  uint64_t failures = SweepAllocationFailures([&] {
    // Both files are reset on every pass, since an earlier pass may have completed the
    // replacement.
    PutHostFile(target, "old");
    PutHostFile(source, "new");
    const BOOL replaced = DeleteAndRenameFile(u"\\T\\OLD.TXT", u"\\t\\NEW.txt");
    // Saved at once, before the host file calls below can disturb it.
    const DWORD error = GetLastError();
    char buffer[16];
    if (replaced) {
      EXPECT_STREQ(HostText(target, buffer), "new");
      EXPECT_STREQ(HostText(source, buffer), "(none)");
    } else {
      EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY);
      EXPECT_STREQ(HostText(target, buffer), "old");
      EXPECT_STREQ(HostText(source, buffer), "new");
    }
  });
  // Requires at least three failures, so the sweep cannot pass having barely reached into the
  // call.
  EXPECT_GT(failures, 2u);

  failures = SweepAllocationFailures([&] {
    PutHostFile(target, "old");
    HANDLE file = OpenForWrite(u"\\T\\OLD.TXT");
    const DWORD error = GetLastError();
    char buffer[16];
    // Opening with CREATE_ALWAYS truncates, so that step must come after everything that can run
    // out of memory: failure keeps "old", success leaves "".
    if (file == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY);
      EXPECT_STREQ(HostText(target, buffer), "old");
    } else {
      EXPECT_STREQ(HostText(target, buffer), "");
      EXPECT_TRUE(CloseHandle(file));
    }
  });
  EXPECT_GT(failures, 2u);
}

TEST_F(FileTest, VersionStringsComeFromTheSideFile) {
  WriteHostFile("p/np.dll", "");
  WriteHostFile("p/np.dll.version", "[040904E4]\nMIMEType=application/x-test\nProductName=Test\n");
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(u"\\p\\np.dll", &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  // The calls depend on each other in order: the size fixes the block, the block is filled, then
  // it is queried. The block must outlive value, which points into it.
  ASSERT_TRUE(GetFileVersionInfoW(u"\\p\\np.dll", handle, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904E4\\MIMEType", &value, &length));
  EXPECT_EQ(std::u16string(static_cast<char16_t*>(value), length), u"application/x-test");
  // A key absent from the side file makes the query fail rather than return an empty string.
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904E4\\FileExtents", &value, &length));
  EXPECT_EQ(GetFileVersionInfoSizeW(u"\\p\\none.dll", &handle), 0u);
}

}  // namespace
}  // namespace wince
