// Engine strings: immutable UTF-16 values over character buffers that
// views share; a string still being built grows by appends in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/script/script_cell.h"

class ScriptHeap;
struct ScriptEngineGlobals;
struct ScriptIdentifier;

inline constexpr uint32_t STRING_START_MASK = 0xffffff;

inline uint32_t StringStart(const StringCell* string) noexcept { return string->start_and_small & STRING_START_MASK; }
// The cached small integer plus 1, or 0 when none is cached.
inline uint32_t StringSmallInteger(const StringCell* string) noexcept { return string->start_and_small >> 24; }
inline std::u16string_view StringText(const StringCell* string) noexcept {
  return {string->buffer->Chars() + StringStart(string), string->length};
}

// A buffer of `capacity` characters (and room for a terminator) holding
// the first `count` of `chars`, or nothing when chars is null.
CharBufferCell* MakeCharBuffer(ScriptHeap& heap, const char16_t* chars, uint32_t capacity, uint32_t count);

// These answer the predefined string for one character below 127.
StringCell* MakeString(ScriptEngineGlobals& globals, std::u16string_view text);
StringCell* MakeString8(ScriptEngineGlobals& globals, std::string_view text);
// Length n over a new buffer; the caller fills the characters. With 0, the
// empty string that appends build on.
StringCell* MakeStringOfLength(ScriptEngineGlobals& globals, uint32_t length);
StringCell* MakeSubstring(ScriptEngineGlobals& globals, StringCell* string, uint32_t start, uint32_t length);
StringCell* MakeStringFromIdentifier(ScriptEngineGlobals& globals, const ScriptIdentifier* identifier);
StringCell* CopyString(ScriptEngineGlobals& globals, const StringCell* string);
StringCell* CopyStringView(ScriptEngineGlobals& globals, const StringCell* string);
// A new string of left then right. When left reaches the end of its buffer
// the buffer grows in place (left's text stays as it is), so a text built
// by repeated joins is copied a bounded number of times per character.
StringCell* MakeJoinedString(ScriptEngineGlobals& globals, const StringCell* left, const StringCell* right);

// The first differing code unit decides (a - b); else the shorter is smaller.
int CompareStrings(const StringCell* a, const StringCell* b) noexcept;
// The same cell, or the same text (lengths compared first).
inline bool StringsEqual(const StringCell* a, const StringCell* b) noexcept {
  return a == b || StringText(a) == StringText(b);
}

// In place, on a string its maker is still building.
void AppendChars(ScriptHeap& heap, StringCell* string, std::u16string_view chars);
void AppendChars8(ScriptHeap& heap, StringCell* string, std::string_view chars);
void AppendString(ScriptHeap& heap, StringCell* string, const StringCell* other, int64_t count = -1);
void AppendChar(ScriptHeap& heap, StringCell* string, char16_t code);

// The characters followed by an uncounted 0.
const char16_t* TerminatedChars(ScriptHeap& heap, StringCell* string);

// A terminated copy of a text, inline under 32 characters.
class TempUniText {
 public:
  static constexpr size_t INLINE_CHARS = 32;
  explicit TempUniText(std::u16string_view text);
  explicit TempUniText(const StringCell* string) : TempUniText(StringText(string)) {}
  TempUniText(const TempUniText&) = delete;
  TempUniText& operator=(const TempUniText&) = delete;
  ~TempUniText() { Release(); }

  const char16_t* Chars() const noexcept { return chars_; }
  bool IsInline() const noexcept { return chars_ == inline_; }
  void Release() noexcept;

 private:
  char16_t inline_[INLINE_CHARS];
  char16_t* chars_ = inline_;
};
