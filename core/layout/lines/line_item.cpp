/*
 * Accounts each line to the document memory budget and changes the height, baseline and packed
 * paint word that layout later reads back. Heights saturate at 16 bits and packed counts stop at
 * their field's limit, so a huge value cannot spill into its neighbours. The free function at the
 * end shares a justified line's free space among its gaps.
 */
#include "core/layout/lines/line_item.h"

#include <algorithm>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"

LineItem::~LineItem() = default;

void* LineItem::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* block = CoreAlloc(size);
  if (block) DocMemoryBudget::IncreaseUsed(static_cast<int32_t>(size), false);
  return block;
}

void LineItem::operator delete(void* block, std::size_t size) noexcept {
  if (!block) return;
  DocMemoryBudget::DecreaseUsed(static_cast<int32_t>(size));
  CoreFree(block);
}

void LineItem::operator delete(void* block, const std::nothrow_t&) noexcept { CoreFree(block); }

void LineItem::GrowAbove(int32_t amount) noexcept {
  if (amount <= 0) return;
  if (height_ < 0) height_ = 0;
  height_ = Saturate16(int64_t(height_) + amount);
  baseline_ = Saturate16(int64_t(baseline_) + amount);
}

void LineItem::AddOpportunity() noexcept {
  // Stops at 2047: one more increment would carry into bit 11, LINE_EXTENDS_LEFT.
  if ((paint_ & LINE_OPPORTUNITY_MASK) < LINE_OPPORTUNITY_MASK) ++paint_;
}

void LineItem::SetOverflow(int32_t above, int32_t below, bool left, bool right) noexcept {
  auto code = [](int32_t v) -> uint32_t {
    if (v < 0) return 0;
    return v > 510 ? LINE_OVERFLOW_UNKNOWN : static_cast<uint32_t>(v);
  };
  paint_ &= ~((LINE_OVERFLOW_FIELD << LINE_ABOVE_SHIFT) |
              (LINE_OVERFLOW_FIELD << LINE_BELOW_SHIFT) | LINE_EXTENDS_LEFT | LINE_EXTENDS_RIGHT);
  paint_ |= (code(above) << LINE_ABOVE_SHIFT) | (code(below) << LINE_BELOW_SHIFT);
  if (left) paint_ |= LINE_EXTENDS_LEFT;
  if (right) paint_ |= LINE_EXTENDS_RIGHT;
}

void LineItem::ClearOverflow() noexcept {
  // Just the bits a new line starts with set; the overflow above and the left flag keep their
  // values.
  paint_ &= ~(LINE_EXTENDS_RIGHT | (LINE_OVERFLOW_FIELD << LINE_BELOW_SHIFT));
}

int32_t JustificationOffset(int32_t free_space, int32_t index, int32_t opportunities) noexcept {
  // A line wider than its box has nothing to share.
  if (free_space <= 0 || opportunities < 2 || index <= 0) return 0;
  index = std::min(index, opportunities - 1);
  // Multiplying before dividing leaves no remainder over: 10 pixels and 4 opportunities give 3, 6
  // and 10 for indices 1 to 3.
  return static_cast<int32_t>(int64_t(free_space) * index / (opportunities - 1));
}
