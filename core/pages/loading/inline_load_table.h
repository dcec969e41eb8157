// InlineLoadTable: a page's inline loads grouped by URL. Records with one
// key share an entry found by hashing the key (a UrlRecord pointer); every
// entry is also kept in one list, the order in which the page visits all its
// inline loads. Records that fell out of use are moved to the end. The table
// owns its entries and, through them, its records. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/containers/ptr_hash_table.h"
#include "core/base/status/status.h"

// A record's key as it is now: the redirect target's URL record when the
// redirect is known, else its own URL's.
using InlineRecordKey = const void* (*)(const ListItem* record);

// One hash entry: the records of one key, owned, in the order they were
// added or moved. Charged to the document memory budget while it lives.
class InlineUrlGroup : public ListItem {
 public:
  static constexpr int32_t CHARGED_BYTES = 32;

  explicit InlineUrlGroup(const void* key) noexcept;
  // Deletes its records; leaves the entry list.
  ~InlineUrlGroup() override;

  const void* Key() const noexcept { return key_; }
  ListHead* Records() noexcept { return &records_; }
  const ListHead* Records() const noexcept { return &records_; }

 private:
  ListHead records_;
  const void* key_;
};

class InlineLoadTable : public PtrHashTable {
 public:
  explicit InlineLoadTable(InlineRecordKey key_of) noexcept;
  ~InlineLoadTable() override;

  // Every entry with its records.
  void DeleteAllEntries() noexcept;
  bool IsEmpty() const noexcept { return GetCount() == 0; }
  // STATUS_OK with the entry's records, STATUS_ERROR without an entry.
  Status Find(const void* key, ListHead** records) const noexcept;
  // STATUS_OK; STATUS_ERROR when the record is in its key's entry already;
  // STATUS_NO_MEMORY leaves everything as it was. Adding to a key that has
  // an entry moves that entry to the end; a record filed under an old key
  // leaves that entry.
  Status Add(ListItem* record) noexcept;
  bool Contains(const ListItem* record) const noexcept;
  // The record becomes the last of its entry, the entry the last entry;
  // STATUS_ERROR when no entry holds it. A record whose key changed stays
  // in the entry it was filed in, so no entry is left empty.
  Status MoveToEnd(ListItem* record) noexcept;
  // Takes the record out (the caller deletes it), also when its key changed
  // since it was added; STATUS_ERROR when no entry holds it.
  Status Remove(ListItem* record) noexcept;
  // Files the records of the old key under their keys as they are now; a
  // record that cannot be filed is deleted and its failure answered.
  Status Rekey(const void* old_key) noexcept;

  const ListHead& Entries() const noexcept { return entries_; }
  InlineRecordKey KeyOf() const noexcept { return key_of_; }

 private:
  static void DeleteEntry(void* entry);
  void DropEntry(InlineUrlGroup* entry) noexcept;
  InlineUrlGroup* FindEntry(const void* key) const noexcept;
  InlineUrlGroup* EntryHolding(const ListItem* record) const noexcept;

  InlineRecordKey key_of_;
  ListHead entries_;
};

// Visits every record of a table in its order. The record just answered
// may be removed or deleted meanwhile; the next one may not.
class InlineLoadIterator {
 public:
  void Init(const InlineLoadTable* table) noexcept;
  ListItem* First() noexcept;
  ListItem* Next() noexcept;

 private:
  ListItem* Answer(ListItem* record) noexcept;

  const ListHead* entries_ = nullptr;
  ListItem* next_entry_ = nullptr;
  ListItem* next_record_ = nullptr;
};
