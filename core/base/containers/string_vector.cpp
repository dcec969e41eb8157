/*
 * Holds strings in raw core memory, so constructing and destroying them is done by hand. Resize
 * and CopyFrom both build the new array completely before giving up the old one, which is how a
 * failure leaves the vector intact.
 */
#include "core/base/containers/string_vector.h"

#include <climits>
#include <new>
#include <utility>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"

Status StringVector::Resize(int count) {
  if (count < 0) return STATUS_OUT_OF_RANGE;
  if (count == count_) return STATUS_OK;
  if (count == 0) {
    Free();
    return STATUS_OK;
  }
  if (static_cast<size_t>(count) > SIZE_MAX / sizeof(UniString)) return STATUS_NO_MEMORY;
  auto* fresh = static_cast<UniString*>(CoreAlloc(static_cast<size_t>(count) * sizeof(UniString)));
  if (!fresh) return STATUS_NO_MEMORY;
  int kept = count < count_ ? count : count_;
  // Every slot needs placement new because the block is raw. Growing from 2 to 5 moves two strings
  // and makes three empty ones; Free then destroys the moved-from originals.
  for (int i = 0; i < count; ++i) new (fresh + i) UniString(i < kept ? std::move(strings_[i]) : UniString());
  Free();
  strings_ = fresh;
  count_ = count;
  return STATUS_OK;
}

void StringVector::ResizeOrRaise(int count) { RaiseIfError(Resize(count)); }

UniString* StringVector::Get(int index) noexcept {
  return index >= 0 && index < count_ ? strings_ + index : nullptr;
}

const UniString* StringVector::Get(int index) const noexcept {
  return index >= 0 && index < count_ ? strings_ + index : nullptr;
}

// After the swap the local holds the old strings and frees them on return.
Status StringVector::CopyFrom(const StringVector& other) {
  if (&other == this) return STATUS_OK;
  StringVector copy;
  RETURN_IF_ERROR(copy.Resize(other.count_));
  for (int i = 0; i < other.count_; ++i) RETURN_IF_ERROR(copy.strings_[i].Set(other.strings_[i].Data()));
  std::swap(strings_, copy.strings_);
  std::swap(count_, copy.count_);
  return STATUS_OK;
}

void StringVector::Free() noexcept {
  for (int i = 0; i < count_; ++i) strings_[i].~UniString();
  CoreFree(strings_);
  strings_ = nullptr;
  count_ = 0;
}
