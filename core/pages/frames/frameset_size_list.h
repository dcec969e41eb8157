// FramesetSizeList: a frameset's rows or cols list read once into its
// entries. The text is the page's, so the list keeps at most
// FRAMESET_SIZE_ENTRY_CAP entries and ignores the rest, and a number too
// large for 31 bits is held at the largest one.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class MarkupNode;

inline constexpr int32_t FRAMESET_SIZE_RELATIVE = 0;
inline constexpr int32_t FRAMESET_SIZE_PERCENT = 1;
inline constexpr int32_t FRAMESET_SIZE_ABSOLUTE = 2;
inline constexpr int32_t FRAMESET_SIZE_ENTRY_CAP = 256;

struct FramesetSizeEntry {
  int32_t value = 0;
  int32_t type = FRAMESET_SIZE_ABSOLUTE;
};

class FramesetSizeList {
 public:
  FramesetSizeList() noexcept = default;
  // A null text is an absent list; an empty one has no entries.
  explicit FramesetSizeList(const uni_char* text) noexcept { Parse(text); }
  // The rows (or cols) list of an HTML frameset; absent for any other
  // element.
  static FramesetSizeList Of(const MarkupNode* element, bool rows) noexcept;

  void Parse(const uni_char* text) noexcept;
  bool IsPresent() const noexcept { return present_; }
  int32_t Count() const noexcept { return count_; }
  // False past the last entry.
  bool Get(int32_t index, FramesetSizeEntry* entry) const noexcept;

 private:
  FramesetSizeEntry entries_[FRAMESET_SIZE_ENTRY_CAP];
  int32_t count_ = 0;
  bool present_ = false;
};

// Entry index of the element's rows (or cols) list: false when the list has
// none there or the element is no frameset. After white space a lone "*" is
// relative 1; an entry that starts with no digit is absolute 0 when a comma
// follows it, else missing; digits (and dots) give the number, and the
// character after them and white space picks relative ("*"), percent ("%")
// or absolute.
bool ParseFramesetSizeEntry(const MarkupNode* element, bool rows, int32_t index, int32_t* value,
                            int32_t* type) noexcept;
