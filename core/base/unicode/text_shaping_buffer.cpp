#include "core/base/unicode/text_shaping_buffer.h"

#include <cstdint>
#include <cstring>

#include "core/base/memory/core_alloc.h"

namespace {

constexpr size_t MIN_CAPACITY = 64;
constexpr size_t MAX_CAPACITY = SIZE_MAX / (2 * sizeof(uni_char));

}  // namespace

TextShapingBuffer::~TextShapingBuffer() { CoreFree(data_); }

void TextShapingBuffer::Release() {
  CoreFree(data_);
  data_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

Status TextShapingBuffer::Reserve(size_t units) {
  if (units <= capacity_) return STATUS_OK;
  if (units > MAX_CAPACITY) return STATUS_NO_MEMORY;
  size_t grown = capacity_ < MAX_CAPACITY / 2 ? capacity_ * 2 : MAX_CAPACITY;
  size_t wanted = units > grown ? units : grown;
  if (wanted < MIN_CAPACITY) wanted = MIN_CAPACITY;
  void* block = CoreRealloc(data_, wanted * sizeof(uni_char));
  if (!block) return STATUS_NO_MEMORY;
  data_ = static_cast<uni_char*>(block);
  capacity_ = wanted;
  return STATUS_OK;
}

Status TextShapingBuffer::Append(uni_char c) {
  return Insert(length_, c);
}

Status TextShapingBuffer::Insert(size_t at, uni_char c) {
  if (at > length_) return STATUS_OUT_OF_RANGE;
  if (length_ == capacity_) RETURN_IF_ERROR(Reserve(length_ + 1));
  std::memmove(data_ + at + 1, data_ + at, (length_ - at) * sizeof(uni_char));
  data_[at] = c;
  ++length_;
  return STATUS_OK;
}
