#include "core/base/records/chunked_buffer.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"

ChunkedBuffer::~ChunkedBuffer() { Clear(); }

void ChunkedBuffer::Clear() {
  while (first_) {
    Chunk* next = first_->next;
    CoreFree(first_);
    first_ = next;
  }
  last_ = nullptr;
  start_ = stored_ = length_ = 0;
}

Status ChunkedBuffer::AddChunk() {
  Chunk* chunk = static_cast<Chunk*>(CoreAlloc(sizeof(Chunk)));
  if (chunk == nullptr) return STATUS_NO_MEMORY;
  chunk->next = nullptr;
  chunk->used = 0;
  (last_ ? last_->next : first_) = chunk;
  last_ = chunk;
  return STATUS_OK;
}

Status ChunkedBuffer::GetWriteSpace(uint8_t** space, size_t* size) {
  if (last_ == nullptr || last_->used == CHUNK_SIZE) {
    RETURN_IF_ERROR(AddChunk());
  }
  *space = last_->bytes + last_->used;
  *size = CHUNK_SIZE - last_->used;
  return STATUS_OK;
}

void ChunkedBuffer::Commit(size_t n) {
  if (last_ == nullptr) return;
  if (n > CHUNK_SIZE - last_->used) n = CHUNK_SIZE - last_->used;
  bool whole = length_ == stored_;
  last_->used += n;
  stored_ += n;
  if (whole) length_ = stored_;
}

Status ChunkedBuffer::Append(const uint8_t* bytes, size_t n) {
  // Make every chunk first, so a failure appends nothing.
  size_t room = last_ ? CHUNK_SIZE - last_->used : 0;
  Chunk* old_last = last_;
  for (size_t need = n > room ? n - room : 0; need > 0;) {
    if (AddChunk().IsError()) {
      Chunk* extra = old_last ? old_last->next : first_;
      while (extra) {
        Chunk* next = extra->next;
        CoreFree(extra);
        extra = next;
      }
      (old_last ? old_last->next : first_) = nullptr;
      last_ = old_last;
      return STATUS_NO_MEMORY;
    }
    need = need > CHUNK_SIZE ? need - CHUNK_SIZE : 0;
  }
  Chunk* chunk = old_last && old_last->used < CHUNK_SIZE ? old_last : (old_last ? old_last->next : first_);
  while (n > 0) {
    size_t step = CHUNK_SIZE - chunk->used;
    if (step > n) step = n;
    std::memcpy(chunk->bytes + chunk->used, bytes, step);
    chunk->used += step;
    bool whole = length_ == stored_;
    stored_ += step;
    if (whole) length_ = stored_;
    bytes += step;
    n -= step;
    if (n) chunk = chunk->next;
  }
  return STATUS_OK;
}

void ChunkedBuffer::SetLength(size_t length) { length_ = length < stored_ ? length : stored_; }

void ChunkedBuffer::Skip(size_t n) {
  if (n > length_) n = length_;
  length_ -= n;
  stored_ -= n;
  start_ += n;
  while (first_ && start_ >= first_->used && (first_ != last_ || first_->used == CHUNK_SIZE)) {
    start_ -= first_->used;
    Chunk* next = first_->next;
    CoreFree(first_);
    first_ = next;
    if (first_ == nullptr) last_ = nullptr;
  }
}

size_t ChunkedBuffer::PartCount() const {
  size_t count = 0;
  for (size_t i = 0;; ++i) {
    size_t length = 0;
    if (Part(i, &length) == nullptr) return count;
    ++count;
  }
}

const uint8_t* ChunkedBuffer::Part(size_t index, size_t* length) const {
  size_t seen = 0;
  size_t offset = start_;
  for (Chunk* chunk = first_; chunk && seen < length_; chunk = chunk->next, offset = 0) {
    size_t n = chunk->used - offset;
    if (n > length_ - seen) n = length_ - seen;
    if (n == 0) continue;
    if (index-- == 0) {
      *length = n;
      return chunk->bytes + offset;
    }
    seen += n;
  }
  *length = 0;
  return nullptr;
}

size_t ChunkedBuffer::CopyOut(size_t offset, uint8_t* out, size_t n) const {
  if (offset >= length_) return 0;
  if (n > length_ - offset) n = length_ - offset;
  size_t copied = 0;
  size_t skip = offset;
  size_t part_length = 0;
  for (size_t i = 0; copied < n; ++i) {
    const uint8_t* part = Part(i, &part_length);
    if (part == nullptr) break;
    if (skip >= part_length) {
      skip -= part_length;
      continue;
    }
    size_t step = part_length - skip;
    if (step > n - copied) step = n - copied;
    std::memcpy(out + copied, part + skip, step);
    copied += step;
    skip = 0;
  }
  return copied;
}

Status ChunkedBuffer::ReadUInt32(size_t offset, uint32_t* value) const {
  uint8_t b[4];
  if (CopyOut(offset, b, 4) != 4) return STATUS_OUT_OF_RANGE;
  *value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  return STATUS_OK;
}

Status ChunkedBuffer::ReadUInt16(size_t offset, uint16_t* value) const {
  uint8_t b[2];
  if (CopyOut(offset, b, 2) != 2) return STATUS_OUT_OF_RANGE;
  *value = static_cast<uint16_t>((b[0] << 8) | b[1]);
  return STATUS_OK;
}

uint8_t* ChunkedBuffer::Flatten(bool extra_byte) const {
  uint8_t* copy = static_cast<uint8_t*>(CoreAlloc(length_ + (extra_byte ? 1 : 0) + (length_ == 0)));
  if (copy == nullptr) return nullptr;
  size_t n = CopyOut(0, copy, length_);
  if (extra_byte) copy[n] = 0;
  return copy;
}
