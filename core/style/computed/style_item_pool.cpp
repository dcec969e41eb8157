#include "core/style/computed/style_item_pool.h"

#include <cstring>
#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/status/raise.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/computed/style_item_pool_module.h"

static_assert(sizeof(StyleItem) == MarkupNode::PRESENTATION_ENTRY_BYTES,
              "an element's presentation entries are style items");

namespace {

bool ValidLength(int32_t byte_length) noexcept {
  constexpr int32_t item_bytes = static_cast<int32_t>(sizeof(StyleItem));
  return byte_length >= 0 && byte_length % item_bytes == 0 &&
         byte_length / item_bytes <= StyleItemPool::MAX_ITEMS;
}

}  // namespace

Own<StyleItemPool> StyleItemPool::Create() {
  Own<StyleItemPool> pool = MakeOwn<StyleItemPool>();
  if (!pool) RaiseNoMemory();
  pool->buckets_ = MakeOwnArray<ListHead>(BUCKET_COUNT);
  if (!pool->buckets_) RaiseNoMemory();
  return pool;
}

StyleItemPool::~StyleItemPool() { Destroy(); }

void StyleItemPool::Destroy() noexcept {
  if (!buckets_) return;
  for (int32_t b = 0; b < BUCKET_COUNT; ++b) {
    while (ListItem* item = buckets_[b].First()) {
      auto* record = static_cast<StyleItemRecord*>(item);
      record->ref_count_ = 1;
      Release(record);
    }
  }
  buckets_.reset();
}

uint32_t StyleItemPool::HashItems(const StyleItem* items, int32_t byte_length) noexcept {
  if (!items) return 0;
  uint32_t h = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(items);
  for (int32_t offset = 0; offset + 4 <= byte_length; offset += 4) {
    uint32_t w;
    memcpy(&w, bytes + offset, sizeof w);
    h = (w - 0x21524111u) ^ (h >> 21) ^ (h << 11);
  }
  return h;
}

StyleItemRecord* StyleItemPool::Find(const StyleItem* items, int32_t byte_length,
                                     bool create) noexcept {
  if (!buckets_ || !ValidLength(byte_length) || (!items && byte_length > 0)) return nullptr;
  const uint32_t hash = HashItems(items, byte_length);
  ListHead& bucket = buckets_[BucketOf(hash)];
  for (ListItem* item = bucket.First(); item; item = item->Next()) {
    auto* record = static_cast<StyleItemRecord*>(item);
    if (record->byte_length_ == byte_length && record->hash_ == hash &&
        (byte_length == 0 || memcmp(record->Items(), items, size_t(byte_length)) == 0)) {
      return record;
    }
  }
  if (!create) return nullptr;
  void* block = CoreAlloc(sizeof(StyleItemRecord) + size_t(byte_length));
  if (!block) return nullptr;
  auto* record = new (block) StyleItemRecord(byte_length, hash);
  if (byte_length > 0) memcpy(record->MutableItems(), items, size_t(byte_length));
  DocMemoryBudget::IncreaseUsed(record->Charge(), false);
  record->AppendTo(&bucket);
  return record;
}

const StyleItem* StyleItemPool::Intern(StyleItemRecord** out_record, const StyleItem* items,
                                       int32_t byte_length) noexcept {
  StyleItemRecord* record = Find(items, byte_length, true);
  if (out_record) *out_record = record;
  if (!record) return nullptr;
  ++record->ref_count_;
  return record->Items();
}

void StyleItemPool::Release(StyleItemRecord* record) noexcept {
  if (!record) return;
  if (record->ref_count_-- > 1) return;
  record->Unlink();
  DocMemoryBudget::DecreaseUsed(record->Charge());
  record->~StyleItemRecord();
  CoreFree(record);
}

void StyleItemPool::ReleaseItems(const void* items) noexcept {
  if (!items) return;
  auto* record = reinterpret_cast<StyleItemRecord*>(
      const_cast<char*>(static_cast<const char*>(items)) - sizeof(StyleItemRecord));
  Release(record);
}

void StyleItemPool::Release(void* entries, int32_t /*entry_count*/) { ReleaseItems(entries); }

int32_t StyleItemPool::RecordCount() const noexcept {
  int32_t count = 0;
  for (int32_t b = 0; b < BUCKET_COUNT; ++b) count += BucketRecordCount(b);
  return count;
}

int32_t StyleItemPool::BucketRecordCount(int32_t bucket) const noexcept {
  if (!buckets_ || bucket < 0 || bucket >= BUCKET_COUNT) return 0;
  return buckets_[bucket].Count();
}

StyleItemPool* StyleItemPool::Active() noexcept {
  StyleItemPoolModule* module = StyleItemPoolModule::Active();
  return module ? module->Pool() : nullptr;
}

const StyleItem* FindStyleItem(const MarkupNode* element, uint8_t type) noexcept {
  if (!element) return nullptr;
  const auto* items = static_cast<const StyleItem*>(element->GetPresentation());
  if (!items) return nullptr;
  const int32_t count = element->PresentationCount();
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].type == type) return &items[i];
  }
  return nullptr;
}
