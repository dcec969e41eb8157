// A fixed-size hash table of named list items, keyed by their 8-bit names
// (ListItem::GetItemName). The name hash undoes percent-escapes first, so
// "%41" and "A" hash alike; among names that hash alike the compare function
// says which are the same (exact byte comparison by default). The store
// threads its items but never deletes them.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"

class NamedItemStore;

// An item of a NamedItemStore: a list item that names itself and carries the
// hash of its name, cached when it is added.
class NamedItem : public ListItem {
 public:
  uint32_t NameHash() const noexcept { return name_hash_; }

 private:
  friend class NamedItemStore;
  uint32_t name_hash_ = 0;
};

class NamedItemStore {
 public:
  // Answers 0 when the names are equal.
  using NameCompare = int (*)(const char* item_name, const char* name);

  // A null compare means exact byte comparison.
  explicit NamedItemStore(uint32_t bucket_count, NameCompare compare = nullptr) noexcept;
  NamedItemStore(const NamedItemStore&) = delete;
  NamedItemStore& operator=(const NamedItemStore&) = delete;
  ~NamedItemStore() { Destroy(); }

  // Makes the buckets: STATUS_OK or STATUS_NO_MEMORY.
  Status Init() noexcept;
  // STATUS_ERROR when the store has no buckets or the item no name.
  Status Add(NamedItem* item) noexcept;
  NamedItem* Find(const char* name) const noexcept;
  // The same with the name's hash taken once, for a Find that may be
  // followed by an Add of that name.
  static uint32_t HashName(const char* name) noexcept;
  Status Add(NamedItem* item, uint32_t name_hash) noexcept;
  NamedItem* Find(const char* name, uint32_t name_hash) const noexcept;
  // Bucket by bucket; Next answers null after the last item.
  NamedItem* First() const noexcept;
  NamedItem* Next(const NamedItem* item) const noexcept;
  // Nothing when the item is not in this store.
  void Remove(NamedItem* item) noexcept;
  // Lets go of every item and frees the buckets.
  void Destroy() noexcept;

  uint32_t BucketCount() const noexcept { return bucket_count_; }

 private:
  bool Holds(const NamedItem* item) const noexcept;
  NamedItem* FirstFrom(uint32_t bucket) const noexcept;

  ListHead* buckets_ = nullptr;
  uint32_t bucket_count_;
  NameCompare compare_;
};
