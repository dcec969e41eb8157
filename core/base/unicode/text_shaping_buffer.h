// TextShapingBuffer: the growable output of text shaping. The text module
// owns one and every shaping call reuses it, so a shaped run stays valid only
// until the next call on the same buffer.
#pragma once

#include <cstddef>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class TextShapingBuffer {
 public:
  TextShapingBuffer() = default;
  ~TextShapingBuffer();
  TextShapingBuffer(const TextShapingBuffer&) = delete;
  TextShapingBuffer& operator=(const TextShapingBuffer&) = delete;

  const uni_char* Data() const { return data_; }
  size_t Length() const { return length_; }
  size_t Capacity() const { return capacity_; }

  // Keeps the storage for the next run.
  void Clear() { length_ = 0; }
  // Gives the storage back, for low-memory cleanup.
  void Release();

  // Each answers STATUS_NO_MEMORY when the storage cannot grow, with the text
  // unchanged.
  [[nodiscard]] Status Reserve(size_t units);
  [[nodiscard]] Status Append(uni_char c);
  // Inserts before position at (at most Length()).
  [[nodiscard]] Status Insert(size_t at, uni_char c);

 private:
  uni_char* data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
};
