/*
 * Presents a shown page to the rectangle scroller as nested scrolling areas: the scrollable boxes
 * around an element, then the view, then the parent page's frame. Containers are addressed by
 * element and index, and reading and scrolling one resolve the index through the same ancestor
 * walk, so both reach the same box. A static entry makes the object on the stack for one scroll.
 * Each level owns the object for its parent page, so the whole chain goes when that scroll ends.
 */
#include "core/pages/interactive/page_scroll_frames.h"

#include <algorithm>

#include "core/base/containers/list_item.h"
#include "core/display/view/document_view.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/content/content_widgets.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_restyle.h"
#include "core/pages/navigation/navigation_manager.h"

namespace {

// Null comes back for a null element, a non-element node, an element without a box and a box
// without scrollable content, so callers can pass on a failed look-up unchecked.
ScrollableContent* ScrollingContentOf(MarkupNode* element) noexcept {
  LayoutNode* box = element && element->IsElement() ? element->GetLayoutBox() : nullptr;
  ScrollableContent* scrolled = box ? box->GetScrollableContent() : nullptr;
  if (!scrolled) return nullptr;
  // A box whose bars cannot move (overflow hidden, content that fits)
  // brings nothing into view.
  const ContentScrollbar* vertical = scrolled->GetVerticalBar();
  const ContentScrollbar* horizontal = scrolled->GetHorizontalBar();
  const bool moves = (vertical && vertical->CanScroll()) || (horizontal && horizontal->CanScroll());
  return moves ? scrolled : nullptr;
}

int32_t BarValue(const ContentScrollbar* bar) noexcept { return bar ? bar->GetValue() : 0; }

}  // namespace

PageScrollFrames::~PageScrollFrames() = default;

bool PageScrollFrames::ScrollRectIntoView(PageDocument* page, PageLayoutHosts* hosts,
                                          const PixelRect& rect, MarkupNode* element,
                                          int32_t mode) noexcept {
  if (!page) return false;
  PageScrollFrames frames(page, hosts);
  return RectScroller::ScrollRectIntoView(&frames, rect, true, mode, element);
}

// Counts outward from the nearest scrolling ancestor: with two of them, index 0 gives the inner, 1
// the outer and 2 null, which is how a caller learns that there are no more.
MarkupNode* PageScrollFrames::ContainerAt(MarkupNode* element, int32_t index) noexcept {
  if (!hosts_ || index < 0) return nullptr;
  // The element's own bars scroll its content, not the element.
  for (MarkupNode* up = element ? element->ParentNode() : nullptr; up; up = up->ParentNode()) {
    if (!ScrollingContentOf(up)) continue;
    if (index == 0) return up;
    --index;
  }
  return nullptr;
}

bool PageScrollFrames::GetScrollContainer(MarkupNode* element, int32_t index,
                                          ScrollContainerState* out) {
  MarkupNode* container = ContainerAt(element, index);
  ScrollableContent* scrolled = ScrollingContentOf(container);
  // This also covers null hosts: the container is then null, so the hosts are not dereferenced
  // below.
  if (!scrolled) return false;
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  if (!hosts_->RestyleOf()->GetBorderRect(container, &left, &top, &right, &bottom)) return false;
  // The borders come from the box's style, which outside a layout pass
  // only a cascade over its ancestors gives.
  ListHead chain;
  CascadeNode* node =
      GetCascadeForElement(container, nullptr, &chain, hosts_->GetParseState(), false);
  if (!node) {
    chain.DeleteAll();
    return false;
  }
  const ComputedStyle* style = node->Style();
  // The border widths are copied out before the chain is deleted, because the style is reached
  // through the cascade node built with that chain.
  const int32_t border_left =
      content_extras::Border(style->borderLeftWidth, style->borderLeftStyle);
  const int32_t border_right =
      content_extras::Border(style->borderRightWidth, style->borderRightStyle);
  const int32_t border_top = content_extras::Border(style->borderTopWidth, style->borderTopStyle);
  const int32_t border_bottom =
      content_extras::Border(style->borderBottomWidth, style->borderBottomStyle);
  chain.DeleteAll();
  const ContentScrollbar* vertical = scrolled->GetVerticalBar();
  const ContentScrollbar* horizontal = scrolled->GetHorizontalBar();
  const int32_t bar_width = scrolled->ShownBarWidth();
  const int32_t bar_height = scrolled->HasHorizontalScrollbar() && horizontal
                                 ? std::max(0, horizontal->GetThickness())
                                 : 0;
  // A vertical bar on the left pushes the content right by its width; on the right it only narrows
  // the port.
  const int32_t offset = scrolled->VerticalBarOnLeft() ? bar_width : 0;
  const int32_t scroll_x = BarValue(horizontal);
  const int32_t scroll_y = BarValue(vertical);
  // The rectangle's right and bottom are inclusive, hence the + 1. With left 100, right 299,
  // borders of 2 and a bar of 16, the port is 200 - 4 - 16 = 180 wide. The sum is 64-bit so that
  // extreme coordinates cannot overflow.
  const int64_t port_width = int64_t{right} - left + 1 - border_left - border_right - bar_width;
  const int64_t port_height = int64_t{bottom} - top + 1 - border_top - border_bottom - bar_height;
  // This is where the content's own origin lies in the document, so it moves against the
  // scrolling: left 100, border 2, a left bar of 16 and a scroll of 30 give 88.
  out->contentX = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{left} + border_left + offset - scroll_x, INT32_MIN, INT32_MAX));
  out->contentY = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{top} + border_top - scroll_y, INT32_MIN, INT32_MAX));
  // The visible part is in the content's coordinates, starting at the scroll position. Borders and
  // bars larger than the box give a size of 0, not a negative one.
  out->visible = PixelRect{scroll_x, scroll_y,
                           static_cast<int32_t>(std::clamp<int64_t>(port_width, 0, INT32_MAX)),
                           static_cast<int32_t>(std::clamp<int64_t>(port_height, 0, INT32_MAX))};
  // Content smaller than the port is reported as large as the port, so the content size is at
  // least the visible size.
  out->contentWidth = std::max(scrolled->GetScrollContentWidth(), out->visible.width);
  out->contentHeight = std::max(scrolled->GetScrollContentHeight(), out->visible.height);
  return true;
}

void PageScrollFrames::SetContainerScroll(MarkupNode* element, int32_t index, int32_t x,
                                          int32_t y) {
  ScrollableContent* scrolled = ScrollingContentOf(ContainerAt(element, index));
  if (!scrolled) return;
  // Each bar keeps the value inside its range and repaints the box.
  if (ContentScrollbar* horizontal = scrolled->GetHorizontalBar()) {
    // A bar already at the value is left alone, which spares a needless repaint.
    if (horizontal->GetValue() != x) (void)horizontal->SetValue(x, false);
  }
  if (ContentScrollbar* vertical = scrolled->GetVerticalBar()) {
    if (vertical->GetValue() != y) (void)vertical->SetValue(y, false);
  }
}

PixelRect PageScrollFrames::GetVisibleRect() {
  return PixelRect{page_->ScrollX(), page_->ScrollY(), page_->GetViewWidth(),
                   page_->GetViewHeight()};
}

void PageScrollFrames::GetDocumentSize(int32_t* width, int32_t* height) {
  *width = page_->GetDocumentWidth();
  *height = page_->GetDocumentHeight();
}

void PageScrollFrames::SetPendingScroll(int32_t x, int32_t y) {
  // Negative targets become 0 before the comparison, so a request for -20 on a page at 0 does
  // nothing on that axis.
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (x != page_->ScrollX()) page_->SetScrollX(x, false, 0);
  if (y != page_->ScrollY()) page_->SetScrollY(y, false, 0);
}

ScrollFrameHost* PageScrollFrames::GetParentFrame(MarkupNode** frame_element,
                                                  PixelRect* frame_box) {
  *frame_element = nullptr;
  *frame_box = PixelRect{};
  BaseDocument* parent = page_->GetParentDocument();
  NavigationManager* manager = page_->GetNavigationManager();
  FrameNode* frame = manager ? manager->GetFrame() : nullptr;
  // A null answer ends the outward walk here: the page has no parent, the parent is not a page, or
  // no frame holds it.
  if (!parent || parent == page_ || parent->GetType() != DOCUMENT_TYPE_PAGE || !frame)
    return nullptr;
  auto* parent_page = static_cast<PageDocument*>(parent);
  // The cast gives null when the parent's layout host is of another kind. The parent level then
  // simply has no containers, while its view can still scroll.
  auto* parent_hosts = dynamic_cast<PageLayoutHosts*>(parent_page->GetLayoutHost());
  MarkupNode* element = frame->GetFrameElement();
  FrameNode* inline_root = parent_page->GetInlineFrameRoot();
  if (inline_root && frame->GetParentFrame() == inline_root) {
    // An inline frame stands at its element's content box, where the last
    // paint placed it, else at the element's box.
    if (frame->IsPlaced()) {
      *frame_box = frame->GetPlacedBox();
    } else {
      // The border rectangle has inclusive corners, so left 10 and right 109 make a width of 100.
      int32_t left = 0, top = 0, right = -1, bottom = -1;
      if (!parent_hosts ||
          !parent_hosts->RestyleOf()->GetBorderRect(element, &left, &top, &right, &bottom))
        return nullptr;
      *frame_box = PixelRect{left, top, right - left + 1, bottom - top + 1};
    }
  } else {
    // A frameset's frames are placed in the parent view's screen pixels.
    const DocumentView* view = parent_page->GetDocumentView();
    // Without a view the values pass through unscaled.
    auto in_document = [view](int32_t value) { return view ? view->ScaleToDoc(value) : value; };
    *frame_box = PixelRect{in_document(frame->GetAbsoluteX()), in_document(frame->GetAbsoluteY()),
                           in_document(frame->GetWidth()), in_document(frame->GetHeight())};
  }
  *frame_element = element;
  // The parent level is made once and kept, so the returned pointer stays valid as long as this
  // object and repeated calls give the same one.
  if (!parent_) {
    parent_ = MakeOwn<PageScrollFrames>(parent_page, parent_hosts);
  }
  return parent_.get();
}
