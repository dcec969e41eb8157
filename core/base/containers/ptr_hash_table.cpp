/*
 * Maps keys to data pointers through singly linked chains that grow by rehashing into the next
 * prime bucket count. Each entry stores its full hash, which speeds lookups and lets a rehash run
 * without the key functions. Open iterators are threaded on the table: removal and emptying
 * correct their positions before entries are freed, and growth waits until they are gone. Emptying
 * first detaches the chains and only then frees entries and runs the deleter.
 */
#include "core/base/containers/ptr_hash_table.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"

HashFunctions::~HashFunctions() = default;

uint32_t HashStringDjb2(const char* text, bool case_sensitive) noexcept {
  uint32_t hash = DJB2_SEED;
  for (; *text; ++text) {
    unsigned char unit = static_cast<unsigned char>(*text);
    // Only A to Z are folded: 'A' (65) becomes 97, so "A" and "a" both give 5381 * 33 + 97 =
    // 177670.
    if (!case_sensitive && unit >= 'A' && unit <= 'Z') unit = static_cast<unsigned char>(unit + ('a' - 'A'));
    hash = Djb2Step(hash, unit);
  }
  return hash;
}

const uint32_t PtrHashTable::BUCKET_PRIMES[PRIME_COUNT] = {
    31,      61,      127,      251,      509,      1021,     2039,      4093,
    8191,    16381,   32749,    65521,    131071,   262139,   524287,    1048573,
    2097143, 4194301, 8388593,  16777213, 33554393, 67108859, 134217689, 268435399};

namespace {

// About 70 % of the buckets.
uint32_t LoadLimit(uint32_t bucket_count) { return uint32_t(uint64_t(bucket_count) * 7 / 10); }

}  // namespace

PtrHashTable::PtrHashTable(const HashFunctions* functions, HashDataDeleter deleter) noexcept
    : functions_(functions), deleter_(deleter) {}

PtrHashTable::~PtrHashTable() {
  DeleteAllData();
  // Iterators that outlive the table must lose their pointer to it, as their destructors would
  // otherwise walk its freed iterator list.
  for (PtrHashTableIterator* it = iterators_; it; it = it->next_iterator_) it->table_ = nullptr;
}

uint32_t PtrHashTable::HashOf(const void* key) const noexcept {
  if (functions_) return functions_->Hash(key);
  uint64_t bits = reinterpret_cast<uintptr_t>(key);
  // Folds the upper half in, so 64-bit addresses that differ only there can still hash apart.
  return uint32_t(bits ^ (bits >> 32));
}

bool PtrHashTable::Equal(const void* first, const void* second) const noexcept {
  return functions_ ? functions_->KeysEqual(first, second) : first == second;
}

// On a hit, link receives the address of the pointer leading to the entry, either the bucket head
// or the previous entry's next, so Remove can unhook it without a second walk. KeysEqual runs only
// on equal hashes, so keys it calls equal must hash alike.
PtrHashTable::Entry* PtrHashTable::FindEntry(const void* key, uint32_t hash, Entry*** link) const noexcept {
  if (!buckets_) return nullptr;
  Entry** at = &buckets_[hash % bucket_count_];
  for (; *at; at = &(*at)->next) {
    if ((*at)->hash == hash && Equal((*at)->key, key)) {
      if (link) *link = at;
      return *at;
    }
  }
  return nullptr;
}

Status PtrHashTable::MakeBuckets(int prime_index) noexcept {
  uint32_t count = BUCKET_PRIMES[prime_index];
  auto** buckets = static_cast<Entry**>(CoreAlloc(size_t(count) * sizeof(Entry*)));
  // The old buckets are untouched so far, so a failed growth loses nothing.
  if (!buckets) return STATUS_NO_MEMORY;
  std::memset(buckets, 0, size_t(count) * sizeof(Entry*));
  for (uint32_t b = 0; b < bucket_count_; ++b) {
    for (Entry* entry = buckets_[b]; entry;) {
      Entry* next = entry->next;
      // Entries are relinked, not copied, so their addresses stay valid. Growing from 31 to 61
      // buckets moves hash 40 from bucket 9 to bucket 40.
      Entry** head = &buckets[entry->hash % count];
      entry->next = *head;
      *head = entry;
      entry = next;
    }
  }
  CoreFree(buckets_);
  buckets_ = buckets;
  bucket_count_ = count;
  prime_index_ = prime_index;
  return STATUS_OK;
}

Status PtrHashTable::MakeRoom() noexcept {
  if (!buckets_) return MakeBuckets(0);
  // With 31 buckets the limit is 21, so the 22nd entry triggers the step to 61.
  if (uint32_t(count_) < LoadLimit(bucket_count_)) return STATUS_OK;
  if (prime_index_ == PRIME_COUNT - 1) return STATUS_NO_MEMORY;
  // An open iterator holds a bucket index that a rehash would make meaningless. The table runs
  // over its limit meanwhile, and a later Add with no iterator open grows it.
  if (iterators_) return STATUS_OK;
  return MakeBuckets(prime_index_ + 1);
}

Status PtrHashTable::Add(const void* key, void* data) noexcept {
  uint32_t hash = HashOf(key);
  if (FindEntry(key, hash, nullptr)) return STATUS_ERROR;
  if (Status status = MakeRoom(); status.IsError()) return status;
  auto* entry = static_cast<Entry*>(CoreAlloc(sizeof(Entry)));
  if (!entry) return STATUS_NO_MEMORY;
  // The bucket is picked only after MakeRoom, which may have changed the bucket count.
  Entry** head = &buckets_[hash % bucket_count_];
  *entry = Entry{key, data, *head, hash};
  *head = entry;
  ++count_;
  return STATUS_OK;
}

void PtrHashTable::AddOrRaise(const void* key, void* data) { RaiseIfError(Add(key, data)); }

Status PtrHashTable::GetData(const void* key, void** data) const noexcept {
  return GetDataHashed(key, HashOf(key), data);
}

Status PtrHashTable::GetDataHashed(const void* key, uint32_t hash, void** data) const noexcept {
  Entry* entry = FindEntry(key, hash, nullptr);
  if (!entry) return STATUS_ERROR;
  if (data) *data = entry->data;
  return STATUS_OK;
}

Status PtrHashTable::Remove(const void* key, void** data) noexcept {
  Entry** link = nullptr;
  Entry* entry = FindEntry(key, HashOf(key), &link);
  if (!entry) return STATUS_ERROR;
  // Forget reads the entry's next pointer, so it must run before the entry is freed.
  for (PtrHashTableIterator* it = iterators_; it; it = it->next_iterator_) it->Forget(entry);
  *link = entry->next;
  --count_;
  // The deleter is not called on removal; the data pointer is handed to the caller instead.
  if (data) *data = entry->data;
  CoreFree(entry);
  return STATUS_OK;
}

Own<PtrHashTableIterator> PtrHashTable::GetIterator() noexcept { return MakeOwn<PtrHashTableIterator>(this); }

PtrHashTable::Entry** PtrHashTable::DetachBuckets(uint32_t* bucket_count) noexcept {
  for (PtrHashTableIterator* it = iterators_; it; it = it->next_iterator_) it->Reset();
  Entry** buckets = buckets_;
  *bucket_count = bucket_count_;
  // The table is a valid empty one from here on, so a deleter that calls back into it finds no old
  // entries, and a new Add starts again at the smallest size.
  buckets_ = nullptr;
  bucket_count_ = 0;
  prime_index_ = -1;
  count_ = 0;
  return buckets;
}

void PtrHashTable::FreeChains(Entry** buckets, uint32_t bucket_count, HashDataDeleter deleter) noexcept {
  for (uint32_t b = 0; b < bucket_count; ++b) {
    for (Entry* entry = buckets[b]; entry;) {
      // Both fields are read before the entry is freed, and the deleter runs last.
      Entry* next = entry->next;
      void* data = entry->data;
      CoreFree(entry);
      if (deleter) deleter(data);
      entry = next;
    }
  }
  CoreFree(buckets);
}

void PtrHashTable::DeleteAllData() noexcept {
  uint32_t bucket_count = 0;
  Entry** buckets = DetachBuckets(&bucket_count);
  FreeChains(buckets, bucket_count, deleter_);
}

void PtrHashTable::DeleteBackend() noexcept {
  uint32_t bucket_count = 0;
  Entry** buckets = DetachBuckets(&bucket_count);
  FreeChains(buckets, bucket_count, nullptr);
}

PtrHashTableIterator::PtrHashTableIterator(PtrHashTable* table) noexcept : table_(table) {
  next_iterator_ = table->iterators_;
  table->iterators_ = this;
}

PtrHashTableIterator::~PtrHashTableIterator() {
  if (!table_) return;
  // Iterators may close in any order, so this one is searched for in the list.
  for (PtrHashTableIterator** at = &table_->iterators_; *at; at = &(*at)->next_iterator_) {
    if (*at == this) {
      *at = next_iterator_;
      break;
    }
  }
}

Status PtrHashTableIterator::ScanFrom(uint32_t bucket) noexcept {
  // The end state is set first, so a scan that finds nothing leaves Next failing too, until First
  // is called again.
  current_ = nullptr;
  next_entry_ = nullptr;
  next_bucket_ = AT_END;
  if (!table_) return STATUS_ERROR;
  for (; bucket < table_->bucket_count_; ++bucket) {
    if (Entry* entry = table_->buckets_[bucket]) {
      current_ = entry;
      next_entry_ = entry->next;
      next_bucket_ = bucket + 1;
      return STATUS_OK;
    }
  }
  return STATUS_ERROR;
}

Status PtrHashTableIterator::First() noexcept { return ScanFrom(0); }

Status PtrHashTableIterator::Next() noexcept {
  // The successor was noted when the current entry was reached, so removing the current one does
  // not lose the place.
  if (!next_entry_) return ScanFrom(next_bucket_);
  current_ = next_entry_;
  next_entry_ = current_->next;
  return STATUS_OK;
}

// In a chain A, B, C with A current, removing B moves next_entry_ to C. Removing A clears only
// current_, and Next still goes to B.
void PtrHashTableIterator::Forget(const Entry* entry) noexcept {
  if (current_ == entry) current_ = nullptr;
  if (next_entry_ == entry) next_entry_ = entry->next;
}

// The iterator stays registered with its table, so First can start a new walk after the table was
// emptied.
void PtrHashTableIterator::Reset() noexcept {
  current_ = nullptr;
  next_entry_ = nullptr;
  next_bucket_ = AT_END;
}
