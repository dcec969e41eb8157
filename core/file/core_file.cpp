#include "core/file/core_file.h"

#include <cstring>

#include "core/base/strings/byte_string.h"
#include "core/base/memory/core_alloc.h"
#include "core/file/folder_lister.h"
#include "core/base/status/raise.h"
#include "core/base/strings/utf_convert.h"
#include "core/port/port_file.h"

namespace {

CoreFolderResolver* g_folder_resolver = nullptr;
CoreArchiveFactory* g_archive_factory = nullptr;

bool IsSeparator(uni_char c) { return c == u'\\' || c == u'/'; }

uni_char AsciiLower(uni_char c) { return c >= u'A' && c <= u'Z' ? static_cast<uni_char>(c + 32) : c; }

// Whether text starts with the lower-case ASCII word, ignoring case.
bool StartsWithNoCase(const uni_char* text, const char* word) {
  for (; *word; ++text, ++word) {
    if (AsciiLower(*text) != static_cast<unsigned char>(*word)) return false;
  }
  return true;
}

// A name that stays inside its folder: relative, without a drive, and no
// component is "..".
bool StaysInFolder(const uni_char* name) {
  if (IsSeparator(name[0])) return false;
  if (name[0] && name[1] == u':') return false;
  const uni_char* component = name;
  for (const uni_char* p = name;; ++p) {
    if (!*p || IsSeparator(*p)) {
      if (p - component == 2 && component[0] == u'.' && component[1] == u'.') return false;
      if (!*p) return true;
      component = p + 1;
    }
  }
}

int LastSeparator(const uni_char* path) {
  int last = -1;
  for (int i = 0; path[i]; ++i) {
    if (IsSeparator(path[i])) last = i;
  }
  return last;
}

}  // namespace

CoreFolderResolver::~CoreFolderResolver() = default;
CoreArchiveFactory::~CoreArchiveFactory() = default;

void SetCoreFolderResolver(CoreFolderResolver* resolver) noexcept { g_folder_resolver = resolver; }
CoreFolderResolver* GetCoreFolderResolver() noexcept { return g_folder_resolver; }
void SetCoreArchiveFactory(CoreArchiveFactory* factory) noexcept { g_archive_factory = factory; }
CoreArchiveFactory* GetCoreArchiveFactory() noexcept { return g_archive_factory; }

bool IsArchivePath(const uni_char* path) noexcept {
  if (!path) return false;
  for (const uni_char* p = path; *p; ++p) {
    if (*p == u'.' && (StartsWithNoCase(p, ".zip\\") || StartsWithNoCase(p, ".wgt\\"))) return true;
  }
  return false;
}

Status MakeFolderPath(const uni_char* name, int32_t folder_id, UniString* path) {
  if (!name) return STATUS_ERROR;
  if (folder_id == FOLDER_ID_FULL_PATH || folder_id == FOLDER_ID_AS_GIVEN) return path->Set(name);
  if (!StaysInFolder(name)) return STATUS_NOT_ALLOWED;
  if (!g_folder_resolver) return STATUS_FILE_NOT_FOUND;
  UniString folder;
  RETURN_IF_ERROR(g_folder_resolver->GetFolderPath(folder_id, &folder));
  const int length = folder.Length();
  const bool needs_separator = length > 0 && *name && !IsSeparator(folder.CStr()[length - 1]);
  const uni_char separator[2] = {PATH_SEPARATOR, 0};
  return path->SetConcat(folder.CStr(), needs_separator ? separator : u"", name);
}

CoreFile::~CoreFile() { SetPortFile(nullptr); }

void CoreFile::SetPortFile(Own<PortFile> file) noexcept {
  if (file_) file_->Close().Ignore();
  file_ = std::move(file);
}

Status CoreFile::Construct(const uni_char* name, int32_t folder_id) {
  UniString path;
  RETURN_IF_ERROR(MakeFolderPath(name, folder_id, &path));
  Own<PortFile> file;
  if (g_archive_factory && IsArchivePath(path.CStr())) {
    RETURN_IF_ERROR(g_archive_factory->CreateArchiveFile(path.CStr(), &file));
  } else {
    RETURN_IF_ERROR(PortFile::CreateForPath(&file, path.CStr()));
  }
  return ConstructOn(std::move(file));
}

Status CoreFile::ConstructOn(Own<PortFile> file) {
  if (!file) return STATUS_NO_MEMORY;
  SetPortFile(std::move(file));
  return STATUS_OK;
}

Status CoreFile::CopyFrom(const CoreFile& other) {
  if (!other.file_) return STATUS_ERROR;
  return ConstructOn(other.file_->Clone());
}

const uni_char* CoreFile::GetFullPath() const noexcept {
  const uni_char* path = file_ ? file_->GetFullPath() : nullptr;
  return path ? path : u"";
}

const uni_char* CoreFile::GetName() const noexcept {
  const uni_char* path = GetFullPath();
  return path + LastSeparator(path) + 1;
}

Status CoreFile::GetDirectory(UniString* out) const {
  const uni_char* path = GetFullPath();
  const int last = LastSeparator(path);
  if (last < 0) return out->Set(u"");
  return out->Set(path, last);
}

Status CoreFile::Open(int32_t mode) { return file_ ? file_->Open(mode) : STATUS_ERROR; }
bool CoreFile::IsOpen() const noexcept { return file_ && file_->IsOpen(); }
Status CoreFile::Close() { return file_ ? file_->Close() : STATUS_OK; }

bool CoreFile::Exists() const noexcept {
  bool exists = false;
  if (!file_) return false;
  // A read-only file answers -5 with the flag set.
  (void)file_->Exists(&exists);
  return exists;
}

int32_t CoreFile::IsFolder() const noexcept {
  if (!file_) return -1;
  PortFileInfo info;
  info.flags = PORT_FILE_INFO_IS_FOLDER;
  if (file_->GetInfo(&info).IsError()) return 0;
  return info.is_folder ? 1 : 0;
}

uint32_t CoreFile::GetModificationTime() const noexcept {
  if (!file_) return 0;
  PortFileInfo info;
  info.flags = PORT_FILE_INFO_MODIFIED;
  if (file_->GetInfo(&info).IsError() || info.modified_seconds < 0) return 0;
  return info.modified_seconds > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(info.modified_seconds);
}

Status CoreFile::GetLength(int64_t* length) const {
  *length = 0;
  return file_ ? file_->GetLength(length) : STATUS_ERROR;
}

Status CoreFile::GetPosition(int64_t* position) const {
  *position = 0;
  return file_ ? file_->GetPosition(position) : STATUS_ERROR;
}

Status CoreFile::SetPosition(int64_t offset, int32_t origin) {
  return file_ ? file_->SetPosition(offset, origin) : STATUS_ERROR;
}

Status CoreFile::SetLength(int64_t length) { return file_ ? file_->SetLength(length) : STATUS_ERROR; }

Status CoreFile::Read(void* buffer, int64_t length, int64_t* count) {
  *count = 0;
  if (length < 0) return STATUS_ERROR;
  return file_ ? file_->Read(buffer, length, count) : STATUS_ERROR;
}

Status CoreFile::Write(const void* data, int64_t length) {
  if (length < 0) return STATUS_ERROR;
  return file_ ? file_->Write(data, length) : STATUS_ERROR;
}

bool CoreFile::AtEnd() const noexcept { return !file_ || file_->IsEndOfFile(); }
Status CoreFile::Flush() { return file_ ? file_->Flush() : STATUS_ERROR; }

void CoreFile::ReadLine(UniString* line) {
  if (!file_) RaiseFailure(STATUS_ERROR);
  ByteString bytes;
  RaiseIfError(file_->ReadLine(&bytes));
  line->SetFromUtf8OrRaise(bytes.CStr(), bytes.Length());
}

Status CoreFile::WriteUtf8Line(const uni_char* text) {
  char* utf8 = Utf16ToUtf8Dup(text);
  if (text && !utf8) return STATUS_NO_MEMORY;
  const Status status = utf8 ? Write(utf8, static_cast<int64_t>(std::strlen(utf8))) : STATUS_OK;
  CoreFree(utf8);
  RETURN_IF_ERROR(status);
  return Write("\n", 1);
}

Status CoreFile::ReadExactly(uint8_t* bytes, int64_t length) {
  int64_t count = 0;
  RETURN_IF_ERROR(Read(bytes, length, &count));
  return count == length ? STATUS_OK : STATUS_ERROR;
}

Status CoreFile::ReadBinByte(uint8_t* value) { return ReadExactly(value, 1); }

Status CoreFile::ReadBinShort(uint16_t* value) {
  uint8_t bytes[2];
  const Status status = ReadExactly(bytes, 2);
  if (status.IsOk()) *value = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  return status;
}

Status CoreFile::ReadBinLong(uint32_t* value) {
  uint8_t bytes[4];
  const Status status = ReadExactly(bytes, 4);
  if (status.IsOk()) {
    *value = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
             static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  }
  return status;
}

Status CoreFile::WriteBinByte(uint8_t value) { return Write(&value, 1); }

Status CoreFile::WriteBinShort(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return Write(bytes, 2);
}

Status CoreFile::WriteBinLong(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return Write(bytes, 4);
}

namespace {

bool IsDotEntry(const uni_char* name) {
  return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

}  // namespace

Status CoreFile::DeleteRecursive(bool recursive) {
  if (!file_ || !Exists()) return STATUS_OK;
  if (recursive && IsFolder() == 1) {
    // One entry per search: the folder changes under the lister as entries go.
    UniString previous;
    for (;;) {
      Own<PortFolderLister> lister = CreateFolderLister(FOLDER_ID_FULL_PATH, u"*", GetFullPath());
      if (!lister) return STATUS_NO_MEMORY;
      UniString entry;
      Status status = STATUS_OK;
      while (lister->Next()) {
        if (IsDotEntry(lister->GetName())) continue;
        status = entry.Set(lister->GetPath());
        break;
      }
      lister.reset();
      RETURN_IF_ERROR(status);
      if (entry.IsEmpty()) break;
      // An entry that survived its deletion would be found forever.
      if (entry.Compare(previous.CStr()) == 0) return STATUS_ERROR;
      CoreFile child;
      RETURN_IF_ERROR(child.Construct(entry.CStr(), FOLDER_ID_FULL_PATH));
      RETURN_IF_ERROR(child.DeleteRecursive(true));
      previous = static_cast<UniString&&>(entry);
    }
  }
  file_->Close().Ignore();
  return file_->Delete();
}
