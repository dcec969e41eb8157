// WinPortFile and WinFolderLister: PortFile and PortFolderLister over the
// Windows CE file calls.
#pragma once

#include <wince/file.h>
#include <wince/kernel.h>

#include "core/base/strings/uni_string.h"
#include "core/port/port_file.h"

class WinPortFile : public PortFile {
 public:
  static constexpr uint32_t WRITE_BUFFER_SIZE = 65536;

  WinPortFile() = default;
  ~WinPortFile() override;

  Status GetInfo(PortFileInfo* info) override;
  const uni_char* GetName() const override { return path_.CStr(); }
  const uni_char* GetFullPath() const override { return path_.CStr(); }
  bool IsWritable() override;
  Status Open(int32_t mode) override;
  bool IsOpen() const override { return handle_ != wince::INVALID_HANDLE_VALUE; }
  Status Close() override;
  bool IsEndOfFile() const override { return end_of_file_; }
  Status Exists(bool* exists) override;
  Status GetPosition(int64_t* position) override;
  Status SetPosition(int64_t offset, int32_t origin) override;
  Status GetLength(int64_t* length) override;
  Status SetLength(int64_t length) override;
  Status Write(const void* data, int64_t length) override;
  Status Read(void* buffer, int64_t size, int64_t* count) override;
  Status ReadLine(ByteString* line) override;
  Own<PortFile> Clone() override;
  Own<PortFile> CreateTempFile(const uni_char* prefix) override;
  Status CopyFrom(PortFile* other) override;
  Status SafeClose() override;
  Status SafeReplace(PortFile* other) override;
  Status Delete() override;
  Status Flush() override;

  Status SetPath(const uni_char* path) { return path_.Set(path); }
  bool HasWriteBuffer() const { return buffer_ != nullptr; }

 private:
  // Creates every folder of the path up to its last separator and writes the
  // separators back as '\'. STATUS_ERROR when the file's own folder cannot
  // be made because its path is missing.
  Status CreateFolders(uni_char* path, int length);
  // The handle's own position, without the buffer; false (last error set) on failure.
  bool SystemPosition(int64_t* position) const;
  Status WriteOutBuffer();
  // Translates the data as text mode asks, then writes it.
  Status WriteToFile(const void* data, uint32_t length);
  // Writes bytes already in the form they are stored in.
  Status WriteStored(const void* data, uint32_t length);
  // Copies data into out in its stored form, as far as room allows; answers
  // the bytes of out used and sets *consumed to the bytes of data taken.
  uint32_t Translate(const char* data, uint32_t length, char* out, uint32_t room, uint32_t* consumed);

  UniString path_;
  void* handle_ = wince::INVALID_HANDLE_VALUE;
  bool commit_ = false;
  bool text_ = false;
  bool append_ = false;
  bool end_of_file_ = false;
  // Whether the last byte written in text mode was a CR, so that a CR LF
  // split across two writes stays one line end.
  bool wrote_cr_ = false;
  // Held in stored form, so the bytes in it count as they will on disk.
  char* buffer_ = nullptr;
  uint32_t buffer_capacity_ = 0;
  uint32_t buffer_used_ = 0;
};

class WinFolderLister : public PortFolderLister {
 public:
  WinFolderLister() = default;
  ~WinFolderLister() override;

  Status Construct(const uni_char* folder, const uni_char* pattern) override;
  bool Next() override;
  const uni_char* GetName() const override { return entry_.cFileName; }
  const uni_char* GetPath() const override { return path_.CStr(); }
  int64_t GetSize() const override;
  bool IsFolder() const override;

 private:
  wince::WIN32_FIND_DATAW entry_{};
  void* search_ = wince::INVALID_HANDLE_VALUE;
  bool exhausted_ = false;
  UniString search_path_;
  UniString path_;
  int folder_length_ = 0;
};
