// BoxOffsetTraversal: where one box lies in document coordinates, found by
// walking down the way to its element and adding up the offsets of the
// boxes passed; an inline box answers with its first fragment. This is the
// question the tree asks for an element's visible rectangle; its element
// rectangles of a mode are ElementRectTraversal's.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/doctree/hooks/layout_node.h"
#include "core/layout/traversal/rect_traversal.h"

class BoxOffsetTraversal : public RectTraversal {
 public:
  BoxOffsetTraversal(LayoutPageDocument* document, const LayoutNode* box) noexcept;

  bool IgnoresPaintOrder() noexcept override { return true; }
  int32_t GetTranslationX() noexcept override { return x_; }
  int32_t GetTranslationY() noexcept override { return y_; }
  void Translate(int32_t dx, int32_t dy) noexcept override;
  void GetRectOffset(int32_t* x, int32_t* y) noexcept override;
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override;
  // Lines up to the one that holds the box's element: an inline element
  // may begin inside a line that some element before it begins.
  bool EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;

  bool IsFound() const noexcept { return found_; }
  // The border box, right and bottom exclusive.
  const LayoutRect& Rect() const noexcept { return rect_; }

 private:
  void Found(int64_t left, int64_t top, int64_t right, int64_t bottom) noexcept;

  const LayoutNode* box_;
  int32_t x_ = 0;
  int32_t y_ = 0;
  bool found_ = false;
  LayoutRect rect_;
};
