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
  static CoreMemoryFile* Create(const void* bytes, size_t length, bool take_ownership);
  ~CoreMemoryFile() override;

  Status GetInfo(PortFileInfo* info) override;
  const uni_char* GetName() const override { return u""; }
  const uni_char* GetFullPath() const override { return u""; }
  Status UnnamedSlot4() override { return STATUS_ERROR; }
  bool IsWritable() override { return false; }
  // Reading modes rewind; anything that writes answers -5.
  Status Open(int32_t mode) override;
  bool IsOpen() const override { return open_; }
  Status Close() override;
  Status UnnamedSlot9() override { return STATUS_NOT_ALLOWED; }
  bool IsEndOfFile() const override { return end_of_file_; }
  Status Exists(bool* exists) override;
  Status GetPosition(int64_t* position) override;
  Status SetPosition(int64_t offset, int32_t origin) override;
  Status GetLength(int64_t* length) override;
  Status SetLength(int64_t length) override;
  Status Write(const void* data, int64_t length) override;
  Status Read(void* buffer, int64_t size, int64_t* count) override;
  Status ReadLine(ByteString* line) override;
  PortFile* Clone() override;
  PortFile* CreateTempFile(const uni_char* prefix) override;
  Status CopyFrom(PortFile* other) override;
  Status SafeClose() override { return Close(); }
  Status SafeReplace(PortFile* other) override;
  Status Delete() override;
  Status Flush() override { return open_ ? STATUS_OK : STATUS_ERROR; }

 private:
  CoreMemoryFile(uint8_t* bytes, size_t length) noexcept : bytes_(bytes), length_(length) {}

  uint8_t* bytes_;
  size_t length_;
  size_t position_ = 0;
  bool open_ = true;
  bool end_of_file_ = false;
};
