// Reads arbitrary bytes as an "encoding.bin" header and file, then acquires
// and releases every table it lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/records/packed_table_index.h"

namespace {

// Loads tables from the input, refusing any that lies outside it.
class InputTableIndex : public PackedTableIndex {
 public:
  InputTableIndex(const uint8_t* file, size_t size) : file_(file), size_(size) {}
  // The directory comes straight from SetDirectory, so opening and reading succeed without doing
  // anything.
  Status Open() override { return STATUS_OK; }
  Status ReadDirectory() override { return STATUS_OK; }
  bool IsOpen() const override { return true; }
  Status LoadTableByIndex(int index) override {
    const Entry& entry = EntryAt(index);
    uint64_t end = uint64_t(entry.file_offset) + entry.stored_length;
    // The sign is tested as well as the end because a negative offset wraps in the unsigned sum:
    // offset -4 with 10 stored bytes gives an end of 6, which would pass for a table inside the
    // input.
    if (entry.file_offset < 0 || end > size_) return STATUS_BAD_FORMAT;
    // The extra byte keeps the request above zero for a table with no stored bytes.
    uint8_t* data = static_cast<uint8_t*>(CoreAlloc(entry.stored_length + 1));
    if (data == nullptr) return STATUS_NO_MEMORY;
    std::memcpy(data, file_ + entry.file_offset, entry.stored_length);
    SetEntryData(index, data, entry.logical_length, true);
    return STATUS_OK;
  }

 private:
  const uint8_t* file_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t header_length = size;
  if (size >= 4) {
    // Bytes 2 and 3 are a little-endian length: 0x10, 0x01 claims 272 bytes. A claim beyond the
    // input is ignored, so the copy below stays within data.
    size_t claimed = size_t(data[2]) | (size_t(data[3]) << 8);
    if (claimed < header_length) header_length = claimed;
  }
  uint8_t* header = static_cast<uint8_t*>(CoreAlloc(header_length ? header_length : 1));
  if (header == nullptr) return 0;
  if (header_length) std::memcpy(header, data, header_length);
  InputTableIndex index(data, size);
  if (index.SetDirectory(header, header_length, true).IsError()) return 0;
  // The second round asks again for tables that were released but not yet flushed.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < index.Count(); ++i) {
      uint32_t length = 0;
      const char* name = index.EntryAt(i).name;
      if (std::strlen(name) > header_length) std::abort();
      const uint8_t* table = index.AcquireTable(name, &length);
      if (table && index.FindIndex(name) < 0) std::abort();
      index.ReleaseTable(table);
    }
  }
  index.FlushReleasedTables();
  return 0;
}
