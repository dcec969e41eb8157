/*
 * Keeps named items in a fixed array of list heads, picked by the name's hash modulo the bucket
 * count. Init must succeed before anything can be added; until then lookups and walks answer null.
 * Adding caches the hash in the item, and finding compares that hash before the names. Membership
 * is read from the list an item is linked in, which Next and Remove rely on.
 */
#include "core/base/containers/named_item_store.h"

#include <cstring>
#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/base/encoding/url_unescape.h"
#include "core/base/containers/ptr_hash_table.h"

namespace {

// djb2 over the bytes of the name with every "%XY" (two hex digits) taken as
// the byte it stands for.
uint32_t HashEscapedName(const char* name) {
  uint32_t hash = DJB2_SEED;
  const char* at = name;
  while (*at) {
    unsigned char unit = static_cast<unsigned char>(*at);
    // "%41" gives high 4 and low 1, so unit becomes 65 ('A') and the walk skips three bytes. In
    // "%4G" low is -1, so '%' is hashed as itself and the walk moves one byte. Decoded bytes are
    // not decoded again: "%2541" hashes as "%41" taken literally.
    int high = unit == '%' ? HexDigitValue(static_cast<unsigned char>(at[1])) : -1;
    // at[2] is readable once at[1] is a digit rather than the terminator.
    int low = high >= 0 ? HexDigitValue(static_cast<unsigned char>(at[2])) : -1;
    if (low >= 0) {
      unit = static_cast<unsigned char>(high * 16 + low);
      at += 3;
    } else {
      ++at;
    }
    hash = Djb2Step(hash, unit);
  }
  return hash;
}

}  // namespace

// At least one bucket, since the count is used as a divisor.
NamedItemStore::NamedItemStore(uint32_t bucket_count, NameCompare compare) noexcept
    : bucket_count_(bucket_count ? bucket_count : 1), compare_(compare) {}

Status NamedItemStore::Init() noexcept {
  if (buckets_) return STATUS_OK;
  void* block = CoreAlloc(size_t(bucket_count_) * sizeof(ListHead));
  if (!block) return STATUS_NO_MEMORY;
  buckets_ = static_cast<ListHead*>(block);
  for (uint32_t b = 0; b < bucket_count_; ++b) new (&buckets_[b]) ListHead();
  return STATUS_OK;
}

uint32_t NamedItemStore::HashName(const char* name) noexcept { return name ? HashEscapedName(name) : 0; }

Status NamedItemStore::Add(NamedItem* item) noexcept {
  return Add(item, HashName(item ? item->GetItemName() : nullptr));
}

// The hash must be the one Find will use for this name, or the item is not found. Equal names are
// not refused: the later item goes behind the earlier one, which Find keeps answering.
Status NamedItemStore::Add(NamedItem* item, uint32_t name_hash) noexcept {
  if (!buckets_ || !item || !item->GetItemName()) return STATUS_ERROR;
  item->name_hash_ = name_hash;
  item->AppendTo(&buckets_[name_hash % bucket_count_]);
  return STATUS_OK;
}

NamedItem* NamedItemStore::Find(const char* name) const noexcept { return Find(name, HashName(name)); }

NamedItem* NamedItemStore::Find(const char* name, uint32_t hash) const noexcept {
  if (!buckets_ || !name) return nullptr;
  for (ListItem* at = buckets_[hash % bucket_count_].First(); at; at = at->Next()) {
    auto* item = static_cast<NamedItem*>(at);
    if (item->name_hash_ != hash) continue;
    const char* item_name = item->GetItemName();
    if (!item_name) continue;
    int difference = compare_ ? compare_(item_name, name) : std::strcmp(item_name, name);
    if (difference == 0) return item;
  }
  return nullptr;
}

NamedItem* NamedItemStore::FirstFrom(uint32_t bucket) const noexcept {
  if (!buckets_) return nullptr;
  for (; bucket < bucket_count_; ++bucket)
    if (ListItem* first = buckets_[bucket].First()) return static_cast<NamedItem*>(first);
  return nullptr;
}

NamedItem* NamedItemStore::First() const noexcept { return FirstFrom(0); }

// Must be asked before the item is removed, since an unlinked item answers null. The list's offset
// in the array is its bucket index: after the last item of bucket 2 the search goes on at bucket
// 3.
NamedItem* NamedItemStore::Next(const NamedItem* item) const noexcept {
  if (!item || !Holds(item)) return nullptr;
  if (ListItem* next = item->Next()) return static_cast<NamedItem*>(next);
  return FirstFrom(uint32_t(item->List() - buckets_) + 1);
}

// The item's list may be unrelated to this array, so the addresses are compared as integers.
bool NamedItemStore::Holds(const NamedItem* item) const noexcept {
  if (!buckets_) return false;
  auto list = reinterpret_cast<uintptr_t>(item->List());
  auto begin = reinterpret_cast<uintptr_t>(buckets_);
  return list >= begin && list < begin + bucket_count_ * sizeof(ListHead);
}

void NamedItemStore::Remove(NamedItem* item) noexcept {
  if (item && Holds(item)) item->Unlink();
}

void NamedItemStore::Destroy() noexcept {
  if (!buckets_) return;
  // Each head's destructor unlinks its items, so none keeps a pointer into the freed block.
  for (uint32_t b = 0; b < bucket_count_; ++b) buckets_[b].~ListHead();
  CoreFree(buckets_);
  buckets_ = nullptr;
}
