/*
 * Links each cursor at the head of its vector's list and walks by index, so the vector can correct
 * or detach it.
 */
#include "core/base/containers/ptr_vector_cursor.h"

PtrVectorCursor::PtrVectorCursor(PtrVectorBase* vector) noexcept : vector_(vector) {
  if (!vector_) return;
  next_ = vector_->cursors_;
  if (next_) next_->previous_ = this;
  vector_->cursors_ = this;
}

PtrVectorCursor::~PtrVectorCursor() { Detach(); }

void* PtrVectorCursor::Next() noexcept {
  if (!HasNext()) return nullptr;
  return vector_->Get(index_++);
}

// Clearing vector_ ends the walk and makes a second call, as from the destructor, harmless.
void PtrVectorCursor::Detach() noexcept {
  if (!vector_) return;
  if (previous_)
    previous_->next_ = next_;
  else
    vector_->cursors_ = next_;
  if (next_) next_->previous_ = previous_;
  previous_ = next_ = nullptr;
  vector_ = nullptr;
}
