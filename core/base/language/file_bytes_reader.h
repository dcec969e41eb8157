// FileBytesReader: reads a whole file into memory for readers that parse it
// in one go (the language file). The core's file object implements it; tests
// use an in-memory one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class FileBytesReader {
 public:
  virtual ~FileBytesReader();
  // On success *bytes is a block from CoreAlloc (the caller frees it with
  // CoreFree; null for an empty file) and *length its size.
  // STATUS_FILE_NOT_FOUND when there is no such file, STATUS_BAD_FORMAT when it
  // is longer than max_length, STATUS_NO_MEMORY when memory runs out, other
  // negative statuses when reading fails.
  virtual Status ReadWholeFile(const uni_char* path, size_t max_length, uint8_t** bytes, size_t* length) = 0;
};
