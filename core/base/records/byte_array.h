// A growable byte array that is also a record element, a source (reading
// consumes from the front) and a sink (writing appends). Heap buffers are
// wiped before they are freed, since arrays carry protocol and key bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/records/record_element.h"

// How freed buffers are wiped: null (the default) writes zeroes in a way the
// compiler keeps; the crypto layer may install its cleanse routine instead.
using ByteWipeRoutine = void (*)(void* data, size_t size);
void SetByteArrayCleanseRoutine(ByteWipeRoutine routine) noexcept;
// Writes zeroes that the compiler cannot remove, or runs the installed routine.
void WipeBytes(void* data, size_t size) noexcept;

// Test hook: called with every wiped buffer after the wipe and before it is
// freed, so tests can see the wipe without reading freed memory.
using ByteWipeObserver = void (*)(const uint8_t* data, size_t size);
void SetByteWipeObserver(ByteWipeObserver observer) noexcept;

class ByteArray : public RecordElement, public RecordSource, public RecordSink {
 public:
  // Flag bits.
  static constexpr uint32_t HEAP_ONLY = 1u << 0;
  static constexpr uint32_t FIXED_SIZE = 1u << 1;
  static constexpr uint32_t EXACT_GROWTH = 1u << 4;
  static constexpr size_t GROWTH_SLACK = 1024;

  enum class Kind { NONE, INLINE, HEAP, BORROWED_VIEW, OWNED_VIEW };

  ByteArray() = default;
  ~ByteArray() override;

  // Over a caller buffer of the given size, which it then holds (length
  // size); growing past it moves the bytes to the heap.
  void ConstructOn(uint8_t* buffer, size_t size);
  // A view of the caller's bytes without a copy; the caller keeps them alive.
  // Changing the bytes copies them to the heap first.
  void Borrow(const uint8_t* bytes, size_t length);
  // Takes a block from CoreAlloc holding length bytes.
  void Adopt(uint8_t* block, size_t length);

  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  size_t FixedSize() const { return fixed_size_; }
  void SetFixedSize(size_t size) { fixed_size_ = size; }
  Kind BufferKind() const { return kind_; }

  // The bytes after the read offset.
  const uint8_t* Data() const { return data_ ? data_ + read_offset_ : nullptr; }
  size_t Length() const { return length_ - read_offset_; }
  size_t ReadOffset() const { return read_offset_; }
  // Writable bytes; a borrowed view is copied first (null when out of memory).
  uint8_t* MutableData();

  // Sets the length (after the read offset); growth is zero-filled. With the
  // fixed flag it also sets the fixed size.
  Status Resize(size_t length);
  // Appends; never past a fixed size (STATUS_OUT_OF_RANGE, nothing written).
  Status Write(const uint8_t* bytes, size_t n) override;
  // Drops n bytes from the front (they stay until Compact or RewindReading).
  void Consume(size_t n);
  // Moves the unread bytes to the front for good.
  void Compact();
  // Empties the array and frees (wipes) its buffer.
  void Free();

  // The element.
  Status ReadFrom(RecordSource& source) override;
  Status WriteTo(RecordSink& target, int mode) const override;
  uint64_t Size(int) const override { return Length(); }
  bool IsComplete() const override { return complete_; }
  void RewindReading() override { read_offset_ = 0; }
  void Clear() override { Free(); }
  Status AppendRaw(const uint8_t* bytes, size_t n) override { return Write(bytes, n); }

  // The source.
  size_t Read(uint8_t* out, size_t n) override;
  uint64_t Remaining() const override { return Length(); }

 protected:
  // Inline storage of a derived class that is wiped when the bytes leave it.
  void UseOwnInlineBuffer(uint8_t* buffer, size_t size);
  // Frees and wipes everything and forgets the inline buffer (for destructors).
  void ReleaseAll();

 private:
  Status Reserve(size_t total);
  void ReleaseStorage();
  // Lets go of the old storage, then holds the new one.
  void HoldStorage(uint8_t* data, size_t capacity, size_t length, Kind kind);

  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
  size_t length_ = 0;  // including consumed bytes before read_offset_
  size_t read_offset_ = 0;
  size_t fixed_size_ = 0;
  uint32_t flags_ = 0;
  Kind kind_ = Kind::NONE;
  bool complete_ = false;
  uint8_t* own_inline_ = nullptr;
  size_t own_inline_size_ = 0;
};

// A ByteArray with a 16-byte inline buffer; every buffer it used is wiped
// when freed or destroyed (part headers, TLS record data).
class SecureByteArray : public ByteArray {
 public:
  static constexpr size_t INLINE_SIZE = 16;
  SecureByteArray();
  ~SecureByteArray() override;

 private:
  uint8_t inline_[INLINE_SIZE];
};
