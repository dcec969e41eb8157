// PageScrollFrames: a shown page's scrolling as the rectangle scroller
// walks it: the scroll containers around an element (boxes whose bars can
// move), the page's view, and the frame the page is shown in, whose parent
// page then scrolls in turn. Made for one scroll and dropped after it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/pages/interactive/rect_scroller.h"

class PageDocument;
class PageLayoutHosts;
class ScrollableContent;

class PageScrollFrames final : public ScrollFrameHost {
 public:
  // Hosts may be null (a frameset page): then no element has containers.
  PageScrollFrames(PageDocument* page, PageLayoutHosts* hosts) noexcept
      : page_(page), hosts_(hosts) {}
  ~PageScrollFrames() override;
  PageScrollFrames(const PageScrollFrames&) = delete;
  PageScrollFrames& operator=(const PageScrollFrames&) = delete;

  // The page's rectangle (document coordinates) into view through its
  // containers around the element, its view and its parents' frames.
  static bool ScrollRectIntoView(PageDocument* page, PageLayoutHosts* hosts, const PixelRect& rect,
                                 MarkupNode* element, int32_t mode) noexcept;

  bool GetScrollContainer(MarkupNode* element, int32_t index, ScrollContainerState* out) override;
  void SetContainerScroll(MarkupNode* element, int32_t index, int32_t x, int32_t y) override;
  PixelRect GetVisibleRect() override;
  void GetDocumentSize(int32_t* width, int32_t* height) override;
  void SetPendingScroll(int32_t x, int32_t y) override;
  ScrollFrameHost* GetParentFrame(MarkupNode** frame_element, PixelRect* frame_box) override;

 private:
  // The index-th ancestor of the element whose box scrolls, or null.
  MarkupNode* ContainerAt(MarkupNode* element, int32_t index) noexcept;

  PageDocument* page_;
  PageLayoutHosts* hosts_;
  Own<PageScrollFrames> parent_;
};
