/*
 * Files inline-load records in groups by key, each group reachable both through the hash table and
 * through one ordered list. A record does not name its group; it belongs to the group whose list
 * it is linked in. Its key may change while it is filed, so EntryHolding tries the current key
 * first and then walks all groups. Add makes groups on demand, and a group that loses its last
 * record to Add or Remove is dropped.
 */
#include "core/pages/loading/inline_load_table.h"

#include "core/base/memory/doc_memory_budget.h"

InlineUrlGroup::InlineUrlGroup(const void* key) noexcept : key_(key) {
  DocMemoryBudget::IncreaseUsed(CHARGED_BYTES, false);
}

InlineUrlGroup::~InlineUrlGroup() {
  records_.DeleteAll();
  DocMemoryBudget::DecreaseUsed(CHARGED_BYTES);
}

InlineLoadTable::InlineLoadTable(InlineRecordKey key_of) noexcept
    : PtrHashTable(nullptr, &InlineLoadTable::DeleteEntry), key_of_(key_of) {}

// entries_ is a member and is destroyed before the PtrHashTable base, so no entry may still be
// linked in it by then.
InlineLoadTable::~InlineLoadTable() {
  // The entries leave the list as the hash table deletes them.
  entries_.UnlinkAll();
}

void InlineLoadTable::DeleteEntry(void* entry) {
  Own<InlineUrlGroup> drop(static_cast<InlineUrlGroup*>(entry));
}

void InlineLoadTable::DeleteAllEntries() noexcept { DeleteAllData(); }

InlineUrlGroup* InlineLoadTable::FindEntry(const void* key) const noexcept {
  InlineUrlGroup* entry = nullptr;
  return GetData(key, &entry).IsOk() ? entry : nullptr;
}

Status InlineLoadTable::Find(const void* key, ListHead** records) const noexcept {
  InlineUrlGroup* entry = FindEntry(key);
  if (!entry) return STATUS_ERROR;
  if (records) *records = entry->Records();
  return STATUS_OK;
}

Status InlineLoadTable::Add(ListItem* record) noexcept {
  const void* key = key_of_(record);
  // A record filed under a key it no longer has moves to its key's entry.
  InlineUrlGroup* holding = record->IsLinked() ? EntryHolding(record) : nullptr;
  if (holding && holding->Key() == key) return STATUS_ERROR;
  InlineUrlGroup* entry = FindEntry(key);
  if (!entry) {
    Own<InlineUrlGroup> made = MakeOwn<InlineUrlGroup>(key);
    if (!made) return STATUS_NO_MEMORY;
    // Until the hash table has accepted the entry, made owns it and deletes it on failure; the
    // record has not been moved at that point.
    RETURN_IF_ERROR(PtrHashTable::Add(key, made.get()));
    entry = made.release();
  }
  entry->AppendTo(&entries_);
  record->AppendTo(entry->Records());
  // This check must follow the move above, which may have taken the last record out of the old
  // entry.
  if (holding && holding->Records()->IsEmpty()) DropEntry(holding);
  return STATUS_OK;
}

bool InlineLoadTable::Contains(const ListItem* record) const noexcept {
  InlineUrlGroup* entry = FindEntry(key_of_(record));
  // An entry for the key is not enough, because the record may still be filed under an older key.
  return entry && record->List() == entry->Records();
}

Status InlineLoadTable::MoveToEnd(ListItem* record) noexcept {
  InlineUrlGroup* entry = EntryHolding(record);
  if (!entry) return STATUS_ERROR;
  record->AppendTo(entry->Records());
  entry->AppendTo(&entries_);
  return STATUS_OK;
}

InlineUrlGroup* InlineLoadTable::EntryHolding(const ListItem* record) const noexcept {
  InlineUrlGroup* entry = FindEntry(key_of_(record));
  if (entry && record->List() == entry->Records()) return entry;
  // The key changed since the record was added: find its entry by walking.
  for (ListItem* item = entries_.First(); item; item = item->Next()) {
    auto* candidate = static_cast<InlineUrlGroup*>(item);
    if (record->List() == candidate->Records()) return candidate;
  }
  return nullptr;
}

void InlineLoadTable::DropEntry(InlineUrlGroup* entry) noexcept {
  (void)PtrHashTable::Remove(entry->Key(), nullptr);
  Own<InlineUrlGroup> drop(entry);
}

Status InlineLoadTable::Remove(ListItem* record) noexcept {
  InlineUrlGroup* entry = EntryHolding(record);
  if (!entry) return STATUS_ERROR;
  record->Unlink();
  if (entry->Records()->IsEmpty()) DropEntry(entry);
  return STATUS_OK;
}

Status InlineLoadTable::Rekey(const void* old_key) noexcept {
  void* data = nullptr;
  // The hash table gives the entry up before any record is refiled, so a record whose key is still
  // old_key gets a new entry instead of returning to this one.
  if (!PtrHashTable::Remove(old_key, &data).IsOk()) return STATUS_OK;
  Own<InlineUrlGroup> old_entry(static_cast<InlineUrlGroup*>(data));
  Status result = STATUS_OK;
  while (ListItem* record = old_entry->Records()->First()) {
    // Were the record still linked, Add would find old_entry as its holder and drop it once empty,
    // and old_entry would then be deleted twice.
    record->Unlink();
    Status status = Add(record);
    if (!status.IsOk()) {
      Own<ListItem> drop(record);
      // With several failures, the last one is answered.
      result = status;
    }
  }
  return result;
}

void InlineLoadIterator::Init(const InlineLoadTable* table) noexcept {
  entries_ = &table->Entries();
  next_entry_ = nullptr;
  next_record_ = nullptr;
}

ListItem* InlineLoadIterator::Answer(ListItem* record) noexcept {
  next_record_ = record ? record->Next() : nullptr;
  return record;
}

ListItem* InlineLoadIterator::First() noexcept {
  next_entry_ = nullptr;
  next_record_ = nullptr;
  for (ListItem* entry = entries_ ? entries_->First() : nullptr; entry; entry = entry->Next()) {
    ListItem* record = static_cast<InlineUrlGroup*>(entry)->Records()->First();
    if (!record) continue;
    // The following entry is noted now, because removing the answered record may drop the entry it
    // was in.
    next_entry_ = entry->Next();
    return Answer(record);
  }
  return nullptr;
}

ListItem* InlineLoadIterator::Next() noexcept {
  if (next_record_) return Answer(next_record_);
  while (ListItem* entry = next_entry_) {
    next_entry_ = entry->Next();
    if (ListItem* record = static_cast<InlineUrlGroup*>(entry)->Records()->First())
      return Answer(record);
  }
  return nullptr;
}
