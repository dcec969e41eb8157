// SpatialHighlighter: what the keypad navigator does with the element a
// move found: links and other elements are activated, form controls are
// highlighted (buttons) or focused for editing (fields), and the pointer
// leaves the old element and enters the new one as if it had moved there.
// The interactive document's primitives come through SpatialHighlightTarget.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/pages/spatial/navigation_filter.h"
#include "core/pages/spatial/navigation_scorer.h"

class MarkupNode;

// Events the hover step dispatches.
inline constexpr int32_t SPATIAL_EVENT_BLUR = 28;
inline constexpr int32_t SPATIAL_EVENT_MOUSEOVER = 10;
inline constexpr int32_t SPATIAL_EVENT_MOUSEMOVE = 11;
inline constexpr int32_t SPATIAL_EVENT_MOUSEOUT = 12;
// The input action that starts editing a field.
inline constexpr int32_t SPATIAL_ACTION_EDIT = 95;
inline constexpr int32_t SPATIAL_ACTION_EDIT_MODE = 4;
// The highlighted-element pseudo-class.
inline constexpr uint32_t SPATIAL_HIGHLIGHT_PSEUDO = 0x200;

class SpatialHighlightTarget {
 public:
  virtual ~SpatialHighlightTarget();
  virtual MarkupNode* GetNavigationElement() = 0;
  virtual MarkupNode* GetPointerElement() = 0;
  // The view takes the input focus and the window's history entry records
  // the page's frame.
  virtual void TakeFocusForHighlight() = 0;
  // The input type the element's form object reports; 0 without one.
  virtual int32_t GetControlInputType(MarkupNode* element) = 0;
  // Origin 3: the focus changes and the selection clears; scrolled into
  // view centred when asked.
  virtual Status ActivateElement(MarkupNode* element, bool scroll) = 0;
  // The interactive document's highlight of a button-like control.
  virtual Status HighlightControl(MarkupNode* element, bool scroll) = 0;
  // The highlight goes and the control takes the focus.
  virtual void FocusControl(MarkupNode* element) = 0;
  virtual void SetHighlightElement(MarkupNode* element) = 0;
  // The highlighted-element attribute and the restyle of its pseudo-class.
  virtual Status SetHighlightedAttribute(MarkupNode* element, bool on) = 0;
  virtual void SetNavigationFocus() = 0;
  virtual Status ScrollIntoViewCentred(MarkupNode* element) = 0;
  virtual Status Dispatch(MarkupNode* target, int32_t event, MarkupNode* related,
                          int32_t x, int32_t y) = 0;
  virtual Status SetPointerElement(MarkupNode* element) = 0;
  virtual Status InvokeInputAction(int32_t action, int32_t mode) = 0;
  virtual void RecordErrorCondition(Status status) = 0;
};

class SpatialHighlighter {
 public:
  SpatialHighlighter(NavigationElementFacts* facts, bool scroll_on_highlight) noexcept
      : facts_(facts), scrollOnHighlight(scroll_on_highlight) {}

  // The found element, with the pointer moved there from the old one when
  // asked; the point is the top left of the element's rectangle.
  Status HighlightElement(SpatialHighlightTarget* target, MarkupNode* element,
                          bool send_pointer_events, const NavRect& rect) noexcept;
  // 1 once the control is highlighted or focused.
  int32_t ActivateFormElement(SpatialHighlightTarget* target, MarkupNode* element) noexcept;
  // A field that is the current, activated form element starts editing.
  int32_t BeginEditing(SpatialHighlightTarget* target, MarkupNode* current) noexcept;

  bool IsButtonLike(SpatialHighlightTarget* target, MarkupNode* element) noexcept;
  void ForgetElement(const MarkupNode* element) noexcept {
    if (activatedFormElement != element) return;
    activatedFormElement = nullptr;
    activatedTarget = nullptr;
  }

  MarkupNode* activatedFormElement = nullptr;
  SpatialHighlightTarget* activatedTarget = nullptr;

 private:
  NavigationElementFacts* facts_;

 public:
  // Highlights and activations scroll the element into view.
  bool scrollOnHighlight;
};
