/*
 * Hands out pieces of one fixed buffer from the front while a stack of free records grows down
 * from the back. The space between used_ and end_ is what both compete for, so each new record
 * shrinks the room for allocations and each reused one gives 8 bytes back.
 */
#include "core/base/records/arena_block.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"

Own<ArenaBlock> ArenaBlock::Create(size_t size) {
  Own<ArenaBlock> block = MakeOwn<ArenaBlock>();
  if (block == nullptr) return nullptr;
  size_t capacity = size > DEFAULT_SIZE ? size : DEFAULT_SIZE;
  // Offsets and sizes are recorded in 32 bits.
  block->buffer_ = capacity <= UINT32_MAX ? static_cast<uint8_t*>(CoreAlloc(capacity)) : nullptr;
  if (block->buffer_ == nullptr) return nullptr;
  block->capacity_ = capacity;
  block->end_ = capacity;
  return block;
}

ArenaBlock::~ArenaBlock() { CoreFree(buffer_); }

void ArenaBlock::ReopenIfSealed() {
  if (sealed_ && records_ == 0 && end_ < REOPEN_BELOW) {
    sealed_ = false;
    end_ = capacity_;
  }
}

void* ArenaBlock::TakeFront(size_t start, size_t n) {
  // Testing start first keeps end_ - start from wrapping, since rounding up can carry start past
  // the end.
  if (start > end_ || n > end_ - start) return nullptr;
  used_ = start + n;
  return buffer_ + start;
}

void* ArenaBlock::AllocateAligned(size_t n) {
  ReopenIfSealed();
  if (sealed_) return nullptr;
  // With an alignment of 8, a used length of 13 becomes (13 + 7) & ~7 = 16.
  size_t start = (used_ + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
  return TakeFront(start, n);
}

void* ArenaBlock::Allocate(size_t n) {
  ReopenIfSealed();
  if (sealed_) return nullptr;
  if (records_ > 0) {
    FreeRecord top;
    // Only the top record is compared: after freeing 24 and then 40 bytes, a request for 24 comes
    // from the front, while one for 40 reuses the piece. The copy avoids relying on the slot's
    // alignment, as capacity can be any size.
    std::memcpy(&top, RecordSlot(records_ - 1), sizeof(top));
    if (top.size == n) {
      --records_;
      end_ += sizeof(FreeRecord);
      return buffer_ + top.offset;
    }
  }
  return TakeFront(used_, n);
}

bool ArenaBlock::Free(void* p, size_t n) {
  uint8_t* piece = static_cast<uint8_t*>(p);
  if (piece < buffer_ || piece >= buffer_ + used_) return false;
  size_t offset = size_t(piece - buffer_);
  // A piece that fails these tests still counts as found, but its bytes are not offered again.
  bool record = n > MIN_RECORDED_FREE && n <= used_ - offset && !sealed_ &&
                end_ - used_ >= sizeof(FreeRecord);
  if (record) {
    FreeRecord entry{static_cast<uint32_t>(offset), static_cast<uint32_t>(n)};
    std::memcpy(RecordSlot(records_), &entry, sizeof(entry));
    ++records_;
    end_ -= sizeof(FreeRecord);
  }
  return true;
}

void ArenaBlock::Seal() {
  if (sealed_) return;
  sealed_ = true;
  end_ = used_;
  records_ = 0;
}
