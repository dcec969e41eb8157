/*
 * A fixed array used as a stack, unwound from the top to a height saved earlier.
 */
#include "core/style/module/style_pending_dependencies.h"

#include "core/doctree/nodes/markup_node.h"

void StylePendingDependencies::Push(MarkupNode* element, uint32_t bits) noexcept {
  if (count_ >= CAPACITY) return;
  entries_[count_++] = {element, bits};
}

void StylePendingDependencies::Commit(int32_t height, uint32_t* flags) noexcept {
  // A negative height commits everything and stops at entry 0.
  if (height < 0) height = 0;
  while (count_ > height) {
    const Entry& entry = entries_[--count_];
    entry.element->NoteSelectorDependencies(entry.bits);
    if (flags) *flags |= entry.bits;
  }
}
