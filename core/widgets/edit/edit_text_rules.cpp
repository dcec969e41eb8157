#include "core/widgets/edit/edit_text_rules.h"

#include <algorithm>

#include "core/base/unicode/uni_char_class.h"

bool IsWordSeparator(uni_char c) noexcept {
  if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x5F) ||
      (c >= 0x7B && c <= 0xBF) || c == u'\t') {
    return true;
  }
  const int cls = UniCharClass(c);
  return cls == UNI_CLASS_ZL || cls == UNI_CLASS_ZP || cls == UNI_CLASS_ZS;
}

int32_t GetWordDeltaPlain(const uni_char* text, int32_t length, int32_t start, int32_t direction,
                          int32_t limit) noexcept {
  start = std::clamp(start, 0, length);
  int32_t position = start;
  if (direction > 0) {
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(length, int64_t{start} + limit));
    if (position < end && !IsWordSeparator(text[position])) {
      while (position < end && !IsWordSeparator(text[position])) ++position;
    }
    while (position < end && IsWordSeparator(text[position])) ++position;
    return position - start;
  }
  const int32_t end = static_cast<int32_t>(std::max<int64_t>(0, int64_t{start} - limit));
  while (position > end && IsWordSeparator(text[position - 1])) --position;
  while (position > end && !IsWordSeparator(text[position - 1])) --position;
  return position - start;
}

int32_t GetWordDelta(const uni_char* text, int32_t length, int32_t start, int32_t direction, bool password,
                     int32_t limit) noexcept {
  if (!password) return GetWordDeltaPlain(text, length, start, direction, limit);
  start = std::clamp(start, 0, length);
  return direction > 0 ? length - start : -start;
}

int32_t GetWordStartDelta(const uni_char* text, int32_t length, int32_t index) noexcept {
  index = std::clamp(index, 0, length);
  if (index == length && index > 0) --index;
  if (length == 0) return 0;
  const bool separator = IsWordSeparator(text[index]);
  int32_t position = index;
  while (position > 0 && IsWordSeparator(text[position - 1]) == separator) --position;
  return position - index;
}

int32_t GetWordEndDelta(const uni_char* text, int32_t length, int32_t index, int32_t limit) noexcept {
  index = std::clamp(index, 0, length);
  if (index == length) return 0;
  const bool separator = IsWordSeparator(text[index]);
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(length, int64_t{index} + limit));
  int32_t position = index;
  while (position < end && IsWordSeparator(text[position]) == separator) ++position;
  return position - index;
}

namespace {
int HexValue(uni_char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
}  // namespace

uint32_t ParseHexBeforeCaret(int32_t lower_bound, int32_t end, int32_t* start, const uni_char* text) noexcept {
  uint32_t value = 0;
  int32_t position = end;
  int digits = 0;
  while (position > lower_bound && digits < 7 && value < 0x10000) {
    const int digit = HexValue(text[position - 1]);
    if (digit < 0) break;
    value |= static_cast<uint32_t>(digit) << (4 * digits);
    ++digits;
    --position;
  }
  *start = position;
  if (digits == 0 || value == 0 || value > 0x10FFFF) return 0;
  if (value <= 0xFFFF) return value;
  const uint32_t above = value - 0x10000;
  return ((0xD800 + (above >> 10)) << 16) | (0xDC00 + (above & 0x3FF));
}

namespace {
uni_char Fold(uni_char c) { return c >= u'A' && c <= u'Z' ? static_cast<uni_char>(c + 32) : c; }

bool MatchesAt(const uni_char* text, const uni_char* pattern, int32_t at, int32_t count, bool match_case) {
  for (int32_t i = 0; i < count; ++i) {
    const uni_char a = text[at + i];
    const uni_char b = pattern[i];
    if (match_case ? a != b : Fold(a) != Fold(b)) return false;
  }
  return true;
}

bool IsWordEnd(uni_char c) {
  return c == u' ' || c == u'!' || c == u',' || c == u'.' || c == u':' || c == u'?';
}
}  // namespace

int32_t FindInText(const uni_char* text, int32_t length, const uni_char* pattern, int32_t pattern_length,
                   int32_t start, bool forward, bool match_case, bool whole_word) noexcept {
  if (pattern_length <= 0 || pattern_length > length) return -1;
  const int32_t last = length - pattern_length;
  auto fits = [&](int32_t at) {
    if (!MatchesAt(text, pattern, at, pattern_length, match_case)) return false;
    if (!whole_word) return true;
    const bool before = at == 0 || text[at - 1] == u' ';
    const bool after = at == last || IsWordEnd(text[at + pattern_length]);
    return before && after;
  };
  if (forward) {
    for (int32_t at = std::max(start, 0); at <= last; ++at) {
      if (fits(at)) return at;
    }
    return -1;
  }
  for (int32_t at = std::min(start, last); at >= 0; --at) {
    if (fits(at)) return at;
  }
  return -1;
}
