/*
 * Builds, shares, compares and extends script strings. A string cell is a view, by start and
 * length, onto a character buffer that several strings may share; the buffer's own length marks
 * how far it is used. An append calls MakeRoom, writes the characters and then calls Grew, in that
 * order. MakeRoom extends in place only where the string ends at the used end, so other strings on
 * the buffer keep their text.
 */
#include "core/script/script_string.h"

#include <algorithm>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_heap.h"
#include "core/script/script_identifier.h"

namespace {

StringCell* NewStringCell(ScriptHeap& heap, CharBufferCell* buffer, uint32_t start, uint32_t length) {
  auto* string = static_cast<StringCell*>(heap.AllocateCell(sizeof(StringCell), KindBits(CELL_KIND_STRING)));
  string->buffer = buffer;
  string->length = length;
  // start fills the whole word, which also clears the small bits, so it must not exceed
  // STRING_START_MASK.
  string->start_and_small = start;
  return string;
}

template <class Char>
StringCell* MakeFromChars(ScriptEngineGlobals& globals, const Char* chars, size_t length) {
  if (length == 1 && static_cast<std::make_unsigned_t<Char>>(chars[0]) < ScriptEngineGlobals::CHAR_STRING_LIMIT) {
    return globals.CharString(static_cast<std::make_unsigned_t<Char>>(chars[0]));
  }
  if (length >= UINT32_MAX) ScriptHeap::RaiseAllocationFailure(SIZE_MAX);
  uint32_t count = static_cast<uint32_t>(length);
  CharBufferCell* buffer = MakeCharBuffer(globals.heap, nullptr, count + 1, 0);
  char16_t* to = buffer->Chars();
  for (uint32_t i = 0; i < count; ++i) to[i] = static_cast<std::make_unsigned_t<Char>>(chars[i]);
  buffer->length = count;
  return NewStringCell(globals.heap, buffer, 0, count);
}

// Room for count more characters at the string's end, in place or in a
// buffer of its own; answers where they go.
char16_t* MakeRoom(ScriptHeap& heap, StringCell* string, size_t count) {
  CharBufferCell* buffer = string->buffer;
  size_t n = string->length;
  if (n == buffer->length && size_t{buffer->capacity} >= n + count + 1) return buffer->Chars() + n;
  if (n + count + 1001 > UINT32_MAX / 2) ScriptHeap::RaiseAllocationFailure(SIZE_MAX);
  // Doubling keeps repeated appends cheap: a string of 10 at capacity 11 that gains one character
  // moves to max(20, 11) + 1 = 21 and then grows in place up to 20. Where the doubled size would
  // not fit a 32-bit byte count, a fixed slack is used.
  size_t capacity = std::max(2 * n, n + count) + 1;
  if (sizeof(CharBufferCell) + 2 * (capacity + 1) > UINT32_MAX) capacity = n + count + 1001;
  CharBufferCell* fresh =
      MakeCharBuffer(heap, buffer->Chars() + StringStart(string), static_cast<uint32_t>(capacity), string->length);
  string->buffer = fresh;
  string->start_and_small &= ~STRING_START_MASK;
  return fresh->Chars() + n;
}

// Call this once the characters are written. The two lengths may be made equal because MakeRoom
// leaves the string starting at 0 and ending at the used end. Shorter strings on the same buffer
// no longer reach that end, so they copy when they append.
void Grew(StringCell* string, size_t count) noexcept {
  string->length += static_cast<uint32_t>(count);
  string->buffer->length = string->length;
}

}  // namespace

CharBufferCell* MakeCharBuffer(ScriptHeap& heap, const char16_t* chars, uint32_t capacity, uint32_t count) {
  size_t bytes = sizeof(CharBufferCell) + (size_t{capacity} + 1) * sizeof(char16_t);
  auto* buffer = static_cast<CharBufferCell*>(heap.AllocateCell(bytes, KindBits(CELL_KIND_CHARS)));
  buffer->capacity = capacity;
  buffer->length = count;
  if (chars && count) std::memcpy(buffer->Chars(), chars, count * sizeof(char16_t));
  return buffer;
}

StringCell* MakeString(ScriptEngineGlobals& globals, std::u16string_view text) {
  return MakeFromChars(globals, text.data(), text.size());
}

StringCell* MakeString8(ScriptEngineGlobals& globals, std::string_view text) {
  return MakeFromChars(globals, text.data(), text.size());
}

StringCell* MakeStringOfLength(ScriptEngineGlobals& globals, uint32_t length) {
  if (length >= UINT32_MAX / 2) ScriptHeap::RaiseAllocationFailure(SIZE_MAX);
  CharBufferCell* buffer = MakeCharBuffer(globals.heap, nullptr, length + 1, length);
  std::fill_n(buffer->Chars(), length, u'\0');
  return NewStringCell(globals.heap, buffer, 0, length);
}

// start must not pass the string's length, or substr throws; length is cut to what is left. A view
// of a view goes straight to the buffer: start 3 in a string that starts at 10 gives 13.
StringCell* MakeSubstring(ScriptEngineGlobals& globals, StringCell* string, uint32_t start, uint32_t length) {
  std::u16string_view text = StringText(string).substr(start, length);
  if (text.size() == 1 && text[0] < ScriptEngineGlobals::CHAR_STRING_LIMIT) return globals.CharString(text[0]);
  size_t offset = size_t{StringStart(string)} + start;
  // A view must reach its start in 24 bits; one that cannot gets a copy.
  if (offset > STRING_START_MASK) return MakeString(globals, text);
  return NewStringCell(globals.heap, string->buffer, static_cast<uint32_t>(offset), static_cast<uint32_t>(text.size()));
}

StringCell* MakeStringFromIdentifier(ScriptEngineGlobals& globals, const ScriptIdentifier* identifier) {
  return MakeString(globals, identifier->Text());
}

StringCell* CopyString(ScriptEngineGlobals& globals, const StringCell* string) {
  std::u16string_view text = StringText(string);
  CharBufferCell* buffer = MakeCharBuffer(globals.heap, text.data(), string->length + 1, string->length);
  return NewStringCell(globals.heap, buffer, 0, string->length);
}

// Unlike CopyString this shares the buffer: whichever of the two appends first may extend it in
// place, and the other then moves to its own.
StringCell* CopyStringView(ScriptEngineGlobals& globals, const StringCell* string) {
  return NewStringCell(globals.heap, string->buffer, StringStart(string), string->length);
}

// Orders by 16-bit code units, not by locale. Callers should use just the sign, as a mismatch
// answers the difference of the codes; a prefix sorts first.
int CompareStrings(const StringCell* a, const StringCell* b) noexcept {
  std::u16string_view x = StringText(a);
  std::u16string_view y = StringText(b);
  size_t common = std::min(x.size(), y.size());
  for (size_t i = 0; i < common; ++i) {
    if (x[i] != y[i]) return static_cast<int>(x[i]) - static_cast<int>(y[i]);
  }
  return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

void AppendChars(ScriptHeap& heap, StringCell* string, std::u16string_view chars) {
  if (chars.empty()) return;
  char16_t* to = MakeRoom(heap, string, chars.size());
  std::copy(chars.begin(), chars.end(), to);
  Grew(string, chars.size());
}

void AppendChars8(ScriptHeap& heap, StringCell* string, std::string_view chars) {
  if (chars.empty()) return;
  char16_t* to = MakeRoom(heap, string, chars.size());
  std::transform(chars.begin(), chars.end(), to,
                 [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
  Grew(string, chars.size());
}

void AppendString(ScriptHeap& heap, StringCell* string, const StringCell* other, int64_t count) {
  std::u16string_view text = StringText(other);
  if (count >= 0) text = text.substr(0, static_cast<size_t>(count));
  if (text.empty()) return;
  // Allocation never collects, so the text stays where it is even when
  // the other string is this one and moves to a new buffer.
  char16_t* to = MakeRoom(heap, string, text.size());
  std::memmove(to, text.data(), text.size() * sizeof(char16_t));
  Grew(string, text.size());
}

// Begins as a view of left, so right can go straight into left's buffer when there is room: with
// "abc" at capacity 5, adding "d" needs 3 + 1 + 1 and stays in place. left keeps length 3 and does
// not see it.
StringCell* MakeJoinedString(ScriptEngineGlobals& globals, const StringCell* left, const StringCell* right) {
  StringCell* joined = NewStringCell(globals.heap, left->buffer, StringStart(left), left->length);
  AppendString(globals.heap, joined, right);
  return joined;
}

void AppendChar(ScriptHeap& heap, StringCell* string, char16_t code) {
  char16_t* to = MakeRoom(heap, string, 1);
  *to = code;
  Grew(string, 1);
}

const char16_t* TerminatedChars(ScriptHeap& heap, StringCell* string) {
  // A zero written in place here could overwrite a character of another string. As the lengths
  // differ, MakeRoom is sure to take a new buffer, and the appended zero is then taken off both
  // lengths again.
  if (string->length != string->buffer->length) {
    AppendChar(heap, string, 0);
    string->length -= 1;
    string->buffer->length -= 1;
  }
  char16_t* chars = string->buffer->Chars() + StringStart(string);
  chars[string->length] = 0;
  return chars;
}

TempUniText::TempUniText(std::u16string_view text) {
  // A text of exactly INLINE_CHARS characters already goes to the heap, as the terminating zero
  // needs a place too.
  if (text.size() >= INLINE_CHARS) chars_ = static_cast<char16_t*>(AllocateOrRaise((text.size() + 1) * sizeof(char16_t)));
  std::copy(text.begin(), text.end(), chars_);
  chars_[text.size()] = 0;
}

void TempUniText::Release() noexcept {
  if (chars_ != inline_) CoreFree(chars_);
  // Back to the inline buffer, so a second call frees nothing and the text reads as empty.
  chars_ = inline_;
  inline_[0] = 0;
}
