// A chained hash table from pointer-sized keys to data pointers. Keys are
// compared by identity unless the table is given HashFunctions (string keys
// use djb2). The buckets are made on first use and the bucket count steps
// through 24 primes as the table passes about 70 % load. The table owns its
// data only when it is given a deleter.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

// The hash and key equality of a table's keys; an owner may implement it for
// keys of its own. The table does not own it.
class HashFunctions {
 public:
  virtual ~HashFunctions();
  virtual uint32_t Hash(const void* key) const = 0;
  virtual bool KeysEqual(const void* first, const void* second) const = 0;
};

// djb2, one text unit at a time: hash * 33 + unit, from 5381.
inline constexpr uint32_t DJB2_SEED = 5381;
constexpr uint32_t Djb2Step(uint32_t hash, uint32_t unit) { return hash * 33 + unit; }

// Byte strings: with case_sensitive false, ASCII letters hash alike.
uint32_t HashStringDjb2(const char* text, bool case_sensitive) noexcept;

// The data passes through the table untyped, so its deleter restores the type.
using HashDataDeleter = void (*)(void* data);
template <class T>
void DeleteHashData(void* data) {
  delete static_cast<T*>(data);
}

class PtrHashTableIterator;

class PtrHashTable {
 public:
  // Bucket counts: the largest primes below 2^5 ... 2^28.
  static constexpr int PRIME_COUNT = 24;
  static const uint32_t BUCKET_PRIMES[PRIME_COUNT];

  // Null functions mean identity keys; a null deleter means the data is not
  // the table's.
  explicit PtrHashTable(const HashFunctions* functions = nullptr, HashDataDeleter deleter = nullptr) noexcept;
  PtrHashTable(const PtrHashTable&) = delete;
  PtrHashTable& operator=(const PtrHashTable&) = delete;
  // Deletes the data when the table owns it, then frees the table.
  virtual ~PtrHashTable();

  // STATUS_OK; STATUS_ERROR when the key is present; STATUS_NO_MEMORY when
  // out of memory or when the table is full at its largest size. A failure
  // leaves the table as it was.
  Status Add(const void* key, void* data) noexcept;
  void AddOrRaise(const void* key, void* data);
  // STATUS_OK, or STATUS_ERROR when absent; data may be null.
  Status GetData(const void* key, void** data) const noexcept;
  template <class T>
  Status GetData(const void* key, T** data) const noexcept {
    void* found = nullptr;
    Status status = GetData(key, &found);
    if (status.IsOk() && data) *data = static_cast<T*>(found);
    return status;
  }
  bool Contains(const void* key) const noexcept { return GetData(key, static_cast<void**>(nullptr)).IsOk(); }
  // GetData with the hash the table's functions give for the key, so a key
  // looked up in several tables of the same functions is hashed once.
  Status GetDataHashed(const void* key, uint32_t hash, void** data) const noexcept;
  // STATUS_OK, or STATUS_ERROR when absent; the removed data goes to data
  // when not null.
  Status Remove(const void* key, void** data) noexcept;

  // Calls function(data) for every entry; the function may remove entries.
  template <class Function>
  void ForEach(Function&& function);
  // A new iterator, or null when out of memory.
  Own<PtrHashTableIterator> GetIterator() noexcept;

  // Empties the table, then deletes every data object with the deleter (each
  // destructor sees an empty table). Without a deleter it only empties.
  void DeleteAllData() noexcept;
  // Empties the table and frees its buckets; the data is left alone.
  void DeleteBackend() noexcept;

  int32_t GetCount() const noexcept { return count_; }
  uint32_t GetBucketCount() const noexcept { return bucket_count_; }

 private:
  friend class PtrHashTableIterator;

  struct Entry {
    const void* key;
    void* data;
    Entry* next;
    uint32_t hash;
  };

  uint32_t HashOf(const void* key) const noexcept;
  bool Equal(const void* first, const void* second) const noexcept;
  Entry* FindEntry(const void* key, uint32_t hash, Entry*** link) const noexcept;
  Status MakeBuckets(int prime_index) noexcept;
  Status MakeRoom() noexcept;
  // Takes every entry out, telling the iterators; the caller frees the chains.
  Entry** DetachBuckets(uint32_t* bucket_count) noexcept;
  static void FreeChains(Entry** buckets, uint32_t bucket_count, HashDataDeleter deleter) noexcept;

  const HashFunctions* functions_;
  HashDataDeleter deleter_;
  Entry** buckets_ = nullptr;
  uint32_t bucket_count_ = 0;
  int prime_index_ = -1;
  int32_t count_ = 0;
  // While any iterator is open the buckets keep their count, so no walk is
  // broken by a rehash.
  PtrHashTableIterator* iterators_ = nullptr;
};

// Walks a table's entries in bucket order. Entries may be removed meanwhile
// (the current one included); entries added meanwhile may or may not be seen.
// An iterator outliving its table answers STATUS_ERROR.
class PtrHashTableIterator {
 public:
  explicit PtrHashTableIterator(PtrHashTable* table) noexcept;
  PtrHashTableIterator(const PtrHashTableIterator&) = delete;
  PtrHashTableIterator& operator=(const PtrHashTableIterator&) = delete;
  ~PtrHashTableIterator();

  // STATUS_OK at an entry, STATUS_ERROR when there is none (left).
  Status First() noexcept;
  Status Next() noexcept;
  // Null at the end and after the current entry was removed.
  void* GetData() const noexcept { return current_ ? current_->data : nullptr; }
  const void* GetKey() const noexcept { return current_ ? current_->key : nullptr; }

 private:
  friend class PtrHashTable;
  using Entry = PtrHashTable::Entry;

  static constexpr uint32_t AT_END = UINT32_MAX;

  Status ScanFrom(uint32_t bucket) noexcept;
  void Forget(const Entry* entry) noexcept;
  void Reset() noexcept;

  PtrHashTable* table_;
  PtrHashTableIterator* next_iterator_ = nullptr;
  Entry* current_ = nullptr;
  // Where Next continues: next_entry_ in its chain, else the buckets from
  // next_bucket_ on.
  Entry* next_entry_ = nullptr;
  uint32_t next_bucket_ = AT_END;
};

template <class Function>
void PtrHashTable::ForEach(Function&& function) {
  PtrHashTableIterator iterator(this);
  for (Status status = iterator.First(); status.IsOk(); status = iterator.Next()) function(iterator.GetData());
}
