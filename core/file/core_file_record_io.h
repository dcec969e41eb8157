// CoreFileRecordIo: the record file's view of an open CoreFile, so that the
// record files on disk (the security files, among others) are read and
// written through the core's file object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/records/record_file.h"

class CoreFile;

class CoreFileRecordIo : public RecordFileIo {
 public:
  // The file is not owned and must be open.
  explicit CoreFileRecordIo(CoreFile* file) noexcept : file_(file) {}

  Status Read(uint8_t* buffer, size_t length, size_t* read) override;
  Status Write(const uint8_t* bytes, size_t length) override;
  Status Flush() override;
  Status Close() override;
  // From the file's length and position; unknown when either fails.
  uint64_t Remaining() const override;
  const uni_char* Path() const override;

 private:
  CoreFile* file_;
};
