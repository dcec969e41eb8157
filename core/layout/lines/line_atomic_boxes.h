// Where the atomic inline boxes of a container's lines stand. A line keeps
// no per-element data: an atomic box keeps where it began in its
// container's running inline position and how it stands against the
// baseline, and the line keeps where it begins in that same position, so
// the box is found again from the two.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/doctree/hooks/layout_node.h"

class BoxTraversal;
class CascadeNode;
class ComputedStyle;
class ContainerContent;
class LineItem;
class MarkupNode;

class InlineBox;

// The element's inline box when it stands in its line as one piece (an
// image, an inline block or table, a control); null otherwise.
InlineBox* AtomicBoxOf(MarkupNode* element) noexcept;

// The elements of a line that stand in it as one piece, in tree order from
// the line's first element: what is not inline lies outside the line and
// what an atomic box holds lies in lines of its own, so both are passed
// over whole. The walk ends when it leaves the holder or reaches the end
// element (the next line's first; null for none).
class LineAtomicWalk {
 public:
  LineAtomicWalk(MarkupNode* first, const MarkupNode* holder, const MarkupNode* end) noexcept
      : at_(first), holder_(holder), end_(end) {}
  // The next such element and its box; null once the walk is over.
  MarkupNode* Next(InlineBox** atomic) noexcept;

 private:
  MarkupNode* at_;
  const MarkupNode* holder_;
  const MarkupNode* end_;
};

// The shift of the line's content for the container's text alignment; the
// last line of a paragraph is not justified.
int32_t LineAlignShift(const LineItem* line, const ComputedStyle* container_style,
                       bool last_line) noexcept;

// How far justification moves what begins at the inline position on the
// line, as an atomic box between its words: by the gaps the line shows to
// its left. 0 on a line that is not justified.
int32_t JustificationShiftAt(ContainerContent* container, LineItem* line,
                             const ComputedStyle* container_style, bool last_line,
                             int32_t position) noexcept;
// The same on a line known to be justified, its text of the white-space
// mode given.
int32_t JustificationShiftIn(ContainerContent* container, LineItem* line, int32_t white_space,
                             int32_t position) noexcept;

// The style of the walked node's element. A walk outside a pass pushes its
// nodes bare, so they answer the style of what stood there last; the
// element's own chain gives its style then.
const ComputedStyle* WalkedStyle(BoxTraversal* traversal, CascadeNode* node) noexcept;

// The line of the container that holds an atomic box beginning at the
// inline position; null when none does.
LineItem* FindLineAt(ContainerContent* container, int32_t position) noexcept;

// Whether an atomic box beginning at the inline position stands on the
// line, as FindLineAt would answer: a line as wide as nothing (a break's)
// leaves what begins at its place to a later line that begins there.
bool LineHoldsStart(const LineItem* line, int64_t position) noexcept;

// The border box of the element's atomic inline box, relative to the line's
// top left once the line is shifted for its alignment; false when the
// element has no atomic inline box.
bool PlaceAtomicBoxOnLine(const LineItem* line, MarkupNode* element, const ComputedStyle* style,
                          LayoutRect* out) noexcept;

// The border box of the element's atomic inline box in the container's
// coordinates; false when no line of the container holds it.
bool FindAtomicBoxOnLines(ContainerContent* container, const ComputedStyle* container_style,
                          MarkupNode* element, const ComputedStyle* style,
                          LayoutRect* out) noexcept;
