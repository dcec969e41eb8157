// ScrollByAction: a document's view moved by a scrolling input action
// ("Scroll", "Scroll left" ... "Page right") within the document's extent,
// and GetElementText: the text of an element shown in menus and tool tips.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupNode;
class UniString;

inline constexpr int32_t ACTION_SCROLL = 54;
inline constexpr int32_t ACTION_SCROLL_LEFT = 55;
inline constexpr int32_t ACTION_SCROLL_RIGHT = 56;
inline constexpr int32_t ACTION_SCROLL_UP = 57;
inline constexpr int32_t ACTION_SCROLL_DOWN = 58;
inline constexpr int32_t ACTION_GO_TO_START = 59;
inline constexpr int32_t ACTION_GO_TO_END = 60;
inline constexpr int32_t ACTION_PAGE_UP = 65;
inline constexpr int32_t ACTION_PAGE_DOWN = 66;
inline constexpr int32_t ACTION_PAGE_LEFT = 67;
inline constexpr int32_t ACTION_PAGE_RIGHT = 68;

// What the scrolling reads of the document and its view.
class ScrollingView {
 public:
  virtual ~ScrollingView();
  virtual void GetVisibleRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) = 0;
  // The document's extent: its left overflow, width and height.
  virtual void GetDocumentExtent(int32_t* left_overflow, int32_t* width, int32_t* height) = 0;
  // "Smooth Scrolling" of the display group.
  virtual bool ScrollsSmoothly() = 0;
  // Running animations stop first; animated only when asked.
  virtual void ScrollTo(int32_t x, int32_t y, bool animated) = 0;
};

// 1 when the view moved, 0 for an unchanged position or another action.
int32_t ScrollByAction(ScrollingView* view, int32_t action, int32_t count) noexcept;

// The title of the nearest enclosing a; else a text node's text with its
// white space folded (ends stripped, each run kept as its first character,
// a line break as a space); else empty. STATUS_NO_MEMORY.
[[nodiscard]] Status GetElementText(const MarkupNode* node, UniString* out) noexcept;
