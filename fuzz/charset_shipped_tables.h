// The shipped table file read into memory, and a factory over it, for the
// charset fuzz targets.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_table_store.h"

namespace {

// The shipped table file, from memory.
class ShippedTables : public CharsetTableStore {
 public:
  ShippedTables() : CharsetTableStore(FILE_NAME, 0) {
    std::string path = __FILE__;
    path = path.substr(0, path.rfind('/')) + "/../data/encoding.bin";
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    file_ = bytes.str();
    if (file_.size() < 4) __builtin_trap();
    size_t header_length = size_t(uint8_t(file_[2])) | size_t(uint8_t(file_[3])) << 8;
    auto* header = static_cast<uint8_t*>(CoreAlloc(header_length));
    memcpy(header, file_.data(), header_length);
    if (SetDirectory(header, header_length, true).IsError()) __builtin_trap();
  }
  bool IsOpen() const override { return true; }
  Status LoadTableByIndex(int index) override {
    const Entry& entry = EntryAt(index);
    if (entry.file_offset < 0 || static_cast<uint64_t>(entry.file_offset) + entry.stored_length > file_.size()) return STATUS_BAD_FORMAT;
    auto* data = static_cast<uint8_t*>(CoreAlloc(entry.stored_length + 1));
    if (!data) return STATUS_NO_MEMORY;
    memcpy(data, file_.data() + entry.file_offset, entry.stored_length);
    SetEntryData(index, data, entry.logical_length, true);
    return STATUS_OK;
  }

 private:
  std::string file_;
};

CharsetFactory& Factory() {
  static ShippedTables* tables = new ShippedTables;
  static CharsetFactory* factory = new CharsetFactory(tables);
  return *factory;
}

}  // namespace
