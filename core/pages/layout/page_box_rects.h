// PageBoxRects: what the rectangle queries of a page's boxes read beyond
// the boxes: an element's style from a cascade chain made for the query,
// the document's mode, the page's view size, scroll position and document
// size, the offset parent, and where boxes inside lines lie: the element
// rectangle walk over their line container's lines, from its origin.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/layout/reflow/box_rect_host.h"

class PageDocument;
class PageLayoutHosts;

class PageBoxRects final : public BoxRectHost {
 public:
  PageBoxRects(PageDocument* page, PageLayoutHosts* hosts) noexcept : page_(page), hosts_(hosts) {}
  ~PageBoxRects() override;
  PageBoxRects(const PageBoxRects&) = delete;
  PageBoxRects& operator=(const PageBoxRects&) = delete;

  // The style stays valid until the next question.
  const ComputedStyle* GetElementStyle(MarkupNode* element) override;
  bool IsQuirksMode() override;
  void GetViewportSize(int32_t* width, int32_t* height) override;
  void GetDocumentSize(int32_t* width, int32_t* height) override;
  void GetViewPosition(int32_t* x, int32_t* y) override;
  bool GetScrollState(LayoutNode*, BoxScrollState*) override { return false; }
  // From the origin of the box's containing element: its line container,
  // or the inline box it lies in (that one's border rectangle).
  bool GetInlinePosition(LayoutNode* box, int32_t* x, int32_t* y) override;
  MarkupNode* FindOffsetParent(MarkupNode* element) override;
  int32_t FindElementBounds(LayoutNode* container, MarkupNode* element, int32_t mode, int32_t first,
                            int32_t second, LayoutRect* out, ListHead* list) override;

  // The chain of the last style question goes.
  void DropChain() noexcept { chain_.DeleteAll(); }

 private:
  PageDocument* page_;
  PageLayoutHosts* hosts_;
  ListHead chain_;
};
