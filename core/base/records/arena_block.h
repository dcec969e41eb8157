// A block of the core's accounted text memory: allocations grow from the
// front, records of freed pieces {offset, size} are stacked at the back, and
// a sealed block takes nothing more until it is reopened. The text memory
// keeps its blocks in a list, so a block is a list item.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"

class ArenaBlock : public ListItem {
 public:
  static constexpr size_t DEFAULT_SIZE = 0xFFC0;  // 65472
  // A sealed block without free records that ends below this is reopened.
  static constexpr size_t REOPEN_BELOW = 63472;
  // 4 on the 32-bit device; pointer alignment where pointers are wider.
  static constexpr size_t ALIGNMENT = alignof(void*) > 4 ? alignof(void*) : 4;
  // A free record costs this much, so smaller pieces are not recorded.
  static constexpr size_t MIN_RECORDED_FREE = 8;

  // A block of DEFAULT_SIZE bytes, or of size when larger; null when out of
  // memory.
  static Own<ArenaBlock> Create(size_t size);
  ArenaBlock(const ArenaBlock&) = delete;
  ArenaBlock& operator=(const ArenaBlock&) = delete;
  ~ArenaBlock() override;

  // Rounds the used length up to ALIGNMENT and takes n bytes from the front
  // when they fit before the free records; else null.
  void* AllocateAligned(size_t n);
  // Reuses the most recently freed record when its size is n, else takes n
  // bytes from the front; null when they do not fit.
  void* Allocate(size_t n);
  // Whether p lies in the used part of this block; a piece of more than 8
  // bytes is then recorded as free.
  bool Free(void* p, size_t n);
  // Once: the end becomes the used length and the free records are dropped.
  void Seal();

  bool Sealed() const { return sealed_; }
  size_t Used() const { return used_; }
  size_t End() const { return end_; }
  size_t Capacity() const { return capacity_; }
  size_t FreeRecordCount() const { return records_; }

 private:
  struct FreeRecord {
    uint32_t offset;
    uint32_t size;
  };
  // Made only by Create, which gives it its buffer.
  ArenaBlock() = default;
  friend Own<ArenaBlock> MakeOwn<ArenaBlock>();
  void ReopenIfSealed();
  uint8_t* RecordSlot(size_t k) const { return buffer_ + capacity_ - (k + 1) * sizeof(FreeRecord); }
  void* TakeFront(size_t start, size_t n);

  uint8_t* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 0;
  size_t end_ = 0;  // where the free records begin, or the sealed end
  size_t records_ = 0;
  bool sealed_ = false;
};
