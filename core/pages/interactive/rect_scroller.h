// RectScroller: brings a document rectangle into view through every scroll
// container around an element, the document's view, and the frames the
// document is laid out in, each step by the page's scroll-into-view
// computation (centred, top or bottom aligned; a side longer than the
// visible part counts as 0.8 of it). The rectangle follows each scroll.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

class MarkupNode;

struct ScrollContainerState {
  // Where the container's content starts in the document.
  int32_t contentX = 0;
  int32_t contentY = 0;
  // The visible part in content coordinates: x and y are the scroll.
  PixelRect visible;
  int32_t contentWidth = 0;
  int32_t contentHeight = 0;
};

// One document's scrolling, in its own document coordinates.
class ScrollFrameHost {
 public:
  virtual ~ScrollFrameHost();
  // The index-th scroll container around the element, the nearest first;
  // false past the last.
  virtual bool GetScrollContainer(MarkupNode* element, int32_t index,
                                  ScrollContainerState* out) = 0;
  // Sets the container's scroll and its scroll bars (animated).
  virtual void SetContainerScroll(MarkupNode* element, int32_t index, int32_t x, int32_t y) = 0;
  // The view's visible part in document units.
  virtual PixelRect GetVisibleRect() = 0;
  virtual void GetDocumentSize(int32_t* width, int32_t* height) = 0;
  virtual void SetPendingScroll(int32_t x, int32_t y) = 0;
  // The document laid out in a parent's frame: the frame element and its
  // box in the parent document; null for a top document.
  virtual ScrollFrameHost* GetParentFrame(MarkupNode** frame_element, PixelRect* frame_box) = 0;
};

class RectScroller {
 public:
  // True when anything scrolled.
  static bool ScrollRectIntoView(ScrollFrameHost* host, PixelRect rect, bool apply, int32_t mode,
                                 MarkupNode* element) noexcept;
};
