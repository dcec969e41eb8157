// CoreFile: the core's file object. It names a file inside one of the
// profile's folders (or by a full path) and forwards every operation to the
// one platform file it holds, so the core never touches the device's file
// interfaces itself. FileHandle is the name some callers use for it.
//
// Names given with a folder id other than 0 and 1 stay inside that folder:
// absolute names and ".." components are refused.
#pragma once

#include <cstdint>
#include <utility>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

#include "core/port/port_file.h"

// Open mode bits and seek origins, as the platform file takes them.
inline constexpr int32_t FILE_MODE_READ = PORT_FILE_READ;
inline constexpr int32_t FILE_MODE_WRITE = PORT_FILE_WRITE;  // create, emptying an existing file
inline constexpr int32_t FILE_MODE_APPEND = PORT_FILE_APPEND;
inline constexpr int32_t FILE_MODE_UPDATE = PORT_FILE_UPDATE;  // read and write an existing file
inline constexpr int32_t FILE_MODE_TEXT = PORT_FILE_TEXT;
inline constexpr int32_t FILE_MODE_READ_TEXT = FILE_MODE_READ | FILE_MODE_TEXT;

inline constexpr int32_t FILE_SEEK_START = PORT_SEEK_START;
inline constexpr int32_t FILE_SEEK_END = PORT_SEEK_END;
inline constexpr int32_t FILE_SEEK_CURRENT = PORT_SEEK_CURRENT;

// Folder ids whose names are taken as given (full paths).
inline constexpr int32_t FOLDER_ID_FULL_PATH = 0;
inline constexpr int32_t FOLDER_ID_AS_GIVEN = 1;
inline constexpr int32_t FOLDER_ID_APPLICATION_DATA = 3;
inline constexpr int32_t FOLDER_ID_PROFILE = 8;
inline constexpr int32_t FOLDER_ID_LOCALE = 13;
inline constexpr int32_t FOLDER_ID_JS_PLUGINS = 22;

// The path separator of the device; "/" is accepted in names as well.
inline constexpr uni_char PATH_SEPARATOR = u'\\';

class CoreFile {
 public:
  CoreFile() noexcept = default;
  CoreFile(const CoreFile&) = delete;
  CoreFile& operator=(const CoreFile&) = delete;
  // Closes the file and deletes the platform file.
  virtual ~CoreFile();

  // Names the file: the name inside the folder of the id (ids 0 and 1: the
  // name as given). Paths into ".zip\" and ".wgt\" archives get an archive
  // file when an archive factory is installed. STATUS_NOT_ALLOWED for a name
  // that would leave its folder, STATUS_FILE_NOT_FOUND for an unknown folder,
  // STATUS_NO_MEMORY when memory runs out.
  Status Construct(const uni_char* name, int32_t folder_id);
  // Takes over a platform file (for files that are no path, such as
  // CoreMemoryFile); a null file answers STATUS_NO_MEMORY.
  Status ConstructOn(Own<PortFile> file);
  // Another object on the same path, closed; STATUS_ERROR without a platform
  // file.
  Status CopyFrom(const CoreFile& other);

  bool HasPortFile() const noexcept { return file_ != nullptr; }
  PortFile* GetPortFile() const noexcept { return file_.get(); }

  // The full path; empty without a platform file.
  const uni_char* GetFullPath() const noexcept;
  // The part after the last separator.
  const uni_char* GetName() const noexcept;
  // The part before the last separator (empty when there is none).
  Status GetDirectory(UniString* out) const;

  // STATUS_OK, STATUS_NO_MEMORY when memory runs out, another failure when
  // the file cannot be opened.
  virtual Status Open(int32_t mode);
  bool IsOpen() const noexcept;
  virtual Status Close();
  // False without a platform file.
  bool Exists() const noexcept;
  // 1 for a folder, 0 for anything else, -1 without a platform file.
  int32_t IsFolder() const noexcept;
  int32_t GetEntryKind() const noexcept { return IsFolder(); }
  // Seconds since 1970; 0 without a platform file or when unknown.
  uint32_t GetModificationTime() const noexcept;

  Status GetLength(int64_t* length) const;
  Status GetPosition(int64_t* position) const;
  Status SetPosition(int64_t offset, int32_t origin = FILE_SEEK_START);
  Status SetLength(int64_t length);
  Status Read(void* buffer, int64_t length, int64_t* count);
  Status Write(const void* data, int64_t length);
  bool AtEnd() const noexcept;
  Status Flush();

  // One line decoded from UTF-8, without its line end (carriage returns are
  // dropped). Raises on failure; the end of the file is told by AtEnd.
  void ReadLine(UniString* line);
  // The text as UTF-8 and a line feed.
  Status WriteUtf8Line(const uni_char* text);

  // Big-endian values; STATUS_ERROR at the end of the file.
  Status ReadBinByte(uint8_t* value);
  Status ReadBinShort(uint16_t* value);
  Status ReadBinLong(uint32_t* value);
  Status WriteBinByte(uint8_t value);
  Status WriteBinShort(uint16_t value);
  Status WriteBinLong(uint32_t value);

  // Deletes what is at the path: STATUS_OK when nothing is there. A folder is first
  // emptied, entry by entry and recursively, when recursive is set.
  Status DeleteRecursive(bool recursive);

 protected:
  // Replaces the platform file (the old one closed and deleted).
  void SetPortFile(Own<PortFile> file) noexcept;
  // Replaces the platform file and hands back the old one as it is.
  Own<PortFile> ReplacePortFile(Own<PortFile> file) noexcept { return std::exchange(file_, std::move(file)); }

 private:
  Status ReadExactly(uint8_t* bytes, int64_t length);

  Own<PortFile> file_;
};

using FileHandle = CoreFile;

// Where CoreFile finds a folder id's path. The preferences install theirs;
// without one only ids 0 and 1 can be used.
class CoreFolderResolver {
 public:
  virtual ~CoreFolderResolver();
  // The folder's path (with or without a trailing separator);
  // STATUS_FILE_NOT_FOUND for an unknown id, STATUS_NO_MEMORY when memory
  // runs out.
  virtual Status GetFolderPath(int32_t folder_id, UniString* path) = 0;
};

// Makes the platform file for a path inside an archive.
class CoreArchiveFactory {
 public:
  virtual ~CoreArchiveFactory();
  // *file gets a new file or stays null; the status is CoreFile::Construct's.
  virtual Status CreateArchiveFile(const uni_char* path, Own<PortFile>* file) = 0;
};

// Not owned; null removes. Core thread only.
void SetCoreFolderResolver(CoreFolderResolver* resolver) noexcept;
CoreFolderResolver* GetCoreFolderResolver() noexcept;
void SetCoreArchiveFactory(CoreArchiveFactory* factory) noexcept;
CoreArchiveFactory* GetCoreArchiveFactory() noexcept;

// Whether the path runs into a ".zip\" or ".wgt\" archive (ASCII case
// ignored).
bool IsArchivePath(const uni_char* path) noexcept;

// The full path of a name in a folder, as CoreFile::Construct forms it.
Status MakeFolderPath(const uni_char* name, int32_t folder_id, UniString* path);

// When a file exists at the path, inserts " (n)" before the extension with
// the first n from 1 that names no file. STATUS_OK or a failure.
Status MakeUniqueFileName(UniString* path);
