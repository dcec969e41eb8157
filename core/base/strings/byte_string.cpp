#include "core/base/strings/byte_string.h"

#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/strings/cstring8.h"
#include "core/base/status/raise.h"
#include "core/base/strings/string_growth.h"
#include "core/base/strings/text_converter.h"
#include "core/base/strings/utf_convert.h"

namespace {

// Encoded output grows in steps of this many bytes.
constexpr int ENCODE_CHUNK_BYTES = 1024;

}  // namespace

ByteString::ByteString(ByteString&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      length_(std::exchange(other.length_, 0)) {}

ByteString& ByteString::operator=(ByteString&& other) noexcept {
  if (this != &other) StealFrom(other);
  return *this;
}

int ByteString::Length() const noexcept {
  if (length_ < 0) length_ = data_ ? static_cast<int>(strlen(data_)) : 0;
  return length_;
}

Status ByteString::Grow(int n) {
  if (data_ && n <= capacity_) return STATUS_OK;
  auto* grown = static_cast<char*>(CoreAlloc(static_cast<size_t>(n) + 1));
  if (!grown) return STATUS_NO_MEMORY;
  size_t keep = static_cast<size_t>(Length());
  if (keep) memcpy(grown, data_, keep);
  grown[keep] = 0;
  CoreFree(data_);
  data_ = grown;
  capacity_ = n;
  return STATUS_OK;
}

// Puts n bytes of text in place of remove bytes at position. The text may lie
// in the string itself, so it is never read after the string was changed.
Status ByteString::Replace(int position, int remove, const char* text, int n) {
  int count = string_growth::CountText(text, n);
  int length = Length();
  if (count < 0 || count > INT_MAX - 1 - (length - remove)) return STATUS_NO_MEMORY;
  int needed = length - remove + count;
  bool aliased = string_growth::Overlaps(text, data_, static_cast<size_t>(capacity_) + 1);
  if (data_ && needed <= capacity_ && !aliased) {
    memmove(data_ + position + count, data_ + position + remove, static_cast<size_t>(length - position - remove) + 1);
    memcpy(data_ + position, text, static_cast<size_t>(count));
    length_ = needed;
    return STATUS_OK;
  }
  bool whole = position == 0 && remove == length;
  int capacity = whole || !data_ ? needed : string_growth::Geometric(capacity_, needed);
  if (data_ && capacity < capacity_) capacity = capacity_;
  auto* fresh = static_cast<char*>(CoreAlloc(static_cast<size_t>(capacity) + 1));
  if (!fresh) return STATUS_NO_MEMORY;
  if (position) memcpy(fresh, data_, static_cast<size_t>(position));
  if (count) memcpy(fresh + position, text, static_cast<size_t>(count));
  size_t tail = static_cast<size_t>(length - position - remove);
  if (tail) memcpy(fresh + position + count, data_ + position + remove, tail);
  fresh[needed] = 0;
  CoreFree(data_);
  data_ = fresh;
  capacity_ = capacity;
  length_ = needed;
  return STATUS_OK;
}

Status ByteString::Set(const char* text, int n) {
  if (!text) {
    Clear();
    return STATUS_OK;
  }
  return Replace(0, Length(), text, n);
}

void ByteString::SetOrRaise(const char* text, int n) { RaiseIfError(Set(text, n)); }

Status ByteString::Set(const ByteString& other) {
  if (&other == this) return STATUS_OK;
  return Set(other.data_);
}

void ByteString::CopyOrRaise(const ByteString& other) { RaiseIfError(Set(other)); }

Status ByteString::SetConcat(const char* a, const char* b, const char* c, const char* d) {
  const char* texts[] = {a, b, c, d};
  return SetConcat8(texts, 4);
}

void ByteString::SetConcatOrRaise(const char* a, const char* b, const char* c, const char* d) {
  RaiseIfError(SetConcat(a, b, c, d));
}

Status ByteString::SetConcat8(const char* const* texts, int count) {
  if (count < 0 || count > 8) return STATUS_OUT_OF_RANGE;
  // Joined apart first: the parts may lie in this string.
  ByteString joined;
  for (int i = 0; i < count; ++i) RETURN_IF_ERROR(joined.Append(texts[i] ? texts[i] : ""));
  if (!joined.data_) RETURN_IF_ERROR(joined.Set(""));
  StealFrom(joined);
  return STATUS_OK;
}

void ByteString::SetConcat8OrRaise(const char* const* texts, int count) { RaiseIfError(SetConcat8(texts, count)); }

void ByteString::StealFrom(ByteString& other) noexcept {
  if (&other == this) return;
  Free();
  data_ = std::exchange(other.data_, nullptr);
  capacity_ = std::exchange(other.capacity_, 0);
  length_ = std::exchange(other.length_, 0);
}

Status ByteString::Append(const char* text, int n) {
  if (!text) text = "";
  int length = Length();
  return Replace(length, 0, text, n);
}

void ByteString::AppendOrRaise(const char* text, int n) { RaiseIfError(Append(text, n)); }

Status ByteString::AppendChar(char c) {
  if (c && data_ && Length() < capacity_) {
    data_[length_++] = c;
    data_[length_] = 0;
    return STATUS_OK;
  }
  return c ? Append(&c, 1) : Append("");
}

void ByteString::AppendCharOrRaise(char c) { RaiseIfError(AppendChar(c)); }

char* ByteString::ReserveBuffer(int n) {
  if (n < 0) n = 0;
  if (n > INT_MAX - 1) return nullptr;
  if (Grow(n).IsError()) return nullptr;
  length_ = -1;
  return data_;
}

char* ByteString::ReserveBufferOrRaise(int n) {
  char* buffer = ReserveBuffer(n);
  if (!buffer) RaiseNoMemory();
  return buffer;
}

void ByteString::Delete(int position, int count) noexcept {
  int length = Length();
  if (position < 0 || position >= length) return;
  if (count < 0 || count > length - position) count = length - position;
  memmove(data_ + position, data_ + position + count, static_cast<size_t>(length - position - count) + 1);
  length_ = length - count;
}

void ByteString::Clear() noexcept {
  if (data_) data_[0] = 0;
  length_ = 0;
}

void ByteString::Free() noexcept {
  CoreFree(data_);
  data_ = nullptr;
  capacity_ = 0;
  length_ = 0;
}

int ByteString::Compare(const char* text, int n) const noexcept {
  const char* other = text ? text : "";
  return n < 0 ? StrCompare(CStr(), other) : StrNCompare(CStr(), other, static_cast<size_t>(n));
}

int ByteString::CompareNoCase(const char* text, int n) const noexcept {
  const char* other = text ? text : "";
  return n < 0 ? StrCompareNoCase(CStr(), other) : StrNCompareNoCase(CStr(), other, static_cast<size_t>(n));
}

int ByteString::Find(const char* text) const noexcept {
  if (!data_ || !text || !*text) return -1;
  const char* found = strstr(data_, text);
  return found ? static_cast<int>(found - data_) : -1;
}

int ByteString::FindNoCase(const char* text) const noexcept {
  if (!data_ || !text || !*text) return -1;
  size_t needle = strlen(text);
  for (const char* p = data_; *p; ++p) {
    if (StrNCompareNoCase(p, text, needle) == 0) return static_cast<int>(p - data_);
  }
  return -1;
}

int ByteString::FindChar(char c) const noexcept {
  if (!data_ || !c) return -1;
  const char* found = strchr(data_, c);
  return found ? static_cast<int>(found - data_) : -1;
}

int ByteString::SpanNotIn(const char* set) const noexcept {
  return static_cast<int>(strcspn(CStr(), set ? set : ""));
}

Status ByteString::SetFrom16(const uni_char* text, int n) {
  if (!text) {
    Clear();
    return STATUS_OK;
  }
  int count = string_growth::CountText(text, n);
  if (count < 0) return STATUS_NO_MEMORY;
  char* buffer = ReserveBuffer(count);
  if (!buffer) return STATUS_NO_MEMORY;
  for (int i = 0; i < count; ++i) buffer[i] = static_cast<char>(text[i] & 0xFF);
  buffer[count] = 0;
  return STATUS_OK;
}

void ByteString::SetFrom16OrRaise(const uni_char* text, int n) { RaiseIfError(SetFrom16(text, n)); }

Status ByteString::SetUtf8(const uni_char* text, int n) {
  if (!text) {
    Clear();
    return STATUS_OK;
  }
  int bytes = Utf8LengthOfUtf16(text, n);
  if (bytes < 0 || bytes > INT_MAX - 1) return STATUS_NO_MEMORY;
  char* buffer = ReserveBuffer(bytes);
  if (!buffer) return STATUS_NO_MEMORY;
  buffer[EncodeUtf8(text, n, buffer)] = 0;
  return STATUS_OK;
}

void ByteString::SetUtf8OrRaise(const uni_char* text, int n) { RaiseIfError(SetUtf8(text, n)); }

Status ByteString::SetEncoded(CharsetEncoder* encoder, const uni_char* text, int n) {
  if (!encoder) return STATUS_ERROR;
  int units = string_growth::CountText(text, n);
  if (units < 0 || units > INT_MAX / 2) return STATUS_NO_MEMORY;
  // Built apart so that a failure keeps the old text. Growth copies by
  // count: encoded bytes may hold zeros.
  std::unique_ptr<char, void (*)(void*)> encoded(nullptr, CoreFree);
  int capacity = 0;
  int length = 0;
  auto make_room = [&](int needed) {
    if (encoded && needed <= capacity) return true;
    int grown = string_growth::Geometric(capacity, needed);
    void* block = CoreRealloc(encoded.get(), static_cast<size_t>(grown) + 1);
    if (!block) return false;
    encoded.release();
    encoded.reset(static_cast<char*>(block));
    capacity = grown;
    return true;
  };
  const char* source = reinterpret_cast<const char*>(text);
  int remaining = units * 2;
  while (remaining > 0) {
    int room = ENCODE_CHUNK_BYTES + encoder->LongestCharBytes();
    if (length > INT_MAX - 1 - room) return STATUS_NO_MEMORY;
    if (!make_room(length + room)) return STATUS_NO_MEMORY;
    int consumed = 0;
    int written = encoder->Convert(source, remaining, encoded.get() + length, room, &consumed);
    if (written < 0) return STATUS_NO_MEMORY;
    if (written == 0 && consumed == 0) return STATUS_ERROR;
    length += written;
    source += consumed;
    remaining -= consumed;
  }
  int tail = encoder->Finish(nullptr);
  if (tail < 0 || length > INT_MAX - 1 - tail) return STATUS_NO_MEMORY;
  if (!make_room(length + tail)) return STATUS_NO_MEMORY;
  if (tail > 0) length += encoder->Finish(encoded.get() + length);
  encoded.get()[length] = 0;
  Free();
  data_ = encoded.release();
  capacity_ = capacity;
  // Encoded bytes may hold zeros; the text ends at the first.
  length_ = -1;
  return STATUS_OK;
}

void ByteString::SetEncodedOrRaise(CharsetEncoder* encoder, const uni_char* text, int n) {
  RaiseIfError(SetEncoded(encoder, text, n));
}

Status ByteString::SetEncodedByCharset(const char* charset, const uni_char* text, int n) {
  CharsetConverterFactory* factory = GetCharsetConverterFactory();
  if (!factory || !charset) return STATUS_OUT_OF_RANGE;
  CharsetEncoder* made = nullptr;
  Status status = factory->CreateEncoder(charset, &made);
  Own<CharsetEncoder> encoder(made);
  if (status.IsError()) return status;
  if (!encoder) return STATUS_OUT_OF_RANGE;
  return SetEncoded(encoder.get(), text, n);
}

void ByteString::SetEncodedByCharsetOrRaise(const char* charset, const uni_char* text, int n) {
  RaiseIfError(SetEncodedByCharset(charset, text, n));
}

void ByteString::MakeUpper() noexcept {
  if (!data_) return;
  for (char* p = data_; *p; ++p) *p = AsciiToUpper(*p);
}
