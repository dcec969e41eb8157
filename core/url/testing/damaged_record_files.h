// Damaged forms of a saved record file, for the stores that must keep what
// came before the damage.
#pragma once

#include <cstddef>
#include <string>

#include "core/base/records/record_file.h"

namespace url_testing {

// The first record of `file` (ending at `first_end`), then a record that
// claims 100 KB.
inline std::string WithHugeRecordAfterFirst(const std::string& file, size_t first_end) {
  std::string huge = file.substr(0, first_end);
  huge += '\x01';
  huge += std::string("\x00\x01\x90\x00", 4);
  huge += std::string(100 * 1024, 'x');
  return huge;
}

// A header of zeros followed by bytes that form no record.
inline std::string GarbageRecordFile() {
  std::string garbage(RecordFile::HEADER_SIZE, '\0');
  for (int i = 0; i < 500; ++i) garbage += static_cast<char>((i * 37) ^ 0x5A);
  return garbage;
}

}  // namespace url_testing
