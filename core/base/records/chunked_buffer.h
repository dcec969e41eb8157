// A byte buffer of 1016-byte chunks that grows without moving what it holds
// (received TLS data, digest input), with a start offset and a length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/status/status.h"

class ChunkedBuffer {
 public:
  static constexpr size_t CHUNK_SIZE = 1016;

  ChunkedBuffer() = default;
  ChunkedBuffer(const ChunkedBuffer&) = delete;
  ChunkedBuffer& operator=(const ChunkedBuffer&) = delete;
  ~ChunkedBuffer();

  // STATUS_OK or STATUS_NO_MEMORY (nothing appended).
  Status Append(const uint8_t* bytes, size_t n);
  // The free space of the last chunk, adding a chunk when it is full; write
  // there, then Commit the count.
  Status GetWriteSpace(uint8_t** space, size_t* size);
  void Commit(size_t n);
  // One heap copy (CoreAlloc) of the bytes, with a zero byte after them when
  // extra_byte is set; null when out of memory.
  uint8_t* Flatten(bool extra_byte) const;

  size_t Length() const { return length_; }
  // Later reads and parts ignore bytes after the length; it never grows here.
  void SetLength(size_t length);
  // Drops bytes from the front.
  void Skip(size_t n);
  // Copies up to n bytes from offset; answers the count.
  size_t CopyOut(size_t offset, uint8_t* out, size_t n) const;
  // Big-endian values at an offset; STATUS_OUT_OF_RANGE past the length.
  Status ReadUInt32(size_t offset, uint32_t* value) const;
  Status ReadUInt16(size_t offset, uint16_t* value) const;
  // Contiguous parts, for digesting.
  size_t PartCount() const;
  const uint8_t* Part(size_t index, size_t* length) const;
  void Clear();

 private:
  struct Chunk {
    Chunk* next;
    size_t used;
    uint8_t bytes[CHUNK_SIZE];
  };
  Status AddChunk();

  Chunk* first_ = nullptr;
  Chunk* last_ = nullptr;
  size_t start_ = 0;   // offset of the first byte in the first chunk
  size_t stored_ = 0;  // bytes held after start_
  size_t length_ = 0;  // bytes visible, at most stored_
};
