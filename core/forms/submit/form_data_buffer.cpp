#include "core/forms/submit/form_data_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/base/memory/core_alloc.h"
#include "core/base/records/byte_array.h"

namespace {

constexpr int64_t kMostBytes = std::numeric_limits<int32_t>::max();

bool IsAsciiAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool NeedsFormEscape(unsigned char c) { return !(IsAsciiAlnum(c) || c == '.' || c == '_' || c == '-'); }

Status FormDataBuffer::Reserve(int64_t n) {
  if (n <= capacity_) return STATUS_OK;
  if (n > kMostBytes) return STATUS_NO_MEMORY;
  int64_t grown = capacity_;
  while (grown < n) grown = std::max(grown * 2, grown + 128);
  grown = std::min(grown, kMostBytes);
  // Short of memory, ask for less extra each time, down to exactly n.
  char* block = nullptr;
  for (int64_t extra = grown - n;; extra /= 2) {
    block = static_cast<char*>(CoreAlloc(static_cast<size_t>(n + extra)));
    if (block != nullptr) {
      grown = n + extra;
      break;
    }
    if (extra == 0) return STATUS_NO_MEMORY;
  }
  if (data_ != nullptr) {
    std::memcpy(block, data_, static_cast<size_t>(length_) + 1);
    WipeBytes(data_, static_cast<size_t>(capacity_));
    CoreFree(data_);
  } else {
    block[0] = '\0';
  }
  data_ = block;
  capacity_ = static_cast<int32_t>(grown);
  return STATUS_OK;
}

Status FormDataBuffer::Append(std::string_view text) {
  RETURN_IF_ERROR(Reserve(static_cast<int64_t>(length_) + static_cast<int64_t>(text.size()) + 1));
  if (!text.empty()) std::memcpy(data_ + length_, text.data(), text.size());
  length_ += static_cast<int32_t>(text.size());
  data_[length_] = '\0';
  return STATUS_OK;
}

int64_t FormDataBuffer::EscapedLength(std::string_view text) {
  int64_t length = 0;
  for (unsigned char c : text) length += (c != ' ' && NeedsFormEscape(c)) ? 3 : 1;
  return length;
}

Status FormDataBuffer::AppendEscaped(std::string_view text) {
  RETURN_IF_ERROR(Reserve(static_cast<int64_t>(length_) + EscapedLength(text) + 1));
  static constexpr char kHex[] = "0123456789ABCDEF";
  char* out = data_ + length_;
  for (unsigned char c : text) {
    if (c == ' ') {
      *out++ = '+';
    } else if (NeedsFormEscape(c)) {
      *out++ = '%';
      *out++ = kHex[c >> 4];
      *out++ = kHex[c & 15];
    } else {
      *out++ = static_cast<char>(c);
    }
  }
  *out = '\0';
  length_ = static_cast<int32_t>(out - data_);
  return STATUS_OK;
}

void FormDataBuffer::Free() {
  if (data_ == nullptr) return;
  WipeBytes(data_, static_cast<size_t>(capacity_));
  CoreFree(data_);
  data_ = nullptr;
  capacity_ = 0;
  length_ = 0;
}
