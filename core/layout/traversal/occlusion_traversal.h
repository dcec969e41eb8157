// OcclusionTraversal: whether anything painted after a box covers part of
// it: the walk runs in painting order, finds the box, and from then on any
// box entered in the first pass, inline box, scroll area or visible word
// outside the box's own subtree that meets the box's rectangle covers it.
//
// BlockRectCollector: the rectangles of the text blocks and the large
// widget boxes in a document rectangle, in painting order, in document
// coordinates (inclusive edges).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/traversal/rect_traversal.h"

class ListHead;

// A walk of its own translation over a rectangle.
class PlainRectTraversal : public RectTraversal {
 public:
  using RectTraversal::RectTraversal;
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

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
};

class OcclusionTraversal : public PlainRectTraversal {
 public:
  OcclusionTraversal(LayoutPageDocument* document, LayoutNode* target_box) noexcept;

  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override;
  bool EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  bool EnterScrollArea(const ComputedStyle* style, ScrollableContent* content,
                       int32_t visible_width, int32_t visible_height,
                       TraversalScratch* scratch) noexcept override;
  void VisitWord(const TraversalWordVisit& word) noexcept override;

  LayoutNode* targetBox;
  int32_t targetFound = 0;
  int32_t covered = 0;

 private:
  // The rectangle (local coordinates) meets the target's, outside the
  // target's own subtree.
  bool Covers(MarkupNode* element, int64_t left, int64_t top, int64_t right,
              int64_t bottom) noexcept;
  void Cover() noexcept;
};

class BlockRectCollector : public PlainRectTraversal {
 public:
  // The output list takes the rectangles as BoxRectItems; the caller owns
  // them.
  BlockRectCollector(LayoutPageDocument* document, const TraversalRect& rect,
                     ListHead* output) noexcept
      : PlainRectTraversal(document, rect), output(output) {}

  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override;
  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override;
  void LeaveInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment, bool last,
                      TraversalScratch* scratch) noexcept override;
  void VisitWord(const TraversalWordVisit& word) noexcept override;
  void EndWalk() noexcept override { EndBlock(); }

  ListHead* output;
  int32_t wordCount = 0;
  // The current text block, in document coordinates.
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

 private:
  // The block goes out when it holds enough text, and a new one begins.
  void EndBlock() noexcept;
  void Output(int64_t left, int64_t top, int64_t right, int64_t bottom) noexcept;
  // A widget box larger than 60 by 60 goes out as it is.
  void OutputLargeWidget(LayoutNode* box, int64_t left, int64_t top, int64_t width,
                         int64_t height) noexcept;
};
