// A hit test that lends each block its layout record while it is inside
// it, as a page's walks do outside a pass.
#pragma once

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/traversal/point_hit_traversal.h"

namespace layout_test {

class LendingHit : public PointHitTraversal {
 public:
  LendingHit(LayoutPageDocument* document, int32_t x, int32_t y, bool words)
      : PointHitTraversal(document, x, y, words) {}
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override {
    if (!PointHitTraversal::EnterBox(parent, child, box, scratch)) return false;
    auto* block = dynamic_cast<BlockBox*>(box);
    if (block && !block->GetBlockRecord() && !(scratch->words[2] & 4)) {
      if (block->GetLayoutRecord(*child)) scratch->words[2] |= 4;
    }
    return true;
  }
  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override {
    PointHitTraversal::LeaveBox(child, box, scratch);
    if (scratch->words[2] & 4) box->ReleaseLayoutRecord();
  }
};

}  // namespace layout_test
