// ElementBoxWalkTraversal: the tree's element-rectangle walks (its
// ElementBoxWalk visitors) answered by the box walk: each box and each
// inline fragment is told to the walk in document order, in the walk's
// translation, until the walk is done. The page document's ElementLayoutHost
// runs its TraverseBoxes through TraverseElementBoxes.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/doctree/lookups/element_bounds.h"
#include "core/layout/traversal/box_traversal.h"

class ElementBoxWalkTraversal : public BoxTraversal {
 public:
  ElementBoxWalkTraversal(LayoutPageDocument* document, ElementBoxWalk* walk) noexcept;

  bool IgnoresPaintOrder() noexcept override { return true; }
  int32_t GetTranslationX() noexcept override { return x_; }
  int32_t GetTranslationY() noexcept override { return y_; }
  void Translate(int32_t dx, int32_t dy) noexcept override;
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override;
  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override;

 private:
  // The box's visit at (0, 0), or at the fragment.
  static BoxVisit VisitOf(LayoutBox* box, CascadeNode* node, const LayoutRect& border) noexcept;

  ElementBoxWalk* walk_;
  int32_t x_ = 0;
  int32_t y_ = 0;
};

// STATUS_OK, or STATUS_NO_MEMORY when the walk ran out of memory.
Status TraverseElementBoxes(LayoutPageDocument* document, ElementBoxWalk* walk,
                            MarkupNode* root) noexcept;
