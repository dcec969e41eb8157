/*
 * Implements files and folder listings over the Windows CE file calls. Written bytes pass through
 * Translate, which widens line ends in text mode, then either through a memory buffer or straight
 * to WriteStored, the one place that calls WriteFile. While bytes sit in that buffer the system's
 * file position lags behind the caller's, so operations that move, measure or replace the file
 * write the buffer out first or count it in. Failures are turned into a Status from the system's
 * last error, which has to be read before another system call changes it. The folder lister cleans
 * up its folder text once, then steps through the entries with a single search handle.
 */
#include "platforms/winmob/port/win_port_file.h"

#include <cstring>
#include <utility>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "platforms/winmob/port/port_file_status.h"
#include "platforms/winmob/port/port_time.h"

using namespace wince;

namespace {
// Read and Write refuse lengths from here up, because the system calls take 32-bit counts.
constexpr int64_t FOUR_GB = int64_t{1} << 32;

bool IsSeparator(uni_char c) { return c == u'\\' || c == u'/'; }

// A drive root such as "X:" is no folder to create.
bool IsDriveRoot(const uni_char* text, int length) { return length == 2 && text[1] == u':'; }

bool MissingError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }
}  // namespace

Status FileStatusFromError(DWORD error) {
  // Several system errors share one status: a bad name or handle counts as not found, and a
  // sharing or lock conflict as not allowed.
  switch (error) {
    case ERROR_SUCCESS:
      return STATUS_OK;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_NO_MORE_FILES:
    case ERROR_INVALID_NAME:
      return STATUS_FILE_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRONG_DISK:
      return STATUS_NOT_ALLOWED;
    case ERROR_NOT_ENOUGH_MEMORY:
      return STATUS_NO_MEMORY;
    case ERROR_DISK_FULL:
      return STATUS_DISK_FULL;
    default:
      return STATUS_ERROR;
  }
}

Status LastFileStatus() {
  Status status = FileStatusFromError(GetLastError());
  // Called after something has failed, so a last error of success must not come out as STATUS_OK.
  // A short write in WriteStored relies on this.
  return status.IsOk() ? STATUS_ERROR : status;
}

Status PortFile::CreateForPath(Own<PortFile>* out, const uni_char* path) {
  // Emptied first, so that a failure leaves null; Clone reports its failure that way.
  out->reset();
  Own<WinPortFile> file = MakeOwn<WinPortFile>();
  if (!file) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(file->SetPath(path ? path : u""));
  *out = std::move(file);
  return STATUS_OK;
}

// The outcome of writing out the buffer is lost here. A caller that needs it has to call Flush or
// Close itself.
WinPortFile::~WinPortFile() { Close().Ignore(); }

Status WinPortFile::CreateFolders(uni_char* path, int length) {
  // Only the text before the last separator names folders; what follows is the file's own name.
  int last = -1;
  for (int i = 0; i < length; ++i) {
    if (IsSeparator(path[i])) last = i;
  }
  Status result = STATUS_OK;
  for (int i = 0; i <= last; ++i) {
    if (!IsSeparator(path[i])) continue;
    // The path is cut at each separator in turn, so the buffer must be writable. For "\A\B\c.txt"
    // the separator at 0 is passed over, then "\A" and "\A\B" are created. Restoring always writes
    // a backslash, which also turns forward slashes round.
    path[i] = 0;
    if (i > 0 && !IsDriveRoot(path, i) && !CreateDirectoryW(path, nullptr)) {
      DWORD error = GetLastError();
      // Most failures are ignored, since a folder that already exists fails too. A missing path
      // counts only at the last folder, where it shows that the chain could not be made.
      if (i == last && error == ERROR_PATH_NOT_FOUND) result = STATUS_ERROR;
      if (error == ERROR_NOT_ENOUGH_MEMORY) result = STATUS_NO_MEMORY;
    }
    path[i] = u'\\';
  }
  return result;
}

Status WinPortFile::Open(int32_t mode) {
  if (IsOpen()) Close().Ignore();
  commit_ = (mode & PORT_FILE_COMMIT) != 0;
  text_ = (mode & PORT_FILE_TEXT) != 0;
  append_ = (mode & PORT_FILE_APPEND) != 0;
  end_of_file_ = false;
  wrote_cr_ = false;
  bool update = (mode & PORT_FILE_UPDATE) != 0;
  bool writing = (mode & (PORT_FILE_APPEND | PORT_FILE_WRITE)) != 0;
  bool reading = (mode & PORT_FILE_READ) != 0;

  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  bool others_write = mode & PORT_FILE_SHARE_WRITE_ONLY;
  bool others_read = mode & PORT_FILE_SHARE_READ_ONLY;
  // Asking for both restrictions together shuts everyone else out; with neither, others may read
  // and write.
  if (others_write && others_read) share = 0;
  else if (others_write) share = FILE_SHARE_WRITE;
  else if (others_read) share = FILE_SHARE_READ;

  // Folders are made only for modes that can create the file. An update opens an existing file and
  // fails if there is none.
  if (writing && !update && path_.Data()) {
    Status folders = CreateFolders(path_.Data(), path_.Length());
    if (folders.IsError()) return folders;
  }

  DWORD access, creation;
  if (update) {
    access = GENERIC_READ | GENERIC_WRITE;
    creation = OPEN_EXISTING;
  } else if (!writing) {
    access = GENERIC_READ;
    creation = OPEN_EXISTING;
  } else {
    access = reading ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
    // Append keeps the old content and wins if both flags are set; a plain write empties an
    // existing file.
    creation = append_ ? OPEN_ALWAYS : (mode & PORT_FILE_WRITE) ? CREATE_ALWAYS : OPEN_EXISTING;
  }
  handle_ = CreateFileW(path_.CStr(), access, share, nullptr, creation, FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) return LastFileStatus();
  // INVALID_SET_FILE_POINTER is also a valid low half of a large position, so the last error
  // decides whether the move failed. The same test follows the other SetFilePointer calls.
  if (append_ && SetFilePointer(handle_, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != ERROR_SUCCESS) {
    // Read before CloseHandle, which could change the last error.
    Status status = LastFileStatus();
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return status;
  }
  // Writes are buffered only when no one could notice the delay: this handle cannot read, others
  // may not write, and the position is not forced to the end. Failing to get the buffer is no
  // error, as Write then goes straight to the file.
  if ((mode & PORT_FILE_BUFFERED) && access == GENERIC_WRITE && !(share & FILE_SHARE_WRITE) && !append_) {
    buffer_ = static_cast<char*>(CoreAlloc(WRITE_BUFFER_SIZE));
    buffer_capacity_ = buffer_ ? WRITE_BUFFER_SIZE : 0;
    buffer_used_ = 0;
  }
  return STATUS_OK;
}

Status WinPortFile::Close() {
  if (!IsOpen()) return STATUS_OK;
  // The buffer and the handle are given up even if this write fails; the failure is still returned
  // unless closing fails as well.
  Status status = WriteOutBuffer();
  CoreFree(buffer_);
  buffer_ = nullptr;
  buffer_capacity_ = buffer_used_ = 0;
  BOOL closed = CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  if (!closed) return STATUS_ERROR;
  return status;
}

Status WinPortFile::WriteOutBuffer() {
  if (!buffer_ || buffer_used_ == 0) return STATUS_OK;
  Status status = WriteStored(buffer_, buffer_used_);
  // After a failure the bytes stay in the buffer, and the next call tries them again.
  if (status.IsOk()) buffer_used_ = 0;
  return status;
}

uint32_t WinPortFile::Translate(const char* data, uint32_t length, char* out, uint32_t room, uint32_t* consumed) {
  if (!text_) {
    uint32_t piece = length < room ? length : room;
    memcpy(out, data, piece);
    *consumed = piece;
    return piece;
  }
  // Line feeds without a carriage return before them become CR LF.
  uint32_t used = 0;
  // With room for 4, "a\nb" becomes "a\r\nb": 3 consumed, 4 produced. With room for 3 it stops
  // after the line feed: 2 consumed, 3 produced. A CR LF is not split, as widening needs two free
  // bytes. wrote_cr_ outlives the call, so a carriage return ending one write and a line feed
  // starting the next stay one line end.
  uint32_t i = 0;
  for (; i < length; ++i) {
    const bool widen = data[i] == '\n' && !wrote_cr_;
    if (used + (widen ? 2 : 1) > room) break;
    if (widen) out[used++] = '\r';
    out[used++] = data[i];
    wrote_cr_ = data[i] == '\r';
  }
  *consumed = i;
  return used;
}

Status WinPortFile::WriteStored(const void* data, uint32_t length) {
  if (!IsOpen()) return STATUS_ERROR;
  // Each append seeks to the end anew, because a read or another writer may have moved things
  // since the last one.
  if (append_ && SetFilePointer(handle_, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != ERROR_SUCCESS)
    return LastFileStatus();
  DWORD written = 0;
  if (!WriteFile(handle_, data, length, &written, nullptr) || written != length) return LastFileStatus();
  return STATUS_OK;
}

Status WinPortFile::WriteToFile(const void* data, uint32_t length) {
  if (!text_) return WriteStored(data, length);
  if (!IsOpen()) return STATUS_ERROR;
  const char* bytes = static_cast<const char*>(data);
  char chunk[1024];
  // Every pass consumes at least one byte, so the loop ends; a chunk of line feeds only takes in
  // 512 for its 1024. If a later chunk fails, the earlier ones are already in the file.
  while (length) {
    uint32_t consumed = 0;
    uint32_t used = Translate(bytes, length, chunk, sizeof chunk, &consumed);
    Status status = WriteStored(chunk, used);
    if (status.IsError()) return status;
    bytes += consumed;
    length -= consumed;
  }
  return STATUS_OK;
}

Status WinPortFile::Write(const void* data, int64_t length) {
  if (length < 0 || length >= FOUR_GB) return STATUS_ERROR;
  end_of_file_ = false;
  uint32_t size = static_cast<uint32_t>(length);
  if (!buffer_) return WriteToFile(data, size);
  // Data larger than the whole buffer skips it, but what was buffered earlier must reach the file
  // first to keep the order.
  if (size > buffer_capacity_) {
    Status status = WriteOutBuffer();
    if (status.IsError()) return status;
    return WriteToFile(data, size);
  }
  const char* bytes = static_cast<const char*>(data);
  while (size) {
    uint32_t consumed = 0;
    buffer_used_ += Translate(bytes, size, buffer_ + buffer_used_, buffer_capacity_ - buffer_used_, &consumed);
    bytes += consumed;
    size -= consumed;
    // Written out when full, or when a CR LF no longer fits.
    if (size || buffer_used_ == buffer_capacity_) {
      Status status = WriteOutBuffer();
      if (status.IsError()) return status;
    }
  }
  return STATUS_OK;
}

Status WinPortFile::Read(void* buffer, int64_t size, int64_t* count) {
  if (!IsOpen() || size < 0 || size >= FOUR_GB) return STATUS_ERROR;
  DWORD got = 0;
  if (!ReadFile(handle_, buffer, static_cast<DWORD>(size), &got, nullptr)) return LastFileStatus();
  // Judged on the raw count, before carriage returns are dropped. Ten bytes asked for and read,
  // two of them carriage returns, give a count of 8 without the end being reached. A read that
  // takes exactly the last bytes does not set the flag either; the next one does.
  end_of_file_ = got < size;
  if (text_) {
    char* bytes = static_cast<char*>(buffer);
    DWORD kept = 0;
    for (DWORD i = 0; i < got; ++i) {
      // Text mode drops every carriage return, including one with no line feed after it.
      if (bytes[i] != '\r') bytes[kept++] = bytes[i];
    }
    got = kept;
  }
  *count = got;
  return STATUS_OK;
}

Status WinPortFile::ReadLine(ByteString* line) {
  if (!IsOpen()) return STATUS_ERROR;
  if (!line) return STATUS_MISSING;
  ByteString collected;
  // The line is gathered here and handed over only at the end, so a failure leaves the caller's
  // string as it was.
  if (collected.Set("").IsError()) return STATUS_NO_MEMORY;
  char piece[100];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle_, piece, sizeof piece, &got, nullptr)) return LastFileStatus();
    if (got == 0) {
      // What was gathered so far is still returned with STATUS_OK, so a last line without a line
      // feed is not lost. An empty line and the end of the file both give an empty string; only
      // this flag tells them apart.
      end_of_file_ = true;
      break;
    }
    DWORD start = 0;
    bool ended = false;
    DWORD i = 0;
    for (; i < got; ++i) {
      // Carriage returns are left out wherever they stand, whatever the text mode, and only a line
      // feed ends the line.
      if (piece[i] != '\r' && piece[i] != '\n') continue;
      if (i > start && collected.Append(piece + start, static_cast<int>(i - start)).IsError()) return STATUS_NO_MEMORY;
      start = i + 1;
      if (piece[i] == '\n') {
        ended = true;
        break;
      }
    }
    if (ended) {
      // The piece usually reaches past the line, so the position is moved back over the surplus.
      // With "ab\r\ncd" six bytes are read and the line feed is at 3, so back is -(6 - 4) = -2 and
      // the next read starts at "c".
      LONG back = -static_cast<LONG>(got - (i + 1));
      if (back != 0 && SetFilePointer(handle_, back, nullptr, FILE_CURRENT) == INVALID_SET_FILE_POINTER &&
          GetLastError() != ERROR_SUCCESS)
        return LastFileStatus();
      break;
    }
    if (got > start && collected.Append(piece + start, static_cast<int>(got - start)).IsError())
      return STATUS_NO_MEMORY;
  }
  line->StealFrom(collected);
  return STATUS_OK;
}

Status WinPortFile::Exists(bool* exists) {
  *exists = false;
  if (path_.IsEmpty()) return STATUS_OK;
  DWORD attributes = GetFileAttributesW(path_.CStr());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    // A missing file is a normal answer: STATUS_OK with *exists false. Other errors are returned
    // as such.
    return MissingError(error) ? STATUS_OK : FileStatusFromError(error);
  }
  *exists = true;
  // A read-only file exists but still returns STATUS_NOT_ALLOWED, so callers must look at both
  // results.
  return (attributes & FILE_ATTRIBUTE_READONLY) ? STATUS_NOT_ALLOWED : STATUS_OK;
}

bool WinPortFile::IsWritable() {
  DWORD attributes = GetFileAttributesW(path_.CStr());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
}

bool WinPortFile::SystemPosition(int64_t* position) const {
  LONG high = 0;
  // Moving by 0 from the current place only reports the position. Bytes still in the buffer are
  // not part of it.
  DWORD low = SetFilePointer(handle_, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
  *position = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
  return true;
}

Status WinPortFile::GetPosition(int64_t* position) {
  int64_t system = 0;
  if (!SystemPosition(&system)) return STATUS_ERROR;
  *position = system + buffer_used_;
  return STATUS_OK;
}

Status WinPortFile::SetPosition(int64_t offset, int32_t origin) {
  // The buffered bytes belong at the old position, so they go out before the move. wrote_cr_ is
  // cleared because it described the byte before the old position.
  if (WriteOutBuffer().IsError()) return STATUS_ERROR;
  end_of_file_ = false;
  wrote_cr_ = false;
  DWORD method = origin == PORT_SEEK_END ? FILE_END : origin == PORT_SEEK_CURRENT ? FILE_CURRENT : FILE_BEGIN;
  // The 64-bit offset is split into two halves that keep its sign: -4 becomes high -1 and low
  // 0xFFFFFFFC, which the system joins again. An unknown origin counts as the start of the file.
  LONG high = static_cast<LONG>(static_cast<uint64_t>(offset) >> 32);
  DWORD low = SetFilePointer(handle_, static_cast<LONG>(static_cast<uint32_t>(offset)), &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return STATUS_ERROR;
  return STATUS_OK;
}

Status WinPortFile::GetLength(int64_t* length) {
  if (IsOpen()) {
    DWORD high = 0;
    DWORD low = GetFileSize(handle_, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
      *length = 0xFFFFFFFF;
      return LastFileStatus();
    }
    *length = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    if (buffer_used_ == 0) return STATUS_OK;
    // The buffer goes out at the position, over what may already be there.
    int64_t position = 0;
    if (!SystemPosition(&position)) {
      *length = 0xFFFFFFFF;
      return LastFileStatus();
    }
    // Buffered bytes lengthen the file only where they reach past its end. With 100 bytes and the
    // position at 90, 20 waiting make 110, while 5 waiting leave 100.
    if (position + buffer_used_ > *length) *length = position + buffer_used_;
    return STATUS_OK;
  }
  // A closed file is measured through its folder entry, without opening it.
  WIN32_FIND_DATAW entry;
  void* search = FindFirstFileW(path_.CStr(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    *length = 0;
    return LastFileStatus();
  }
  FindClose(search);
  *length = static_cast<int64_t>((static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow);
  return STATUS_OK;
}

Status WinPortFile::SetLength(int64_t length) {
  if (WriteOutBuffer().IsError()) return STATUS_ERROR;
  end_of_file_ = false;
  wrote_cr_ = false;
  LONG high = static_cast<LONG>(static_cast<uint64_t>(length) >> 32);
  DWORD low = SetFilePointer(handle_, static_cast<LONG>(static_cast<uint32_t>(length)), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return LastFileStatus();
  // The file ends where the position stands, so the position is moved first. It stays at the new
  // end afterwards.
  if (!SetEndOfFile(handle_)) return LastFileStatus();
  return STATUS_OK;
}

Status WinPortFile::GetInfo(PortFileInfo* info) {
  Status first = STATUS_OK;
  // Keeps the first failure and lets the remaining fields be filled in, so an error does not mean
  // that the whole record is empty.
  auto keep = [&](Status status) {
    if (status.IsError() && first.IsOk()) first = status;
  };
  uint32_t flags = info->flags;
  if (flags & PORT_FILE_INFO_NAME) info->name = GetName();
  if (flags & PORT_FILE_INFO_FULL_PATH) info->full_path = GetFullPath();
  if (flags & PORT_FILE_INFO_WRITABLE) info->writable = IsWritable();
  if (flags & PORT_FILE_INFO_OPEN) info->open = IsOpen();
  if (flags & PORT_FILE_INFO_LENGTH) keep(GetLength(&info->length));
  if (flags & PORT_FILE_INFO_POSITION) keep(IsOpen() ? GetPosition(&info->position) : STATUS_ERROR);
  if (flags & PORT_FILE_INFO_MODIFIED) {
    PortStatRecord record;
    if (PortStat(path_.CStr(), &record).IsOk()) info->modified_seconds = record.modification_time;
    else keep(LastFileStatus());
  }
  if (flags & PORT_FILE_INFO_IS_FOLDER) {
    DWORD attributes = GetFileAttributesW(path_.CStr());
    info->is_folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    // A sharing conflict is not reported as an error; is_folder is then simply false.
    if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_SHARING_VIOLATION) keep(LastFileStatus());
  }
  return first;
}

Own<PortFile> WinPortFile::Clone() {
  Own<PortFile> copy;
  // The copy has the same path but is closed; mode, position and buffered bytes are not carried
  // over.
  PortFile::CreateForPath(&copy, path_.CStr()).Ignore();  // null tells the failure
  return copy;
}

Own<PortFile> WinPortFile::CreateTempFile(const uni_char* prefix) {
  UniString folder;
  int cut = path_.FindLastChar(u'\\');
  if (folder.Set(path_.CStr(), cut < 0 ? -1 : cut).IsError() || folder.AppendChar(u'\\').IsError()) return nullptr;
  DWORD attributes = GetFileAttributesW(folder.CStr());
  // The separator appended above makes CreateFolders include the last folder, since it stops at
  // the last separator. It is removed again before the name is made.
  if (attributes == INVALID_FILE_ATTRIBUTES) CreateFolders(folder.Data(), folder.Length()).Ignore();
  folder.Delete(folder.Length() - 1, 1);
  uni_char name[MAX_PATH];
  // With 0 as the number, GetTempFileNameW creates the file as well as naming it. That is why it
  // is deleted if no object can be made for it.
  if (GetTempFileNameW(folder.CStr(), prefix ? prefix : u"", 0, name) == 0) return nullptr;
  Own<PortFile> file;
  if (PortFile::CreateForPath(&file, name).IsError()) DeleteFileW(name);
  return file;
}

Status WinPortFile::CopyFrom(PortFile* other) {
  if (WriteOutBuffer().IsError()) return STATUS_ERROR;
  // FALSE lets the copy replace an existing file at this path.
  if (!CopyFileW(other->GetFullPath(), path_.CStr(), FALSE)) return LastFileStatus();
  return STATUS_OK;
}

Status WinPortFile::SafeClose() {
  if (!IsOpen()) return STATUS_OK;
  // Unlike Close, this leaves the file open if writing or flushing fails, so the caller can still
  // try again.
  if (WriteOutBuffer().IsError()) return STATUS_ERROR;
  if (!FlushFileBuffers(handle_)) return LastFileStatus();
  return Close();
}

// The replacement is one rename, so the target is either the old file or the
// new one whatever happens meanwhile.
Status WinPortFile::SafeReplace(PortFile* other) {
  if (WriteOutBuffer().IsError()) return STATUS_ERROR;
  bool exists = false;
  Status status = other->Exists(&exists);
  // A read-only source stops here, because Exists returns STATUS_NOT_ALLOWED for it.
  if (status.IsError()) return status;
  if (!exists) return STATUS_ERROR;
  if (!other->IsOpen()) {
    // Opened only to be flushed: Flush reaches FlushFileBuffers only with PORT_FILE_COMMIT, and
    // updating leaves the content alone.
    status = other->Open(PORT_FILE_UPDATE | PORT_FILE_COMMIT);
    if (status.IsError()) return status;
  }
  status = other->Flush();
  // Closed even when the flush failed, so no handle is left behind, but the flush's error is the
  // one returned first.
  Status closed = other->Close();
  if (status.IsError()) return status;
  if (closed.IsError()) return closed;
  if (!DeleteAndRenameFile(path_.CStr(), other->GetFullPath())) return LastFileStatus();
  return STATUS_OK;
}

Status WinPortFile::Delete() {
  DWORD attributes = GetFileAttributesW(path_.CStr());
  bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  // RemoveDirectoryW removes only an empty folder. A missing path goes to DeleteFileW, whose error
  // becomes the status.
  BOOL done = folder ? RemoveDirectoryW(path_.CStr()) : DeleteFileW(path_.CStr());
  return done ? STATUS_OK : LastFileStatus();
}

Status WinPortFile::Flush() {
  if (!IsOpen()) return STATUS_ERROR;
  if (WriteOutBuffer().IsError()) return STATUS_ERROR;
  // Without the commit flag the bytes are handed to the system but not forced to the storage.
  if (commit_ && !FlushFileBuffers(handle_)) return LastFileStatus();
  return STATUS_OK;
}

Status PortFolderLister::Create(Own<PortFolderLister>* out) {
  *out = MakeOwn<WinFolderLister>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

WinFolderLister::~WinFolderLister() {
  if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
}

namespace {

// A pattern names entries of the folder only: no separators, no "..".
bool IsPlainPattern(const uni_char* pattern) {
  if (!pattern || !*pattern) return false;
  if (UniStrPBrk(pattern, u"\\/:")) return false;
  return UniStrStr(pattern, u"..") == nullptr || UniStrEquals(pattern, u"*.*");
}

// Resolves "." and ".." and drops a trailing separator; -1 for a text that
// climbs above its start, is empty or too long.
Status NormaliseFolder(const uni_char* folder, UniString* out) {
  size_t length = UniStrLen(folder);
  if (length == 0 || length >= MAX_PATH) return STATUS_ERROR;
  // A text shorter than MAX_PATH has fewer components than that, so the array cannot overflow.
  int ends[MAX_PATH];  // where each kept component ends in out
  int depth = 0;
  if (out->Set(u"").IsError()) return STATUS_NO_MEMORY;
  if (IsSeparator(folder[0]) && out->AppendChar(u'\\').IsError()) return STATUS_NO_MEMORY;
  const uni_char* at = folder;
  while (*at) {
    while (IsSeparator(*at)) ++at;
    const uni_char* start = at;
    while (*at && !IsSeparator(*at)) ++at;
    int n = static_cast<int>(at - start);
    if (n == 0 || (n == 1 && start[0] == u'.')) continue;
    if (n == 2 && start[0] == u'.' && start[1] == u'.') {
      if (depth == 0) return STATUS_ERROR;
      // Going up cuts the text back to the end of the component before. For "\A\B\..\C", ends
      // holds 2 and 4 when ".." comes; the text is cut to "\A", and "C" then makes "\A\C". At
      // depth 1 only the leading separator remains, if there was one.
      int previous = depth > 1 ? ends[depth - 2] : (IsSeparator(folder[0]) ? 1 : 0);
      out->Delete(previous);
      --depth;
      continue;
    }
    if (depth > 0 && out->AppendChar(u'\\').IsError()) return STATUS_NO_MEMORY;
    if (out->Append(start, n).IsError()) return STATUS_NO_MEMORY;
    ends[depth++] = out->Length();
  }
  // A relative text that cancels itself out, such as "A\..", leaves nothing and is refused.
  return out->Length() > 0 ? STATUS_OK : STATUS_ERROR;
}

}  // namespace

Status WinFolderLister::Construct(const uni_char* folder, const uni_char* pattern) {
  if (!IsPlainPattern(pattern)) return STATUS_OUT_OF_RANGE;
  if (!folder) return STATUS_ERROR;
  UniString normal;
  RETURN_IF_ERROR(NormaliseFolder(folder, &normal));
  folder_length_ = normal.Length();
  bool ends_with_separator = IsSeparator(normal.CStr()[folder_length_ - 1]);
  RETURN_IF_ERROR(search_path_.Set(normal.CStr()));
  if (!ends_with_separator) RETURN_IF_ERROR(search_path_.AppendChar(u'\\'));
  RETURN_IF_ERROR(search_path_.Append(pattern));
  // path_ keeps the folder and one separator, ready for names to be added. For "\A" with "*.txt",
  // folder_length_ is 2, search_path_ is "\A\*.txt" and path_ is "\A\". The root "\" already ends
  // in a separator and gets no second one.
  RETURN_IF_ERROR(path_.Set(search_path_.CStr(), folder_length_ + (ends_with_separator ? 0 : 1)));
  return path_.ReserveBuffer(path_.Length() + MAX_PATH) ? STATUS_OK : STATUS_NO_MEMORY;
}

bool WinFolderLister::Next() {
  // Once the search has ended it is not started again, as its text was freed after the first call.
  if (exhausted_) return false;
  bool found;
  if (search_ == INVALID_HANDLE_VALUE) {
    search_ = FindFirstFileW(search_path_.CStr(), &entry_);
    search_path_.Free();
    found = search_ != INVALID_HANDLE_VALUE;
  } else {
    found = FindNextFileW(search_, &entry_) != FALSE;
  }
  if (!found) {
    exhausted_ = true;
    return false;
  }
  // The name starts after the separator, at 3 for the folder "\A" and at 1 for the root. Cutting
  // there removes the previous entry's name.
  int base = folder_length_ + (IsSeparator(path_.CStr()[folder_length_ - 1]) ? 0 : 1);
  path_.Delete(base);
  // If the name cannot be added, path_ holds just the folder, but the entry still counts as found.
  if (path_.Append(entry_.cFileName).IsError()) path_.Delete(base);
  return true;
}

int64_t WinFolderLister::GetSize() const {
  // Describes the entry that the last successful Next found, as IsFolder does.
  return static_cast<int64_t>((static_cast<uint64_t>(entry_.nFileSizeHigh) << 32) | entry_.nFileSizeLow);
}

bool WinFolderLister::IsFolder() const { return (entry_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
