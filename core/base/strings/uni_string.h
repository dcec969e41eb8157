// UniString: the core's owning UTF-16 string. It holds the text (or null) and
// its capacity in characters, not counting the terminator; null text is the
// empty string. Every operation that may fail answers a Status (STATUS_OK, or
// STATUS_NO_MEMORY when memory runs out, the old text then kept) and has an
// OrRaise twin that raises the failure instead. A text argument may point into
// the string itself.
//
// The string keeps its length. Handing out writable storage (Data,
// ReserveBuffer) makes it measure again at the next call, so a caller that
// writes through such a pointer finishes before calling the string again.
#pragma once

#include <cstdint>

#include "core/base/format/format_arg.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class CharsetDecoder;

class UniString {
 public:
  UniString() noexcept = default;
  ~UniString() { Free(); }
  UniString(UniString&& other) noexcept;
  UniString& operator=(UniString&& other) noexcept;
  // Copying may fail, so it is spelt Set(other.CStr()).
  UniString(const UniString&) = delete;
  UniString& operator=(const UniString&) = delete;

  // Null when nothing was ever allocated; CStr() is never null.
  uni_char* Data() noexcept {
    length_ = -1;
    return data_;
  }
  const uni_char* Data() const noexcept { return data_; }
  const uni_char* CStr() const noexcept { return data_ ? data_ : u""; }
  int Capacity() const noexcept { return capacity_; }
  // 0 for an empty or null string.
  int Length() const noexcept;
  bool IsEmpty() const noexcept { return !data_ || !data_[0]; }

  // A null text empties the string (keeping its storage); an empty text
  // gives an allocated empty string. n = -1 copies up to the terminator,
  // otherwise at most n characters, stopping early at a terminator.
  Status Set(const uni_char* text, int n = -1);
  void SetOrRaise(const uni_char* text, int n = -1);
  // Each byte widened to one character.
  Status SetFrom8(const char* text, int n = -1);
  void SetFrom8OrRaise(const char* text, int n = -1);
  // n counts bytes; bad sequences give U+FFFD.
  Status SetFromUtf8(const char* text, int n = -1);
  void SetFromUtf8OrRaise(const char* text, int n = -1);
  // The three texts joined; null parts count as empty.
  Status SetConcat(const uni_char* first, const uni_char* second, const uni_char* third = nullptr);
  void SetConcatOrRaise(const uni_char* first, const uni_char* second, const uni_char* third = nullptr);

  Status Append(const uni_char* text, int n = -1);
  void AppendOrRaise(const uni_char* text, int n = -1);
  Status Append8(const char* text, int n = -1);
  void Append8OrRaise(const char* text, int n = -1);
  Status AppendChar(uni_char c);
  void AppendCharOrRaise(uni_char c);

  // Appends printf-formatted text through the core's engine: 16-bit formats, %s
  // taking 16-bit text. STATUS_ERROR when the format fails (a value of the
  // wrong kind, say), STATUS_NO_MEMORY when memory runs out; the old text is
  // kept either way, and an argument may be the string's own text.
  template <class... Args>
  Status AppendFormat(const uni_char* format, const Args&... args) {
    const FormatArg list[] = {MakeFormatArg(args)..., FormatArg()};
    return AppendFormatArgs(format, list, sizeof...(Args));
  }
  Status AppendFormatArgs(const uni_char* format, const FormatArg* args, int count);

  // A position past the end appends.
  Status Insert(int position, const uni_char* text, int n = -1);
  void InsertOrRaise(int position, const uni_char* text, int n = -1);
  Status Insert8(int position, const char* text, int n = -1);
  void Insert8OrRaise(int position, const char* text, int n = -1);
  // count = -1 deletes to the end.
  void Delete(int position, int count = -1) noexcept;
  // Sets out to count characters from position (-1 to the end).
  Status Substring(int position, int count, UniString* out) const;
  void SubstringOrRaise(int position, int count, UniString* out) const;

  // Indexes of the first occurrence, or -1. Find answers -1 when either text
  // is empty; case counts.
  int Find(const uni_char* text) const noexcept;
  int Find8(const char* text) const noexcept;
  int FindChar(uni_char c) const noexcept;
  int FindLastChar(uni_char c) const noexcept;
  // The first character that is one of the set.
  int FindFirstOf(const uni_char* set) const noexcept;

  // Sign of the first difference over at most n characters (-1: all), a
  // null text counting as empty. The 8-bit forms compare each byte with one
  // unit; NoCase8 folds ASCII letters only.
  int Compare(const uni_char* text, int n = -1) const noexcept;
  int Compare8(const char* text, int n = -1) const noexcept;
  // With an empty text the answer is whether the string is non-empty.
  int CompareNoCase(const uni_char* text, int n = -1) const noexcept;
  int CompareNoCase8(const char* text, int n = -1) const noexcept;

  void MakeLower() noexcept;
  void MakeUpper() noexcept;
  // Removes white space (classes 27 to 29) at the chosen ends.
  void Strip(bool leading = true, bool trailing = true) noexcept;

  // Storage for n characters and a terminator, keeping the text; null when
  // memory runs out. A caller that writes into it keeps it terminated.
  uni_char* ReserveBuffer(int n);
  uni_char* ReserveBufferOrRaise(int n);
  // Frees the text and zeroes both fields.
  void Free() noexcept;

  // Decodes count bytes through the decoder, 1024 characters at a time. The
  // decoder's failure is answered (-1 from the converter as
  // STATUS_NO_MEMORY).
  Status SetDecoded(CharsetDecoder* decoder, const char* bytes, int count);
  void SetDecodedOrRaise(CharsetDecoder* decoder, const char* bytes, int count);
  // The same with a decoder made from the charset name by the installed
  // converter factory.
  Status SetDecodedByCharset(const char* charset, const char* bytes, int count);
  void SetDecodedByCharsetOrRaise(const char* charset, const char* bytes, int count);

  // A new UTF-8 copy of the text (through CoreAlloc; the caller frees it with
  // CoreFree), or null when memory runs out.
  char* DupUtf8() const;

 private:
  // Makes room for at least n characters, keeping the text.
  Status Grow(int n);
  uni_char* MakeRoom(int position, int remove, int count);
  Status Replace(int position, int remove, const uni_char* text, int n);
  Status ReplaceNarrow(int position, int remove, const char* text, int n, bool utf8);

  uni_char* data_ = nullptr;
  int capacity_ = 0;
  // -1 while writable storage is out and the text must be measured.
  mutable int length_ = 0;
};
