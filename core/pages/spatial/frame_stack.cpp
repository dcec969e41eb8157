/*
 * Gives the stack an undo without copying it: during a move, entries ahead of cursor_ were pushed
 * since the mark and can be deleted, while those from cursor_ on must be recoverable.
 */
#include "core/pages/spatial/frame_stack.h"

#include "core/base/memory/own.h"

Status FrameStack::Push(SpatialDocument* document, SpatialFrame* frame, const NavRect& rect,
                        MarkupNode* remembered) noexcept {
  Own<FrameStackEntry> entry = MakeOwn<FrameStackEntry>(document, frame, rect, remembered);
  if (!entry) return STATUS_NO_MEMORY;
  entry.release()->PrependTo(&entries_);
  changed_ = true;
  return STATUS_OK;
}

void FrameStack::Pop() noexcept {
  FrameStackEntry* first = First();
  if (!first) return;
  first->Unlink();
  changed_ = true;
  // With A, B, C marked at A, popping A and B keeps both and moves the cursor to C. Restore
  // deletes newer pushes down to C, then puts B and A back in front.
  if (first != cursor_) {
    delete first;
    return;
  }
  cursor_ = First();
  // Kept in the order they were popped, the newest last, so that putting
  // them back in front one by one restores the old order.
  first->AppendTo(&kept_);
}

void FrameStack::MarkStart() noexcept {
  kept_.DeleteAll();
  cursor_ = First();
  changed_ = false;
}

void FrameStack::Restore() noexcept {
  if (!cursor_ && kept_.IsEmpty()) return;
  if (changed_) {
    while (First() && First() != cursor_) delete First()->Unlink();
    while (ListItem* item = kept_.Last()) item->Unlink()->PrependTo(&entries_);
  }
  kept_.DeleteAll();
  cursor_ = nullptr;
  changed_ = false;
}

void FrameStack::Commit() noexcept {
  kept_.DeleteAll();
  cursor_ = nullptr;
  changed_ = false;
}

void FrameStack::Clear() noexcept {
  entries_.DeleteAll();
  kept_.DeleteAll();
  cursor_ = nullptr;
  changed_ = false;
}

void FrameStack::ForgetElement(const MarkupNode* element) noexcept {
  // Kept entries are covered too, since Restore can put them back and savedRemembered would then
  // point to a removed element.
  for (ListHead* list : {&entries_, &kept_}) {
    for (ListItem* at = list->First(); at; at = at->Next()) {
      auto* entry = static_cast<FrameStackEntry*>(at);
      if (entry->savedRemembered == element) entry->savedRemembered = nullptr;
    }
  }
}
