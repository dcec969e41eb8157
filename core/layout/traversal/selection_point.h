// SelectionPoint: one end of a text selection or of a find match: the
// element and character offset, and once resolved the word of the text box
// that holds it with the offset inside that word. Copied by value.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class MarkupNode;

inline constexpr int32_t SELECTION_POSITION_UNKNOWN = INT32_MIN;

class SelectionPoint {
 public:
  int32_t GetOffset() const noexcept { return offset; }
  // False for a negative offset; the word and position are then to be
  // found again.
  bool SetOffset(int32_t n) noexcept;
  // Finds the word of the element's text box that holds the offset. False
  // when a text's box has no words yet (the point stays unresolved).
  bool Resolve() noexcept;
  // The offset again from the word and the offset inside it; answers the
  // element.
  MarkupNode* Normalize() noexcept;
  // a comes before b in document order (by offset within one element).
  static bool IsBefore(const SelectionPoint& a, const SelectionPoint& b) noexcept;
  static bool Equals(const SelectionPoint& a, const SelectionPoint& b) noexcept {
    return a.element == b.element && a.offset == b.offset;
  }
  // Unset again: no element, not part of a committed selection.
  void Reset() noexcept { *this = SelectionPoint{}; }

  MarkupNode* element = nullptr;
  int32_t offset = 0;
  int32_t resolved = 0;
  // The first character of the word that holds the point; null off text.
  const uni_char* wordStart = nullptr;
  int32_t position = SELECTION_POSITION_UNKNOWN;
  int32_t wordOffset = 0;
  // On an element without text (after an image) rather than in text.
  int32_t atElement = 0;
  int32_t pending = 1;
};
