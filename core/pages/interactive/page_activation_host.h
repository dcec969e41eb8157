// PageActivationHost: what element activation asks of a laid-out page:
// its interactive document's highlight, focus and navigation element, the
// page's form controls and their widgets, its events and restyling, the
// scroll of its view and its window's status and listener. The page's
// interactive host owns it, with the activation it serves.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/pages/interactive/element_activation.h"
#include "core/port/pixel_rect.h"

class InteractiveDocument;
class PageDocument;
class PageInteractiveHost;
class PageLayoutHosts;

class PageActivationHost final : public ActivationHost {
 public:
  PageActivationHost(PageDocument* page, PageInteractiveHost* interaction,
                     PageLayoutHosts* hosts) noexcept;
  PageActivationHost(const PageActivationHost&) = delete;
  PageActivationHost& operator=(const PageActivationHost&) = delete;

  ElementActivation* Activation() noexcept { return &activation_; }
  bool IsInFocusChange() const noexcept { return in_focus_change_; }
  // The element's border rectangle in document coordinates; false when it
  // has no box.
  bool GetElementBox(MarkupNode* element, PixelRect* out) noexcept;
  // The view alone scrolls to bring the element in (centred, top or
  // bottom): the keypad pages the scroll containers itself. False when
  // nothing moved.
  bool ScrollElementIntoView(MarkupNode* element, int32_t mode) noexcept;
  // The navigation highlight over the page just painted, with the first
  // line fragments of the highlighted element that the paint kept
  // (relative to the visible area; none when there were more): each one
  // highlighted apart when they lie far enough from one another and
  // nothing is selected, else the element's whole box. Without the paint
  // flag the highlight's area is only invalidated. The painted rectangle
  // is in document coordinates.
  void UpdateHighlight(bool paint, const PixelRect* rects, int32_t count,
                       const PixelRect& painted) noexcept;
  // The area a highlight of the element covers is painted again.
  void InvalidateHighlightOf(MarkupNode* element) noexcept;
  // The element's box, with the outline of the area highlighted over it.
  bool GetShownBox(MarkupNode* element, PixelRect* out) noexcept;

  MarkupNode* GetNavigationElement() override;
  void SetNavigationElement(MarkupNode* element) override;
  void TakeNavigationElement(MarkupNode* element) override;
  MarkupNode* GetFocusedElement() override;
  void SetFocusedElement(MarkupNode* element) override;
  void SetHighlight(MarkupNode* element, bool set) override;
  void SetHighlightArea(MarkupNode* area) override;
  void InvalidateHighlight() override;
  void SetInFocusChange(bool on) override { in_focus_change_ = on; }
  void ClearHighlight(bool send_blur, bool clear_selection, bool forget_focus) override;
  void MakeFrameActive() override;
  bool HasControlObject(MarkupNode* element) override;
  void FocusWidget(MarkupNode* element, int32_t reason) override;
  bool HoldsEmbeddedContent(MarkupNode* element) override;
  void ShowStatus(const uni_char* text, const uni_char* title) override;
  Status Dispatch(MarkupNode* target, int32_t event, uint32_t modifiers) override;
  void Restyle(MarkupNode* element, uint32_t mask) override;
  bool IsClickable(MarkupNode* element) override;
  bool IsChecked(MarkupNode* element) override;
  Status SetChecked(MarkupNode* element, bool checked) override;
  Status OnFieldValueChanged(MarkupNode* element) override;
  Status ScrollIntoView(MarkupNode* element, int32_t mode) override;
  bool HasBoxRect(MarkupNode* node) override;
  void ScrollToTop() override;
  void TellHighlightMoved() override;
  void RecordErrorCondition(Status status) override;

 private:
  InteractiveDocument* Document() noexcept;

  PageDocument* page_;
  PageInteractiveHost* interaction_;
  PageLayoutHosts* hosts_;
  bool in_focus_change_ = false;
  // The element (compared, never followed) and box whose highlight a paint
  // showing part of it had painted again.
  const MarkupNode* repainted_ = nullptr;
  PixelRect repainted_box_;
  ElementActivation activation_{this};
};
