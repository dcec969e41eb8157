// CoreFileBytesReader: the FileBytesReader of the core's file object, which
// reads a whole file (the language file) by its full path.
#pragma once

#include "core/base/language/file_bytes_reader.h"

class CoreFileBytesReader : public FileBytesReader {
 public:
  Status ReadWholeFile(const uni_char* path, size_t max_length, uint8_t** bytes, size_t* length) override;
};
