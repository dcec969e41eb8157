// CoreMemoryFile: a read-only platform file over bytes in memory, for readers
// that take a CoreFile (or PortFile) but have their data already in hand. It
// offers reading, seeking, position, length and the end-of-file test; writing
// is not allowed. It is open from the start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/port/port_file.h"

class CoreMemoryFile : public PortFile {
 public:
  // Copies the bytes, or takes over a block from CoreAlloc (freed with
  // CoreFree) when take_ownership is set. Null when out of memory (an owned
  // block is then freed).
  static Own<CoreMemoryFile> Create(const void* bytes, size_t length, bool take_ownership);
  // Takes over the block (from CoreAlloc, or null when length is 0).
  CoreMemoryFile(uint8_t* bytes, size_t length) noexcept : bytes_(bytes), length_(length) {}
  ~CoreMemoryFile() override;

  Status GetInfo(PortFileInfo* info) override;
  const uni_char* GetName() const override { return u""; }
  const uni_char* GetFullPath() const override { return u""; }
  bool IsWritable() override { return false; }
  // Reading modes rewind; anything that writes answers STATUS_NOT_ALLOWED.
  Status Open(int32_t mode) override;
  bool IsOpen() const override { return open_; }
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
  Status SafeClose() override { return Close(); }
  Status SafeReplace(PortFile* other) override;
  Status Delete() override;
  Status Flush() override { return open_ ? STATUS_OK : STATUS_ERROR; }

 private:
  uint8_t* bytes_;
  size_t length_;
  size_t position_ = 0;
  bool open_ = true;
  bool end_of_file_ = false;
};
