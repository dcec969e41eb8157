// PageInteractiveHost: the page's side of its interactive document: hit
// tests, image-map areas and restyling over the page's layout, pointer
// events through the page's handlers, each one reported finished by the
// page's own message once its handlers have run. The page's layout hosts
// own it; the page reaches the interactive document through it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_activation_host.h"
#include "core/pages/interactive/page_find.h"
#include "core/pages/spatial/page_spatial_document.h"
#include "core/pages/stepping/page_stepping_document.h"

class MarkupDocState;
class MarkupNode;
class PageDocument;
class PageLayoutHosts;

class PageInteractiveHost final : public InteractivePageHost {
 public:
  PageInteractiveHost(PageDocument* page, PageLayoutHosts* hosts) noexcept;
  ~PageInteractiveHost() override;
  PageInteractiveHost(const PageInteractiveHost&) = delete;
  PageInteractiveHost& operator=(const PageInteractiveHost&) = delete;

  InteractiveDocument* Document() noexcept { return &document_; }
  // Element activation over this page, and the page as the window's
  // keypad navigator searches it.
  PageActivationHost* Activation() noexcept { return &activation_; }
  PageSpatialDocument* Spatial() noexcept { return &spatial_; }
  // The page's selection and find.
  PageFind* Find() noexcept { return &find_; }
  // The walks by tab order and by element type over this page.
  ElementStepper* Stepper() noexcept { return stepping_.Stepper(); }
  // Every element of the subtree the document holds is forgotten; called
  // before the subtree leaves the tree.
  void ForgetSubtree(MarkupNode* node) noexcept;
  // The whole tree goes with its boxes: the same, without restyling what
  // is about to go.
  void ForgetTree(MarkupNode* root) noexcept;
  // The element :focus matches through the highlight mark.
  MarkupNode* HighlightedElement() const noexcept { return highlighted_; }
  // A press, move or release at a document point on a box's button face
  // or scroll bar: the face or bar under a press follows the pointer until
  // the release. True when a scroll bar took it (the page's own events do
  // not see it); a button face shows its press and the page's events go on.
  bool BoxWidgetPointer(int32_t event, int32_t x, int32_t y) noexcept;
  // The element's scroll container takes the input action (a page or a
  // step); *dx and *dy answer how far its content moved. False when the
  // element scrolls nothing.
  bool ScrollContainerAction(MarkupNode* element, int32_t action, int32_t* dx,
                             int32_t* dy) noexcept;
  // No restyling or events from here on.
  void TearDown() noexcept { torn_down_ = true; }

  // InteractivePageHost.
  MarkupNode* GetRootElement() override;
  Status HitTest(int32_t x, int32_t y, PointerHit* hit) override;
  MarkupNode* AreaAt(MarkupNode* image, int32_t x, int32_t y) override;
  MarkupNode* GetBodyElement() override;
  Status HandleMouseEvent(const PointerEventInput& input) override;
  Status Restyle(MarkupNode* element, uint32_t mask) override;
  Status DispatchEvent(int32_t code, MarkupNode* target, int32_t source) override;
  void MarkFieldChanged(MarkupNode* element, bool by_user) override;
  int32_t GetDocumentWidth() override;
  void MarkRootForLayout() override;
  bool HasFocusedObject(MarkupNode* element) override;
  void ReleaseObjectFocus(MarkupNode* element, int32_t reason) override;
  void SetHighlightedMark(MarkupNode* element, bool on) override;
  void InvalidateHighlight(MarkupNode* element) override {
    activation_.InvalidateHighlightOf(element);
  }
  // The window forgets the link under the pointer.
  void ClearLinkStatus() override;
  void ClearStatusText() override;
  void RecordError(Status status) override;
  bool IsBeingTornDown() override { return torn_down_; }

 private:
  MarkupDocState* ParseState() noexcept;

  PageDocument* page_;
  PageLayoutHosts* hosts_;
  MarkupNode* highlighted_ = nullptr;
  // The element whose face or bar took the last press, until its release.
  MarkupNode* widget_holder_ = nullptr;
  bool holder_is_scrollbar_ = false;
  bool torn_down_ = false;
  InteractiveDocument document_{this};
  PageFind find_{page_, hosts_, &document_};
  PageActivationHost activation_{page_, this, hosts_};
  PageSpatialDocument spatial_{page_, hosts_, this, &activation_};
  PageSteppingDocument stepping_{page_, hosts_, this, &activation_};
};
