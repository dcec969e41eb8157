// A growable array of pointers that does not own its items. It grows by a
// fixed step while short, so owners that know their sizes waste little
// memory, and by half its size once longer, so long runs of adds stay linear. The typed
// PtrVector<T> is a thin face over one untyped engine. OwningPtrVector deletes
// its items and FreeingPtrVector frees them with the core allocator.
#pragma once

#include <cstdint>
#include <iterator>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class PtrVectorCursor;

class PtrVectorBase {
 public:
  explicit PtrVectorBase(int32_t growth_step = 10) noexcept;
  PtrVectorBase(const PtrVectorBase&) = delete;
  PtrVectorBase& operator=(const PtrVectorBase&) = delete;
  // Frees the array only; cursors still open on the vector are left at
  // their end.
  ~PtrVectorBase();

  int32_t GetCount() const noexcept { return count_; }
  // Null past either end.
  void* Get(int32_t index) const noexcept;
  Status Add(void* item) noexcept;
  // The index is clamped to 0 .. count.
  Status Insert(int32_t index, void* item) noexcept;
  // STATUS_ERROR when the index is out of range.
  Status Replace(int32_t index, void* item) noexcept;
  // Removes up to count items from index on (clamped to the end) and answers
  // the first removed one; null when the index is out of range.
  void* Remove(int32_t index, int32_t count = 1) noexcept;
  // STATUS_ERROR when the item is absent; removes the first occurrence.
  Status RemoveByItem(const void* item) noexcept;
  // Removes the first occurrence of the item, if any, so that every open
  // cursor still visits each remaining item once: a cursor past the removed
  // place steps back by one.
  void RemoveKeepingCursors(const void* item) noexcept;
  // The index of the first occurrence, or -1.
  int32_t Find(const void* item) const noexcept;
  // For vectors of integers kept in ascending order: the first index whose
  // value is not below the key (the count when every value is below it).
  int32_t LowerBound(intptr_t key) const noexcept;
  // Frees the array; the count becomes 0.
  void Clear() noexcept;
  // Makes this a copy of the other's items; STATUS_NO_MEMORY leaves this
  // unchanged.
  Status CopyFrom(const PtrVectorBase& other) noexcept;

 protected:
  void* const* Items() const noexcept { return items_; }
  // Hands the array over to the caller (who frees it with CoreFree) and
  // leaves the vector empty, so deleting items never sees a half-changed vector.
  void** TakeItems(int32_t* count) noexcept;

 private:
  friend class PtrVectorCursor;

  Status Reserve(int32_t needed) noexcept;

  int32_t allocated_ = 0;
  void** items_ = nullptr;
  int32_t count_ = 0;
  int32_t growth_step_;
  // The open cursors, linked through themselves.
  PtrVectorCursor* cursors_ = nullptr;
};

template <class T>
class PtrVector : public PtrVectorBase {
 public:
  using PtrVectorBase::PtrVectorBase;

  // Walks the items as T*; adding or removing items ends the walk's validity.
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T*;

    explicit Iterator(void* const* at) noexcept : at_(at) {}
    T* operator*() const noexcept { return static_cast<T*>(*at_); }
    Iterator& operator++() noexcept {
      ++at_;
      return *this;
    }
    Iterator operator++(int) noexcept { return Iterator(at_++); }
    bool operator==(const Iterator& other) const noexcept = default;

   private:
    void* const* at_;
  };
  Iterator begin() const noexcept { return Iterator(Items()); }
  Iterator end() const noexcept { return Iterator(Items() + GetCount()); }

  T* Get(int32_t index) const noexcept { return static_cast<T*>(PtrVectorBase::Get(index)); }
  Status Add(T* item) noexcept { return PtrVectorBase::Add(item); }
  Status Insert(int32_t index, T* item) noexcept { return PtrVectorBase::Insert(index, item); }
  Status Replace(int32_t index, T* item) noexcept { return PtrVectorBase::Replace(index, item); }
  T* Remove(int32_t index, int32_t count = 1) noexcept {
    return static_cast<T*>(PtrVectorBase::Remove(index, count));
  }
  Status RemoveByItem(const T* item) noexcept { return PtrVectorBase::RemoveByItem(item); }
  void RemoveKeepingCursors(const T* item) noexcept { PtrVectorBase::RemoveKeepingCursors(item); }
  int32_t Find(const T* item) const noexcept { return PtrVectorBase::Find(item); }
  Status CopyFrom(const PtrVector& other) noexcept { return PtrVectorBase::CopyFrom(other); }
};

// Deletes the objects of a range and removes the range. Each item leaves the
// vector before its destructor runs.
template <class T>
void DeleteOwnedRange(PtrVector<T>* vector, int32_t first, int32_t count) noexcept {
  if (first < 0 || first >= vector->GetCount()) return;
  for (; count > 0 && first < vector->GetCount(); --count) delete vector->Remove(first);
}

// Owns its items as objects.
template <class T>
class OwningPtrVector : public PtrVector<T> {
 public:
  using PtrVector<T>::PtrVector;
  ~OwningPtrVector() { Destroy(); }

  // The vector takes the item only when it answers STATUS_OK; otherwise the
  // caller's Own still holds it. Own<U> of a derived type is taken as it is,
  // so no temporary Own<T> can delete the item on failure.
  template <class U>
  Status Add(Own<U>&& item) noexcept {
    Status status = PtrVector<T>::Add(item.get());
    if (status.IsOk()) item.release();
    return status;
  }
  template <class U>
  Status Insert(int32_t index, Own<U>&& item) noexcept {
    Status status = PtrVector<T>::Insert(index, item.get());
    if (status.IsOk()) item.release();
    return status;
  }
  // Removes the item at index and hands it over; null when out of range.
  Own<T> Take(int32_t index) noexcept { return Own<T>(this->Remove(index)); }

  // Deletes every item, first to last, and frees the array.
  void Destroy() noexcept {
    int32_t count = 0;
    void** items = this->TakeItems(&count);
    for (int32_t i = 0; i < count; ++i) delete static_cast<T*>(items[i]);
    CoreFree(items);
  }
};

// Owns its items as blocks of the core allocator.
template <class T = void>
class FreeingPtrVector : public PtrVector<T> {
 public:
  using PtrVector<T>::PtrVector;
  ~FreeingPtrVector() { Destroy(); }

  void Destroy() noexcept {
    int32_t count = 0;
    void** items = this->TakeItems(&count);
    for (int32_t i = 0; i < count; ++i) CoreFree(items[i]);
    CoreFree(items);
  }
};
