// StyleMatchScratch: what one selector match keeps while it walks: its
// frames (the walk is a loop over an explicit stack, not a recursion) and
// the answers already found for (compound, element) pairs, so that "~" and
// descendant backtracking tests each pair once. Both grow on demand from
// the core allocator; a table that cannot grow stops remembering, which
// costs time but never changes an answer. Reused from match to match.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"

class MarkupNode;
class StyleCompoundSelector;

class StyleMatchScratch {
 public:
  // What a chain of compounds makes of an element.
  enum Answer : uint8_t { NO = 0, OTHER_STATE = 1, NOW = 2 };
  // A frame tests a compound at an element (and the rest of the chain
  // after it), or looks for the best answer of the next compound among the
  // relatives a "~" or descendant combinator leads to.
  enum FrameKind : uint8_t { TEST, SEARCH };

  struct Frame {
    FrameKind kind;
    // The search has asked the candidate (1) or the search from it (2).
    uint8_t step;
    Answer own;
    Answer best;
    int32_t pending_height;
    const StyleCompoundSelector* compound;
    MarkupNode* element;
    MarkupNode* candidate;
  };

  StyleMatchScratch() noexcept = default;
  StyleMatchScratch(const StyleMatchScratch&) = delete;
  StyleMatchScratch& operator=(const StyleMatchScratch&) = delete;

  // Forgets every remembered answer and every frame.
  void Begin() noexcept;
  // The index of a new frame on top, or -1 when the frames cannot grow.
  int32_t Push() noexcept;
  void Pop() noexcept { --depth_; }
  int32_t Depth() const noexcept { return depth_; }
  Frame& At(int32_t index) noexcept { return frames_[index]; }

  // The remembered answer of a frame of that kind, or -1.
  int32_t Find(FrameKind kind, const StyleCompoundSelector* compound,
               const MarkupNode* element) const noexcept;
  void Remember(FrameKind kind, const StyleCompoundSelector* compound, const MarkupNode* element,
                Answer answer) noexcept;

  void Free() noexcept;

 private:
  struct Slot {
    uintptr_t key;
    const void* element;
    uint32_t generation;
    uint8_t answer;
  };
  static constexpr uint32_t FIRST_SLOTS = 256;
  static constexpr uint32_t MOST_SLOTS = 1u << 18;

  uint32_t SlotOf(uintptr_t key, const void* element) const noexcept;
  bool Grow() noexcept;

  Own<Frame[]> frames_;
  int32_t frame_capacity_ = 0;
  int32_t depth_ = 0;
  Own<Slot[]> slots_;
  uint32_t slot_count_ = 0;
  uint32_t used_ = 0;
  uint32_t generation_ = 0;
};
