// StyleItemPool: the one process-wide store of compiled style item arrays,
// one reference-counted copy per distinct content, so that the many elements
// of a page with the same few styles share one array each. It is also the
// tree's PresentationArrayPool: an element's pooled array comes back here
// when the element lets go of it.
//
// Each record is charged to the document memory count (its items and a
// 28-byte header) from its creation to its last release. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/doctree/hooks/markup_services.h"
#include "core/style/computed/style_item.h"

// One pooled array: bucket links, reference count, byte length, hash, then
// the items.
class StyleItemRecord : public ListItem {
 public:
  static constexpr int32_t HEADER_CHARGE = 28;

  int32_t RefCount() const noexcept { return ref_count_; }
  int32_t ByteLength() const noexcept { return byte_length_; }
  int32_t ItemCount() const noexcept {
    return byte_length_ / static_cast<int32_t>(sizeof(StyleItem));
  }
  uint32_t Hash() const noexcept { return hash_; }
  const StyleItem* Items() const noexcept { return reinterpret_cast<const StyleItem*>(this + 1); }
  int32_t Charge() const noexcept { return byte_length_ + HEADER_CHARGE; }

 private:
  friend class StyleItemPool;
  StyleItemRecord(int32_t byte_length, uint32_t hash) noexcept
      : byte_length_(byte_length), hash_(hash) {}
  StyleItem* MutableItems() noexcept { return reinterpret_cast<StyleItem*>(this + 1); }

  int32_t ref_count_ = 0;
  int32_t byte_length_;
  uint32_t hash_;
};

static_assert(sizeof(StyleItemRecord) % alignof(StyleItem) == 0, "items follow the header");

class StyleItemPool : public PresentationArrayPool {
 public:
  static constexpr int32_t BUCKET_COUNT = 11;
  // An element's count field holds 7 bits.
  static constexpr int32_t MAX_ITEMS = 127;

  // A pool with empty buckets; raises STATUS_NO_MEMORY.
  static Own<StyleItemPool> Create();
  StyleItemPool(const StyleItemPool&) = delete;
  StyleItemPool& operator=(const StyleItemPool&) = delete;
  // Destroy.
  ~StyleItemPool() override;

  // Frees every record, whatever its count, and the buckets.
  void Destroy() noexcept;

  // The shared copy of byte_length bytes of items with one more reference,
  // its record stored through out_record; null when out of memory or for a
  // length that is not a whole number of items (at most MAX_ITEMS).
  const StyleItem* Intern(StyleItemRecord** out_record, const StyleItem* items,
                          int32_t byte_length) noexcept;
  // The record with this content; without one and with create, a new record
  // with no reference (null when out of memory).
  StyleItemRecord* Find(const StyleItem* items, int32_t byte_length, bool create) noexcept;
  // Drops one reference; at none the record is freed and its charge given
  // back.
  static void Release(StyleItemRecord* record) noexcept;
  // Release of the record holding items (the items pointer of a pooled
  // array); null is ignored.
  static void ReleaseItems(const void* items) noexcept;

  // PresentationArrayPool.
  void Release(void* entries, int32_t entry_count) override;

  // The hash of the items as 32-bit words; 0 for none.
  static uint32_t HashItems(const StyleItem* items, int32_t byte_length) noexcept;
  static int32_t BucketOf(uint32_t hash) noexcept {
    return static_cast<int32_t>((hash & 0x0FFFFFFF) % BUCKET_COUNT);
  }

  int32_t RecordCount() const noexcept;
  int32_t BucketRecordCount(int32_t bucket) const noexcept;
  // The pool of the style item pool module, or null.
  static StyleItemPool* Active() noexcept;

 private:
  StyleItemPool() noexcept = default;
  friend Own<StyleItemPool> MakeOwn<StyleItemPool>();

  Own<ListHead[]> buckets_;
};

class MarkupNode;

// The first item of the element's array of that type, or null (no array, or
// no such item); scans at most the element's count.
const StyleItem* FindStyleItem(const MarkupNode* element, uint8_t type) noexcept;
