// The paint and scroll listeners of a document view, on the page's side.
// DocumentViewPaintListener is the view node's paint hook: before the node
// paints, a page whose root waits for layout is laid out, so that nothing
// is painted from boxes that no longer fit the tree. The scroll listener
// keeps the page's scroll position with the view's when the view moves by
// itself (its bars, a pan), and scrolls the view for vertical requests.
//
// Both read the page the view's navigation manager shows. Core thread
// only.
#pragma once

#include <cstdint>

#include "core/display/tree/view_node.h"
#include "core/display/view/view_hosts.h"

class NavigationManager;
class PageDocument;

class DocumentViewPaintListener final : public ViewPaintHook {
 public:
  explicit DocumentViewPaintListener(NavigationManager* manager) noexcept : manager_(manager) {}

  // False only when the page's reflow was refused (-13); a page that cannot
  // be laid out now (suspended, already in a pass) paints as it is.
  bool BeforePaint(intptr_t argument) override;
  void Paint(const PixelRect& rect, PortPainter* painter, ViewNode* node, int32_t offset_x,
             int32_t offset_y) override;

  // Whether the page's root waits for layout: dirty marks, a style not
  // computed or stale, no box yet, or a reflow posted.
  static bool RootNeedsLayout(PageDocument* page) noexcept;

 private:
  NavigationManager* manager_;
};

class DocumentViewScrollListener final : public ViewScrollListener {
 public:
  explicit DocumentViewScrollListener(NavigationManager* manager) noexcept : manager_(manager) {}

  // The view moved: the page takes the view's position where they differ.
  void OnViewScrolled(DocumentView* view, int32_t dx, int32_t dy, bool deferred) override;
  // Scrolls the view to (its x, y); true when it arrived there.
  bool ScrollVerticallyTo(int32_t y) noexcept;

 private:
  NavigationManager* manager_;
};
