/*
 * Parses a packed file's table directory into an array of entries sorted by name and hands out
 * table data by name with use counts. SetDirectory fills the array once; Search's binary lookup
 * relies on its order, which InsertEntry keeps when tables are added later. AcquireTable finds an
 * entry, has the derived class load or build absent data and counts the user, while ReleaseTable
 * counts down and parks unused tables in released_ until newer ones push them out. Tables are
 * tracked by index, so an insertion can make an index obtained earlier stale.
 */
#include "core/base/records/packed_table_index.h"

#include <algorithm>
#include <cstring>

#include "core/base/console/bad_file_report.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/strings/cstring8.h"

namespace {

// "encoding.bin" is little-endian.
uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

// Names from the directory point into header_, so only names copied by InsertEntry are freed one
// by one. Use counts are not consulted: owned data handed out by AcquireTable ends with the index.
PackedTableIndex::~PackedTableIndex() {
  for (int i = 0; i < count_; ++i) {
    FreeEntryData(entries_[i]);
    if (entries_[i].name_owned) CoreFree(const_cast<char*>(entries_[i].name));
  }
  CoreFree(entries_);
  if (header_owned_) CoreFree(header_);
}

void PackedTableIndex::FreeEntryData(Entry& entry) {
  if (entry.data_owned) CoreFree(entry.data);
  entry.data = nullptr;
  entry.data_owned = false;
}

Status PackedTableIndex::SetDirectory(uint8_t* header, size_t length, bool owns) {
  if (directory_set_) {
    if (owns) CoreFree(header);
    return STATUS_ERROR;
  }
  if (header == nullptr || length <= 7) {
    if (owns) CoreFree(header);
    return STATUS_OK;
  }
  // Entry names will point into this buffer, so a header the index does not own must outlive it.
  header_ = header;
  header_length_ = length;
  header_owned_ = owns;
  // Set before parsing, so a header with damage or without the magic also uses up the one
  // directory.
  directory_set_ = true;
  if (Le16(header) != MAGIC) return STATUS_OK;

  size_t n = Le16(header + 4);
  size_t flags_at = 12 + 10 * n;
  // With n = 2 the offsets sit at 8, 12 and 16, logical lengths at 20 and 24, name positions at 28
  // and 30 and flags at 32 and 33, so length must be at least 35.
  if (flags_at + n >= length) {
    return ReportDamage("The table file's directory is damaged; none of its tables can be used");
  }
  Entry* entries = static_cast<Entry*>(CoreAlloc(sizeof(Entry) * (n ? n : 1)));
  if (entries == nullptr) return STATUS_NO_MEMORY;
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t start = Le32(header + 8 + 4 * i);
    uint32_t end = Le32(header + 8 + 4 * (i + 1));
    size_t name_at = Le16(header + 12 + 8 * n + 2 * i);
    // A name must end inside the header, and a table cannot end before it
    // starts; such an entry loses its table only.
    bool name_ok = name_at < length && std::memchr(header + name_at, 0, length - name_at);
    if (end < start || !name_ok) continue;
    Entry& entry = entries[kept++];
    entry.name = reinterpret_cast<const char*>(header + name_at);
    entry.file_offset = start;
    entry.stored_length = end - start;
    entry.logical_length = Le32(header + 12 + 4 * n + 4 * i);
    entry.flags = header[flags_at + i];
    // The top flag bit takes one byte off the stored length: start 100, end 151 and flags 0x81
    // give 50 bytes and flags 0x01. A length of 0 is left alone because it would wrap around.
    if ((entry.flags & 0x80) && entry.stored_length != 0) {
      entry.flags &= 0x7F;
      --entry.stored_length;
    }
    entry.data = nullptr;
    entry.data_owned = false;
    entry.name_owned = false;
    entry.use_count = 0;
  }
  // Insertion keeps equal names in file order without a scratch buffer
  // outside the allocator; a directory holds few tables.
  const auto before = [](const Entry& a, const Entry& b) { return StrCompareNoCase(a.name, b.name) < 0; };
  // Each step rotates the next entry to just behind the last one not greater than it: b, a, B
  // becomes a, b, B.
  for (Entry* it = entries; it != entries + kept; ++it)
    std::rotate(std::upper_bound(entries, it, *it, before), it, it + 1);
  entries_ = entries;
  count_ = static_cast<int>(kept);
  if (kept < n) {
    return ReportDamage("Entries of the table file's directory are damaged; their tables cannot be used");
  }
  return STATUS_OK;
}

Status PackedTableIndex::ReportDamage(const char* problem) {
  ReportBadFile(FilePath(), problem);
  return STATUS_BAD_FORMAT;
}

int PackedTableIndex::Search(const char* name, bool* found) const {
  int low = 0;
  int high = count_;
  while (low < high) {
    int mid = low + (high - low) / 2;
    int order = StrCompareNoCase(entries_[mid].name, name);
    if (order == 0) {
      *found = true;
      return mid;
    }
    if (order < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  *found = false;
  return low;
}

int PackedTableIndex::FindIndex(const char* name) {
  if (name == nullptr) return -1;
  bool found = false;
  int index = Search(name, &found);
  if (found) return index;
  // The hook adds its entry in name order, so only a second search can tell where it landed.
  if (!RegisterOnDemand(name)) return -1;
  index = Search(name, &found);
  return found ? index : -1;
}

Status PackedTableIndex::InsertEntry(const char* name, uint32_t logical_length, uint8_t flags) {
  size_t name_length = std::strlen(name);
  char* copy = static_cast<char*>(CoreAlloc(name_length + 1));
  if (copy == nullptr) return STATUS_NO_MEMORY;
  std::memcpy(copy, name, name_length + 1);
  Entry* entries = static_cast<Entry*>(CoreRealloc(entries_, sizeof(Entry) * (count_ + 1)));
  if (entries == nullptr) {
    CoreFree(copy);
    return STATUS_NO_MEMORY;
  }
  entries_ = entries;
  bool found = false;
  int at = Search(copy, &found);
  std::memmove(entries_ + at + 1, entries_ + at, sizeof(Entry) * (count_ - at));
  entries_[at] = Entry{copy, BUILT_ON_DEMAND, 0, logical_length, flags, nullptr, false, true, 0};
  ++count_;
  // Entries from at onward moved up by one, so the kept indexes must follow, or a later eviction
  // would free another table's data. Empty slots hold -1 and stay.
  for (int& released : released_) {
    if (released >= at) ++released;
  }
  return STATUS_OK;
}

// Frees the old owned data first, so data must not be that same buffer. The use count is left as
// it is.
void PackedTableIndex::SetEntryData(int index, uint8_t* data, uint32_t logical_length, bool owned) {
  if (index < 0 || index >= count_) return;
  Entry& entry = entries_[index];
  FreeEntryData(entry);
  entry.data = data;
  entry.logical_length = logical_length;
  entry.data_owned = owned;
}

// Closes the gap left by index, so used slots stay in front, oldest first.
void PackedTableIndex::ForgetReleased(int index) {
  int kept = 0;
  for (int slot = 0; slot < RELEASED_KEPT; ++slot) {
    if (released_[slot] != index && released_[slot] >= 0) released_[kept++] = released_[slot];
  }
  while (kept < RELEASED_KEPT) released_[kept++] = -1;
}

const uint8_t* PackedTableIndex::AcquireTable(const char* name, uint32_t* length) {
  int index = FindIndex(name);
  if (index < 0) return nullptr;
  if (entries_[index].data == nullptr) {
    Status status = entries_[index].file_offset == BUILT_ON_DEMAND ? BuildOnDemand(index)
                                                                    : LoadTableByIndex(index);
    if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
    if (status.IsError() || entries_[index].data == nullptr) return nullptr;
  }
  Entry& entry = entries_[index];
  // The first user takes the table off the released list; otherwise a later eviction would free
  // data in use.
  if (++entry.use_count == 1) ForgetReleased(index);
  if (length) *length = entry.logical_length;
  return entry.data;
}

void PackedTableIndex::ReleaseTable(const uint8_t* data) {
  if (data == nullptr) return;
  for (int index = 0; index < count_; ++index) {
    Entry& entry = entries_[index];
    if (entry.data != data || entry.use_count == 0) continue;
    if (--entry.use_count > 0) return;
    // A filled last slot means the list is full. With {5, 2, 7, 3}, releasing index 9 frees the
    // data of 5 and leaves {2, 7, 3, 9}.
    if (released_[RELEASED_KEPT - 1] >= 0) {
      FreeEntryData(entries_[released_[0]]);
      ForgetReleased(released_[0]);
    }
    for (int& slot : released_) {
      if (slot < 0) {
        slot = index;
        break;
      }
    }
    return;
  }
}

void PackedTableIndex::FlushReleasedTables() {
  for (int& slot : released_) {
    if (slot >= 0) FreeEntryData(entries_[slot]);
    slot = -1;
  }
}
