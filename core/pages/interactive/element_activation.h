// ElementActivation: what the interactive document does to one element at
// a time: moves the navigation highlight to it, makes it the active one,
// performs its click (a check box or radio button changes its state and
// reports the change before the click), and scrolls to the element a URL
// fragment names. The document's members, widgets, events and scrolling
// answer through ActivationHost.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MarkupNode;

// Who asks: only a script (1) is treated apart.
inline constexpr int32_t ACTIVATION_ORIGIN_CLICK = 0;
inline constexpr int32_t ACTIVATION_ORIGIN_SCRIPT = 1;
inline constexpr int32_t ACTIVATION_ORIGIN_RESTORE = 2;
inline constexpr int32_t ACTIVATION_ORIGIN_SPATIAL = 3;
inline constexpr int32_t ACTIVATION_ORIGIN_NAVIGATION = 4;
inline constexpr int32_t ACTIVATION_ORIGIN_TAB = 5;

// Focus reasons handed to widgets.
inline constexpr int32_t FOCUS_REASON_ACTIVATE = 2;
inline constexpr int32_t FOCUS_REASON_OTHER = 5;

inline constexpr int32_t ACTIVATION_EVENT_CLICK = 7;
inline constexpr int32_t ACTIVATION_EVENT_FOCUS = 27;
inline constexpr uint32_t ACTIVATION_FOCUS_RESTYLE = 0x10C;

// Scroll modes.
inline constexpr int32_t SCROLL_CENTRE = 0;
inline constexpr int32_t SCROLL_ALIGN_TOP = 1;
inline constexpr int32_t SCROLL_ALIGN_BOTTOM = 2;

class ActivationHost {
 public:
  virtual ~ActivationHost();
  virtual MarkupNode* GetNavigationElement() = 0;
  virtual void SetNavigationElement(MarkupNode* element) = 0;
  // As SetNavigationElement, keeping the highlight and the focus an
  // activation has just set.
  virtual void TakeNavigationElement(MarkupNode* element) = 0;
  virtual MarkupNode* GetFocusedElement() = 0;
  virtual void SetFocusedElement(MarkupNode* element) = 0;
  virtual void SetHighlight(MarkupNode* element, bool set) = 0;
  virtual void SetHighlightArea(MarkupNode* area) = 0;
  virtual void InvalidateHighlight() = 0;
  // The page's in-focus-change flag.
  virtual void SetInFocusChange(bool on) = 0;
  virtual void ClearHighlight(bool send_blur, bool clear_selection, bool forget_focus) = 0;
  virtual void MakeFrameActive() = 0;
  // The element's form object has a layout object with a widget.
  virtual bool HasControlObject(MarkupNode* element) = 0;
  virtual void FocusWidget(MarkupNode* element, int32_t reason) = 0;
  // Embedded replaced content: an image button, a plug-in, an ActiveX control.
  virtual bool HoldsEmbeddedContent(MarkupNode* element) = 0;
  virtual void ShowStatus(const uni_char* text, const uni_char* title) = 0;
  virtual Status Dispatch(MarkupNode* target, int32_t event, uint32_t modifiers) = 0;
  virtual void Restyle(MarkupNode* element, uint32_t mask) = 0;
  virtual bool IsClickable(MarkupNode* element) = 0;
  virtual bool IsChecked(MarkupNode* element) = 0;
  // A radio button checked unchecks its group.
  virtual Status SetChecked(MarkupNode* element, bool checked) = 0;
  // The page document's report of a user change: input,
  // DOMControlValueChanged and change, in that order.
  virtual Status OnFieldValueChanged(MarkupNode* element) = 0;
  virtual Status ScrollIntoView(MarkupNode* element, int32_t mode) = 0;
  virtual bool HasBoxRect(MarkupNode* node) = 0;
  virtual void ScrollToTop() = 0;
  // The window control's UI listener hears that the highlight moved.
  virtual void TellHighlightMoved() = 0;
  virtual void RecordErrorCondition(Status status) = 0;
};

class ElementActivation {
 public:
  explicit ElementActivation(ActivationHost* host) noexcept : host_(host) {}

  bool HighlightElement(MarkupNode* element, int32_t origin, bool clear_selection, bool scroll,
                        bool activate) noexcept;
  bool ActivateElement(MarkupNode* element, int32_t origin, bool change_focus, bool scroll,
                       bool clear_selection, bool show_highlight) noexcept;
  // 3 handled, 2 not, a negative status on failure.
  int32_t ClickElement(MarkupNode* element, uint32_t modifiers) noexcept;
  void ActivateNavigationElement() noexcept;
  // Nothing before the page is ready. Without scroll only the target
  // changes (a page shown again at a saved position).
  void ScrollToFragment(const uni_char* name, MarkupNode* root, bool ready,
                        bool scroll = true) noexcept;
  // The first img, object or image input from first on whose usemap names
  // the map.
  static MarkupNode* FindMapImage(MarkupNode* map, MarkupNode* first) noexcept;

  void ForgetElement(const MarkupNode* element) noexcept {
    if (fragmentTarget == element) fragmentTarget = nullptr;
  }

  MarkupNode* fragmentTarget = nullptr;
  bool focusedByActivation = false;

 private:
  // The element a link's highlight stands on: its content when that is an
  // image or plug-in alone.
  MarkupNode* LinkHighlightOf(MarkupNode* link) noexcept;

  ActivationHost* host_;
};
