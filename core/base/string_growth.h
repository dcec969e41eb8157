// Shared sizing rules of the owning strings and the text buffer.
#pragma once

#include <climits>
#include <cstddef>

namespace string_growth {

// The capacity to grow to when at least needed is asked of a string holding
// capacity: geometric for appends so that a run of them copies little.
inline int Geometric(int capacity, int needed) noexcept {
  int grown = capacity > INT_MAX / 2 ? INT_MAX - 1 : capacity + capacity / 2;
  return grown > needed ? grown : needed;
}

// Whether [text, text + count) overlaps [base, base + size).
template <class T>
bool Overlaps(const T* text, const T* base, size_t size) noexcept {
  return base && text && text >= base && text < base + size;
}

}  // namespace string_growth
