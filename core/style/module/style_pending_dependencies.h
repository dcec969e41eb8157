// StylePendingDependencies: the elements whose compounds matched while
// depending on dynamic states during one selector match, with their
// dependency bits. The match commits them when the whole selector matches
// (in the current state or another) and cuts them back when it cannot; it
// is empty between two matches. Pushes beyond the capacity are dropped.
// Core thread only.
#pragma once

#include <cstdint>

class MarkupNode;

class StylePendingDependencies {
 public:
  static constexpr int32_t CAPACITY = 50;

  int32_t Height() const noexcept { return count_; }
  void Push(MarkupNode* element, uint32_t bits) noexcept;
  void CutBack(int32_t height) noexcept {
    if (height < count_) count_ = height < 0 ? 0 : height;
  }
  // Newest first down to the height: each element notes its bits, which
  // are ORed into flags; the entries are gone after.
  void Commit(int32_t height, uint32_t* flags) noexcept;

 private:
  struct Entry {
    MarkupNode* element;
    uint32_t bits;
  };
  Entry entries_[CAPACITY] = {};
  int32_t count_ = 0;
};
