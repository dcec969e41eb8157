// LineElementWalk: the elements of one line as a traversal walks them. A
// line keeps no per-word data: each text box knows where it began in its
// container's running inline position and the width of each word and
// space it placed, and the line knows where in that same position it
// begins and how much of it it holds, so the words of the line are found
// again from the two. Inline elements around the words are entered and
// left with their fragment of the line; each element and text gets its
// cascade node below its parent's, so every word comes with its style.
//
// One lives for the visit of one element of a line. Core thread only.
#pragma once

#include <cstdint>

class BoxTraversal;
class CascadeNode;
class ComputedStyle;
class InlineBox;
class LayoutNode;
class LineItem;
class MarkupNode;
class TextBox;
struct TextWord;
struct LineJustification;
struct LineWindow;
struct TraversalWordVisit;

class LineElementWalk {
 public:
  // The line of the container element's content, as the traversal walks
  // it; justification is shared by the elements of the line. With a window
  // (one direction run of the line) only its words are walked, placed from
  // the window's left edge, or from its right edge when it is mirrored.
  LineElementWalk(BoxTraversal* traversal, LineItem* line, MarkupNode* container,
                  LineJustification* justification, const LineWindow* window) noexcept;

  // The element of the line (a child of the container, or for the line's
  // first element anything inside one) and what follows it inside the
  // container's child that holds it, under the container's node. False
  // ends the line's visit: an element that is not inline (floats and
  // out-of-flow boxes are passed over), content that begins past the
  // line's end, or memory running out.
  bool Visit(CascadeNode* node, MarkupNode* element) noexcept;

  // Counts the line's gaps into the runs that hold them (see
  // LineJustification), from the element on, as Visit would walk it.
  void CountGaps(MarkupNode* element, int32_t white_space) noexcept;

  // The container's child after the one that holds element; null past the
  // last, or when element lies outside the container.
  static MarkupNode* Next(const MarkupNode* container, MarkupNode* element) noexcept;

 private:
  // Where the content of an inline element lies on the line, from the
  // window's left edge as the line shows it.
  struct Extent {
    int64_t left = 0;
    int64_t right = 0;
    bool found = false;
    // Content of the element lies past the line's end.
    bool continues = false;
  };
  void ReachStartEdge(LayoutNode* box, LineJustification* justify, Extent* extent) const noexcept;
  // The child and its following siblings; false once the line is done.
  bool WalkSiblings(CascadeNode* node, MarkupNode* first, int32_t depth) noexcept;
  bool WalkElement(CascadeNode* node, MarkupNode* element, int32_t depth) noexcept;
  // From start, which lies inside outer, to outer's end.
  bool WalkInside(CascadeNode* node, MarkupNode* outer, MarkupNode* start, int32_t depth) noexcept;
  // Enters the inline box with its fragment, walks its children from
  // first, and leaves it.
  bool WalkInlineBox(CascadeNode* node, InlineBox* box, MarkupNode* first, int32_t depth) noexcept;
  bool VisitText(CascadeNode* node, TextBox* box) noexcept;

  // The part of the element's subtree from first on that lies on the
  // line, with the justification it would take.
  void Measure(MarkupNode* first, int32_t white_space, LineJustification* justify, Extent* extent,
               int32_t depth) noexcept;
  void MeasureNode(MarkupNode* at, int32_t white_space, LineJustification* justify, Extent* extent,
                   int32_t depth) noexcept;
  // The same from start on, where start lies inside first: what comes
  // before it in first (a break that ended an earlier line) is not this
  // line's.
  void MeasureFrom(MarkupNode* first, MarkupNode* start, int32_t white_space,
                   LineJustification* justify, Extent* extent, int32_t depth) noexcept;
  // The words of the text on the line; false past the line's end. With a
  // visit the traversal is told each word.
  bool WalkWords(TextBox* box, int32_t white_space, LineJustification* justify, Extent* extent,
                 TraversalWordVisit* visit) noexcept;
  // The node of the element below node, its style computed when the
  // document can; null (and the walk failed) when out of memory.
  CascadeNode* Push(CascadeNode* node, MarkupNode* element) noexcept;
  const ComputedStyle* StyleAt(CascadeNode* node) const noexcept;
  // The justification offset of what stands at the current place of the
  // walk; with a word starting at position, the word first takes the
  // opportunity it brings (a gap before it, or the line's first word).
  int32_t TakeOffset(LineJustification* justify, const TextWord* word,
                     int64_t position) const noexcept;
  // The extra width justification gives the space after a word at offset
  // (from TakeOffset) whose space ends at space_end.
  int32_t SpaceShare(const LineJustification& justify, int32_t offset,
                     int64_t space_end) const noexcept;
  // Where a piece at x (from the window's start, in reading order) of the
  // given width stands from the window's left edge.
  int64_t Place(int64_t x, int64_t width) const noexcept {
    return mirrored_ ? end_ - start_ - x - width : x;
  }
  // How far the element's baseline lies below its parent's.
  int32_t BaselineShift(const ComputedStyle* style) const noexcept;

  BoxTraversal* traversal_;
  LineItem* line_;
  MarkupNode* container_;
  LineJustification* justification_;
  // The line's part of the container's running inline position.
  int64_t start_;
  int64_t end_;
  // The baseline of the current element, from the line's top.
  int32_t baseline_;
  // Words of a right-to-left run stand from the window's right edge.
  bool mirrored_;
  bool windowed_;
};
