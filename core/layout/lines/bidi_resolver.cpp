/*
 * Sorts pieces of text into runs by embedding level, where an odd level reads right to left. Each
 * piece gets its level from the innermost open embedding, its bidi class and the last strong
 * direction, then widens the last run or is appended as a new one. Neutral runs stay marked at the
 * list's tail until a strong piece or the paragraph's end settles them. Pieces must come in line
 * order, and once an allocation for a run fails, later calls that change state refuse.
 */
#include "core/layout/lines/bidi_resolver.h"

#include <new>

#include "core/base/memory/core_alloc.h"

void* BidiRun::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return CoreAlloc(size);
}

void BidiRun::operator delete(void* block) noexcept { CoreFree(block); }

BidiResolver::BidiResolver(ListHead* runs, int32_t direction, bool override_flag) noexcept
    : runs_(runs) {
  // The override slot holds the forced direction itself, with 0 for none.
  levels_[0] = direction == 2 ? 1 : 0;
  overrides_[0] = override_flag ? direction : 0;
}

BidiResolver* BidiResolver::Create(ListHead* runs, int32_t direction, bool override_flag) noexcept {
  void* block = CoreAlloc(sizeof(BidiResolver));
  return block ? new (block) BidiResolver(runs, direction, override_flag) : nullptr;
}

void BidiResolver::Delete(BidiResolver* resolver) noexcept {
  if (!resolver) return;
  resolver->~BidiResolver();
  CoreFree(resolver);
}

ListHead* BidiResolver::NewRunList() noexcept {
  void* block = CoreAlloc(sizeof(ListHead));
  return block ? new (block) ListHead() : nullptr;
}

void BidiResolver::DeleteRunList(ListHead* runs) noexcept {
  if (!runs) return;
  runs->DeleteAll();
  runs->~ListHead();
  CoreFree(runs);
}

int32_t BidiResolver::AddPiece(int32_t level, int32_t width, MarkupNode* element, int32_t position,
                               bool neutral) noexcept {
  BidiRun* last = static_cast<BidiRun*>(runs_->Last());
  if (last && last->level == level && last->neutral == neutral) {
    // Only the width grows: the run keeps the element and start of its first piece.
    last->width += width;
    return BIDI_NO_CHANGE;
  }
  BidiRun* run = new (std::nothrow) BidiRun();
  if (!run) {
    failed_ = true;
    return BIDI_FAILED;
  }
  run->width = width;
  run->element = element;
  run->level = level;
  run->start = position;
  run->neutral = neutral;
  run->AppendTo(runs_);
  return BIDI_NO_CHANGE;
}

int32_t BidiResolver::Push(int32_t bidi_class, int32_t width, MarkupNode* element,
                           int32_t position) noexcept {
  if (failed_) return BIDI_FAILED;
  int32_t level = Level();
  const int32_t forced = overrides_[depth_];
  int32_t strong = 0;
  if (forced) {
    strong = forced;
  } else if (bidi_class == BIDI_L) {
    strong = 1;
  } else if (bidi_class == BIDI_R || bidi_class == BIDI_AL) {
    strong = 2;
  } else if (bidi_class == BIDI_EN || bidi_class == BIDI_AN) {
    // Numbers read in their own order and count as right-to-left around
    // right-to-left text.
    strong = 3;
  }
  if (strong == 0) return AddPiece(level, width, element, position, true);

  const bool even = (level & 1) == 0;
  int32_t direction = strong;
  if (strong == 3) {
    // European numbers after left-to-right text read as it does.
    const bool as_left = bidi_class == BIDI_EN && last_strong_ != 2 && forced == 0;
    // At level 0 a European number stays at 0 after left-to-right text but goes to 2 after
    // right-to-left; at level 1 numbers go to 2.
    if (even) {
      level += as_left ? 0 : 2;
    } else {
      level += 1;
    }
    direction = as_left ? 1 : 2;
  } else if (strong == 2) {
    if (even) level += 1;
  } else if (!even) {
    level += 1;
  }
  int32_t changed = BIDI_NO_CHANGE;
  // Neutrals between two pieces of one direction take its level.
  if (direction == last_strong_) {
    // Walking backward leaves the earliest changed start in the answer. With right-to-left text, a
    // space and a number at level 0, the space rises from 0 to 1.
    for (BidiRun* run = static_cast<BidiRun*>(runs_->Last()); run && run->neutral;
         run = static_cast<BidiRun*>(run->Previous())) {
      const bool odd = (run->level & 1) != 0;
      const int32_t neutral_level = direction == 2 ? (odd ? run->level : run->level + 1)
                                                   : (odd ? run->level + 1 : run->level);
      if (run->level != neutral_level) {
        run->level = neutral_level;
        changed = run->start;
      }
    }
  }
  // Must precede AddPiece, which joins only runs with equal marks: a strong piece can then widen a
  // neutral run of its level.
  for (BidiRun* run = static_cast<BidiRun*>(runs_->Last()); run && run->neutral;
       run = static_cast<BidiRun*>(run->Previous())) {
    run->neutral = false;
  }
  last_strong_ = direction;
  const int32_t added = AddPiece(level, width, element, position, false);
  return added == BIDI_FAILED ? BIDI_FAILED : changed;
}

bool BidiResolver::PushEmbedding(bool right_to_left, bool override_flag) noexcept {
  if (failed_) return false;
  const int32_t level = Level();
  // The next odd or even level above: from 1, right-to-left gives 3 and left-to-right 2.
  const int32_t next = right_to_left ? ((level + 1) | 1) : ((level + 2) & ~1);
  // Past the deepest level the embedding is ignored, as the rules say.
  if (next > MAX_DEPTH || depth_ >= MAX_DEPTH || ignored_ > 0) {
    ++ignored_;
    return true;
  }
  ++depth_;
  levels_[depth_] = next;
  // An embedding without override stores 0, which suspends an outer override until its pop.
  overrides_[depth_] = override_flag ? (right_to_left ? 2 : 1) : 0;
  return true;
}

bool BidiResolver::PopEmbedding() noexcept {
  if (failed_) return false;
  if (ignored_ > 0) {
    --ignored_;
  } else if (depth_ > 0) {
    --depth_;
  }
  return true;
}

bool BidiResolver::EndParagraph() noexcept {
  if (failed_) return false;
  // These runs already carry their embedding's level, so clearing the mark settles them.
  for (BidiRun* run = static_cast<BidiRun*>(runs_->Last()); run && run->neutral;
       run = static_cast<BidiRun*>(run->Previous())) {
    run->neutral = false;
  }
  depth_ = 0;
  ignored_ = 0;
  last_strong_ = 0;
  return true;
}
