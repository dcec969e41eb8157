/*
 * Keeps the frame stack and the answer table of a selector match. Begin() starts a match, after
 * which Push() and Pop() move the stack while Find() and Remember() share an open-addressed table
 * with linear probing. A slot counts as filled only if its stamp equals generation_, so raising
 * that number empties the table in one step.
 */
#include "core/style/selectors/style_match_scratch.h"

void StyleMatchScratch::Begin() noexcept {
  if (++generation_ == 0) {
    // Stale stamps would read as fresh after the counter wraps.
    for (uint32_t i = 0; i < slot_count_; ++i) slots_[i].generation = 0;
    // Not 0, as the slots just cleared would then read as filled.
    generation_ = 1;
  }
  used_ = 0;
  depth_ = 0;
}

// The frame's fields are not set here, so the caller fills them. Growing moves the frames, so a
// reference from At() may not survive a Push(); the index does.
int32_t StyleMatchScratch::Push() noexcept {
  if (depth_ == frame_capacity_) {
    const int32_t capacity = frame_capacity_ < 16 ? 16 : frame_capacity_ * 2;
    Own<Frame[]> frames = MakeOwnArray<Frame>(static_cast<size_t>(capacity));
    if (!frames) return -1;
    for (int32_t i = 0; i < depth_; ++i) frames[i] = frames_[i];
    frames_ = std::move(frames);
    frame_capacity_ = capacity;
  }
  return depth_++;
}

namespace {

// A search is remembered apart from the test of the same compound.
uintptr_t KeyOf(StyleMatchScratch::FrameKind kind, const StyleCompoundSelector* compound) noexcept {
  // The low bit is free for the mark because a compound's address is aligned.
  return reinterpret_cast<uintptr_t>(compound) | (kind == StyleMatchScratch::SEARCH ? 1u : 0u);
}

}  // namespace

uint32_t StyleMatchScratch::SlotOf(uintptr_t key, const void* element) const noexcept {
  uint64_t mixed =
      key * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(element) * 0xC2B2AE3D27D4EB4Full;
  mixed ^= mixed >> 29;
  // The mask works as a modulo because slot_count_ is a power of two.
  return static_cast<uint32_t>(mixed) & (slot_count_ - 1);
}

int32_t StyleMatchScratch::Find(FrameKind kind, const StyleCompoundSelector* compound,
                                const MarkupNode* element) const noexcept {
  if (slot_count_ == 0) return -1;
  const uintptr_t key = KeyOf(kind, compound);
  for (uint32_t i = SlotOf(key, element);; i = (i + 1) & (slot_count_ - 1)) {
    const Slot& slot = slots_[i];
    // At most half the slots are filled, so the probe reaches a stale one and ends.
    if (slot.generation != generation_) return -1;
    if (slot.key == key && slot.element == element) return slot.answer;
  }
}

void StyleMatchScratch::Remember(FrameKind kind, const StyleCompoundSelector* compound,
                                 const MarkupNode* element, Answer answer) noexcept {
  // With 256 slots the 129th answer asks for growth, as 129 * 2 exceeds 256. If that fails the
  // answer is dropped.
  if ((used_ + 1) * 2 > slot_count_ && !Grow()) return;
  const uintptr_t key = KeyOf(kind, compound);
  for (uint32_t i = SlotOf(key, element);; i = (i + 1) & (slot_count_ - 1)) {
    Slot& slot = slots_[i];
    if (slot.generation != generation_) {
      slot = {key, element, generation_, answer};
      ++used_;
      return;
    }
    if (slot.key == key && slot.element == element) {
      slot.answer = answer;
      return;
    }
  }
}

bool StyleMatchScratch::Grow() noexcept {
  const uint32_t count = slot_count_ == 0 ? FIRST_SLOTS : slot_count_ * 2;
  if (count > MOST_SLOTS) return false;
  Own<Slot[]> slots = MakeOwnArray<Slot>(count);
  if (!slots) return false;
  // Nothing has changed up to here, so a failed allocation leaves the old table usable. Live slots
  // are placed again below because the wider mask gives them other positions.
  Own<Slot[]> old = std::move(slots_);
  const uint32_t old_count = slot_count_;
  slots_ = std::move(slots);
  slot_count_ = count;
  used_ = 0;
  const uint32_t generation = generation_;
  for (uint32_t i = 0; i < old_count; ++i) {
    const Slot& slot = old[i];
    if (slot.generation != generation) continue;
    for (uint32_t j = SlotOf(slot.key, slot.element);; j = (j + 1) & (slot_count_ - 1)) {
      if (slots_[j].generation != generation) {
        slots_[j] = slot;
        ++used_;
        break;
      }
    }
  }
  return true;
}

// The object stays usable: with both capacities at 0 the next Push() and Remember() allocate anew.
void StyleMatchScratch::Free() noexcept {
  frames_.reset();
  frame_capacity_ = 0;
  depth_ = 0;
  slots_.reset();
  slot_count_ = 0;
  used_ = 0;
}
