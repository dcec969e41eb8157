// PageSpatialDocument: a laid-out page as the keypad navigator searches
// it: the boxes of its layout, its view's visible area and scroll, and its
// interactive document's highlight, focus and pointer element, which the
// found element reaches through the highlighter and element activation.
// The page's interactive host owns it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/pages/spatial/layout_spatial_document.h"
#include "core/pages/spatial/spatial_highlighter.h"

class InteractiveDocument;
class PageActivationHost;
class PageDocument;
class PageInteractiveHost;
class PageLayoutHosts;

class PageSpatialDocument final : public LayoutSpatialDocument, public SpatialHighlightTarget {
 public:
  PageSpatialDocument(PageDocument* page, PageLayoutHosts* hosts, PageInteractiveHost* interaction,
                      PageActivationHost* activation) noexcept;
  PageSpatialDocument(const PageSpatialDocument&) = delete;
  PageSpatialDocument& operator=(const PageSpatialDocument&) = delete;

  // The page's searched side; null without a laid-out page.
  static PageSpatialDocument* Of(PageDocument* page) noexcept;

  // The element leaves the tree: the highlighter forgets it.
  void ForgetElement(MarkupNode* element) noexcept { highlighter_.ForgetElement(element); }
  // Set once the highlight gave the view the navigation focus; cleared by
  // a pointer press on the page.
  bool HasNavigationFocus() const noexcept { return navigation_focus_; }
  void DropNavigationFocus() noexcept { navigation_focus_ = false; }

  // SpatialDocument.
  bool IsFrameset() override;
  MarkupNode* GetRoot() override;
  NavRect GetVisibleArea() override;
  bool ScrollBy(int32_t dx, int32_t dy) override;
  int32_t Search(const NavigationSearch::Setup& setup, SpatialSearchResult* out) override;
  bool GetElementRect(MarkupNode* element, const NavRect& area, NavRect* out,
                      bool* joined) override;
  SpatialFrame* GetInlineFrame(MarkupNode* element) override;
  // The frameset's frames that show a document, in tree order.
  int32_t CountFrames() override;
  SpatialFrame* GetFrame(int32_t index) override;
  MarkupNode* GetCurrentElement() override;
  void SetFocusedElement(MarkupNode* element) override;
  Status HighlightElement(MarkupNode* element, bool send_pointer_events) override;
  void ClearHighlight() override;
  void ClearSelection() override;
  void TakeInputFocus(int32_t reason) override;
  void PageScrollContainer(MarkupNode* container, int32_t direction, int32_t* dx,
                           int32_t* dy) override;
  bool BeginEditing() override;
  bool ShowEditHighlight() override;

  // SpatialHighlightTarget.
  MarkupNode* GetNavigationElement() override;
  MarkupNode* GetPointerElement() override;
  void TakeFocusForHighlight() override;
  int32_t GetControlInputType(MarkupNode* element) override;
  Status ActivateElement(MarkupNode* element, bool scroll) override;
  Status HighlightControl(MarkupNode* element, bool scroll) override;
  void FocusControl(MarkupNode* element) override;
  void SetHighlightElement(MarkupNode* element) override;
  Status SetHighlightedAttribute(MarkupNode* element, bool on) override;
  void SetNavigationFocus() override { navigation_focus_ = true; }
  Status ScrollIntoViewCentred(MarkupNode* element) override;
  Status Dispatch(MarkupNode* target, int32_t event, MarkupNode* related, int32_t x,
                  int32_t y) override;
  Status SetPointerElement(MarkupNode* element) override;
  Status InvokeInputAction(int32_t action, int32_t mode) override;
  void RecordErrorCondition(Status status) override;

 private:
  InteractiveDocument* Document() noexcept;

  PageDocument* page_;
  PageLayoutHosts* hosts_;
  PageInteractiveHost* interaction_;
  PageActivationHost* activation_;
  MarkupElementFacts facts_;
  SpatialHighlighter highlighter_{&facts_, false};
  bool navigation_focus_ = false;
};
