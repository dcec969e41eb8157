// The growing byte buffer a submission writes its urlencoded or text/plain
// data into. It doubles (at least +128 bytes) as it grows, falls back to
// smaller steps when memory is short, and overwrites its bytes with zeros
// before every free so that no form data stays in freed memory.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"

class FormDataBuffer {
 public:
  FormDataBuffer() = default;
  FormDataBuffer(const FormDataBuffer&) = delete;
  FormDataBuffer& operator=(const FormDataBuffer&) = delete;
  ~FormDataBuffer() { Free(); }

  // Room for n bytes (the terminating zero included); -2 when even exactly
  // n cannot be had.
  [[nodiscard]] Status Reserve(int64_t n);
  [[nodiscard]] Status Append(std::string_view text);
  // Letters, digits, ".", "_" and "-" stay, a space becomes "+", every
  // other byte "%XX".
  [[nodiscard]] Status AppendEscaped(std::string_view text);
  static int64_t EscapedLength(std::string_view text);
  void Free();

  std::string_view View() const { return std::string_view(data_ != nullptr ? data_ : "", static_cast<size_t>(length_)); }
  int32_t Length() const { return length_; }
  int32_t Capacity() const { return capacity_; }

 private:
  char* data_ = nullptr;
  int32_t capacity_ = 0;
  int32_t length_ = 0;
};

// The bytes that travel as "%XX" in urlencoded data (a space excepted).
bool NeedsFormEscape(unsigned char c);
