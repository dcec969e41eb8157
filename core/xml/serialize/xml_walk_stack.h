// XmlWalkStack: the explicit stack that tree walks keep in place of
// recursion, one entry per open level, so that a tree of any depth is walked
// in constant native stack. Entries are plain values; storage comes from the
// core allocator and doubles as it grows.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"

template <class Entry>
class XmlWalkStack {
  static_assert(std::is_trivially_copyable_v<Entry>, "entries are moved as bytes");

 public:
  XmlWalkStack() noexcept = default;
  XmlWalkStack(const XmlWalkStack&) = delete;
  XmlWalkStack& operator=(const XmlWalkStack&) = delete;
  ~XmlWalkStack() { CoreFree(entries_); }

  // STATUS_NO_MEMORY leaves the stack as it was.
  [[nodiscard]] Status Reserve(int32_t count) noexcept {
    if (count <= capacity_) return STATUS_OK;
    auto* grown = static_cast<Entry*>(CoreRealloc(entries_, static_cast<size_t>(count) * sizeof(Entry)));
    if (!grown) return STATUS_NO_MEMORY;
    entries_ = grown;
    capacity_ = count;
    return STATUS_OK;
  }
  void PushOrRaise(const Entry& entry) {
    if (size_ == capacity_) RaiseIfError(Reserve(capacity_ < 8 ? 8 : capacity_ * 2));
    entries_[size_++] = entry;
  }
  Entry Pop() noexcept { return entries_[--size_]; }
  Entry& Top() noexcept { return entries_[size_ - 1]; }
  const Entry& Top() const noexcept { return entries_[size_ - 1]; }
  Entry& operator[](int32_t index) noexcept { return entries_[index]; }
  bool IsEmpty() const noexcept { return size_ == 0; }
  int32_t Size() const noexcept { return size_; }
  void Clear() noexcept { size_ = 0; }

 private:
  Entry* entries_ = nullptr;
  int32_t size_ = 0;
  int32_t capacity_ = 0;
};
