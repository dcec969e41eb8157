// PlacedRectTraversal: a rectangle walk that keeps the place of the box it
// is in (document coordinates, paint order aside) and lends a block
// without a record of its own the layout record its lines read their
// style through, given back as the walk leaves the block. The keypad's
// searches walk this way.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/traversal/rect_traversal.h"

class PlacedRectTraversal : public RectTraversal {
 public:
  using RectTraversal::RectTraversal;

  bool IgnoresPaintOrder() noexcept override { return true; }
  int32_t GetTranslationX() noexcept override { return x_; }
  int32_t GetTranslationY() noexcept override { return y_; }
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x_ += dx;
    y_ += dy;
  }
  void GetRectOffset(int32_t* x, int32_t* y) noexcept override {
    *x = x_;
    *y = y_;
  }
  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override;

 protected:
  // The rectangle walk's entry; on a box's first entry its block lends its
  // record. False when the box is not entered; *again when it was entered
  // before.
  bool EnterPlacedBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                      TraversalScratch* scratch, bool* again) noexcept;
  // A box entered but then turned away is never left: its lent record goes
  // back here, or it would keep the walk's node after the walk.
  static void GiveBackRecord(LayoutBox* box, TraversalScratch* scratch) noexcept;

  int32_t x_ = 0;
  int32_t y_ = 0;
};
