#include "core/base/strings/text_buffer.h"

#include <climits>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/string_growth.h"
#include "core/base/strings/uni_cstring.h"

void TextBuffer::Init() noexcept {
  Free();
  cached_length_ = false;
  doubling_ = false;
}

namespace {

int RoundToGrowthUnits(int units) {
  return (units + TextBuffer::GROWTH_UNITS - 1) / TextBuffer::GROWTH_UNITS * TextBuffer::GROWTH_UNITS;
}

}  // namespace

Status TextBuffer::MakeRoom(int length, int count, bool append, uni_char** old) {
  *old = nullptr;
  if (count > INT_MAX - GROWTH_UNITS - 1 - length) return STATUS_NO_MEMORY;
  int needed = length + count + 1;
  if (storage_ && needed <= capacity_) return STATUS_OK;
  int capacity = RoundToGrowthUnits(needed);
  if (append && storage_) {
    int grown = string_growth::Geometric(capacity_, needed);
    if (grown <= INT_MAX - GROWTH_UNITS) capacity = RoundToGrowthUnits(grown);
  }
  if (doubling_ && capacity_ <= INT_MAX / 2 && capacity_ * 2 > capacity) capacity = capacity_ * 2;
  // No text to copy lies in the storage, so it may grow where it stands.
  if (!append && storage_) {
    auto* grown = static_cast<uni_char*>(
        CoreRealloc(storage_, static_cast<size_t>(capacity) * sizeof(uni_char)));
    if (!grown) return STATUS_NO_MEMORY;
    grown[length] = 0;
    storage_ = grown;
    capacity_ = capacity;
    return STATUS_OK;
  }
  auto* fresh = static_cast<uni_char*>(CoreAlloc(static_cast<size_t>(capacity) * sizeof(uni_char)));
  if (!fresh) return STATUS_NO_MEMORY;
  if (storage_) memcpy(fresh, storage_, static_cast<size_t>(length) * sizeof(uni_char));
  fresh[length] = 0;
  *old = storage_;
  storage_ = fresh;
  capacity_ = capacity;
  return STATUS_OK;
}

Status TextBuffer::Reserve(int n) {
  int length = Length();
  if (n < length) n = length;
  uni_char* old;
  Status status = MakeRoom(length, n - length, false, &old);
  CoreFree(old);
  return status;
}

void TextBuffer::ReserveOrRaise(int n) { RaiseIfError(Reserve(n)); }

// The old storage is freed only after the copy, since text may lie in it.
template <class Unit>
Status TextBuffer::AppendUnits(const Unit* text, int n) {
  int count = string_growth::CountText(text, n);
  if (count < 0) return STATUS_NO_MEMORY;
  int length = Length();
  uni_char* old;
  RETURN_IF_ERROR(MakeRoom(length, count, true, &old));
  if constexpr (sizeof(Unit) == sizeof(uni_char)) {
    if (count) memmove(storage_ + length, text, static_cast<size_t>(count) * sizeof(uni_char));
  } else {
    for (int i = 0; i < count; ++i) storage_[length + i] = static_cast<unsigned char>(text[i]);
  }
  CoreFree(old);
  length_ = length + count;
  measured_ = true;
  storage_[length_] = 0;
  return STATUS_OK;
}

Status TextBuffer::Append(const uni_char* text, int n) { return AppendUnits(text, n); }

void TextBuffer::AppendOrRaise(const uni_char* text, int n) { RaiseIfError(Append(text, n)); }

Status TextBuffer::AppendNarrow(const char* text, int n) { return AppendUnits(text, n); }

void TextBuffer::AppendNarrowOrRaise(const char* text, int n) { RaiseIfError(AppendNarrow(text, n)); }

Status TextBuffer::AppendChar(uni_char c) {
  if (c && storage_ && Length() < capacity_ - 1) {
    storage_[length_++] = c;
    storage_[length_] = 0;
    return STATUS_OK;
  }
  return Append(&c, c ? 1 : 0);
}

void TextBuffer::AppendCharOrRaise(uni_char c) { RaiseIfError(AppendChar(c)); }

Status TextBuffer::AppendUnsigned(uint32_t value) {
  uni_char digits[10];
  int count = 0;
  do {
    digits[sizeof digits / sizeof digits[0] - 1 - count++] = static_cast<uni_char>(u'0' + value % 10);
    value /= 10;
  } while (value);
  return Append(digits + (10 - count), count);
}

void TextBuffer::AppendUnsignedOrRaise(uint32_t value) { RaiseIfError(AppendUnsigned(value)); }

void TextBuffer::Clear() noexcept {
  if (storage_) storage_[0] = 0;
  length_ = 0;
  measured_ = true;
}

int TextBuffer::Length() const noexcept {
  if (!cached_length_ && !measured_) {
    length_ = static_cast<int>(UniStrLen(storage_));
    measured_ = true;
  }
  return length_;
}

void TextBuffer::Free() noexcept {
  CoreFree(storage_);
  storage_ = nullptr;
  capacity_ = 0;
  length_ = 0;
  measured_ = true;
}

bool TextBuffer::SetDoublingGrowth(bool on) noexcept {
  bool previous = doubling_;
  doubling_ = on;
  return previous;
}

bool TextBuffer::SetCachedLength(bool on) noexcept {
  bool previous = cached_length_;
  if (on && !previous) length_ = static_cast<int>(UniStrLen(storage_));
  cached_length_ = on;
  // Writes made in cached mode without SetLength are seen from now on.
  if (!on) measured_ = false;
  return previous;
}

void TextBuffer::SetLength(int n) noexcept {
  if (!storage_) return;
  if (n < 0) n = 0;
  if (n > capacity_ - 1) n = capacity_ - 1;
  storage_[n] = 0;
  length_ = n;
  // Outside cached mode an earlier terminator still ends the text.
  if (!cached_length_) measured_ = false;
}

TextBuffer* TextBufferPool::Borrow() noexcept {
  int chosen = 0;
  for (int i = 0; i < SIZE; ++i) {
    if (!taken_[i]) {
      chosen = i;
      break;
    }
  }
  taken_[chosen] = true;
  buffers_[chosen].Clear();
  return &buffers_[chosen];
}

void TextBufferPool::Return(TextBuffer* buffer) noexcept {
  for (int i = 0; i < SIZE; ++i) {
    if (buffer == &buffers_[i]) taken_[i] = false;
  }
}

void TextBufferPool::Free() noexcept {
  for (int i = 0; i < SIZE; ++i) {
    buffers_[i].Free();
    taken_[i] = false;
  }
}
