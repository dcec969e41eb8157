// The directory of named binary tables held in one file ("encoding.bin"),
// with use counts and the four most recently released tables kept in memory.
// A derived store opens the file and loads tables; tables it can build on
// demand (offset -1) come through the two on-demand hooks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class PackedTableIndex {
 public:
  static constexpr uint16_t MAGIC = 0xFE01;
  static constexpr int64_t BUILT_ON_DEMAND = -1;
  static constexpr int RELEASED_KEPT = 4;

  struct Entry {
    const char* name;
    int64_t file_offset;  // BUILT_ON_DEMAND for tables made by the hook
    uint32_t stored_length;
    uint32_t logical_length;
    uint8_t flags;
    uint8_t* data;
    bool data_owned;
    bool name_owned;
    uint32_t use_count;
  };

  PackedTableIndex() = default;
  PackedTableIndex(const PackedTableIndex&) = delete;
  PackedTableIndex& operator=(const PackedTableIndex&) = delete;
  // Frees owned names, owned data, the entries and an owned header.
  virtual ~PackedTableIndex();

  virtual Status Open() = 0;
  virtual Status ReadDirectory() = 0;
  // The table's data (its logical length in *length), loading or building it
  // on first use; null when missing or when it cannot be had. A
  // STATUS_NO_MEMORY from the load or the build has no caller to go to, so it
  // is recorded with RecordErrorCondition.
  virtual const uint8_t* AcquireTable(const char* name, uint32_t* length);
  virtual void ReleaseTable(const uint8_t* data);
  virtual bool IsOpen() const = 0;
  virtual bool HasTable(const char* name) { return FindIndex(name) >= 0; }
  // Frees the data of every released table that is still kept.
  virtual void FlushReleasedTables();
  // Loads entry index into memory through SetEntryData.
  virtual Status LoadTableByIndex(int index) = 0;

  // Parses a directory header (the index owns it when owns is set): a
  // buffer of 7 bytes or less, or none, leaves the index empty;
  // STATUS_ERROR when a directory is already set; a header without the magic
  // has no tables; STATUS_BAD_FORMAT with no tables when the flag bytes would
  // reach the header's end, and with the sound entries kept when some are
  // damaged (a name not ending inside the header, a table ending before it
  // starts); STATUS_NO_MEMORY when out of memory. Damage is also reported on the console.
  Status SetDirectory(uint8_t* header, size_t length, bool owns);
  // Index of the table (names compare without ASCII case), or -1; on a miss
  // asks RegisterOnDemand and searches again.
  int FindIndex(const char* name);
  // Adds an entry (use count 0, offset -1) in name order; the name is copied.
  Status InsertEntry(const char* name, uint32_t logical_length = 0, uint8_t flags = 0);

  int Count() const { return count_; }
  const Entry& EntryAt(int index) const { return entries_[index]; }
  // Kept released indexes, oldest first; -1 for an empty slot.
  int ReleasedAt(int slot) const { return released_[slot]; }
  // For LoadTableByIndex and BuildOnDemand: hands the entry its data.
  void SetEntryData(int index, uint8_t* data, uint32_t logical_length, bool owned);

 protected:
  // On-demand tables: whether the name could be registered (through
  // InsertEntry), and building an entry with offset -1.
  virtual bool RegisterOnDemand(const char* /*name*/) { return false; }
  virtual Status BuildOnDemand(int /*index*/) { return STATUS_ERROR; }
  // The table file's path for the console message about a damaged
  // directory, or null.
  virtual const uni_char* FilePath() const { return nullptr; }

 private:
  int Search(const char* name, bool* found) const;
  // Tells the console; answers STATUS_BAD_FORMAT.
  Status ReportDamage(const char* problem);
  void FreeEntryData(Entry& entry);
  void ForgetReleased(int index);

  uint8_t* header_ = nullptr;
  size_t header_length_ = 0;
  bool header_owned_ = false;
  bool directory_set_ = false;
  Entry* entries_ = nullptr;
  int count_ = 0;
  int released_[RELEASED_KEPT] = {-1, -1, -1, -1};
};
