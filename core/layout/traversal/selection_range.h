// SelectionRange: a text selection or find match between two points of the
// element tree, start before end in document order. The interactive
// document owns it; the layout context carries it while text is laid out
// again. Which elements hold selected text is also kept on the elements
// (the holds-selection flag, their box's element mark), which painting
// reads.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/layout/traversal/selection_point.h"

// What a range shows, for the colours painting picks.
inline constexpr int32_t SELECTION_KIND_TEXT = 0;
inline constexpr int32_t SELECTION_KIND_CURRENT_MATCH = 1;
inline constexpr int32_t SELECTION_KIND_OTHER_MATCH = 2;

class BoxPaintView;

// The interactive document's hover element, which a selection moves.
class SelectionHoverHost {
 public:
  virtual ~SelectionHoverHost();
  virtual MarkupNode* GetHoverElement() = 0;
  virtual void SetHoverElement(MarkupNode* element) = 0;
};

// The nearest ancestor of the element that scrolls with a scroll bar
// shown, which keeps a drag begun inside it; null when none does.
MarkupNode* FindScrollContainer(MarkupNode* element) noexcept;

// Sets or clears the element mark of a range end's element (its box's).
void SetSelectionEndMark(MarkupNode* element, bool on) noexcept;

class SelectionRange {
 public:
  // Nothing is selected when start has no element, when a text start
  // cannot be placed in its text box, or when both ends are one place.
  bool IsEmpty() const noexcept;
  bool IsEndpointElement(const MarkupNode* element) const noexcept;
  void SetBounds(const TraversalRect& rect) noexcept { bounds = rect; }
  // The cached positions of the points on the element (of both when null)
  // must be found again.
  void InvalidatePositions(const MarkupNode* element) noexcept;
  // The element's text was laid out again: its points look up their words
  // again.
  void ForgetLayout(const MarkupNode* element) noexcept;
  // The element and its subtree leave the tree: no point stays in them. A
  // range with one end inside moves that end to the nearest text outside.
  void OnElementRemoved(MarkupNode* element) noexcept;
  // The text from start to end walked from the root: without a buffer its
  // length; with one at most size - 1 characters, a terminating 0, and
  // no-break spaces as spaces, answering what was written. A size of 0
  // writes nothing. -2 when memory ran out (an empty text written).
  int32_t GetText(LayoutPageDocument* document, MarkupNode* root, bool plain_text, uni_char* buffer,
                  int32_t size) const noexcept;
  // The walks below go from the root and invalidate what they change on
  // the view; each answers 0 or -2 when memory ran out.
  //
  // No element keeps the holds-selection flag of this range; the points
  // stay.
  [[nodiscard]] int32_t Clear(LayoutPageDocument* document, MarkupNode* root,
                              BoxPaintView* view) noexcept;
  // Both points taken; their elements flagged, and with flag_text every
  // element between them, the words' bounds collected into bounds. The end
  // is committed and the hover follows the start.
  [[nodiscard]] int32_t SetPoints(LayoutPageDocument* document, MarkupNode* root,
                                  BoxPaintView* view, const SelectionPoint& from,
                                  const SelectionPoint& to, bool flag_text,
                                  SelectionHoverHost* hover) noexcept;
  // From the beginning of the element's first laid-out text to the end of
  // its last; nothing changes when it holds none.
  [[nodiscard]] int32_t SelectElementContents(LayoutPageDocument* document, MarkupNode* root,
                                              BoxPaintView* view, MarkupNode* element) noexcept;
  // A stylus drag to (x, y), in document coordinates: the boundary nearest
  // to it becomes the moving end (start when reversed, else end), the text
  // between the old and the new end selected or cleared as the end moves
  // away from the fixed one or back past it. A first point over no text
  // waits as the anchor.
  [[nodiscard]] int32_t SelectBetweenPoints(LayoutPageDocument* document, MarkupNode* root,
                                            BoxPaintView* view, int32_t x, int32_t y,
                                            SelectionHoverHost* hover) noexcept;
  // The drag's steps over walks the caller makes, so a page can pass
  // walks that style the boxes they enter: points(x, y, anchor x, anchor
  // y) and flags(from, to, select) answer traversals ready to run. The
  // element of the end that moved goes to *moved (null when none did).
  template <typename PointsWalk, typename FlagWalk>
  int32_t DragTo(MarkupNode* root, int32_t x, int32_t y, PointsWalk&& points, FlagWalk&& flags,
                 MarkupNode** moved) noexcept;
  // Grows the selection to the word (1), sentence (2) or paragraph (3)
  // around its start, one step at a time: only the unit after the present
  // one is taken.
  [[nodiscard]] int32_t ExpandToUnit(LayoutPageDocument* document, MarkupNode* root,
                                     BoxPaintView* view, int32_t to_unit,
                                     SelectionHoverHost* hover) noexcept;
  // As ExpandToUnit, over walks the caller makes: unit_walk(from, unit)
  // and flags(from, to) answer a unit walk and a flagging walk ready to
  // run, so a page can pass walks that style the boxes they enter.
  template <typename UnitWalk, typename FlagWalk>
  int32_t ExpandToUnitWith(MarkupNode* root, int32_t to_unit, UnitWalk&& unit_walk,
                           FlagWalk&& flags, SelectionHoverHost* hover) noexcept;
  // A range that is not empty makes the element (or its link) the hover
  // element; an empty one clears it.
  void UpdateHoverElement(SelectionHoverHost* hover, MarkupNode* element) noexcept;

  SelectionPoint start;
  SelectionPoint end;
  // The drag's anchor is end.
  int32_t reversed = 0;
  int32_t unit = 0;
  TraversalRect bounds;
  void* formControl = nullptr;
  int32_t kind = SELECTION_KIND_TEXT;
  int32_t dirty = 0;
  int32_t anchorX = INT32_MIN;
  int32_t anchorY = INT32_MIN;

 private:
  void ResetPoints() noexcept;
};

template <typename UnitWalk, typename FlagWalk>
int32_t SelectionRange::ExpandToUnitWith(MarkupNode* root, int32_t to_unit, UnitWalk&& unit_walk,
                                         FlagWalk&& flags, SelectionHoverHost* hover) noexcept {
  // Only the unit after the present one: word, then sentence, then
  // paragraph. The caller holds a laid-out root.
  if (to_unit != unit + 1 || to_unit > 3 || !start.element || !root) return 0;
  auto walk = unit_walk(start, to_unit);
  if (walk.TraverseDocument(root, nullptr, false) == -2) return -2;
  if (!walk.Found()) return 0;
  unit = to_unit;
  start = walk.unitStart;
  end = walk.unitEnd;
  SetSelectionEndMark(start.element, true);
  SetSelectionEndMark(end.element, true);
  auto mark = flags(start, end);
  const int32_t answer = mark.TraverseDocument(root, nullptr, false);
  if (mark.HasBounds()) bounds = TraversalRect{mark.minX, mark.minY, mark.maxX, mark.maxY};
  start = mark.from;
  end = mark.to;
  end.pending = 0;
  UpdateHoverElement(hover, start.element);
  return answer;
}

template <typename PointsWalk, typename FlagWalk>
int32_t SelectionRange::DragTo(MarkupNode* root, int32_t x, int32_t y, PointsWalk&& points,
                               FlagWalk&& flags, MarkupNode** moved) noexcept {
  *moved = nullptr;
  const bool anchored = anchorX != INT32_MIN;
  auto search = points(x, y, anchored ? anchorX : x, anchored ? anchorY : y);
  // A drag begun in a scrolled box stays in it.
  if (start.element) search.scope = FindScrollContainer(reversed ? end.element : start.element);
  if (search.TraverseDocument(root, nullptr, false) == -2) return -2;
  if (!search.foundElement) {
    if (!end.element && !anchored) {
      anchorX = x;
      anchorY = y;
    }
    return 0;
  }
  anchorX = anchorY = INT32_MIN;
  SelectionPoint point;
  point.element = search.foundElement;
  point.wordStart = search.foundChars;
  point.wordOffset = search.foundIndex;
  point.position = search.foundPosition;
  point.resolved = 1;
  (void)point.Normalize();
  int32_t answer = 0;
  if (!start.element) {
    auto mark = flags(point, point, true);
    answer = mark.TraverseDocument(root, nullptr, false);
    point.pending = 0;
    start = end = point;
    reversed = 0;
  } else {
    SelectionPoint& moving = reversed ? start : end;
    const SelectionPoint fixed = reversed ? end : start;
    if (SelectionPoint::Equals(point, moving)) return 0;
    const bool forward = SelectionPoint::IsBefore(moving, point);
    const SelectionPoint& a = forward ? moving : point;
    const SelectionPoint& b = forward ? point : moving;
    // Text on the new end's side of the fixed end is selected, text on the
    // other side cleared; the walk turns where it passes the fixed end.
    bool select;
    SelectionPoint pivot;
    if (!SelectionPoint::IsBefore(a, fixed)) {
      select = forward;
    } else if (!SelectionPoint::IsBefore(fixed, b)) {
      select = !forward;
    } else {
      select = !forward;
      pivot = fixed;
    }
    auto mark = flags(a, b, select);
    mark.pivot = pivot;
    (void)mark.pivot.Resolve();
    answer = mark.TraverseDocument(root, nullptr, false);
    point.pending = 0;
    moving = point;
    if (SelectionPoint::IsBefore(end, start)) {
      const SelectionPoint swap = start;
      start = end;
      end = swap;
      reversed = !reversed;
    }
  }
  // The elements of both ends hold selected text whatever the walk
  // cleared around them.
  SetSelectionEndMark(start.element, true);
  SetSelectionEndMark(end.element, true);
  *moved = point.element;
  return answer;
}
