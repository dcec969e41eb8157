// Files over POSIX inside the device root. Share modes and the read-only
// attribute are kept by the stand-in itself: tests may run as root, whom
// permission bits do not stop.
#include "wince/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platforms/wince/src/internal.h"
#include "wince/kernel.h"

namespace wince {

namespace internal {
// Carries out the device's file calls on the host. A device path is first turned into a host path
// by MapDevicePath, below the device root or a mounted folder, and POSIX calls do the rest, with
// their errors translated into last-error values. Open files and searches become kernel objects
// behind handles. Three locks are involved: RootLock for the root and mounts, the lock in Opened()
// for the list of open files, and KernelLock for the handle table. Share modes hold only because
// opening, copying, moving and deleting consult that list.
void FileTimeFromUnixSeconds(int64_t seconds, int64_t nanoseconds, FILETIME* out);
void ReloadRegistryForRoot();
}  // namespace internal

using namespace internal;

namespace {

constexpr DWORD ERROR_NEGATIVE_SEEK = 131;

std::mutex& RootLock() {
  static std::mutex lock;
  return lock;
}

// Top-level device folders shown from host folders, by lower-case name.
std::map<std::u16string, std::string>& Mounts() {
  static std::map<std::u16string, std::string> mounts;
  return mounts;
}

std::u16string LowerAscii(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

std::string& RootPath() {
  static std::string root;
  return root;
}

// An empty variable counts as unset. The order is the explicit setting, then the user's data
// folder, then a folder below HOME, and below /tmp when there is no HOME.
std::string DefaultRoot() {
  if (const char* set = getenv("NIMBO_DEVICE_ROOT"); set && *set) return set;
  if (const char* data = getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/nimbo/device";
  const char* home = getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/nimbo/device";
}

void MakeFolders(const std::string& path) {
  // Makes each level in turn: "/a/b" gives mkdir "/a", then "/a/b". Starting at 1 skips the
  // leading slash. Results are not looked at, since levels that already exist fail as a matter of
  // course.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Wildcards are allowed only where the caller expects a search pattern; the other characters
// listed and control characters are refused in both cases.
bool IsBadNameUnit(char16_t c, bool wildcard_ok) {
  if (c < 0x20) return true;
  switch (c) {
    case u'<': case u'>': case u':': case u'"': case u'|': return true;
    case u'*': case u'?': return !wildcard_ok;
    default: return false;
  }
}

// Closes the folder however a scan ends: a failed allocation mid-scan
// unwinds through it.
struct FolderCloser {
  void operator()(DIR* dir) const noexcept { closedir(dir); }
};
using OpenFolder = std::unique_ptr<DIR, FolderCloser>;

// The entry of folder whose name equals name without case, or name itself.
std::string MatchEntry(const std::string& folder, const std::u16string& name) {
  std::string exact = ToUtf8(name);
  struct stat info;
  // The exact spelling is tried first. It saves reading the folder and settles the choice when a
  // case-sensitive host holds both "A" and "a".
  if (lstat((folder + "/" + exact).c_str(), &info) == 0) return exact;
  OpenFolder dir(opendir(folder.c_str()));
  if (!dir) return exact;
  while (dirent* entry = readdir(dir.get())) {
    if (EqualsIgnoringCase(ToUtf16(entry->d_name), name)) return entry->d_name;
  }
  // With no match the name is returned as given, which is what a file about to be created needs.
  return exact;
}

struct FileObject : KernelObject {
  int fd = -1;
  std::string host_path;
  DWORD access = 0;
  DWORD share = 0;
  ~FileObject() override;
};

// Holds plain pointers, not references, so being listed does not keep a file open. Each object
// takes itself off the list in its destructor.
struct OpenFiles {
  std::mutex lock;
  std::vector<FileObject*> files;
};

OpenFiles& Opened() {
  static OpenFiles opened;
  return opened;
}

FileObject::~FileObject() {
  {
    // Takes the open-files lock, so the last reference to a file must not be dropped while that
    // lock is held. An object that was never listed is simply not found.
    std::lock_guard<std::mutex> guard(Opened().lock);
    auto& files = Opened().files;
    files.erase(std::remove(files.begin(), files.end(), this), files.end());
  }
  if (fd >= 0) close(fd);
}

// Under the open-files lock.
bool ShareConflict(const std::string& path, DWORD access, DWORD share) {
  // Works both ways: the new access must be allowed by the share mode of each holder, and each
  // holder's access by the new share mode. If a file is open for writing with FILE_SHARE_READ, a
  // reader offering only FILE_SHARE_READ still conflicts, because it does not share writing.
  for (FileObject* other : Opened().files) {
    if (other->host_path != path) continue;
    if ((access & GENERIC_READ) && !(other->share & FILE_SHARE_READ)) return true;
    if ((access & GENERIC_WRITE) && !(other->share & FILE_SHARE_WRITE)) return true;
    if ((other->access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
    if ((other->access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
  }
  return false;
}

// A handle taken for an object before the step that may fail; dropped again
// unless kept.
class HandleClaim {
 public:
  explicit HandleClaim(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> guard(KernelLock());
    handle_ = AddHandle(std::move(object));
  }
  ~HandleClaim() {
    if (!handle_) return;
    std::lock_guard<std::mutex> guard(KernelLock());
    RemoveHandle(handle_);
  }
  HandleClaim(const HandleClaim&) = delete;
  HandleClaim& operator=(const HandleClaim&) = delete;
  // Swapping in null leaves the destructor nothing to remove, so the handle passes to the caller.
  HANDLE Keep() { return std::exchange(handle_, nullptr); }

 private:
  HANDLE handle_ = nullptr;
};

bool IsOpenAnywhere(const std::string& path) {
  std::lock_guard<std::mutex> guard(Opened().lock);
  for (FileObject* other : Opened().files) {
    if (other->host_path == path) return true;
  }
  return false;
}

// The open file behind the handle, opened with every access bit asked for;
// null with the last error set otherwise.
std::shared_ptr<FileObject> FindFile(HANDLE handle, DWORD access = 0) {
  std::shared_ptr<FileObject> file;
  {
    std::lock_guard<std::mutex> guard(KernelLock());
    // The shared pointer keeps the file open until the calling operation ends, even if another
    // thread closes the handle meanwhile.
    file = FindHandleOf<FileObject>(handle);
  }
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // With access left at 0 the test passes for any open file, which suits calls that need no
  // particular right.
  if ((file->access & access) != access) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return file;
}

// The owner's write bit alone stands for the attribute; SetFileAttributesW sets and clears it to
// match.
bool IsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool FolderExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing entry is "file not found" when its folder exists, else "path not found".
DWORD MissingError(const std::string& path) {
  return FolderExists(ParentOf(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

void SetErrnoError(const std::string& path, int error) {
  // ENOENT does not say whether the entry or its folder is missing, while the device has a
  // separate error for each, so the folder is looked at.
  SetLastError(error == ENOENT ? MissingError(path) : ErrorFromErrno(error));
}

bool MapOrFail(LPCWSTR path, std::string* host) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return MapDevicePath(path, host);
}

// Maps the path and reads its entry; false with the last error set. The
// device has no links: a host link reads as a plain file, so folder walks
// (and recursive deletes) never follow one out of the device.
bool StatDevicePath(LPCWSTR path, std::string* host, struct stat* info) {
  if (!MapOrFail(path, host)) return false;
  if (lstat(host->c_str(), info) == 0) return true;
  SetErrnoError(*host, errno);
  return false;
}

// False with ERROR_ACCESS_DENIED for a host link: the device cannot open or
// change what one points at, which may lie outside the device.
bool RefuseLink(const struct stat& info) {
  if (!S_ISLNK(info.st_mode)) return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

// TRUE for a host call that answered 0, else FALSE with its error set.
BOOL Succeeded(int result, const std::string& host) {
  if (result == 0) return TRUE;
  SetErrnoError(host, errno);
  return FALSE;
}

DWORD AttributesOf(const struct stat& info) {
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (IsReadOnly(info)) attributes |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL stands for the absence of other attributes and is never combined with
  // them.
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool CopyContents(int from, int to) {
  char buffer[16384];
  for (;;) {
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    // write may take fewer bytes than asked, so the rest is offered again until the block is out.
    // On failure errno is left for the caller to read.
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
      if (put < 0) return false;
      done += put;
    }
  }
}

}  // namespace

namespace internal {

void EnsureDeviceRoot() {
  std::lock_guard<std::mutex> guard(RootLock());
  // The default is settled on first use, so a root given to SetDeviceRoot earlier takes
  // precedence.
  if (RootPath().empty()) RootPath() = DefaultRoot();
  // Every mapped path asks: one look at a root that stands saves a
  // make-folder call per level of its path.
  struct stat info;
  if (stat(RootPath().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
  MakeFolders(RootPath());
}

std::string CurrentRoot() {
  // EnsureDeviceRoot takes and frees RootLock itself. It has to run before the guard below, as the
  // mutex is not recursive.
  EnsureDeviceRoot();
  std::lock_guard<std::mutex> guard(RootLock());
  return RootPath();
}

bool MapDevicePath(const char16_t* device_path, std::string* host_path, bool allow_wildcards) {
  std::u16string path(device_path);
  std::vector<std::u16string> parts;
  std::u16string part;
  // Runs one step past the end so that the last part is closed like the others. "C:\Temp\..\a.txt"
  // drops "C:", adds "Temp", removes it at "..", and leaves "a.txt".
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) {
      part += path[i];
      continue;
    }
    if (part == u"..") {
      // At the top there is nothing to remove and ".." is ignored, so a path cannot climb above
      // the device root.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u"." &&
               !(parts.empty() && part.size() == 2 && part[1] == u':' && i == 2)) {
      parts.push_back(part);
    }
    part.clear();
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    for (char16_t c : parts[i]) {
      // A drive prefix is gone by now, so a colon left in any part is an error. Wildcards pass
      // only in the last part, and only when the caller allows them.
      if (IsBadNameUnit(c, allow_wildcards && last)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
      }
    }
  }
  // Fetched before the guard below is taken, because CurrentRoot locks RootLock too.
  std::string host = CurrentRoot();
  size_t first = 0;
  if (!parts.empty()) {
    std::lock_guard<std::mutex> guard(RootLock());
    // Only the first part can name a mount. A mounted folder replaces the root and hides a folder
    // of the same name inside it.
    auto mount = Mounts().find(LowerAscii(parts[0]));
    if (mount != Mounts().end()) {
      host = mount->second;
      first = 1;
    }
  }
  for (size_t i = first; i < parts.size(); ++i) {
    bool wildcard = parts[i].find_first_of(u"*?") != std::u16string::npos;
    // Each part takes the spelling found on the host before the next is looked up below it.
    // Different spellings of an existing file therefore end in one host path, which the share
    // checks compare as text. A pattern is no entry and is added as it is.
    host += "/" + (wildcard ? ToUtf8(parts[i]) : MatchEntry(host, parts[i]));
    // A host link is a file on the device, so nothing lies below it.
    struct stat info;
    if (i + 1 < parts.size() && lstat(host.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
  }
  *host_path = host;
  return true;
}

}  // namespace internal

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, void*, DWORD creation, DWORD,
                   HANDLE) noexcept {
  if (FaultFires(Fault::FILE_OPEN)) return INVALID_HANDLE_VALUE;
  return Guarded<HANDLE>(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
    std::string host;
    if (!MapOrFail(path, &host)) return INVALID_HANDLE_VALUE;
    struct stat info;
    // lstat looks at the entry itself, so a link is seen as one and refused before it can be
    // opened.
    bool exists = lstat(host.c_str(), &info) == 0;
    if (exists && !RefuseLink(info)) return INVALID_HANDLE_VALUE;
    if (exists && S_ISDIR(info.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if (!exists && !FolderExists(ParentOf(host))) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    // O_NOFOLLOW makes the open fail should a link take the file's place after the check above.
    int flags = O_CLOEXEC | O_NOFOLLOW;
    switch (creation) {
      case CREATE_NEW:
        if (exists) {
          SetLastError(ERROR_FILE_EXISTS);
          return INVALID_HANDLE_VALUE;
        }
        flags |= O_CREAT | O_EXCL;
        break;
      case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
      case OPEN_ALWAYS: flags |= O_CREAT; break;
      case OPEN_EXISTING:
      case TRUNCATE_EXISTING:
        if (!exists) {
          SetLastError(ERROR_FILE_NOT_FOUND);
          return INVALID_HANDLE_VALUE;
        }
        if (creation == TRUNCATE_EXISTING) flags |= O_TRUNC;
        break;
      default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // Emptying a file changes it even when only read access is asked for, so it counts as writing.
    // The check is made here since the host would let root through.
    bool writes = (access & GENERIC_WRITE) || (flags & O_TRUNC);
    if (exists && writes && IsReadOnly(info)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) flags |= O_RDWR;
    else if (access & GENERIC_WRITE) flags |= O_WRONLY;
    else flags |= O_RDONLY;

    // Everything allocates before the open, which may create or truncate:
    // a failure after it would report an error for a changed file.
    auto file = std::make_shared<FileObject>();
    file->host_path = host;
    file->access = access;
    file->share = share;
    // Declared after the file, so on an early return the claim drops its reference first and the
    // local one closes the file, by then outside both locks.
    HandleClaim claim(file);
    {
      // Held across the conflict check, the open and the listing. Otherwise two threads could both
      // pass the check before either was listed.
      std::lock_guard<std::mutex> guard(Opened().lock);
      // Room for the entry is made now, so the push_back after the open cannot fail.
      Opened().files.reserve(Opened().files.size() + 1);
      // Must come before the open, which may already empty a file that someone else is using.
      if (ShareConflict(host, access, share)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
      }
      file->fd = open(host.c_str(), flags, 0644);
      if (file->fd < 0) {
        SetErrnoError(host, errno);
        return INVALID_HANDLE_VALUE;
      }
      Opened().files.push_back(file.get());
    }
    HANDLE handle = claim.Keep();
    // A successful open reports through the last error as well: for CREATE_ALWAYS and OPEN_ALWAYS
    // this is how the caller learns that the file was already there.
    SetLastError(exists && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                     : ERROR_SUCCESS);
    return handle;
  });
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD to_read, DWORD* read_count, void*) noexcept {
  if (read_count) *read_count = 0;
  auto file = FindFile(handle, GENERIC_READ);
  if (!file) return FALSE;
  if (FaultFires(Fault::FILE_READ)) return FALSE;
  DWORD done = 0;
  // read may answer less than asked, so the loop goes on until the request is filled or the file
  // ends. At the end of the file the call succeeds with a count of 0.
  while (done < to_read) {
    ssize_t got = read(file->fd, static_cast<char*>(buffer) + done, to_read - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      SetLastError(ErrorFromErrno(errno));
      return FALSE;
    }
    if (got == 0) break;
    done += static_cast<DWORD>(got);
  }
  if (read_count) *read_count = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* data, DWORD to_write, DWORD* written, void*) noexcept {
  if (written) *written = 0;
  auto file = FindFile(handle, GENERIC_WRITE);
  if (!file) return FALSE;
  if (FaultFires(Fault::FILE_WRITE)) return FALSE;
  DWORD done = 0;
  while (done < to_write) {
    ssize_t put = write(file->fd, static_cast<const char*>(data) + done, to_write - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      // After a failure part-way, the count tells how many bytes were already handed to the host.
      if (written) *written = done;
      SetLastError(ErrorFromErrno(errno));
      return FALSE;
    }
    done += static_cast<DWORD>(put);
  }
  if (written) *written = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distance_high, DWORD method) noexcept {
  auto file = FindFile(handle);
  if (!file) return INVALID_SET_FILE_POINTER;
  // With a high half the two make one signed 64-bit distance, and the low half must not be
  // sign-extended: high -1 and low -10 give -10. Without it, the low half alone is a signed 32-bit
  // distance.
  int64_t offset = distance_high ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distance_high)) << 32) |
                                                        static_cast<uint32_t>(distance))
                                 : distance;
  int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  off_t base = whence == SEEK_SET ? 0 : lseek(file->fd, 0, whence);
  // The target is worked out before the final seek. In a file of 100 bytes, -150 from the end
  // gives -50 and is refused.
  if (base < 0 || base + offset < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  off_t position = lseek(file->fd, base + offset, SEEK_SET);
  if (position < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distance_high) *distance_high = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
  // A valid position can have a low half of 0xFFFFFFFF, the same value as
  // INVALID_SET_FILE_POINTER. The cleared last error lets the caller tell the two apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE handle, DWORD* size_high) noexcept {
  auto file = FindFile(handle);
  if (!file) return INVALID_FILE_SIZE;
  struct stat info;
  if (fstat(file->fd, &info) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  // The size is split into halves: 5368709120 bytes answer a high half of 1 and a low half of
  // 1073741824. The last error is cleared below because a low half may equal INVALID_FILE_SIZE.
  if (size_high) *size_high = static_cast<DWORD>(static_cast<uint64_t>(info.st_size) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(info.st_size);
}

BOOL SetEndOfFile(HANDLE handle) noexcept {
  auto file = FindFile(handle);
  if (!file) return FALSE;
  // A seek by 0 only asks for the position. The file is then cut there, or extended with zeros if
  // the position lies past its end; the position itself stays.
  off_t position = lseek(file->fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->fd, position) != 0) {
    SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) noexcept {
  auto file = FindFile(handle);
  if (!file) return FALSE;
  // fsync answers EINVAL for a file that cannot be synced, which leaves nothing to flush and
  // counts as success.
  if (fsync(file->fd) != 0 && errno != EINVAL) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) noexcept {
  return Guarded<DWORD>(INVALID_FILE_ATTRIBUTES, [&] {
    std::string host;
    struct stat info;
    if (!StatDevicePath(path, &host, &info)) return INVALID_FILE_ATTRIBUTES;
    return AttributesOf(info);
  });
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) noexcept {
  return Guarded<BOOL>(FALSE, [&] {
    std::string host;
    struct stat info;
    // A link must be refused here, as chmod would follow it and change the file it points at.
    if (!StatDevicePath(path, &host, &info) || !RefuseLink(info)) return FALSE;
    mode_t mode = info.st_mode & 07777;
    // Only the read-only attribute is acted on. Setting it turns 0644 into 0444 by removing all
    // write bits; clearing it gives back the owner's bit alone, so 0444 becomes 0644. Other
    // attributes are ignored.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
    return Succeeded(chmod(host.c_str(), mode), host);
  });
}

BOOL CreateDirectoryW(LPCWSTR path, void*) noexcept {
  return Guarded<BOOL>(FALSE, [&] {
    std::string host;
    if (!MapOrFail(path, &host)) return FALSE;
    if (mkdir(host.c_str(), 0755) != 0) {
      SetErrnoError(host, errno);
      if (errno == ENOENT) SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    return TRUE;
  });
}

DWORD GetTempPathW(DWORD length, LPWSTR buffer) noexcept {
  static constexpr char16_t kTemp[] = u"\\Temp\\";
  constexpr DWORD kLength = sizeof(kTemp) / sizeof(kTemp[0]) - 1;
  // A missing or short buffer gets the size needed, 7 with the closing zero, while success answers
  // 6 without it. A caller compares the answer with its buffer length to tell them apart.
  if (length <= kLength || !buffer) return kLength + 1;
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::string host;
    if (!MapOrFail(kTemp, &host)) return 0;
    // The folder is made on demand, so the path handed out can be used at once.
    if (!FolderExists(host) && mkdir(host.c_str(), 0755) != 0) {
      SetErrnoError(host, errno);
      return 0;
    }
    std::copy(kTemp, kTemp + kLength + 1, buffer);
    return kLength;
  });
}

BOOL RemoveDirectoryW(LPCWSTR path) noexcept {
  return Guarded<BOOL>(FALSE, [&] {
    std::string host;
    if (!MapOrFail(path, &host)) return FALSE;
    // rmdir itself refuses a folder with entries, as well as a file or a link, so no check comes
    // first.
    return Succeeded(rmdir(host.c_str()), host);
  });
}

BOOL DeleteFileW(LPCWSTR path) noexcept {
  return Guarded<BOOL>(FALSE, [&] {
    std::string host;
    struct stat info;
    if (!StatDevicePath(path, &host, &info)) return FALSE;
    // On the host, removing a file depends on the rights of its folder, not of the file, so the
    // read-only attribute has to be enforced here. A link is not refused: unlink removes the link
    // and leaves its target alone.
    if (S_ISDIR(info.st_mode) || IsReadOnly(info)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // POSIX would remove an open file without complaint; the device answers a sharing violation
    // instead.
    if (IsOpenAnywhere(host)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    return Succeeded(unlink(host.c_str()), host);
  });
}

namespace {
std::atomic<int64_t> g_free_disk_cap{-1};
}  // namespace

BOOL GetDiskFreeSpaceExW(LPCWSTR path, ULARGE_INTEGER* free_to_caller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* total_free) noexcept {
  if (FaultFires(Fault::DISK_SPACE)) return FALSE;
  return Guarded<BOOL>(FALSE, [&] {
    std::string host;
    struct stat info;
    // A null path asks about the volume that holds the device root.
    if (!StatDevicePath(path ? path : u"\\", &host, &info)) return FALSE;
    struct statvfs volume;
    if (statvfs(host.c_str(), &volume) != 0) {
      SetErrnoError(host, errno);
      return FALSE;
    }
    // Block counts are in units of f_frsize; f_bsize is used only if the host leaves that at 0.
    const uint64_t unit = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    uint64_t available = static_cast<uint64_t>(volume.f_bavail) * unit;
    uint64_t free_bytes = static_cast<uint64_t>(volume.f_bfree) * unit;
    const int64_t cap = g_free_disk_cap.load();
    // The cap can only lower the figures: with 5000 bytes free, a cap of 1000 answers 1000 and a
    // cap of 9000 answers 5000. The total size is not capped.
    if (cap >= 0) {
      available = std::min<uint64_t>(available, static_cast<uint64_t>(cap));
      free_bytes = std::min<uint64_t>(free_bytes, static_cast<uint64_t>(cap));
    }
    if (free_to_caller) free_to_caller->QuadPart = available;
    if (total) total->QuadPart = static_cast<uint64_t>(volume.f_blocks) * unit;
    if (total_free) total_free->QuadPart = free_bytes;
    return TRUE;
  });
}

// Any negative value removes the cap. Zero is a real cap and makes the storage look full.
void StandIn::SetFreeDiskBytes(int64_t bytes) { g_free_disk_cap.store(bytes < 0 ? -1 : bytes); }

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists) noexcept {
  if (FaultFires(Fault::FILE_COPY)) return FALSE;
  return Guarded<BOOL>(FALSE, [&] {
    std::string source, target;
    struct stat info;
    if (!StatDevicePath(from, &source, &info) || !RefuseLink(info) || !MapOrFail(to, &target)) return FALSE;
    if (S_ISDIR(info.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    struct stat target_info;
    // A missing target skips these checks and is created by the open below. One that exists must
    // pass all of them before that open empties it.
    if (lstat(target.c_str(), &target_info) == 0) {
      if (!RefuseLink(target_info)) return FALSE;
      if (fail_if_exists) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
      }
      // Emptying the target would empty the source.
      if (target_info.st_dev == info.st_dev && target_info.st_ino == info.st_ino) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
      }
      if (S_ISDIR(target_info.st_mode) || IsReadOnly(target_info)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
      }
      if (IsOpenAnywhere(target)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
      }
    }
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) {
      SetErrnoError(source, errno);
      return FALSE;
    }
    int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
      SetErrnoError(target, errno);
      close(in);
      return FALSE;
    }
    bool copied = CopyContents(in, out);
    // Saved at once, because closing the files may overwrite errno.
    int error = errno;
    close(in);
    // Some file systems report a failed write only at close, so an error here fails the copy. An
    // earlier copy error is kept, as it is the first cause.
    if (close(out) != 0 && copied) copied = false, error = errno;
    if (!copied) {
      SetLastError(ErrorFromErrno(error));
      return FALSE;
    }
    return TRUE;
  });
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) noexcept {
  return Guarded<BOOL>(FALSE, [&] {
    std::string source, target;
    if (!MapOrFail(from, &source) || !MapOrFail(to, &target)) return FALSE;
    struct stat info;
    // rename would silently replace an existing file, so the target is looked for first.
    if (lstat(target.c_str(), &info) == 0) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (IsOpenAnywhere(source)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    if (rename(source.c_str(), target.c_str()) != 0) {
      SetErrnoError(source, errno);
      return FALSE;
    }
    return TRUE;
  });
}

BOOL DeleteAndRenameFile(LPCWSTR destination, LPCWSTR source) noexcept {
  return Guarded<BOOL>(FALSE, [&] {
    std::string from, to;
    struct stat info;
    if (!StatDevicePath(source, &from, &info) || !MapOrFail(destination, &to)) return FALSE;
    // Unlike MoveFileW, an existing target is expected here, and rename replaces it in one step. A
    // missing one is fine too; only a folder or a read-only file stands in the way.
    if (lstat(to.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || IsReadOnly(info))) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (IsOpenAnywhere(from) || IsOpenAnywhere(to)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    // Everything allocates before the rename: once it is done, the call has succeeded.
    const std::string target_folder = ParentOf(to);
    if (rename(from.c_str(), to.c_str()) != 0) {
      SetErrnoError(to, errno);
      return FALSE;
    }
    // Syncing the folder puts the new entry on storage, so the replacement can outlast a power
    // loss. Failure is ignored, since the rename has already happened.
    int folder = open(target_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      fsync(folder);
      close(folder);
    }
    return TRUE;
  });
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name) noexcept {
  // Starting from the process id makes it likely that processes running together begin at
  // different numbers; the exclusive create below settles any clash.
  static std::atomic<UINT> counter{static_cast<UINT>(getpid())};
  return Guarded<UINT>(0, [&]() -> UINT {
    if (!folder || !name) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::string host_folder;
    if (!MapOrFail(folder, &host_folder)) return 0;
    if (!FolderExists(host_folder)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return 0;
    }
    std::u16string base(folder);
    if (base.empty() || !IsSeparator(base.back())) base += u'\\';
    // At most three units of the prefix are used: folder "\Temp", prefix "abcdef" and number 6699
    // (hex 1A2B) give "\Temp\abc1A2B.tmp".
    std::u16string start = prefix ? std::u16string(prefix).substr(0, 3) : std::u16string();
    for (int attempt = 0; attempt < 65535; ++attempt) {
      UINT number = unique ? unique : (counter.fetch_add(1) & 0xFFFF);
      // Zero is skipped because an answer of 0 means failure.
      if (number == 0) continue;
      char hex[12];
      snprintf(hex, sizeof hex, "%X", number);
      std::u16string full = base + start + ToUtf16(hex) + u".tmp";
      if (full.size() >= MAX_PATH) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
      }
      // A number chosen by the caller only shapes the name: no file is made, and nothing checks
      // whether one exists.
      if (unique) {
        std::copy(full.begin(), full.end(), name);
        name[full.size()] = 0;
        return unique;
      }
      std::string host;
      if (!MapOrFail(full.c_str(), &host)) return 0;
      // O_EXCL makes the create itself the test for a free name, so two callers cannot be given
      // the same one. The empty file stays behind to hold the name.
      int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        SetErrnoError(host, errno);
        return 0;
      }
      close(fd);
      std::copy(full.begin(), full.end(), name);
      name[full.size()] = 0;
      return number;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
  });
}

namespace {

// The matching names are collected once, when the search starts. Files made later are not seen,
// and ones deleted since are skipped when their turn comes.
struct SearchObject : KernelObject {
  std::string folder;
  std::vector<std::string> names;
  size_t next = 0;
};

bool Matches(const std::u16string& pattern, size_t p, const std::u16string& name, size_t n) {
  while (p < pattern.size()) {
    char16_t c = pattern[p];
    if (c == u'*') {
      // The star tries each length from nothing to the whole rest. For "a*c" and "abbc" it fails
      // with rests "bbc" and "bc", then matches on "c".
      for (size_t k = n; k <= name.size(); ++k) {
        if (Matches(pattern, p + 1, name, k)) return true;
      }
      return false;
    }
    if (n >= name.size()) return false;
    if (c != u'?' && FoldCase(c) != FoldCase(name[n])) return false;
    ++p;
    ++n;
  }
  // The pattern has to cover the whole name, so "a?" matches "ab" but not "abc".
  return n == name.size();
}

bool NameMatches(const std::u16string& pattern, const std::u16string& name) {
  // Taken literally the pattern would miss names without a dot, such as "readme".
  if (pattern == u"*.*") return true;  // the device's "everything"
  return Matches(pattern, 0, name, 0);
}

// Fills data from the next entry that still exists. An entry is passed only
// once it is filled in, so one that ran out of memory is offered again.
bool NextEntry(SearchObject* search, WIN32_FIND_DATAW* data) {
  for (; search->next < search->names.size(); ++search->next) {
    const std::string& name = search->names[search->next];
    struct stat info;
    if (lstat((search->folder + "/" + name).c_str(), &info) != 0) continue;
    *data = WIN32_FIND_DATAW{};
    data->dwFileAttributes = AttributesOf(info);
    // The host's stat record has no creation time, so the time of the last status change fills
    // that field.
    FileTimeFromUnixSeconds(info.st_ctim.tv_sec, info.st_ctim.tv_nsec, &data->ftCreationTime);
    FileTimeFromUnixSeconds(info.st_atim.tv_sec, info.st_atim.tv_nsec, &data->ftLastAccessTime);
    FileTimeFromUnixSeconds(info.st_mtim.tv_sec, info.st_mtim.tv_nsec, &data->ftLastWriteTime);
    uint64_t size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    // A longer host name is cut to fit the fixed field with its closing zero.
    std::u16string wide = ToUtf16(name).substr(0, MAX_PATH - 1);
    std::copy(wide.begin(), wide.end(), data->cFileName);
    data->cFileName[wide.size()] = 0;
    ++search->next;
    return true;
  }
  return false;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) noexcept {
  return Guarded<HANDLE>(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
    if (!pattern || !data) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    std::u16string text(pattern);
    size_t cut = text.find_last_of(u"\\/");
    // Without a separator the folder is empty, which maps to the device root. Only the last part
    // may hold wildcards; one in the folder part is refused when that is mapped.
    std::u16string folder = cut == std::u16string::npos ? std::u16string() : text.substr(0, cut);
    std::u16string last = cut == std::u16string::npos ? text : text.substr(cut + 1);
    // A pattern ending in a separator names no entry to look for.
    if (last.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    for (char16_t c : last) {
      if (IsBadNameUnit(c, true)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
      }
    }
    auto search = std::make_shared<SearchObject>();
    if (!MapDevicePath(folder.c_str(), &search->folder)) return INVALID_HANDLE_VALUE;
    OpenFolder dir(opendir(search->folder.c_str()));
    if (!dir) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    while (dirent* entry = readdir(dir.get())) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (NameMatches(last, ToUtf16(name))) search->names.push_back(name);
    }
    dir.reset();
    // The host lists a folder in no fixed order; sorting by bytes makes repeated searches answer
    // alike.
    std::sort(search->names.begin(), search->names.end());
    // The first entry is fetched before a handle exists, so a search that finds nothing leaves
    // none to close.
    if (!NextEntry(search.get(), data)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    std::lock_guard<std::mutex> guard(KernelLock());
    return AddHandle(search);
  });
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data) noexcept {
  std::shared_ptr<SearchObject> search;
  {
    std::lock_guard<std::mutex> guard(KernelLock());
    search = FindHandleOf<SearchObject>(handle);
  }
  if (!search || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!NextEntry(search.get(), data)) {
      // This error marks the normal end of the list; callers check for it to tell the end from a
      // failure.
      SetLastError(ERROR_NO_MORE_FILES);
      return FALSE;
    }
    return TRUE;
  });
}

// A search is a kernel object like an open file, so the common close serves for both.
BOOL FindClose(HANDLE handle) noexcept { return CloseHandle(handle); }

void StandIn::SetDeviceRoot(const std::string& host_path) {
  {
    // The scope ends the lock before EnsureDeviceRoot, which takes it again. The registry is
    // reloaded last, once the new root is in place.
    std::lock_guard<std::mutex> guard(RootLock());
    RootPath() = host_path;
  }
  EnsureDeviceRoot();
  ReloadRegistryForRoot();
}

std::string StandIn::DeviceRoot() { return CurrentRoot(); }

// The name must be a single folder without separators, as it is compared with the first part of a
// path; ASCII case does not matter. An empty host folder removes the mount.
void StandIn::MountHostFolder(const std::u16string& device_folder, const std::string& host_folder) {
  std::lock_guard<std::mutex> guard(RootLock());
  if (host_folder.empty()) {
    Mounts().erase(LowerAscii(device_folder));
  } else {
    Mounts()[LowerAscii(device_folder)] = host_folder;
  }
}

// The path need not exist: a missing entry still gives the place where it would be. An empty
// answer means that the path could not be mapped.
std::string StandIn::HostPath(const std::u16string& device_path) {
  std::string host;
  return MapDevicePath(device_path.c_str(), &host) ? host : std::string();
}

}  // namespace wince
