/*
 * Works outwards from an element: its scroll containers, nearest first, then the document's view,
 * then the same again in the parent document with the frame element as the new starting point. The
 * rectangle is kept in the coordinates of the document at hand, so each scroll has to be taken off
 * it before the next step reads it.
 */
#include "core/pages/interactive/rect_scroller.h"

#include "core/pages/document/page_document.h"

ScrollFrameHost::~ScrollFrameHost() = default;

bool RectScroller::ScrollRectIntoView(ScrollFrameHost* host, PixelRect rect, bool apply,
                                      int32_t mode, MarkupNode* element) noexcept {
  bool moved = false;
  // Frames nest only so deep; a host that names itself stops here.
  for (int32_t depth = 0; host && depth < 64; ++depth) {
    ScrollContainerState container;
    for (int32_t index = 0; element && host->GetScrollContainer(element, index, &container); ++index) {
      const PixelRect inside{rect.x - container.contentX, rect.y - container.contentY, rect.width,
                             rect.height};
      int32_t x = container.visible.x;
      int32_t y = container.visible.y;
      if (PageDocument::ComputeScrollIntoView(inside, container.visible, container.contentWidth,
                                              container.contentHeight, &x, &y, mode)) {
        host->SetContainerScroll(element, index, x, y);
        rect.x -= x - container.visible.x;
        rect.y -= y - container.visible.y;
        moved = true;
      }
    }
    const PixelRect view = host->GetVisibleRect();
    int32_t width = 0;
    int32_t height = 0;
    host->GetDocumentSize(&width, &height);
    int32_t x = view.x;
    int32_t y = view.y;
    if (PageDocument::ComputeScrollIntoView(rect, view, width, height, &x, &y, mode) && apply) {
      host->SetPendingScroll(x, y);
      moved = true;
    } else {
      // A scroll that was not applied must not shift the rectangle, so the step outwards uses the
      // position the view really has.
      x = view.x;
      y = view.y;
    }
    PixelRect frame;
    MarkupNode* frame_element = nullptr;
    ScrollFrameHost* parent = host->GetParentFrame(&frame_element, &frame);
    if (parent == host) break;
    // With rect.y 440, a view at y 300 and a frame box at y 50, the rectangle lands at y 190 in
    // the parent.
    rect.x += frame.x - x;
    rect.y += frame.y - y;
    host = parent;
    // The scroll containers around the frame element come next.
    element = frame_element;
  }
  return moved;
}
