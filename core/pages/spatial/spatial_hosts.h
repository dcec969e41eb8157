// What a keypad move needs of the window and of each document it searches:
// the documents of the window's frames and inline frames, their visible
// areas and scrolling, the search over their boxes, and the interactive
// document's current element, highlight and focus. The window, its page
// documents and their interactive documents implement these; a move only
// holds them while it runs (FrameStack entries name them).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/pages/spatial/navigation_setup.h"

class MarkupNode;
class SpatialDocument;
class SpatialFrame;

// What one document's search found.
struct SpatialSearchResult {
  MarkupNode* best = nullptr;
  NavRect bestRect;
  // The scroll container to remember (the best one itself when it was
  // scored as a container).
  MarkupNode* rememberResult = nullptr;
  MarkupNode* namedTarget = nullptr;
  SpatialDocument* namedDocument = nullptr;
};

// Input focus reasons handed to a view.
inline constexpr int32_t SPATIAL_FOCUS_FRAME = 1;
inline constexpr int32_t SPATIAL_FOCUS_HIGHLIGHT = 5;

class SpatialDocument {
 public:
  virtual ~SpatialDocument();
  virtual bool IsFrameset() = 0;
  // Null without an element tree.
  virtual MarkupNode* GetRoot() = 0;
  // Scroll position and visible size (the host viewport's where there is
  // one), in document coordinates with inclusive edges.
  virtual NavRect GetVisibleArea() = 0;
  // The view scrolls by the amounts; false when the position stayed.
  virtual bool ScrollBy(int32_t dx, int32_t dy) = 0;
  // The candidate search over this document's boxes; 0 or -2.
  virtual int32_t Search(const NavigationSearchSetup& setup, SpatialSearchResult* out) = 0;
  // The union of the element's box rectangles inside the area (for an
  // area, of its image narrowed to its shape); false when none shows.
  virtual bool GetElementRect(MarkupNode* element, const NavRect& area, NavRect* out,
                              bool* joined) = 0;
  // The inline frame an iframe (or an object shown as one) is; null for
  // other elements.
  virtual SpatialFrame* GetInlineFrame(MarkupNode* element) = 0;
  // A frameset's frames in tree order.
  virtual int32_t CountFrames() = 0;
  virtual SpatialFrame* GetFrame(int32_t index) = 0;

  // The interactive document's side: the activated area, else the focused
  // element, else the navigation element.
  virtual MarkupNode* GetCurrentElement() = 0;
  virtual void SetFocusedElement(MarkupNode* element) = 0;
  // The found element becomes the highlighted one (activation, form
  // controls, hover events as the navigator asks).
  virtual Status HighlightElement(MarkupNode* element, bool send_pointer_events) = 0;
  virtual void ClearHighlight() = 0;
  virtual void ClearSelection() = 0;
  virtual void TakeInputFocus(int32_t reason) = 0;
  // The scroll container gets "Page up", "Page left", "Page down" or
  // "Page right"; the change of its scroll position comes back.
  virtual void PageScrollContainer(MarkupNode* container, int32_t direction, int32_t* dx,
                                   int32_t* dy) = 0;
  // The current element, when it is the field the highlight activated,
  // starts editing; and once editing ends shows the field's highlight
  // again. True when it did; the defaults are a document without fields.
  virtual bool BeginEditing() { return false; }
  virtual bool ShowEditHighlight() { return false; }
};

class SpatialFrame {
 public:
  virtual ~SpatialFrame();
  virtual SpatialDocument* GetDocument() = 0;
  // The iframe or object that shows an inline frame; null for a frameset's.
  virtual MarkupNode* GetElement() = 0;
  virtual bool HasView() = 0;
  // Position on the screen and size.
  virtual NavRect GetAbsoluteRect() = 0;
};

class SpatialWindow {
 public:
  virtual ~SpatialWindow();
  virtual SpatialDocument* GetTopDocument() = 0;
  virtual SpatialDocument* GetActiveFrameDocument() = 0;
  // The frame of the document becomes the active frame; the top document
  // drops the active frame.
  virtual void SetActiveDocument(SpatialDocument* document) = 0;
  // Frames are laid out inside their parent, whose view shows them.
  virtual bool LaysOutFramesInParent() = 0;
  // The window control's UI listener.
  virtual void HighlightMoved() = 0;
  virtual void HighlightGone() = 0;
  // The focus leaves the page in the direction.
  virtual void PassFocusOut(int32_t direction) = 0;
};
