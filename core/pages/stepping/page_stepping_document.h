// PageSteppingDocument: a laid-out page as the walks in document order see
// it: its interactive document's navigation and focus, its boxes and what
// shows of them in the view, its form controls, and element activation to
// move the highlight. The page's interactive host owns it, with the walks.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/pages/spatial/navigation_filter.h"
#include "core/pages/stepping/element_stepper.h"

class InteractiveDocument;
class PageActivationHost;
class PageDocument;
class PageInteractiveHost;
class PageLayoutHosts;

class PageSteppingDocument final : public SteppingDocument {
 public:
  PageSteppingDocument(PageDocument* page, PageLayoutHosts* hosts, PageInteractiveHost* interaction,
                       PageActivationHost* activation) noexcept;
  PageSteppingDocument(const PageSteppingDocument&) = delete;
  PageSteppingDocument& operator=(const PageSteppingDocument&) = delete;

  ElementStepper* Stepper() noexcept { return &stepper_; }

  MarkupNode* GetRoot() override;
  MarkupNode* GetTabRoot() override { return GetRoot(); }
  MarkupNode* GetNavigationElement() override;
  MarkupNode* GetHighlightArea() override;
  void DropHighlightArea() override;
  MarkupNode* GetFocusedFormElement() override;
  bool GetElementRect(MarkupNode* element, NavRect* out) override;
  NavRect GetVisibleArea() override;
  MarkupNode* FindFirstVisibleElement() override;
  bool IsLink(MarkupNode* element) override;
  bool NavigatesImageMap(MarkupNode* image) override;
  int32_t GetFontSize(MarkupNode* element) override;
  int32_t CountTextLength(MarkupNode* element) override;
  bool IsShown(MarkupNode* element) override;
  bool IsChecked(MarkupNode* radio) override;
  MarkupNode* FindMapImage(MarkupNode* area) override;
  void ClearSelection(bool update_display) override;
  Status ActivateElement(MarkupNode* element) override;
  // No control of the page is made of several fields.
  bool MoveFocusInsideWidget(MarkupNode*, bool) override { return false; }
  Status HighlightAndFocus(MarkupNode* element, bool forward) override;

 private:
  InteractiveDocument* Document() noexcept;

  PageDocument* page_;
  PageLayoutHosts* hosts_;
  PageInteractiveHost* interaction_;
  PageActivationHost* activation_;
  MarkupElementFacts facts_;
  ElementStepper stepper_{this, &facts_};
};
