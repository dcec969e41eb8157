// ElementStepper: the interactive document's two walks in document order.
// Step by type moves the navigation highlight to the next or previous
// element of a kind (links, headings, any element), entering image maps
// and wrapping round the document once; tab moves the focus to the next
// or previous element in tab-index order. What the walks need of the page
// beyond its tree (the navigation and focused elements, what is in view,
// activation and highlighting, the form controls' state) comes through
// SteppingDocument; the interactive document implements it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/pages/spatial/navigation_filter.h"
#include "core/pages/spatial/navigation_scorer.h"

class MarkupNode;

// Element type codes the window's commands step through.
inline constexpr int32_t STEP_TYPE_TEXT = 128;
inline constexpr int32_t STEP_TYPE_LINK = 256;
inline constexpr int32_t STEP_TYPE_H1 = 269;
inline constexpr int32_t STEP_TYPE_H6 = 274;
inline constexpr int32_t STEP_TYPE_LAST = 365;

class SteppingDocument {
 public:
  virtual ~SteppingDocument();
  // Null without a markup document or root element.
  virtual MarkupNode* GetRoot() = 0;
  // Where tab walks: the root, or the card shown of a document shown card
  // by card.
  virtual MarkupNode* GetTabRoot() = 0;
  virtual MarkupNode* GetNavigationElement() = 0;
  // The highlighted area of an image map, when the highlight is one.
  virtual MarkupNode* GetHighlightArea() = 0;
  virtual void DropHighlightArea() = 0;
  virtual MarkupNode* GetFocusedFormElement() = 0;
  // The element's box in document coordinates; false without a box.
  virtual bool GetElementRect(MarkupNode* element, NavRect* out) = 0;
  // The visible part of the view, document coordinates.
  virtual NavRect GetVisibleArea() = 0;
  // The first element a walk of the visible area meets; null for none.
  virtual MarkupNode* FindFirstVisibleElement() = 0;
  // It has a link target.
  virtual bool IsLink(MarkupNode* element) = 0;
  // Image-map navigation is on and the image's box does not refuse it.
  virtual bool NavigatesImageMap(MarkupNode* image) = 0;
  // The computed font size; -1 without a style.
  virtual int32_t GetFontSize(MarkupNode* element) = 0;
  virtual int32_t CountTextLength(MarkupNode* element) = 0;
  // The element has a layout box that shows in the view.
  virtual bool IsShown(MarkupNode* element) = 0;
  virtual bool IsChecked(MarkupNode* radio) = 0;
  // The image that shows the area's map, or null.
  virtual MarkupNode* FindMapImage(MarkupNode* area) = 0;
  virtual void ClearSelection(bool update_display) = 0;
  // Origin 0: the focus stays, the element is scrolled into view and the
  // selection cleared.
  virtual Status ActivateElement(MarkupNode* element) = 0;
  // A control made of several fields moves its focus inside itself.
  virtual bool MoveFocusInsideWidget(MarkupNode* element, bool forward) = 0;
  // The element is highlighted and focused; its widget learns from which
  // side the focus came.
  virtual Status HighlightAndFocus(MarkupNode* element, bool forward) = 0;
};

// The elements of the extension namespace (namespace type 5), whose own
// service knows their focus order.
class ExtensionFocusService {
 public:
  virtual ~ExtensionFocusService();
  // The next focusable element inside the element, in the direction.
  virtual MarkupNode* FindNextFocusable(MarkupNode* inside, bool forward) = 0;
  virtual bool IsFocusable(MarkupNode* element) = 0;
};

class ElementStepper {
 public:
  ElementStepper(SteppingDocument* document, NavigationElementFacts* facts,
                 ExtensionFocusService* extension = nullptr) noexcept
      : document_(document), facts_(facts), extension_(extension) {}

  // 1 when an element was reached, else 0; a failed activation's status
  // is passed up.
  int32_t StepToElement(int32_t lowest, int32_t highest, bool forward, bool any_link) noexcept;
  // 1 when the focus moved, else 0.
  int32_t TabToElement(bool forward) noexcept;

  // The failure of the last walk's activation or highlight, STATUS_OK
  // when none.
  Status lastStatus = STATUS_OK;

 private:
  struct StepMode {
    int32_t lowest;
    int32_t highest;
    bool forward;
    bool anyLink;
    bool linksIncluded;
    bool linksOnly;
    bool headings;
    // The map of the highlighted area the walk leaves.
    MarkupNode* leftMap;
  };
  bool Qualifies(MarkupNode* node, const StepMode& mode, int32_t body_font) noexcept;
  bool IsHeadingLike(MarkupNode* node, int32_t body_font) noexcept;
  MarkupNode* EnterImageMap(MarkupNode* node, const StepMode& mode) noexcept;
  int32_t Activate(MarkupNode* element) noexcept;
  // The tab index a tab stop has, or -1 when the node is none.
  int32_t TabStopIndex(MarkupNode* node) noexcept;
  bool RadioTakesTab(MarkupNode* radio) noexcept;
  int32_t Focus(MarkupNode* element, bool forward) noexcept;

  SteppingDocument* document_;
  NavigationElementFacts* facts_;
  ExtensionFocusService* extension_;
};
