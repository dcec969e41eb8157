// Shared sizing rules of the owning strings and the text buffer.
#pragma once

#include <climits>
#include <cstddef>
#include <cstring>

#include "core/base/strings/uni_char.h"

namespace string_growth {

// The capacity to grow to when at least needed is asked of a string holding
// capacity: geometric for appends so that a run of them copies little.
inline int Geometric(int capacity, int needed) noexcept {
  int grown = capacity > INT_MAX / 2 ? INT_MAX - 1 : capacity + capacity / 2;
  return grown > needed ? grown : needed;
}

// The characters of a text argument: at most n (-1: all), stopping at a
// terminator; 0 for null; -1 when there are INT_MAX or more, which no string
// can hold.
inline int CountText(const uni_char* text, int n) noexcept {
  if (!text) return 0;
  size_t count = 0;
  while ((n < 0 || count < static_cast<size_t>(n)) && text[count]) ++count;
  return count >= INT_MAX ? -1 : static_cast<int>(count);
}

inline int CountText(const char* text, int n) noexcept {
  if (!text) return 0;
  size_t length = n < 0 ? strlen(text) : strnlen(text, static_cast<size_t>(n));
  return length >= INT_MAX ? -1 : static_cast<int>(length);
}

// Whether [text, text + count) overlaps [base, base + size).
template <class T>
bool Overlaps(const T* text, const T* base, size_t size) noexcept {
  return base && text && text >= base && text < base + size;
}

}  // namespace string_growth
