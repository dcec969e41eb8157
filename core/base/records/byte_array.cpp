/*
 * Holds bytes in inline, heap, borrowed or adopted storage and moves them to a fresh heap block
 * when they must grow or a borrowed view must change. Writing appends at length_, reading advances
 * read_offset_, and the unread bytes lie between the two. All changes of storage pass through
 * ReleaseStorage, which decides from the kind whether the old buffer is wiped, freed or just let
 * go.
 */
#include "core/base/records/byte_array.h"

#include <atomic>
#include <cstring>

#include "core/base/memory/core_alloc.h"

namespace {

std::atomic<ByteWipeRoutine> g_cleanse{nullptr};
std::atomic<ByteWipeObserver> g_wipe_observer{nullptr};
constexpr size_t READ_STEP = 4096;

}  // namespace

void SetByteArrayCleanseRoutine(ByteWipeRoutine routine) noexcept { g_cleanse.store(routine); }
void SetByteWipeObserver(ByteWipeObserver observer) noexcept { g_wipe_observer.store(observer); }

void WipeBytes(void* data, size_t size) noexcept {
  if (data == nullptr || size == 0) return;
  // Loaded once into a local, so a routine replaced by another thread cannot change between the
  // test and the call.
  if (ByteWipeRoutine routine = g_cleanse.load()) {
    routine(data, size);
  } else {
    explicit_bzero(data, size);
  }
  if (ByteWipeObserver observer = g_wipe_observer.load()) {
    observer(static_cast<const uint8_t*>(data), size);
  }
}

ByteArray::~ByteArray() { ReleaseStorage(); }

void ByteArray::ReleaseStorage() {
  // Heap and adopted blocks are wiped over their whole capacity and freed; a derived class's
  // inline buffer is only wiped. Borrowed views and buffers given to ConstructOn belong to the
  // caller and are left untouched.
  if (kind_ == Kind::HEAP || kind_ == Kind::OWNED_VIEW) {
    WipeBytes(data_, capacity_);
    CoreFree(data_);
  } else if (kind_ == Kind::INLINE && data_ == own_inline_) {
    WipeBytes(data_, capacity_);
  }
  data_ = nullptr;
  capacity_ = 0;
  length_ = 0;
  read_offset_ = 0;
  kind_ = Kind::NONE;
}

void ByteArray::HoldStorage(uint8_t* data, size_t capacity, size_t length, Kind kind) {
  ReleaseStorage();
  data_ = data;
  capacity_ = capacity;
  length_ = length;
  kind_ = kind;
}

void ByteArray::UseOwnInlineBuffer(uint8_t* buffer, size_t size) {
  HoldStorage(buffer, size, 0, Kind::INLINE);
  own_inline_ = buffer;
  own_inline_size_ = size;
}

// A derived class with inline storage must call this in its destructor, because its members are
// gone when the base destructor runs. That later release then finds Kind::NONE and does nothing.
void ByteArray::ReleaseAll() {
  ReleaseStorage();
  own_inline_ = nullptr;
  own_inline_size_ = 0;
}

void ByteArray::Free() {
  ReleaseStorage();
  complete_ = false;
  if (own_inline_) UseOwnInlineBuffer(own_inline_, own_inline_size_);
}

void ByteArray::ConstructOn(uint8_t* buffer, size_t size) { HoldStorage(buffer, size, size, Kind::INLINE); }

void ByteArray::Borrow(const uint8_t* bytes, size_t length) {
  // Never written while borrowed.
  HoldStorage(const_cast<uint8_t*>(bytes), length, length, Kind::BORROWED_VIEW);
}

void ByteArray::Adopt(uint8_t* block, size_t length) { HoldStorage(block, length, length, Kind::OWNED_VIEW); }

// Makes room for total bytes (consumed ones included) in writable storage.
Status ByteArray::Reserve(size_t total) {
  if (kind_ != Kind::BORROWED_VIEW && total <= capacity_ && data_) return STATUS_OK;
  size_t capacity = total;
  // Growing from 4096 to 5000 bytes asks for 5000 + 1024 = 6024, which the half-again step raises
  // to 4096 + 2048 = 6144. A borrowed view gets no slack.
  if (!(flags_ & EXACT_GROWTH) && kind_ != Kind::BORROWED_VIEW) {
    if (capacity > SIZE_MAX - GROWTH_SLACK) return STATUS_NO_MEMORY;
    capacity += GROWTH_SLACK;
    // Geometric steps keep long reads linear.
    if (capacity_ <= SIZE_MAX / 2 && capacity < capacity_ + capacity_ / 2) capacity = capacity_ + capacity_ / 2;
  }
  // Shrinking a borrowed view asks for less than it holds, yet the copy below takes all length_
  // bytes.
  if (capacity < length_) capacity = length_;
  if (capacity == 0) capacity = 1;
  uint8_t* block = static_cast<uint8_t*>(CoreAlloc(capacity));
  if (block == nullptr) return STATUS_NO_MEMORY;
  if (length_) std::memcpy(block, data_, length_);
  // HoldStorage resets the read offset, so it is saved here and put back; consumed bytes were
  // copied too, so it still fits.
  size_t offset = read_offset_;
  HoldStorage(block, capacity, length_, Kind::HEAP);
  read_offset_ = offset;
  return STATUS_OK;
}

uint8_t* ByteArray::MutableData() {
  if (kind_ == Kind::BORROWED_VIEW && Reserve(length_).IsError()) return nullptr;
  return data_ ? data_ + read_offset_ : nullptr;
}

Status ByteArray::Resize(size_t length) {
  if (length > SIZE_MAX - read_offset_) return STATUS_NO_MEMORY;
  size_t total = read_offset_ + length;
  if (total > length_ || kind_ == Kind::BORROWED_VIEW) {
    RETURN_IF_ERROR(Reserve(total));
  }
  if (total > length_) std::memset(data_ + length_, 0, total - length_);
  length_ = total;
  if (flags_ & FIXED_SIZE) fixed_size_ = length;
  return STATUS_OK;
}

Status ByteArray::Write(const uint8_t* bytes, size_t n) {
  if (n == 0) return STATUS_OK;
  // With a fixed size of 10 and 7 unread bytes, 3 more fit and 4 are refused. Capping Length() at
  // the fixed size keeps the subtraction from wrapping when the array is already longer.
  if ((flags_ & FIXED_SIZE) && n > fixed_size_ - (Length() < fixed_size_ ? Length() : fixed_size_)) {
    return STATUS_OUT_OF_RANGE;
  }
  if (n > SIZE_MAX - length_) return STATUS_NO_MEMORY;
  // Appending the array's own bytes must survive the move to a new buffer.
  bool own = data_ && bytes >= data_ && bytes < data_ + length_;
  // Reserve may wipe and free the old buffer, so the source is remembered as an offset and found
  // again in the new one.
  size_t own_offset = own ? size_t(bytes - data_) : 0;
  RETURN_IF_ERROR(Reserve(length_ + n));
  if (own) bytes = data_ + own_offset;
  std::memmove(data_ + length_, bytes, n);
  length_ += n;
  return STATUS_OK;
}

void ByteArray::Consume(size_t n) {
  // Keeps read_offset_ within length_, without which Length() would wrap.
  if (n > Length()) n = Length();
  read_offset_ += n;
}

void ByteArray::Compact() {
  if (read_offset_ == 0 || kind_ == Kind::BORROWED_VIEW) {
    if (kind_ == Kind::BORROWED_VIEW) {
      // The caller's bytes may not be moved, so the view itself is narrowed.
      data_ += read_offset_;
      capacity_ -= read_offset_;
      length_ -= read_offset_;
      read_offset_ = 0;
    }
    return;
  }
  size_t left = Length();
  std::memmove(data_, data_ + read_offset_, left);
  // With 10 bytes and 4 consumed, the 6 unread ones move to the front and the stale copies at 6 to
  // 9 are wiped.
  WipeBytes(data_ + left, length_ - left);
  length_ = left;
  read_offset_ = 0;
}

size_t ByteArray::Read(uint8_t* out, size_t n) {
  if (n > Length()) n = Length();
  if (n) std::memcpy(out, Data(), n);
  read_offset_ += n;
  return n;
}

// Bytes already read stay in place on STATUS_NEED_DATA, so calling again continues from there. A
// fixed size of 5000 is asked for as 4096 and then 904 bytes, and a source that ends early gives
// STATUS_BAD_FORMAT; without a fixed size the end of the source completes the array.
Status ByteArray::ReadFrom(RecordSource& source) {
  bool fixed = flags_ & FIXED_SIZE;
  for (;;) {
    size_t want = READ_STEP;
    if (fixed) {
      if (Length() >= fixed_size_) break;
      if (fixed_size_ - Length() < want) want = fixed_size_ - Length();
    }
    uint64_t remaining = source.Remaining();
    if (remaining < want) want = static_cast<size_t>(remaining);
    size_t got = 0;
    if (want > 0) {
      RETURN_IF_ERROR(Reserve(length_ + want));
      got = source.Read(data_ + length_, want);
      length_ += got;
    }
    if (got == 0) {
      if (source.MoreToCome()) return STATUS_NEED_DATA;
      if (fixed) return STATUS_BAD_FORMAT;
      break;
    }
  }
  complete_ = true;
  return STATUS_OK;
}

Status ByteArray::WriteTo(RecordSink& target, int) const {
  if (Length() == 0) return STATUS_OK;
  return target.Write(Data(), Length());
}

// Starts empty with room for 16 bytes; a 17th moves everything to a heap block of 17 + 1024 =
// 1041.
SecureByteArray::SecureByteArray() { UseOwnInlineBuffer(inline_, INLINE_SIZE); }

// The inline bytes were wiped when data moved to the heap, so one release
// wipes whichever buffer is in use.
SecureByteArray::~SecureByteArray() { ReleaseAll(); }
