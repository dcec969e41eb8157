// PortFile: the platform file behind CoreFile, and PortFolderLister, the
// platform's listing of a folder by pattern. Paths are device paths.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/strings/byte_string.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

// Open mode bits.
inline constexpr int32_t PORT_FILE_READ = 0x1;
inline constexpr int32_t PORT_FILE_WRITE = 0x2;
inline constexpr int32_t PORT_FILE_APPEND = 0x4;
inline constexpr int32_t PORT_FILE_UPDATE = 0x8;
inline constexpr int32_t PORT_FILE_TEXT = 0x10;
inline constexpr int32_t PORT_FILE_COMMIT = 0x20;
inline constexpr int32_t PORT_FILE_SHARE_WRITE_ONLY = 0x40;
inline constexpr int32_t PORT_FILE_SHARE_READ_ONLY = 0x80;
inline constexpr int32_t PORT_FILE_BUFFERED = 0x100;

// Request bits of PortFileInfo::flags.
inline constexpr uint32_t PORT_FILE_INFO_NAME = 0x1;
inline constexpr uint32_t PORT_FILE_INFO_FULL_PATH = 0x2;
inline constexpr uint32_t PORT_FILE_INFO_WRITABLE = 0x4;
inline constexpr uint32_t PORT_FILE_INFO_OPEN = 0x8;
inline constexpr uint32_t PORT_FILE_INFO_LENGTH = 0x10;
inline constexpr uint32_t PORT_FILE_INFO_POSITION = 0x40;
inline constexpr uint32_t PORT_FILE_INFO_MODIFIED = 0x80;
inline constexpr uint32_t PORT_FILE_INFO_IS_FOLDER = 0x200;

// What GetInfo fills: the fields whose bits are set in flags.
struct PortFileInfo {
  uint32_t flags = 0;
  const uni_char* name = nullptr;
  const uni_char* full_path = nullptr;
  bool writable = false;
  bool open = false;
  int64_t length = 0;
  int64_t position = 0;
  int64_t modified_seconds = 0;
  bool is_folder = false;
};

// Origins of SetPosition.
inline constexpr int32_t PORT_SEEK_START = 0;
inline constexpr int32_t PORT_SEEK_END = 1;
inline constexpr int32_t PORT_SEEK_CURRENT = 2;

class PortFile {
 public:
  // A closed file on a copy of the path: STATUS_OK, or STATUS_NO_MEMORY (out
  // null) when memory runs out.
  static Status CreateForPath(Own<PortFile>* out, const uni_char* path);

  virtual ~PortFile() = default;
  virtual Status GetInfo(PortFileInfo* info) = 0;
  virtual const uni_char* GetName() const = 0;
  virtual const uni_char* GetFullPath() const = 0;
  virtual bool IsWritable() = 0;
  virtual Status Open(int32_t mode) = 0;
  virtual bool IsOpen() const = 0;
  virtual Status Close() = 0;
  virtual bool IsEndOfFile() const = 0;
  // A read-only file answers STATUS_NOT_ALLOWED with exists set.
  virtual Status Exists(bool* exists) = 0;
  virtual Status GetPosition(int64_t* position) = 0;
  virtual Status SetPosition(int64_t offset, int32_t origin) = 0;
  virtual Status GetLength(int64_t* length) = 0;
  virtual Status SetLength(int64_t length) = 0;
  virtual Status Write(const void* data, int64_t length) = 0;
  virtual Status Read(void* buffer, int64_t size, int64_t* count) = 0;
  // The next line without its line end.
  virtual Status ReadLine(ByteString* line) = 0;
  // A new closed file on the same path; null when out of memory.
  virtual Own<PortFile> Clone() = 0;
  // A new closed file on a fresh temporary name in this file's folder; null
  // when none could be made.
  virtual Own<PortFile> CreateTempFile(const uni_char* prefix) = 0;
  virtual Status CopyFrom(PortFile* other) = 0;
  virtual Status SafeClose() = 0;
  // Puts the other (freshly written) file in this file's place.
  virtual Status SafeReplace(PortFile* other) = 0;
  virtual Status Delete() = 0;
  virtual Status Flush() = 0;
};

class PortFolderLister {
 public:
  // STATUS_OK, or STATUS_NO_MEMORY when memory runs out.
  static Status Create(Own<PortFolderLister>* out);

  virtual ~PortFolderLister() = default;
  // STATUS_OK; STATUS_ERROR when the folder is unusable; STATUS_NO_MEMORY
  // when memory runs out. A pattern that names anything outside the folder
  // is refused with STATUS_OUT_OF_RANGE.
  virtual Status Construct(const uni_char* folder, const uni_char* pattern) = 0;
  // True when an entry was found; the first call starts the search.
  virtual bool Next() = 0;
  virtual const uni_char* GetName() const = 0;
  virtual const uni_char* GetPath() const = 0;
  virtual int64_t GetSize() const = 0;
  virtual bool IsFolder() const = 0;
};
