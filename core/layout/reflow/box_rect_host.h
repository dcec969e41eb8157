// BoxRectHost: what a box's rectangle queries read beyond the boxes: the
// element's style from its cascade chain, the document's mode, view and
// scroll positions, a box's scroll state, where an inline box lies in its
// line, the offset parent, and the bounds visitor that finds an element's
// fragments in its container's lines. The page document installs it;
// without one the queries answer false.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/doctree/hooks/layout_node.h"

class ComputedStyle;
class MarkupNode;

// A rectangle of a rectangle list.
class BoxRectItem : public ListItem {
 public:
  explicit BoxRectItem(const LayoutRect& rect) noexcept : rect(rect) {}
  LayoutRect rect;
};

// What a box's scroll state tells.
struct BoxScrollState {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t vertical_bar = 0;
  int32_t horizontal_bar = 0;
};

// Modes of the bounds visitor.
inline constexpr int32_t BOUNDS_CONTENT = 0;
inline constexpr int32_t BOUNDS_BORDER = 1;
inline constexpr int32_t BOUNDS_PAINTED = 2;

class BoxRectHost {
 public:
  virtual ~BoxRectHost();
  // The block container the element's lines lie in; hosts that search
  // lines take the same one as the rectangle queries.
  static MarkupNode* LineContainerOf(const MarkupNode* element) noexcept;
  // The nearest ancestor whose box has a place of its own in its container.
  static MarkupNode* ContainingOf(const MarkupNode* element) noexcept;
  // The element's style through its cascade chain; null when that fails.
  virtual const ComputedStyle* GetElementStyle(MarkupNode* element) = 0;
  virtual bool IsQuirksMode() = 0;
  virtual void GetViewportSize(int32_t* width, int32_t* height) = 0;
  virtual void GetDocumentSize(int32_t* width, int32_t* height) = 0;
  // The view's scroll position in the document.
  virtual void GetViewPosition(int32_t* x, int32_t* y) = 0;
  // False when the box does not scroll.
  virtual bool GetScrollState(LayoutNode* box, BoxScrollState* state) = 0;
  // The inline box's place in the line it lies in, from its container's
  // origin; false when no line holds it.
  virtual bool GetInlinePosition(LayoutNode* box, int32_t* x, int32_t* y) = 0;
  // The offset parent of the element; null for none.
  virtual MarkupNode* FindOffsetParent(MarkupNode* element) = 0;
  // The element's fragments in the container's lines, in the container's
  // coordinates, in one of the BOUNDS_ modes, for the part from first to
  // second; each fragment joins the list when there is one. 1 found, 0 not
  // found, -2 out of memory.
  virtual int32_t FindElementBounds(LayoutNode* container, MarkupNode* element, int32_t mode,
                                    int32_t first, int32_t second, LayoutRect* out,
                                    ListHead* list) = 0;

  static BoxRectHost* Current() noexcept;
  // Null uninstalls.
  static void Install(BoxRectHost* host) noexcept;
};

// Answer bits of LayoutBox::GetOffsetFromAncestor, and its flags.
inline constexpr int32_t OFFSET_PASSED_INLINE = 1;
inline constexpr int32_t OFFSET_PASSED_FIXED = 2;
// An inline box on the way whose place the walk could not add: the host
// knows none and no line of its container holds it.
inline constexpr int32_t OFFSET_INLINE_UNPLACED = 4;
inline constexpr int32_t OFFSET_KEEP_SCROLL = 1;
inline constexpr int32_t OFFSET_STOP_AT_INLINE = 2;
inline constexpr int32_t OFFSET_WITHIN_ANCESTOR = 4;
