// PageElementEvents: what an element's default actions ask of the page
// they run on: links followed and forms submitted through the page, the
// pressed element kept by its interactive document, a press starting,
// extending or deferring the page's text selection, clicks made from a
// press and release sent as the page sends pointer events, and failures
// raised on the page's window. Made for one event on its way up the tree.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/doctree/hooks/element_event_host.h"

class InteractiveDocument;
class MarkupNode;
class PageDocument;

class PageElementEvents final : public ElementEventHost {
 public:
  // The target is the element the event was sent to; a press examines it
  // before a selection starts.
  PageElementEvents(PageDocument* page, MarkupNode* target) noexcept;

  bool MayNavigate() override;
  Status FollowLink(const UrlHandle& url, const uni_char* target, int32_t type, bool modifier1,
                    bool modifier0, ScriptTask* thread, MarkupNode* element) override;
  Status SubmitForm(MarkupNode* form, MarkupNode* submitter, int32_t map_x, int32_t map_y,
                    ScriptTask* thread, bool from_script, uint32_t modifiers) override;
  Status ResetForm(MarkupNode* form) override;
  MarkupNode* OwnerForm(MarkupNode* control) override;
  void DropPendingPress() override;
  MarkupNode* PressedElement() override;
  void SetPressedElement(MarkupNode* element) override;
  bool HasPointerCapture() override;
  bool AllowsSelection() override;
  Status ExtendSelectionTo(int32_t x, int32_t y) override;
  Status SelectWordAtPress(int32_t x, int32_t y) override;
  Status StartSelectionAt(int32_t x, int32_t y) override;
  bool PressLeftSelection() override;
  bool AllowsClickOverSelection() override;
  Status HandleMouseEvent(int32_t type, MarkupNode* target, int32_t x, int32_t y,
                          uint32_t key_or_button, uint32_t modifiers) override;
  // The interactive document queues no navigation actions of its own.
  void RunQueuedActions() override {}
  // A widget under the pointer takes the wheel before the page does (the
  // widgets' control host); what reaches the page scrolls its view.
  bool InvokeScrollAction(int32_t action, int32_t amount) override;
  // The page's layout shows the element's plug-in content.
  Status SendToPluginContent(MarkupNode* element, int32_t type, int32_t x, int32_t y,
                             uint32_t key_or_button, uint32_t modifiers) override;
  void RaiseErrorStatus(Status status) override;

 private:
  PageDocument* page_;
  InteractiveDocument* interactive_;
  MarkupNode* target_;
};
