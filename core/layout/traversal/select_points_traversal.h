// SelectPointsTraversal: finds the character boundary of the page's text
// nearest to a dragged point: the word of the last line at or above the
// point that lies nearest along the line, and the boundary inside it. Like
// the hit test it moves its rectangle (from the point to the drag's
// anchor) into each box instead of keeping a translation.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/layout/traversal/rect_traversal.h"

class SelectPointsTraversal : public RectTraversal {
 public:
  // The point and the anchor, in document coordinates.
  SelectPointsTraversal(LayoutPageDocument* document, int32_t x, int32_t y, int32_t ax,
                        int32_t ay) noexcept;

  bool IgnoresPaintOrder() noexcept override { return true; }
  int32_t GetTranslationX() noexcept override { return originX_ - left; }
  int32_t GetTranslationY() noexcept override { return originY_ - top; }
  void Translate(int32_t dx, int32_t dy) noexcept override;
  void GetRectOffset(int32_t* x, int32_t* y) noexcept override {
    *x = 0;
    *y = 0;
  }
  bool EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  void LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  void VisitWord(const TraversalWordVisit& word) noexcept override;

  int32_t pointX;
  int32_t pointY;
  int32_t anchorX;
  int32_t anchorY;
  // The scroll container the search keeps to, or null.
  MarkupNode* scope = nullptr;
  MarkupNode* foundElement = nullptr;
  const uni_char* foundChars = nullptr;
  int32_t foundIndex = 0;
  int32_t exact = 0;
  int32_t bestDistance = 0x7FFFFFFF;
  int32_t foundPosition = 0;
  LineItem* foundLine = nullptr;
  LineItem* currentLine = nullptr;

 private:
  // The boundary in the word nearest to offset pixels from its start.
  int32_t BoundaryAt(const TraversalWordVisit& word, int32_t offset) noexcept;

  int32_t originX_;
  int32_t originY_;
};
