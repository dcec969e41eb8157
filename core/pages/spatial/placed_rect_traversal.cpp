/*
 * Lends layout records to blocks that have none while the rectangle walk is inside them; a scratch
 * word carries the loan from entering to leaving.
 */
#include "core/pages/spatial/placed_rect_traversal.h"

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_box.h"

namespace {

// Scratch word of a block that was lent its layout record for the walk.
constexpr int32_t LENT_RECORD = 1;

}  // namespace

bool PlacedRectTraversal::EnterPlacedBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                                         TraversalScratch* scratch, bool* again) noexcept {
  *again = scratch->entered != 0;
  if (!RectTraversal::EnterBox(parent, child, box, scratch)) return false;
  // On a repeated entry the loan was settled the first time.
  if (*again) return true;
  auto* block = dynamic_cast<BlockBox*>(box);
  // A block with its own record is left unmarked, otherwise leaving would release a record the
  // walk did not obtain.
  if (block && !block->GetBlockRecord() && block->GetLayoutRecord(*child)) {
    scratch->words[2] = LENT_RECORD;
  }
  return true;
}

void PlacedRectTraversal::GiveBackRecord(LayoutBox* box, TraversalScratch* scratch) noexcept {
  if (scratch->words[2] != LENT_RECORD) return;
  box->ReleaseLayoutRecord();
  // Clearing the word makes a second call harmless.
  scratch->words[2] = 0;
}

void PlacedRectTraversal::LeaveBox(CascadeNode* child, LayoutBox* box,
                                   TraversalScratch* scratch) noexcept {
  RectTraversal::LeaveBox(child, box, scratch);
  GiveBackRecord(box, scratch);
}
