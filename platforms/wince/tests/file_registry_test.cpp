/*
 * Runs the device's file, version, registry and locale functions against a folder on the host and
 * compares results, error codes and the host files left behind. The fixture supplies the root
 * folder and the host file helpers, and StandIn maps device paths into that root, injects faults
 * and reloads the registry as a restart would. The registry lives in registry.txt under the root:
 * a change is saved before the call returns, a failed save is undone, and a file with unreadable
 * lines is copied aside before it is first replaced. Allocation sweeps repeat some operations
 * while memory runs out at different points, to show that they happen completely or not at all.
 */
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/base/testing/alloc_failure_sweep.h"
#include "wince/file.h"
#include "wince/kernel.h"
#include "wince/locale.h"
#include "wince/registry.h"
#include "wince/testing/device_fixture.h"
#include "wince/version.h"

namespace wince {
namespace {

using FileTest = DeviceFixture;

// CREATE_ALWAYS empties a file that exists, so even opening and closing changes it. With the
// default share of 0 nobody else can open the file until the handle is closed.
HANDLE OpenForWrite(const char16_t* path, DWORD share = 0) {
  return CreateFileW(path, GENERIC_WRITE, share, nullptr, CREATE_ALWAYS, 0, nullptr);
}

TEST_F(FileTest, DevicePathsMapIntoTheRootWithoutCase) {
  WriteHostFile("Application Data/Nimbo/a.txt", "abc");
  // The result carries the spelling found on the host, not the one asked for.
  EXPECT_EQ(StandIn::HostPath(u"\\application data\\NIMBO\\A.TXT"), root_ + "/Application Data/Nimbo/a.txt");
  // Going up stops at the device root: the first .. leaves Application Data, the next two have no
  // effect, and etc/passwd is then looked up below the root. Forward slashes separate names just
  // as backslashes do.
  EXPECT_EQ(StandIn::HostPath(u"/Application Data/../../../etc/passwd"), root_ + "/etc/passwd");
  HANDLE file = CreateFileW(u"\\APPLICATION DATA\\nimbo\\a.TXT", GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[8] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
  // Reading stops at the end of the file, 3 bytes of the 8 asked for. The zeros the buffer began
  // with end the string.
  EXPECT_EQ(got, 3u);
  EXPECT_STREQ(buffer, "abc");
  CloseHandle(file);
  EXPECT_EQ(GetFileAttributesW(u"\\bad|name"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(FileTest, MissingFilesAndFoldersHaveTheirErrors) {
  EXPECT_EQ(CreateFileW(u"\\none.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  // A missing last name gives FILE_NOT_FOUND, while a missing folder on the way gives
  // PATH_NOT_FOUND, even when the call would have created the file.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenForWrite(u"\\no\\folder.txt"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(CreateDirectoryW(u"\\a\\b", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(CreateDirectoryW(u"\\a", nullptr));
  // The same folder in another case already exists, so no second one appears beside it on the
  // host.
  EXPECT_FALSE(CreateDirectoryW(u"\\A", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST_F(FileTest, ShareModesAndReadOnlyAreEnforced) {
  // The first handle writes and lets others only read. What the second writer offers to share does
  // not help, because the first one's mode forbids its access.
  HANDLE first = OpenForWrite(u"\\s.txt", FILE_SHARE_READ);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenForWrite(u"\\s.txt", FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // Sharing must agree both ways: the first handle permits reading, and this one has to permit
  // writing because the first is open for it.
  HANDLE reader =
      CreateFileW(u"\\s.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  // An open handle blocks deletion, so both are closed before the read-only part, where the
  // refusal has another cause and another error.
  EXPECT_FALSE(DeleteFileW(u"\\s.txt"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(reader);
  CloseHandle(first);
  EXPECT_TRUE(SetFileAttributesW(u"\\s.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(u"\\s.txt"), FILE_ATTRIBUTE_READONLY);
  // CREATE_ALWAYS would empty the file, so the read-only attribute must stop the open before
  // anything is cut.
  EXPECT_EQ(OpenForWrite(u"\\s.txt"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileW(u"\\s.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileTest, InjectedFaultsFailOpenAndWrite) {
  // A fault strikes once: the open after it fails with the given error, and the next one goes
  // through.
  StandIn::InjectFault(Fault::FILE_OPEN, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(OpenForWrite(u"\\f.txt"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  HANDLE file = OpenForWrite(u"\\f.txt");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  StandIn::InjectFault(Fault::FILE_WRITE, ERROR_DISK_FULL);
  DWORD written = 0;
  EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_TRUE(WriteFile(file, "xy", 2, &written, nullptr));
  // The failed write added nothing, so the size is 2 and not 3.
  EXPECT_EQ(GetFileSize(file, nullptr), 2u);
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(file, 1, &high, FILE_BEGIN), 1u);
  // The end is set where the file pointer stands: moved to 1, it cuts the two bytes to one.
  EXPECT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(GetFileSize(file, nullptr), 1u);
  CloseHandle(file);
}

TEST_F(FileTest, FreeSpaceIsTheVolumesOfThePathAndATestCanCapIt) {
  WriteHostFile("Storage/a.txt", "abc");
  // A folder on a separate host mount, so that a path under Storage Card can report a different
  // volume from the rest of the device.
  std::filesystem::create_directories("/dev/shm/nimbo-free-space");
  StandIn::MountHostFolder(u"Storage Card", "/dev/shm/nimbo-free-space");
  struct statvfs host_root, host_card;
  ASSERT_EQ(statvfs(root_.c_str(), &host_root), 0);
  ASSERT_EQ(statvfs("/dev/shm", &host_card), 0);
  const struct {
    const char16_t* path;
    // The expected size comes from the host volume the path lands on. A null path stands for the
    // root, and a path may name a file as well as a folder.
    uint64_t total;
  } volumes[] = {{nullptr, uint64_t{host_root.f_blocks} * host_root.f_frsize},
                 {u"\\Storage", uint64_t{host_root.f_blocks} * host_root.f_frsize},
                 {u"\\Storage\\a.txt", uint64_t{host_root.f_blocks} * host_root.f_frsize},
                 {u"\\Storage Card", uint64_t{host_card.f_blocks} * host_card.f_frsize}};
  for (const auto& c : volumes) {
    SCOPED_TRACE(c.path ? std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)) : "null");
    // Starting from 7 rather than 0 helps show that the call really fills in its results.
    ULARGE_INTEGER mine{7}, total{7}, free_bytes{7};
    ASSERT_TRUE(GetDiskFreeSpaceExW(c.path, &mine, &total, &free_bytes));
    EXPECT_EQ(total.QuadPart, c.total);
    // The caller's share can be smaller than the free space, since a host may hold some blocks
    // back, so the two are compared and not required to be equal.
    EXPECT_LE(mine.QuadPart, free_bytes.QuadPart);
    EXPECT_LE(free_bytes.QuadPart, total.QuadPart);
    EXPECT_GT(mine.QuadPart, 0u);
    // The three results are optional, and a caller may leave out all of them.
    EXPECT_TRUE(GetDiskFreeSpaceExW(c.path, nullptr, nullptr, nullptr));
  }
  // A nearly full store reports the cap, never more than the host has.
  StandIn::SetFreeDiskBytes(4096);
  ULARGE_INTEGER mine{}, free_bytes{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\Storage", &mine, nullptr, &free_bytes));
  EXPECT_EQ(mine.QuadPart, 4096u);
  EXPECT_EQ(free_bytes.QuadPart, 4096u);
  // A negative number lifts the cap, and the host's own figure, above 4096, is reported again.
  StandIn::SetFreeDiskBytes(-1);
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\Storage", &mine, nullptr, nullptr));
  EXPECT_GT(mine.QuadPart, 4096u);
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"\\Missing\\folder", &mine, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  StandIn::InjectFault(Fault::DISK_SPACE, ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"\\Storage", &mine, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  StandIn::MountHostFolder(u"Storage Card", "");
  std::filesystem::remove_all("/dev/shm/nimbo-free-space");
}

TEST_F(FileTest, TempNamesFindAndCopy) {
  CreateDirectoryW(u"\\t", nullptr);
  char16_t name[MAX_PATH];
  // Only the first three letters of the prefix are used, so nbrlong gives a name that begins with
  // nbr. The 0 asks for a name to be chosen, and the file is created with it, as the attribute
  // check shows.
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
  // The pattern ignores case in the folder and in the extension, but the names come back as they
  // are on the host. The temporary file and three.txt are in the same folder and must not match.
  HANDLE search = FindFirstFileW(u"\\T\\*.dll", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::u16string names = data.cFileName;
  while (FindNextFileW(search, &data)) names += u"," + std::u16string(data.cFileName);
  // The loop ends on a FALSE that also stands for failure, so the error code is what proves that
  // the listing was complete.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  FindClose(search);
  EXPECT_EQ(names, u"One.DLL,two.dll");
  // A search without a match gives no handle at all, so there is nothing to close.
  EXPECT_EQ(FindFirstFileW(u"\\t\\*.exe", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  EXPECT_TRUE(CopyFileW(u"\\t\\three.txt", u"\\t\\copy.txt", FALSE));
  EXPECT_EQ(ReadHostFile("t/copy.txt"), "333");
  // TRUE forbids overwriting, and copy.txt exists from the copy just made.
  EXPECT_FALSE(CopyFileW(u"\\t\\two.dll", u"\\t\\copy.txt", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  // The first name is the file to be replaced, the second its replacement: copy.txt changes from
  // 333 to 22, and two.dll is gone.
  EXPECT_TRUE(DeleteAndRenameFile(u"\\t\\copy.txt", u"\\t\\two.dll"));
  EXPECT_EQ(ReadHostFile("t/copy.txt"), "22");
  EXPECT_FALSE(HostFileExists("t/two.dll"));
}

TEST_F(FileTest, HostLinksAreFilesSoDeletingThemLeavesWhatTheyPointAt) {
  // This lies beside the root and not in it, so the test removes it itself at the end.
  std::string outside = root_ + "-outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  std::ofstream(outside + "/keep.txt") << "kept";
  WriteHostFile("t/plain.txt", "1");
  ASSERT_EQ(symlink(outside.c_str(), (root_ + "/t/link").c_str()), 0);

  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(u"\\t\\*.*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  bool saw_link = false;
  do {
    if (std::u16string(data.cFileName) == u"link") {
      saw_link = true;
      // Code that clears a folder by stepping into its directories would follow a link reported as
      // one and delete files outside the device. Reported as a file, the link is simply deleted.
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
  // Asked of the host directly, since the device paths cannot reach this file.
  EXPECT_EQ(access((outside + "/keep.txt").c_str(), F_OK), 0);
  unlink((outside + "/keep.txt").c_str());
  rmdir(outside.c_str());
}

// Every name, mode and content below the folder, links unfollowed.
std::string Snapshot(const std::string& folder) {
  // nftw takes a plain function pointer and passes no context, so its callback finds the string
  // through this static. Calls must therefore not overlap.
  static std::string* out;
  std::string text;
  out = &text;
  // FTW_PHYS reports links as links. The line for each entry carries its path, mode and size, so
  // an added, removed or resized file changes the text.
  nftw(folder.c_str(),
       [](const char* path, const struct stat* info, int, struct FTW*) {
         *out += std::string(path) + " " + std::to_string(info->st_mode) + " " +
                 std::to_string(info->st_size) + "\n";
         return 0;
       },
       16, FTW_PHYS);
  return text;
}

// No call reaches through a host link inside the device to what lies
// outside it: through a linked folder the path does not exist, and a link
// itself can be deleted or moved but not opened or changed.
TEST_F(FileTest, NoCallLeavesTheRootThroughAHostLink) {
  const std::string outside = root_ + "-outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((outside + "/empty").c_str(), 0755), 0);
  std::ofstream(outside + "/keep.txt") << "kept";
  std::ofstream(outside + "/target.txt") << "target";
  WriteHostFile("t/plain.txt", "plain");
  ASSERT_EQ(symlink(outside.c_str(), (root_ + "/t/folder").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/target.txt").c_str(), (root_ + "/t/file").c_str()), 0);
  // Taken once the outside folder is complete, so that a later difference can only come from the
  // calls under test.
  const std::string before = Snapshot(outside);

  // Reduces an open to success or failure and closes the handle at once, so that one case leaves
  // no sharing conflict to the next.
  auto open_as = [](const char16_t* path, DWORD access, DWORD creation) {
    HANDLE file = CreateFileW(path, access, 0, nullptr, creation, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    CloseHandle(file);
    return TRUE;
  };
  const struct {
    const char* call;
    std::function<BOOL()> run;
    // A link in the middle of a path gives PATH_NOT_FOUND. A link as the last name gives
    // ACCESS_DENIED when its content or attributes are wanted, ALREADY_EXISTS when a file is moved
    // onto it, and PATH_NOT_FOUND when it is removed as a folder, since it counts as a file.
    DWORD error;
  } cases[] = {
      {"create below", [&] { return open_as(u"\\t\\folder\\new.txt", GENERIC_WRITE, CREATE_ALWAYS); },
       ERROR_PATH_NOT_FOUND},
      {"open below", [&] { return open_as(u"\\t\\Folder\\keep.txt", GENERIC_READ, OPEN_EXISTING); },
       ERROR_PATH_NOT_FOUND},
      {"truncate link", [&] { return open_as(u"\\t\\file", GENERIC_WRITE, CREATE_ALWAYS); }, ERROR_ACCESS_DENIED},
      {"read link", [&] { return open_as(u"\\t\\file", GENERIC_READ, OPEN_EXISTING); }, ERROR_ACCESS_DENIED},
      {"delete below", [] { return DeleteFileW(u"\\t\\folder\\keep.txt"); }, ERROR_PATH_NOT_FOUND},
      {"move from below", [] { return MoveFileW(u"\\t\\folder\\keep.txt", u"\\t\\moved.txt"); },
       ERROR_PATH_NOT_FOUND},
      {"move below", [] { return MoveFileW(u"\\t\\plain.txt", u"\\t\\folder\\plain.txt"); }, ERROR_PATH_NOT_FOUND},
      {"move onto link", [] { return MoveFileW(u"\\t\\plain.txt", u"\\t\\file"); }, ERROR_ALREADY_EXISTS},
      {"copy from link", [] { return CopyFileW(u"\\t\\file", u"\\t\\copy.txt", FALSE); }, ERROR_ACCESS_DENIED},
      {"copy onto link", [] { return CopyFileW(u"\\t\\plain.txt", u"\\t\\file", FALSE); }, ERROR_ACCESS_DENIED},
      {"copy below", [] { return CopyFileW(u"\\t\\plain.txt", u"\\t\\folder\\copy.txt", FALSE); },
       ERROR_PATH_NOT_FOUND},
      {"replace below", [] { return DeleteAndRenameFile(u"\\t\\folder\\keep.txt", u"\\t\\plain.txt"); },
       ERROR_PATH_NOT_FOUND},
      {"attributes of link", [] { return SetFileAttributesW(u"\\t\\file", FILE_ATTRIBUTE_READONLY); },
       ERROR_ACCESS_DENIED},
      {"attributes below",
       [] { return GetFileAttributesW(u"\\t\\folder\\keep.txt") == INVALID_FILE_ATTRIBUTES ? FALSE : TRUE; },
       ERROR_PATH_NOT_FOUND},
      {"folder below", [] { return CreateDirectoryW(u"\\t\\folder\\made", nullptr); }, ERROR_PATH_NOT_FOUND},
      {"remove below", [] { return RemoveDirectoryW(u"\\t\\folder\\empty"); }, ERROR_PATH_NOT_FOUND},
      {"remove link", [] { return RemoveDirectoryW(u"\\t\\folder"); }, ERROR_PATH_NOT_FOUND},
      {"temporary below",
       [] {
         char16_t name[MAX_PATH];
         return GetTempFileNameW(u"\\t\\folder", u"tmp", 0, name) ? TRUE : FALSE;
       },
       ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // Clears the code left by the case before, which is often the same one and would hide a call
    // that sets none.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(c.run()) << c.call;
    EXPECT_EQ(GetLastError(), c.error) << c.call;
    // Comparing after each case names the call that reached outside.
    EXPECT_EQ(Snapshot(outside), before) << c.call;
  }
  // The move, copy and replace cases above used this file as their source or replacement and must
  // have left it alone when they failed.
  EXPECT_EQ(ReadHostFile("t/plain.txt"), "plain");

  // The links themselves are the device's to move and delete.
  EXPECT_TRUE(MoveFileW(u"\\t\\file", u"\\t\\renamed"));
  EXPECT_TRUE(DeleteFileW(u"\\t\\renamed"));
  EXPECT_TRUE(DeleteFileW(u"\\t\\folder"));
  EXPECT_EQ(Snapshot(outside), before);
  // FTW_DEPTH visits what a folder holds before the folder itself, so remove finds each folder
  // empty.
  nftw(outside.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
       FTW_DEPTH | FTW_PHYS);
}

TEST_F(FileTest, CopyingAFileOntoItselfFailsAndKeepsIt) {
  WriteHostFile("t/self.txt", "keep");
  // Three spellings of one file: the same, another case, and a detour through the parent.
  // Overwriting is allowed here, so the refusal must come from recognising the file; opening the
  // target first would have emptied the source.
  for (const char16_t* target : {u"\\t\\self.txt", u"\\T\\SELF.TXT", u"\\t\\..\\t\\Self.txt"}) {
    EXPECT_FALSE(CopyFileW(u"\\t\\self.txt", target, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadHostFile("t/self.txt"), "keep");
  }
}

// Host file helpers that use no core allocation, for allocation sweeps.
void PutHostFile(const std::string& path, const char* text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs(text, file);
  std::fclose(file);
}

// A missing file gives (none), which keeps it apart from an empty one. Otherwise the result points
// into the caller's buffer and holds at most the first 15 bytes.
const char* HostText(const std::string& path, char (&buffer)[16]) {
  buffer[0] = 0;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return "(none)";
  buffer[std::fread(buffer, 1, sizeof buffer - 1, file)] = 0;
  std::fclose(file);
  return buffer;
}

// Names in another case make every lookup scan its folder.
TEST_F(FileTest, OutOfMemoryChangesNothingOrTheWholeStepIsDone) {
  // Also creates the folder, which the plain host helper used in the sweeps does not do.
  WriteHostFile("t/old.txt", "");
  const std::string target = root_ + "/t/old.txt";
  const std::string source = root_ + "/t/new.txt";
  // The sweep runs this body many times, so both files are rebuilt first; a run that succeeded has
  // replaced one and removed the other.
  uint64_t failures = SweepAllocationFailures([&] {
    PutHostFile(target, "old");
    PutHostFile(source, "new");
    const BOOL replaced = DeleteAndRenameFile(u"\\T\\OLD.TXT", u"\\t\\NEW.txt");
    // Read before the host files are looked at, because later calls could change it.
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
  // Guards against a sweep that never made the call fail and so proved nothing.
  EXPECT_GT(failures, 2u);

  failures = SweepAllocationFailures([&] {
    PutHostFile(target, "old");
    HANDLE file = OpenForWrite(u"\\T\\OLD.TXT");
    const DWORD error = GetLastError();
    char buffer[16];
    if (file == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY);
      // Opening would empty the file, so the content may be cut only after the last step that can
      // run out of memory.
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
  // The strings are read from a text file named after the module with .version added. The module
  // itself may be empty.
  WriteHostFile("p/np.dll.version", "[040904E4]\nMIMEType=application/x-test\nProductName=Test\n");
  DWORD handle = 0;
  // Asking for the size comes first, and the block handed to the next call must be that large. The
  // pointers VerQueryValueW returns lead into the block, so it must outlive them.
  DWORD size = GetFileVersionInfoSizeW(u"\\p\\np.dll", &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(u"\\p\\np.dll", handle, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  // The path repeats the text file: the section in brackets, then the key.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904E4\\MIMEType", &value, &length));
  EXPECT_EQ(std::u16string(static_cast<char16_t*>(value), length), u"application/x-test");
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904E4\\FileExtents", &value, &length));
  // Without a module and a text file beside it the size is 0, which is how a caller learns that
  // there is no version data.
  EXPECT_EQ(GetFileVersionInfoSizeW(u"\\p\\none.dll", &handle), 0u);
}

// Zeros inside keys and values: such lines are left out, and nothing reads
// past the block. A zero hidden in an overlong form is no zero but two bad
// bytes.
TEST_F(FileTest, VersionLinesWithZerosAreLeftOutAndTheBlockIsNotOverrun) {
  using namespace std::string_literals;
  struct Case {
    // Built from literals with the s suffix, which keep the zeros inside them; a plain C string
    // would end at the first. In the fourth case the zero spoils the section line, so its K is
    // dropped and must not fall to another section, while K under 5 is still found.
    std::string file;
    const char16_t* found_key;  // a key still found, or null
    const char16_t* found_value;
    const char16_t* missing_key;
  } cases[] = {
      {"[4]\n\0=n"s, nullptr, nullptr, u"\\StringFileInfo\\4\\"},
      {"[4]\nA=1\nB\0=2\nC=3\n"s, u"\\StringFileInfo\\4\\C", u"3",
       u"\\StringFileInfo\\4\\B"},
      {"[4]\nV=a\0b\nW=w\n"s, u"\\StringFileInfo\\4\\w", u"w", u"\\StringFileInfo\\4\\V"},
      {"[4\0]\nK=k\n[5]\nK=five\n"s, u"\\StringFileInfo\\5\\K", u"five",
       u"\\StringFileInfo\\4\\K"},
      {"[4]\nV=a\xC0\x80z\n"s, u"\\StringFileInfo\\4\\V", u"a\uFFFD\uFFFDz", u"\\StringFileInfo\\4\\W"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.size());
    WriteHostFile("p/z.dll.version", c.file);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(u"\\p\\z.dll", &handle);
    ASSERT_GT(size, 0u);
    // Exactly the size asked for, so the sanitizer sees any read past it.
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(u"\\p\\z.dll", handle, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValueW(block.data(), c.missing_key, &value, &length));
    // The first file has a key that is just a zero with the value n. A reader that lost its place
    // there could take that value for a key.
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\4\\n", &value, &length));
    if (c.found_key) {
      ASSERT_TRUE(VerQueryValueW(block.data(), c.found_key, &value, &length));
      EXPECT_EQ(std::u16string(static_cast<char16_t*>(value), length), c.found_value);
      // The length leaves out the terminator, which must still be there for callers that treat the
      // value as a string.
      EXPECT_EQ(static_cast<char16_t*>(value)[length], u'\0');
    }
  }
}

using RegistryTest = DeviceFixture;

TEST_F(RegistryTest, ValuesPersistAcrossARestart) {
  HKEY key;
  DWORD disposition = 0;
  // The leading backslash is accepted and is not part of the name: the key is opened below without
  // it and in another case.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Nimbo\\Timeouts", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            0);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  DWORD sixty = 60;
  EXPECT_EQ(RegSetValueExW(key, u"Backlight", 0, REG_DWORD, reinterpret_cast<BYTE*>(&sixty), 4), 0);
  // Quotes and a line break would end the value early in a line based text file, so they must be
  // escaped on saving and restored on loading.
  const char16_t text[] = u"a \"quoted\"\nline";
  EXPECT_EQ(RegSetValueExW(key, u"Note", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), 0);
  RegCloseKey(key);

  // Throws away the tree in memory, so what follows comes from the file alone.
  StandIn::ReloadRegistry();
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\NIMBO\\timeouts", 0, KEY_READ, &key), 0);
  DWORD type = 0, value = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"BACKLIGHT", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), 0);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 60u);
  char16_t small[4];
  size = sizeof small;
  // Sizes count bytes: the text has 15 characters and a terminator, so it needs 32, and the 8
  // offered are too few. The call then reports the 32, with which a caller can try again.
  EXPECT_EQ(RegQueryValueExW(key, u"Note", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(size, sizeof text);
  char16_t read_back[32];
  size = sizeof read_back;
  EXPECT_EQ(RegQueryValueExW(key, u"Note", nullptr, &type, reinterpret_cast<BYTE*>(read_back), &size), 0);
  EXPECT_EQ(std::u16string(read_back), text);
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nimbo", 0, KEY_READ, &key),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, FixtureTextSeedsTheRegistry) {
  // In the text form sz: starts a string and hex(3): gives raw bytes that come back as REG_BINARY.
  // The reload that follows shows that loading text also writes the file.
  ASSERT_TRUE(StandIn::LoadRegistryText(
      "[HKEY_CLASSES_ROOT\\MIME\\Database\\Content Type\\text/x-a]\n\"CLSID\"=sz:\"{1}\"\n\"Raw\"=hex(3):01,ff\n"));
  StandIn::ReloadRegistry();
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"MIME\\Database\\Content Type\\TEXT/X-A", 0, KEY_READ, &key), 0);
  BYTE raw[2];
  DWORD type = 0, size = 2;
  EXPECT_EQ(RegQueryValueExW(key, u"raw", nullptr, &type, raw, &size), 0);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(raw[1], 0xFF);
  RegCloseKey(key);
  // A bad line is reported and skipped; the lines that parse are kept.
  EXPECT_FALSE(StandIn::LoadRegistryText("[HKEY_NOWHERE\\x]\n\"Lost\"=dword:1\n[HKEY_CURRENT_USER\\K]\n\"Kept\"=dword:2\n"));
  // Loading replaces the tree and does not add to it: the MIME key from above is gone, although
  // this load reported failure.
  EXPECT_EQ(StandIn::RegistryText(), "[HKEY_CURRENT_USER\\K]\n\"Kept\"=dword:2\n");
}

// A user's registry file with lines that cannot be read.
class DamagedRegistryTest : public DeviceFixture {
 protected:
  // The kinds of damage, in order: a value before a key, a number that is none, a string without
  // its end, an unknown root, a key line without its bracket and a bad hex byte. Values below a
  // refused key are lost with it and must not join the key before. Home, Count and Last remain.
  static constexpr const char* DAMAGED =
      "\"Orphan\"=dword:1\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Nimbo]\n"
      "\"Home\"=sz:\"http://home.example/\"\n"
      "\"Broken\"=dword:twelve\n"
      "\"Cut\"=sz:\"no end\n"
      "\"Count\"=dword:3\n"
      "[HKEY_NOWHERE\\Lost]\n"
      "\"UnderABadKey\"=dword:4\n"
      "[HKEY_CURRENT_USER\\Software\\Nimbo\n"
      "\"AlsoUnderABadKey\"=dword:5\n"
      "[HKEY_CURRENT_USER\\Settings]\n"
      "\"Later\"=hex(3):01,zz\n"
      "\"Last\"=dword:6\n";
  // Written in the order the registry saves in, HKEY_CURRENT_USER first and values by name, so it
  // can be compared with RegistryText directly.
  static constexpr const char* READABLE =
      "[HKEY_CURRENT_USER\\Settings]\n\"Last\"=dword:6\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Nimbo]\n\"Count\"=dword:3\n\"Home\"=sz:\"http://home.example/\"\n";

  void SetUp() override {
    DeviceFixture::SetUp();
    WriteHostFile("registry.txt", DAMAGED);
    // An earlier copy set aside. It shows exactly when the registry writes that file, since its
    // text changes only then.
    WriteHostFile("registry.txt.bad", "an older damaged file\n");
    StandIn::ReloadRegistry();
  }

  // Opens the key afresh for each change and returns the first error met. An error from the save
  // comes back through RegSetValueExW.
  static LONG SetNumber(const char16_t* name, DWORD number) {
    HKEY key = nullptr;
    LONG error = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Nimbo", 0, KEY_ALL_ACCESS, &key);
    if (error != 0) return error;
    error = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    RegCloseKey(key);
    return error;
  }
};

TEST_F(DamagedRegistryTest, TheReadableLinesLoadAndTheFileIsKeptBeforeTheFirstSave) {
  EXPECT_EQ(StandIn::RegistryText(), READABLE);
  EXPECT_EQ(ReadHostFile("registry.txt"), DAMAGED);  // loading alone changes nothing
  EXPECT_EQ(ReadHostFile("registry.txt.bad"), "an older damaged file\n");

  // A save that fails keeps the damaged file in place, and the next one still keeps it aside.
  StandIn::InjectFault(Fault::FILE_WRITE, ERROR_DISK_FULL);
  // The copy aside and the new file are both needed for a save, and a failure must not cost the
  // damaged original, which may be the user's only record of those lines.
  EXPECT_EQ(SetNumber(u"Fresh", 7), static_cast<LONG>(ERROR_DISK_FULL));
  EXPECT_EQ(ReadHostFile("registry.txt"), DAMAGED);

  ASSERT_EQ(SetNumber(u"Fresh", 7), 0);
  // The older copy gives way to the file that is about to be replaced.
  EXPECT_EQ(ReadHostFile("registry.txt.bad"), DAMAGED);
  StandIn::ReloadRegistry();
  const std::string saved = StandIn::RegistryText();
  EXPECT_NE(saved.find("\"Fresh\"=dword:7"), std::string::npos);
  // Values that were readable in the damaged file survive the save along with the new one.
  EXPECT_NE(saved.find("\"Home\"=sz:\"http://home.example/\""), std::string::npos);
  EXPECT_EQ(ReadHostFile("registry.txt"), saved);

  // The file is sound now: later saves leave the kept one alone.
  ASSERT_EQ(SetNumber(u"Fresh", 8), 0);
  EXPECT_EQ(ReadHostFile("registry.txt.bad"), DAMAGED);
}

TEST_F(DamagedRegistryTest, ASoundFileIsNeverKeptAside) {
  // Replaces the damaged file with a sound one, so the save below finds nothing worth keeping and
  // the older copy stays.
  ASSERT_TRUE(StandIn::LoadRegistryText(READABLE));
  StandIn::ReloadRegistry();
  ASSERT_EQ(SetNumber(u"Fresh", 7), 0);
  EXPECT_EQ(ReadHostFile("registry.txt.bad"), "an older damaged file\n");
}

TEST_F(RegistryTest, EnumerationWalksValuesAndSubKeysByIndex) {
  // The lines are deliberately out of order: enumeration sorts by name without regard to case,
  // which gives A, b, c and then first, Second.
  ASSERT_TRUE(StandIn::LoadRegistryText(
      "[HKEY_LOCAL_MACHINE\\Walk]\n\"b\"=dword:2\n\"A\"=sz:\"text\"\n\"c\"=hex(3):01,02,03\n"
      "[HKEY_LOCAL_MACHINE\\Walk\\Second]\n[HKEY_LOCAL_MACHINE\\Walk\\first]\n"));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"walk", 0, KEY_READ, &key), 0);

  const struct {
    const char16_t* name;
    DWORD type;
    // In bytes, with the terminator for strings: text takes 5 characters of 2 bytes, which makes
    // 10.
    DWORD size;
  } values[] = {{u"A", REG_SZ, 10}, {u"b", REG_DWORD, 4}, {u"c", REG_BINARY, 3}};
  DWORD index = 0;
  for (const auto& expected : values) {
    char16_t name[8];
    // The name size counts characters, not bytes. It goes in as the room including the terminator
    // and comes out as the length without it, so it must be set again before each call.
    DWORD name_size = 8, type = 0, size = 0;
    ASSERT_EQ(RegEnumValueW(key, index++, name, &name_size, nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(std::u16string(name), expected.name);
    EXPECT_EQ(name_size, 1u);
    EXPECT_EQ(type, expected.type);
    EXPECT_EQ(size, expected.size);
  }
  char16_t name[8];
  DWORD name_size = 8;
  // The index is now 3, one past the last value, which is how a loop learns that it is done.
  EXPECT_EQ(RegEnumValueW(key, index, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_NO_MORE_ITEMS));

  // Too small a buffer for the name, then for the data; then both fit.
  name_size = 1;
  // Room for one character cannot hold A and its terminator. The size is left as it was, so it
  // does not tell how much is needed.
  EXPECT_EQ(RegEnumValueW(key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(name_size, 1u);
  BYTE data[16] = {};
  DWORD type = 0, size = 4;
  name_size = 8;
  EXPECT_EQ(RegEnumValueW(key, 0, name, &name_size, nullptr, &type, data, &size), static_cast<LONG>(ERROR_MORE_DATA));
  // For data, unlike for names, the size needed is reported: 10 against the 4 offered.
  EXPECT_EQ(size, 10u);
  size = sizeof data;
  name_size = 8;
  ASSERT_EQ(RegEnumValueW(key, 0, name, &name_size, nullptr, &type, data, &size), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), u"text");
  // Data without a size gives no limit to write within, so the call is refused.
  EXPECT_EQ(RegEnumValueW(key, 0, name, &name_size, nullptr, &type, data, nullptr),
            static_cast<LONG>(ERROR_INVALID_PARAMETER));

  // Sub-keys keep their spelling; they have no class and no write time.
  const char16_t* keys[] = {u"first", u"Second"};
  for (DWORD i = 0; i < 2; ++i) {
    // The class, its size and the time start with other values, so the zeros checked below must
    // have been written by the call.
    char16_t key_class[4] = {u'x'};
    DWORD class_size = 4;
    FILETIME written{1, 1};
    name_size = 8;
    ASSERT_EQ(RegEnumKeyExW(key, i, name, &name_size, nullptr, key_class, &class_size, &written), 0);
    EXPECT_EQ(std::u16string(name), keys[i]);
    EXPECT_EQ(name_size, std::u16string(keys[i]).size());
    EXPECT_EQ(key_class[0], 0);
    EXPECT_EQ(class_size, 0u);
    EXPECT_EQ(written.dwLowDateTime | written.dwHighDateTime, 0u);
  }
  name_size = 6;  // "Second" needs 7 with its terminator
  EXPECT_EQ(RegEnumKeyExW(key, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(name_size, 6u);
  name_size = 8;
  EXPECT_EQ(RegEnumKeyExW(key, 2, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_NO_MORE_ITEMS));
  RegCloseKey(key);
  // The closed handle is recognised as such and does not reach the key it stood for.
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_INVALID_HANDLE));

  uint64_t failures = SweepAllocationFailures([&] {
    // Loading again inside the sweep makes the registry's own reading of its file meet the
    // failures too.
    StandIn::ReloadRegistry();
    DWORD room = 8;
    // Uses the predefined root because the test's own key is closed. An allocation failure during
    // loading must show up here as an error and not as an empty registry.
    const LONG error = RegEnumKeyExW(HKEY_LOCAL_MACHINE, 0, name, &room, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(error == 0 || error == static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY)) << error;
    if (error == 0) {
      EXPECT_EQ(std::u16string(name), u"Walk");
    }
  });
  EXPECT_GT(failures, 0u);
}

// A depth of 2 below a root R gives the line [R\k\k], so the depth counts the names below the
// root.
std::string DeepKeyLine(const char* root, size_t depth) {
  std::string line = std::string("[") + root;
  for (size_t i = 0; i < depth; ++i) line += "\\k";
  return line + "]\n";
}

// The names of the values under the key, in the order enumeration gives.
std::vector<std::u16string> ValueNames(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD index = 0;; ++index) {
    char16_t name[32];
    DWORD size = 32;
    // Ends at the first error whatever it is, so names must fit in 31 characters for the list to
    // be complete.
    if (RegEnumValueW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) return names;
    names.emplace_back(name, size);
  }
}

// A key deeper than the 512 levels a registry may have is refused with its
// values, as a damaged line; the rest of the file loads, and a key at the
// limit saves and loads again.
TEST_F(RegistryTest, KeysDeeperThanTheLimitAreRefusedAndTheRestLoads) {
  // Tries a key far past the limit, one a single level past it and one exactly at it. Handling the
  // first by calling itself once per level could exhaust the stack.
  const std::string file = DeepKeyLine("HKEY_LOCAL_MACHINE", 200000) + "\"Lost\"=dword:1\n" +
                           DeepKeyLine("HKEY_LOCAL_MACHINE", 513) + "\"AlsoLost\"=dword:2\n" +
                           DeepKeyLine("HKEY_CURRENT_USER", 512) + "\"Deepest\"=dword:3\n" +
                           "[HKEY_CURRENT_USER\\Kept]\n\"Kept\"=dword:4\n";
  WriteHostFile("registry.txt", file);
  StandIn::ReloadRegistry();
  const std::string loaded = StandIn::RegistryText();
  EXPECT_EQ(loaded, DeepKeyLine("HKEY_CURRENT_USER", 512) + "\"Deepest\"=dword:3\n" +
                        "[HKEY_CURRENT_USER\\Kept]\n\"Kept\"=dword:4\n");

  std::u16string path;
  // 511 names, each with its backslash; the k added below makes 512, and k\k makes 513.
  for (int i = 0; i < 511; ++i) path += u"k\\";
  HKEY key;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (path + u"k").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            0);
  RegCloseKey(key);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (path + u"k\\k").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            static_cast<LONG>(ERROR_INVALID_PARAMETER));
  // The handle from the successful call is cleared, so a caller that ignores the error does not go
  // on with a closed key.
  EXPECT_EQ(key, nullptr);
  // The first save kept the damaged file aside whole.
  EXPECT_EQ(ReadHostFile("registry.txt.bad"), file);
  const std::string saved = StandIn::RegistryText();
  StandIn::ReloadRegistry();
  EXPECT_EQ(StandIn::RegistryText(), saved);
  // A key without values gets a line when nothing lies below it, as the new deep key does. The 511
  // keys above it get none, because its path implies them.
  EXPECT_EQ(saved, DeepKeyLine("HKEY_CURRENT_USER", 512) + "\"Deepest\"=dword:3\n" +
                       "[HKEY_CURRENT_USER\\Kept]\n\"Kept\"=dword:4\n" + DeepKeyLine("HKEY_LOCAL_MACHINE", 512));
}

// Values with no data at all, from the file and from callers.
TEST_F(RegistryTest, EmptyDataIsQueriedEnumeratedAndSaved) {
  // hex(1): with nothing after it is a string without even a terminator, so it differs from an
  // empty one and has to be saved in this form again.
  const std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Nimbo]\n\"Client Refresh\"=hex(1):\n\"Empty\"=hex(3):\n";
  WriteHostFile("registry.txt", text);
  StandIn::ReloadRegistry();
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Nimbo", 0, KEY_ALL_ACCESS, &key), 0);
  // A null pointer is accepted together with size 0.
  EXPECT_EQ(RegSetValueExW(key, u"Set", 0, REG_BINARY, nullptr, 0), 0);
  for (const char16_t* name : {u"Client Refresh", u"Empty", u"Set"}) {
    BYTE data[4] = {7};
    DWORD type = 0, size = sizeof data;
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, data, &size), 0);
    EXPECT_EQ(size, 0u);
    // With no data to copy, the caller's buffer keeps what it held. A string read this way has no
    // terminator in it, so callers must go by the size.
    EXPECT_EQ(data[0], 7);
  }
  for (DWORD index = 0; index < 3; ++index) {
    char16_t name[32];
    BYTE data[4];
    DWORD name_size = 32, type = 0, size = sizeof data;
    EXPECT_EQ(RegEnumValueW(key, index, name, &name_size, nullptr, &type, data, &size), 0);
    EXPECT_EQ(size, 0u);
  }
  RegCloseKey(key);
  EXPECT_EQ(ReadHostFile("registry.txt"),
            "[HKEY_LOCAL_MACHINE\\Software\\Nimbo]\n\"Client Refresh\"=hex(1):\n\"Empty\"=hex(3):\n"
            "\"Set\"=hex(3):\n");
}

// A name that is not UTF-8 would be saved with replacement characters, and
// two of them would become one: such lines are refused, and kept in the
// file set aside, each as it was.
TEST_F(RegistryTest, NamesThatAreNotUtf8AreRefusedAndNeverMerge) {
  using namespace std::string_literals;
  // The s suffix applies to the joined literal and keeps the zeros in its last lines. Refused are
  // stray bytes, an overlong form, a surrogate, a code past the last one and a sequence cut short.
  // The euro sign is sound, and so is a replacement character written out as such, which must not
  // be mistaken for a failed conversion.
  const std::string file =
      "[HKEY_CURRENT_USER\\Names]\n"
      "\"a\xff\"=dword:1\n"
      "\"a\xfe\"=dword:2\n"
      "\"overlong\xc0\x80\"=dword:3\n"
      "\"surrogate\xed\xa0\x80\"=dword:4\n"
      "\"beyond\xf4\x90\x80\x80\"=dword:5\n"
      "\"cut\xe2\x82\"=dword:6\n"
      "\"euro\xe2\x82\xac\"=dword:7\n"
      "\"replacement\xef\xbf\xbd\"=dword:8\n"
      "[HKEY_CURRENT_USER\\Names\\b\xff]\n\"UnderBadKey\"=dword:9\n"
      "[HKEY_CURRENT_USER\\Names\\b\xfe]\n\"UnderOtherBadKey\"=dword:10\n"
      // Names holding a zero: no call could open or query them.
      "[HKEY_CURRENT_USER\\Names]\n\"nul\0name\"=dword:11\n"
      "[HKEY_CURRENT_USER\\Names\\c\0d]\n\"UnderNulKey\"=dword:12\n"s;
  WriteHostFile("registry.txt", file);
  StandIn::ReloadRegistry();
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Names", 0, KEY_ALL_ACCESS, &key), 0);
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"euro\u20ac", u"replacement\ufffd"}));
  char16_t name[8];
  DWORD name_size = 8;
  // Both damaged sub-keys are gone, so Names has none left.
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_NO_MORE_ITEMS));
  DWORD one = 1;
  // The first save after loading, and therefore the one that sets the damaged file aside.
  ASSERT_EQ(RegSetValueExW(key, u"Saved", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), 0);
  RegCloseKey(key);
  EXPECT_EQ(ReadHostFile("registry.txt.bad"), file);
  EXPECT_EQ(ReadHostFile("registry.txt"),
            "[HKEY_CURRENT_USER\\Names]\n\"euro\xe2\x82\xac\"=dword:7\n\"replacement\xef\xbf\xbd\"=dword:8\n"
            "\"Saved\"=dword:1\n");
}

// Enumeration steps on from the last index asked, but any order of indexes
// and any change in between still gives the entry at that index.
TEST_F(RegistryTest, EnumerationByIndexFollowsChangesAndAnyOrder) {
  ASSERT_TRUE(StandIn::LoadRegistryText(
      "[HKEY_LOCAL_MACHINE\\A]\n\"a0\"=dword:0\n\"a1\"=dword:1\n\"a2\"=dword:2\n\"a3\"=dword:3\n"
      "[HKEY_LOCAL_MACHINE\\B]\n\"b0\"=dword:0\n\"b1\"=dword:1\n"));
  HKEY a, b;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, KEY_ALL_ACCESS, &a), 0);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"B", 0, KEY_ALL_ACCESS, &b), 0);
  // Gives none for an error, so an index past the end can stand in the table like a name.
  auto name_at = [](HKEY key, DWORD index) {
    char16_t name[8];
    DWORD size = 8;
    const LONG error = RegEnumValueW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    return error == 0 ? std::u16string(name, size) : u"none";
  };
  // Steps forward, back and past the end, and switches between two keys, so a position remembered
  // for one key or index must not be used for another.
  const struct {
    HKEY* key;
    DWORD index;
    const char16_t* name;
  } steps[] = {{&a, 2, u"a2"}, {&a, 3, u"a3"}, {&a, 1, u"a1"}, {&b, 1, u"b1"}, {&a, 2, u"a2"},
               {&a, 4, u"none"}, {&a, 0, u"a0"}, {&b, 0, u"b0"}, {&a, 3, u"a3"}};
  for (const auto& step : steps) EXPECT_EQ(name_at(*step.key, step.index), step.name) << step.index;

  EXPECT_EQ(name_at(a, 1), u"a1");
  ASSERT_EQ(RegDeleteValueW(a, u"a1"), 0);
  // The remembered position was at a1 itself, which is now deleted; index 1 has to give the value
  // that moved up.
  EXPECT_EQ(name_at(a, 1), u"a2");
  DWORD zero = 0;
  // Sorts between a0 and a2, ahead of the position last asked for, and so shifts the indexes after
  // it.
  ASSERT_EQ(RegSetValueExW(a, u"a15", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4), 0);
  EXPECT_EQ(ValueNames(a), (std::vector<std::u16string>{u"a0", u"a15", u"a2", u"a3"}));
  // A deleted key and one made again in its place start afresh.
  EXPECT_EQ(name_at(b, 1), u"b1");
  RegCloseKey(b);
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"B"), 0);
  DWORD disposition;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &b, &disposition), 0);
  // The new key has the old one's name but no values. A position kept from the old key would lead
  // to an entry that no longer exists.
  EXPECT_EQ(name_at(b, 1), u"none");
  EXPECT_EQ(name_at(b, 0), u"none");
  RegCloseKey(a);
  RegCloseKey(b);
}

// The registry changes a failed save must take back, on a seeded tree.
class RegistrySaveTest : public DeviceFixture {
 protected:
  static constexpr const char* SEED =
      "[HKEY_LOCAL_MACHINE\\Software\\Nimbo]\n\"Old\"=sz:\"kept\"\n\"Count\"=dword:5\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Nimbo\\Sub\\Deep]\n\"X\"=dword:1\n";

  struct Change {
    // Names the change in failure messages. The function beside it is a plain pointer, so the
    // lambdas in the table cannot capture and get the open key as their argument.
    const char* name;
    LONG (*run)(HKEY nimbo);
  };

  static LONG SetDword(HKEY key, const char16_t* name, DWORD number) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  }

  static LONG CreateNested(HKEY nimbo) {
    // Not null at the start, so the check on failure shows that the call cleared it.
    HKEY created = reinterpret_cast<HKEY>(uintptr_t{1});
    DWORD disposition = 0;
    // One call makes three keys, so undoing it has to remove all three and not only the last.
    LONG error = RegCreateKeyExW(nimbo, u"New\\Deeper\\Deepest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &created, &disposition);
    if (error != 0) {
      EXPECT_EQ(created, nullptr);
      return error;
    }
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(created), 0);
    return error;
  }

  static const std::vector<Change>& Changes() {
    // One change of each kind. OLD and count differ in case from the seed and must hit its values;
    // the replacement also turns a string into a number, so the old type has to come back with the
    // old data. Sub is deleted together with Deep below it.
    static const std::vector<Change> changes = {
        {"set a new value", [](HKEY nimbo) { return SetDword(nimbo, u"Fresh", 7); }},
        {"replace a value", [](HKEY nimbo) { return SetDword(nimbo, u"OLD", 9); }},
        {"delete a value", [](HKEY nimbo) { return RegDeleteValueW(nimbo, u"count"); }},
        {"create nested keys", CreateNested},
        {"delete a key", [](HKEY nimbo) { return RegDeleteKeyW(nimbo, u"Sub"); }},
    };
    return changes;
  }

  void SetUp() override {
    DeviceFixture::SetUp();
    ASSERT_TRUE(StandIn::LoadRegistryText(SEED));
    // Taken from the registry and not from SEED, because saving puts the values in order, with
    // Count before Old.
    seeded_ = StandIn::RegistryText();
    // Kept open for the whole test, through reloads and reseeding, so the tests also rely on an
    // open handle still finding its key after the tree has been replaced.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Nimbo", 0, KEY_ALL_ACCESS, &nimbo_), 0);
  }
  void TearDown() override {
    RegCloseKey(nimbo_);
    DeviceFixture::TearDown();
  }

  // What the tree is after the change succeeds; the seed is back afterwards.
  std::string TextAfter(const Change& change) {
    // The change must succeed and alter the text; otherwise comparing with the seed after a
    // failure would prove nothing.
    EXPECT_EQ(change.run(nimbo_), 0) << change.name;
    std::string after = StandIn::RegistryText();
    EXPECT_NE(after, seeded_) << change.name;
    EXPECT_TRUE(StandIn::LoadRegistryText(SEED));
    return after;
  }

  HKEY nimbo_ = nullptr;
  std::string seeded_;
};

TEST_F(RegistrySaveTest, AFailedSaveTakesTheChangeBackAndKeepsTheFile) {
  const struct {
    Fault point;
    // Opening and writing fail at different stages of a save, and each must come back as the
    // result of the registry call.
    DWORD error;
  } faults[] = {{Fault::FILE_OPEN, ERROR_ACCESS_DENIED}, {Fault::FILE_WRITE, ERROR_DISK_FULL}};
  for (const Change& change : Changes()) {
    const std::string after = TextAfter(change);
    for (const auto& fault : faults) {
      const std::string file = ReadHostFile("registry.txt");
      StandIn::InjectFault(fault.point, fault.error);
      // The registry functions report through their return value. A code unrelated to the fault is
      // set first to show that the failed save does not disturb the last error.
      SetLastError(ERROR_FILE_EXISTS);
      EXPECT_EQ(change.run(nimbo_), static_cast<LONG>(fault.error)) << change.name;
      EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS) << change.name;
      EXPECT_EQ(StandIn::RegistryText(), seeded_) << change.name;
      EXPECT_EQ(ReadHostFile("registry.txt"), file) << change.name;
      // A save goes through this second file, and a failed one must not leave it behind.
      EXPECT_FALSE(HostFileExists("registry.txt.new")) << change.name;
      StandIn::ReloadRegistry();
      // Reloading shows that the file agrees with the tree, so the change does not reappear after
      // a restart.
      EXPECT_EQ(StandIn::RegistryText(), seeded_) << change.name;
    }
    // The fault has been used up, and the same change now succeeds, so the undo left the tree fit
    // for use.
    EXPECT_EQ(change.run(nimbo_), 0) << change.name;
    StandIn::ReloadRegistry();
    EXPECT_EQ(StandIn::RegistryText(), after) << change.name;
    ASSERT_TRUE(StandIn::LoadRegistryText(SEED));
  }
}

// Each run reloads the file, as after a restart, so running out of memory
// while loading it is swept too.
TEST_F(RegistrySaveTest, OutOfMemoryLeavesTreeAndFileAsTheyWere) {
  for (const Change& change : Changes()) {
    const std::string after = TextAfter(change);
    // Read after TextAfter has put the seed back, so it is the file each run of the sweep starts
    // from.
    const std::string file = ReadHostFile("registry.txt");
    uint64_t failures = SweepAllocationFailures([&] {
      StandIn::ReloadRegistry();
      const LONG error = change.run(nimbo_);
      // Allocations after the change are not part of the sweep.
      if (!CoreAllocator::InjectedFailureHit()) CoreAllocator::FailNthAllocation(0);
      if (error == 0) {
        EXPECT_EQ(StandIn::RegistryText(), after) << change.name;
        // Success has to mean saved: the reloaded file must give the same text as the tree in
        // memory.
        StandIn::ReloadRegistry();
        EXPECT_EQ(StandIn::RegistryText(), after) << change.name;
        // Puts the seed back for the next run. After a failure this is not needed, since tree and
        // file are then unchanged.
        EXPECT_TRUE(StandIn::LoadRegistryText(SEED));
      } else {
        EXPECT_EQ(error, static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY)) << change.name;
        EXPECT_EQ(StandIn::RegistryText(), seeded_) << change.name;
        EXPECT_EQ(ReadHostFile("registry.txt"), file) << change.name;
      }
    });
    // A lower bound, so that the sweep is known to have failed inside the change and the load
    // several times.
    EXPECT_GT(failures, 5u) << change.name;
  }
}

TEST(LocaleTest, NumberFormattingAndCollation) {
  StandIn::Reset();
  // The casts are needed because the structure holds pointers to writable text. The 1 after the
  // digits asks for a zero before the point, and the last 1 for a minus sign directly before the
  // number.
  NUMBERFMTW format{2, 1, 3, const_cast<char16_t*>(u"."), const_cast<char16_t*>(u","), 1};
  struct Case {
    const char16_t* value;
    UINT digits;
    // The digits give the group sizes from the right, and the last one repeats unless a zero
    // follows. For 1234567890, 32 makes 890 and then pairs, 1,23,45,67,890; 30 makes one group of
    // three, 1234567,890; 320 makes 890, then 67, and leaves 12345 whole.
    UINT grouping;
    // Rounding can add a digit, as 999.996 becomes 1000.00, and a negative number that rounds to
    // zero loses its sign.
    const char16_t* expected;
  } cases[] = {
      {u"1234567", 0, 3, u"1,234,567"}, {u"-1234.5", 2, 3, u"-1,234.50"}, {u".005", 2, 0, u"0.01"},
      {u"999.996", 2, 0, u"1000.00"},   {u"-0.001", 2, 0, u"0.00"},       {u"12", 0, 0, u"12"},
      {u"1234567890", 0, 32, u"1,23,45,67,890"}, {u"1234567890", 0, 30, u"1234567,890"},
      {u"1234567890", 0, 320, u"12345,67,890"},  {u"123", 0, 3, u"123"},
  };
  for (const Case& c : cases) {
    format.NumDigits = c.digits;
    format.Grouping = c.grouping;
    char16_t out[32];
    ASSERT_GT(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, c.value, &format, out, 32), 0);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  char16_t tiny[3];
  // The last case left grouping by three in the format, so the result is 1,234, which needs 6
  // characters with its terminator. With room for 3 the call returns 0, as it does below for text
  // that is not a number.
  EXPECT_EQ(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, u"1234", &format, tiny, 3), 0);
  EXPECT_EQ(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, u"12x", &format, tiny, 3), 0);
  EXPECT_EQ(CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, u"ABc", 3, u"abd", 3), CSTR_LESS_THAN);
  // A length of -1 means up to the terminator. Ignoring case has to work beyond ASCII letters as
  // well.
  EXPECT_EQ(CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, u"ÄB", -1, u"äb", -1), CSTR_EQUAL);
  // With case, the capital B sorts before the small a, as in character codes; without case, a
  // comes before b.
  EXPECT_GT(lstrcmpW(u"a", u"B"), 0);
  EXPECT_LT(lstrcmpiW(u"a", u"B"), 0);
  int point = 0, sign = 0;
  // Gives digits only, with the place of the point apart: 0.05 is 5 with the point at -1, that is
  // 0.5 times a tenth. For -12.345 with one decimal it is 123 with the point after 2 digits, and
  // the sign is reported separately.
  EXPECT_STREQ(_fcvt(0.05, 2, &point, &sign), "5");
  EXPECT_EQ(point, -1);
  EXPECT_STREQ(_fcvt(-12.345, 1, &point, &sign), "123");
  EXPECT_EQ(point, 2);
  EXPECT_EQ(sign, 1);
}

}  // namespace
}  // namespace wince
