// PageElementChanges: what a changed attribute asks of the page that shows
// its element: a new image source loads as the page's inline load, a
// frame's new source opens in the frame the element holds, a canvas takes
// its new size, the page's radio groups follow renamed forms and buttons,
// an input of a new type takes a new value, a control's widget follows
// its disabled and read-only states, a frame takes its new name, and the events the change owes are
// sent through the page's scripts. Owned by its page; script and host changes reach it through the
// page's tree view.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/doctree/hooks/element_change_host.h"

class FrameNode;
class PageDocument;

class PageElementChanges final : public ElementChangeHost {
 public:
  explicit PageElementChanges(PageDocument* page) noexcept : page_(page) {}

  bool IsShown() override;
  bool ShowsImages() override;
  int32_t LoadInline(MarkupNode* element, const UrlHandle& url, int32_t kind) override;
  Status SendEvent(MarkupNode* element, int32_t type) override;
  Status OpenInElementFrame(MarkupNode* element, const UrlHandle& url, bool* opened) override;
  Status ResizeCanvas(MarkupNode* canvas, int32_t size, bool vertical) override;
  Status RebindXmlEventsListeners() override;
  Status RenameForm(MarkupNode* form) override;
  Status RegroupRadio(MarkupNode* radio) override;
  Status ChangeInputType(MarkupNode* input) override;
  Status FieldAttributeChanged(MarkupNode* input, int32_t code, bool in_document) override;
  Status ApplyControlState(MarkupNode* control) override;
  void ControlDisabled(MarkupNode* element) override;
  Status FrameAttributeChanged(MarkupNode* element, int32_t code) override;

 private:
  // The page's frame (frameset or inline) of the element; null when none.
  FrameNode* FindFrame(const MarkupNode* element) const noexcept;

  PageDocument* page_;
};
