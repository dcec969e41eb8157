/*
 * Keeps untyped pointers in one contiguous array and lets open cursors survive removals. Add goes
 * through Insert, which gets room from Reserve before it shifts the tail; the removing methods go
 * through Remove, which closes the gap but keeps the allocation. RemoveKeepingCursors alone
 * corrects cursor positions, so Insert and plain Remove shift items under an open cursor.
 */
#include "core/base/containers/ptr_vector.h"

#include <cstring>

#include "core/base/containers/ptr_vector_cursor.h"

PtrVectorBase::PtrVectorBase(int32_t growth_step) noexcept
    : growth_step_(growth_step > 0 ? growth_step : 1) {}

// Detach moves cursors_ on to the next cursor, which is what ends the loop.
PtrVectorBase::~PtrVectorBase() {
  while (cursors_) cursors_->Detach();
  CoreFree(items_);
}

void* PtrVectorBase::Get(int32_t index) const noexcept {
  if (index < 0 || index >= count_) return nullptr;
  return items_[index];
}

// With a step of 10 the size goes 0, 10, 20, 30, 45: half takes over once it exceeds the step. The
// 64-bit sum cannot wrap before the limit check.
Status PtrVectorBase::Reserve(int32_t needed) noexcept {
  if (needed <= allocated_) return STATUS_OK;
  // Past a few steps the array grows by half, so a long run of adds stays linear.
  int64_t wanted =
      int64_t(allocated_) + (allocated_ / 2 > growth_step_ ? allocated_ / 2 : growth_step_);
  if (wanted < needed) wanted = needed;
  if (wanted > INT32_MAX) return STATUS_NO_MEMORY;
  void* grown = CoreRealloc(items_, size_t(wanted) * sizeof(void*));
  if (!grown) return STATUS_NO_MEMORY;
  items_ = static_cast<void**>(grown);
  allocated_ = int32_t(wanted);
  return STATUS_OK;
}

Status PtrVectorBase::Add(void* item) noexcept { return Insert(count_, item); }

Status PtrVectorBase::Insert(int32_t index, void* item) noexcept {
  // Keeps count_ + 1 below from overflowing.
  if (count_ == INT32_MAX) return STATUS_NO_MEMORY;
  if (Status status = Reserve(count_ + 1); status.IsError()) return status;
  if (index < 0) index = 0;
  if (index > count_) index = count_;
  std::memmove(items_ + index + 1, items_ + index, size_t(count_ - index) * sizeof(void*));
  items_[index] = item;
  ++count_;
  return STATUS_OK;
}

Status PtrVectorBase::Replace(int32_t index, void* item) noexcept {
  if (index < 0 || index >= count_) return STATUS_ERROR;
  items_[index] = item;
  return STATUS_OK;
}

void* PtrVectorBase::Remove(int32_t index, int32_t count) noexcept {
  if (index < 0 || index >= count_ || count <= 0) return nullptr;
  // Compared by subtraction because index + count could overflow: with 5 items, Remove(3, 10)
  // takes 2.
  if (count > count_ - index) count = count_ - index;
  void* first = items_[index];
  std::memmove(items_ + index, items_ + index + count,
               size_t(count_ - index - count) * sizeof(void*));
  count_ -= count;
  return first;
}

Status PtrVectorBase::RemoveByItem(const void* item) noexcept {
  int32_t index = Find(item);
  if (index < 0) return STATUS_ERROR;
  Remove(index);
  return STATUS_OK;
}

void PtrVectorBase::RemoveKeepingCursors(const void* item) noexcept {
  const int32_t index = Find(item);
  if (index < 0) return;
  Remove(index);
  for (PtrVectorCursor* cursor = cursors_; cursor; cursor = cursor->next_) {
    // index_ is the next place to visit. After place 2 is removed, a cursor at 3 moves to 2, while
    // one at 2 stays, since the successor slid into it.
    if (cursor->index_ > index) --cursor->index_;
  }
}

int32_t PtrVectorBase::Find(const void* item) const noexcept {
  for (int32_t i = 0; i < count_; ++i)
    if (items_[i] == item) return i;
  return -1;
}

// Values 10, 20, 20, 30 with key 20 narrow to [0, 2), [0, 1), then [1, 1), giving 1.
int32_t PtrVectorBase::LowerBound(intptr_t key) const noexcept {
  int32_t low = 0;
  int32_t high = count_;
  while (low < high) {
    int32_t middle = low + (high - low) / 2;
    if (reinterpret_cast<intptr_t>(items_[middle]) < key)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

void PtrVectorBase::Clear() noexcept {
  CoreFree(items_);
  items_ = nullptr;
  allocated_ = 0;
  count_ = 0;
}

Status PtrVectorBase::CopyFrom(const PtrVectorBase& other) noexcept {
  if (&other == this) return STATUS_OK;
  if (Status status = Reserve(other.count_); status.IsError()) return status;
  // With nothing to copy, either array may be null, which memcpy does not allow.
  if (other.count_) std::memcpy(items_, other.items_, size_t(other.count_) * sizeof(void*));
  count_ = other.count_;
  return STATUS_OK;
}

void** PtrVectorBase::TakeItems(int32_t* count) noexcept {
  void** items = items_;
  *count = count_;
  items_ = nullptr;
  allocated_ = 0;
  count_ = 0;
  return items;
}
