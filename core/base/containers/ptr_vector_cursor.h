// A walk over a PtrVector that stays valid while the vector's items are
// removed with RemoveKeepingCursors: each remaining item is visited once, in
// order, even when the item just visited (or any other) leaves meanwhile.
// The cursor links itself into the vector's list of open cursors for its
// lifetime; a vector that goes first leaves its cursors at their end.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"

class PtrVectorCursor {
 public:
  explicit PtrVectorCursor(PtrVectorBase* vector) noexcept;
  ~PtrVectorCursor();
  PtrVectorCursor(const PtrVectorCursor&) = delete;
  PtrVectorCursor& operator=(const PtrVectorCursor&) = delete;

  bool HasNext() const noexcept { return vector_ && index_ < vector_->GetCount(); }
  // The item at the cursor, which then moves on; null at the end.
  void* Next() noexcept;

 private:
  friend class PtrVectorBase;

  void Detach() noexcept;

  PtrVectorBase* vector_;
  int32_t index_ = 0;
  PtrVectorCursor* previous_ = nullptr;
  PtrVectorCursor* next_ = nullptr;
};
