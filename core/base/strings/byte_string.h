// ByteString: the core's owning 8-bit string (protocol text, UTF-8, bytes of
// some charset), with the layout and rules of UniString: the text or null, the
// capacity in bytes without the terminator, null text as the empty string,
// setters answering STATUS_OK or STATUS_NO_MEMORY with the old text kept, and
// OrRaise twins that raise instead. A text argument may point into the string
// itself. Like UniString it keeps its length and measures again after
// handing out writable storage.
#pragma once

#include <cstdint>

#include "core/base/format/format_arg.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class CharsetEncoder;

class ByteString {
 public:
  ByteString() noexcept = default;
  ~ByteString() { Free(); }
  ByteString(ByteString&& other) noexcept;
  ByteString& operator=(ByteString&& other) noexcept;
  ByteString(const ByteString&) = delete;
  ByteString& operator=(const ByteString&) = delete;

  char* Data() noexcept {
    length_ = -1;
    return data_;
  }
  const char* Data() const noexcept { return data_; }
  const char* CStr() const noexcept { return data_ ? data_ : ""; }
  int Capacity() const noexcept { return capacity_; }
  int Length() const noexcept;
  bool IsEmpty() const noexcept { return !data_ || !data_[0]; }

  // A null text empties the string; an empty text gives allocated storage.
  // n = -1 copies up to the terminator, otherwise at most n bytes, stopping
  // early at a terminator.
  Status Set(const char* text, int n = -1);
  void SetOrRaise(const char* text, int n = -1);
  // The whole text of another string.
  Status Set(const ByteString& other);
  void CopyOrRaise(const ByteString& other);
  // The texts joined; null parts count as empty.
  Status SetConcat(const char* a, const char* b, const char* c = nullptr, const char* d = nullptr);
  void SetConcatOrRaise(const char* a, const char* b, const char* c = nullptr, const char* d = nullptr);
  Status SetConcat8(const char* const* texts, int count);
  void SetConcat8OrRaise(const char* const* texts, int count);
  // Takes over the other string's storage, leaving it empty.
  void StealFrom(ByteString& other) noexcept;

  Status Append(const char* text, int n = -1);
  void AppendOrRaise(const char* text, int n = -1);
  Status AppendChar(char c);
  void AppendCharOrRaise(char c);

  // Appends printf-formatted text through the core's engine: 8-bit formats
  // and texts, with the rules of UniString::AppendFormat.
  template <class... Args>
  Status AppendFormat(const char* format, const Args&... args) {
    const FormatArg list[] = {MakeFormatArg(args)..., FormatArg()};
    return AppendFormatArgs(format, list, sizeof...(Args));
  }
  Status AppendFormatArgs(const char* format, const FormatArg* args, int count);

  // Storage for n bytes and a terminator, keeping the text; null when memory
  // runs out.
  char* ReserveBuffer(int n);
  char* ReserveBufferOrRaise(int n);
  void Delete(int position, int count = -1) noexcept;
  // Empties the text, keeping the storage.
  void Clear() noexcept;
  void Free() noexcept;

  // 0 when equal, else the sign of the first difference over at most n bytes
  // (-1: all); NoCase folds ASCII letters.
  int Compare(const char* text, int n = -1) const noexcept;
  int CompareNoCase(const char* text, int n = -1) const noexcept;
  // Index of the first occurrence or -1 (an empty text is never found).
  int Find(const char* text) const noexcept;
  int FindNoCase(const char* text) const noexcept;
  int FindChar(char c) const noexcept;
  // The count of leading bytes that are none of the set.
  int SpanNotIn(const char* set) const noexcept;

  // The low byte of each unit.
  Status SetFrom16(const uni_char* text, int n = -1);
  void SetFrom16OrRaise(const uni_char* text, int n = -1);
  // The UTF-8 form of the text; a lone surrogate becomes U+FFFD.
  Status SetUtf8(const uni_char* text, int n = -1);
  void SetUtf8OrRaise(const uni_char* text, int n = -1);
  // The text encoded through the encoder, or through one made by name by the
  // installed converter factory.
  Status SetEncoded(CharsetEncoder* encoder, const uni_char* text, int n = -1);
  void SetEncodedOrRaise(CharsetEncoder* encoder, const uni_char* text, int n = -1);
  Status SetEncodedByCharset(const char* charset, const uni_char* text, int n = -1);
  void SetEncodedByCharsetOrRaise(const char* charset, const uni_char* text, int n = -1);

  // ASCII letters only.
  void MakeUpper() noexcept;

 private:
  Status Grow(int n);
  Status Replace(int position, int remove, const char* text, int n);

  char* data_ = nullptr;
  int capacity_ = 0;
  // -1 while writable storage is out and the text must be measured.
  mutable int length_ = 0;
};
