#include "core/widgets/text/bidi_embedding_stack.h"

bool BidiEmbeddingStack::Push(int32_t keyword, bool override_flag) noexcept {
  const int32_t level = levels_[top_];
  int32_t next = level;
  if (keyword == BIDI_KEYWORD_RTL) {
    next = (level & 1) ? level + 2 : level + 1;
  } else {
    next = (level & 1) ? level + 1 : level + 2;
  }
  if (refused_pushes_ > 0 || next > MAX_LEVEL || top_ + 1 >= CAPACITY) {
    ++refused_pushes_;
    return false;
  }
  ++top_;
  levels_[top_] = next;
  overrides_[top_] = override_flag ? 1 : 0;
  return true;
}

bool BidiEmbeddingStack::Pop() noexcept {
  if (refused_pushes_ > 0) {
    --refused_pushes_;
    return false;
  }
  if (top_ == 0) return false;
  --top_;
  return true;
}

void BidiEmbeddingStack::Reset(int32_t direction, bool override_flag) noexcept {
  levels_[0] = direction == 2 ? 1 : 0;
  overrides_[0] = override_flag ? 1 : 0;
}
