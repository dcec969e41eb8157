// Writes small table files in the layout of "encoding.bin", and reads
// little-endian values out of tables, for the store and converter tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/records/packed_table_index.h"

namespace charsets_test {

inline void PutLe(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string Le16Values(const std::vector<uint16_t>& values) {
  std::string out;
  for (uint16_t v : values) PutLe(&out, v, 2);
  return out;
}

struct StoredTable {
  std::string data;
  bool padded = false;  // one pad byte follows, flagged
};

// Tables in name order as given; the store sorts its directory itself.
inline std::string TableFile(const std::map<std::string, StoredTable>& tables) {
  const uint32_t n = static_cast<uint32_t>(tables.size());
  std::string names;
  std::vector<uint32_t> name_at;
  const uint32_t fixed = 12 + 11 * n;
  for (const auto& [name, table] : tables) {
    name_at.push_back(fixed + static_cast<uint32_t>(names.size()));
    names += name + '\0';
  }
  const uint32_t header_length = fixed + static_cast<uint32_t>(names.size());
  std::string header;
  PutLe(&header, 0xFE01, 2);
  PutLe(&header, header_length, 2);
  PutLe(&header, n, 2);
  PutLe(&header, 0, 2);
  std::string body;
  std::vector<uint32_t> lengths;
  std::string flags;
  for (const auto& [name, table] : tables) {
    PutLe(&header, header_length + static_cast<uint32_t>(body.size()), 4);
    lengths.push_back(static_cast<uint32_t>(table.data.size()));
    flags.push_back(table.padded ? '\x80' : '\0');
    body += table.data;
    if (table.padded) body.push_back('\0');
  }
  PutLe(&header, header_length + static_cast<uint32_t>(body.size()), 4);
  for (uint32_t length : lengths) PutLe(&header, length, 4);
  for (uint32_t at : name_at) PutLe(&header, at, 2);
  return header + flags + names + body;
}

inline uint16_t Le16At(const uint8_t* table, uint32_t index) {
  return static_cast<uint16_t>(table[2 * index] | (table[2 * index + 1] << 8));
}

// A "zz-revbuild" record: left-out index ranges and extra {Unicode, code}.
inline std::string RevBuildRecord(const std::string& base, const std::vector<std::pair<uint16_t, uint16_t>>& ranges,
                                  const std::vector<std::pair<uint16_t, uint16_t>>& extras) {
  std::string out;
  out.push_back(static_cast<char>(base.size()));
  out += base;
  out.push_back(static_cast<char>(ranges.size()));
  for (auto [first, last] : ranges) {
    PutLe(&out, first, 2);
    PutLe(&out, last, 2);
  }
  out.push_back(static_cast<char>(extras.size()));
  for (auto [value, code] : extras) {
    PutLe(&out, value, 2);
    PutLe(&out, code, 2);
  }
  return out;
}

// The tables of a table file held in memory, over any table index.
template <class Index>
class InMemoryTables : public Index {
 public:
  template <class... Args>
  explicit InMemoryTables(std::string file, Args&&... index_args)
      : Index(std::forward<Args>(index_args)...), file_(std::move(file)) {}
  bool IsOpen() const override { return true; }
  Status LoadTableByIndex(int index) override {
    const auto& entry = this->EntryAt(index);
    if (entry.file_offset < 0 || static_cast<uint64_t>(entry.file_offset) + entry.stored_length > file_.size()) {
      return STATUS_BAD_FORMAT;
    }
    auto* data = static_cast<uint8_t*>(CoreAlloc(entry.stored_length + 1));
    if (!data) return STATUS_NO_MEMORY;
    memcpy(data, file_.data() + entry.file_offset, entry.stored_length);
    this->SetEntryData(index, data, entry.logical_length, true);
    return STATUS_OK;
  }

 protected:
  // Sets the directory from a copy of the file's header; false when it
  // cannot be had.
  bool TakeDirectory() {
    if (file_.size() < 4) return false;
    const size_t header = static_cast<uint8_t>(file_[2]) | (static_cast<uint8_t>(file_[3]) << 8);
    auto* copy = static_cast<uint8_t*>(CoreAlloc(header));
    if (!copy) return false;
    memcpy(copy, file_.data(), header);
    return this->SetDirectory(copy, header, true).IsOk();
  }

 private:
  std::string file_;
};

// A table index over a table file held in memory.
class MemoryTableIndex : public InMemoryTables<PackedTableIndex> {
 public:
  explicit MemoryTableIndex(std::string file) : InMemoryTables(std::move(file)) { TakeDirectory(); }
  Status Open() override { return STATUS_OK; }
  Status ReadDirectory() override { return STATUS_OK; }
};

}  // namespace charsets_test
