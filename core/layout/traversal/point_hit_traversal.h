// PointHitTraversal: finds what lies under a document point: the box a
// pointer event goes to (the last accepted in painting order, the
// innermost among nested ones), the point in that box's content area and,
// on text, the word under it. The point moves the other way as boxes are
// entered, so it is always in the coordinates of the box being visited.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/layout/traversal/rect_traversal.h"

// The pointer events whose handlers make an element a hit candidate:
// "click" to "mousewheel" and the two after it, and "dblclick".
inline constexpr int32_t HIT_EVENT_FIRST = 7;
inline constexpr int32_t HIT_EVENT_LAST = 15;
inline constexpr int32_t HIT_EVENT_DOUBLE_CLICK = 29;

class PointHitTraversal : public RectTraversal {
 public:
  PointHitTraversal(LayoutPageDocument* document, int32_t x, int32_t y, bool want_words) noexcept;

  int32_t GetTranslationX() noexcept override { return pointX - left; }
  int32_t GetTranslationY() noexcept override { return pointY - top; }
  void Translate(int32_t dx, int32_t dy) noexcept override;
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override;
  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override;
  void LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  bool EnterScrollArea(const ComputedStyle* style, ScrollableContent* content,
                       int32_t visible_width, int32_t visible_height,
                       TraversalScratch* scratch) noexcept override;
  void VisitWord(const TraversalWordVisit& word) noexcept override;
  void GetRectOffset(int32_t* x, int32_t* y) noexcept override {
    *x = 0;
    *y = 0;
  }

  LayoutNode* GetFoundBox() const noexcept { return foundBox; }
  int16_t GetFoundX() const noexcept { return foundX; }
  int32_t GetFoundY() const noexcept { return foundY; }
  // Whether the box, with the point at (x, y) in it, takes the hit; with
  // record, an accepted box notes its geometry.
  bool IsHitTarget(int32_t x, int32_t y, CascadeNode* child, LayoutBox* box, bool record) noexcept;

  // The accepted box; for a word, the box of its text element.
  LayoutNode* foundBox = nullptr;
  int16_t foundX = 0;
  int32_t foundY = 0;
  LayoutNode* innerBox = nullptr;
  int16_t innerX = 0;
  int32_t innerY = 0;
  int32_t pointX;
  int32_t pointY;
  int32_t wantWords;
  int32_t geometryPending = 0;
  int32_t boxOriginX = 0;
  int32_t boxOriginY = 0;
  int32_t boxWidth = 0;
  int32_t boxHeight = 0;
  int32_t lineOriginX = 0;
  int32_t lineOriginY = 0;
  int32_t lineWidth = 0;
  int32_t lineHeight = 0;
  const uni_char* wordChars = nullptr;
  int32_t wordCount = 0;
  int32_t widgetHit = 0;
  // The text box of the hit word, or null.
  TextBox* foundTextBox = nullptr;
};

// The box under the document point (the root's, on text the text
// element's), after a reflow when one is due; null when the root element
// has no box or nothing is there.
LayoutNode* HitTestAtPoint(MarkupNode* root, int32_t x, int32_t y,
                           LayoutPageDocument* document) noexcept;
