#include "core/pages/interactive/document_view_listeners.h"

#include "core/display/view/document_view.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/reflow/reflow_host.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/navigation_manager.h"

bool DocumentViewPaintListener::RootNeedsLayout(PageDocument* page) noexcept {
  MarkupNode* root = page ? page->GetRootElement() : nullptr;
  if (!root || !page->GetLayoutHost()) return false;
  // Dirty marks rise to the root; the told mark stays after a pass.
  constexpr uint32_t marks = MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY |
                             MarkupNode::STATE_STYLE_STALE;
  return !root->GetLayoutBox() || root->HasState(marks) ||
         !root->HasState(MarkupNode::STATE_STYLE_COMPUTED) || page->IsReflowPosted();
}

bool DocumentViewPaintListener::BeforePaint(intptr_t) {
  PageDocument* page = manager_ ? manager_->CurrentPage() : nullptr;
  if (!page || page->GetFramesetRoot() || page->IsReflowing() || page->IsLayoutSuspended())
    return true;
  MarkupNode* root = page->GetRootElement();
  if (!RootNeedsLayout(page)) return true;
  // A root whose boxes are merely dirty is laid out by the paint walk
  // itself, after the view has set its bars for the paint; what the walk
  // does not look at (a style not computed or stale, a reflow waiting for
  // its message) is laid out here.
  const bool walk_lays_out =
      root->GetLayoutBox() && root->HasState(MarkupNode::STATE_STYLE_COMPUTED) &&
      !root->HasState(MarkupNode::STATE_STYLE_STALE) && !page->IsReflowPosted();
  if (walk_lays_out) return true;
  return page->Reflow(true, false, false) != REBUILD_INTERRUPTED;
}

void DocumentViewPaintListener::Paint(const PixelRect& rect, PortPainter* painter, ViewNode*,
                                      int32_t offset_x, int32_t offset_y) {
  if (DocumentView* view = manager_ ? manager_->GetDocumentView() : nullptr)
    view->PaintThroughNode(rect, painter, offset_x, offset_y);
}

void DocumentViewScrollListener::OnViewScrolled(DocumentView* view, int32_t, int32_t, bool) {
  PageDocument* page = manager_ ? manager_->CurrentPage() : nullptr;
  if (!page || !view || page->GetDocumentView() != view) return;
  int32_t x = 0, y = 0;
  view->GetViewPosition(&x, &y);
  // The page moving the view has set its own words first: nothing moves
  // twice.
  if (page->ScrollX() != x) page->SetScrollX(x, false, 0);
  if (page->ScrollY() != y) page->SetScrollY(y, false, 0);
}

bool DocumentViewScrollListener::ScrollVerticallyTo(int32_t y) noexcept {
  DocumentView* view = manager_ ? manager_->GetDocumentView() : nullptr;
  if (!view) return false;
  int32_t x = 0, now_y = 0;
  view->GetViewPosition(&x, &now_y);
  view->ScrollTo(x, y, true, false);
  view->GetViewPosition(&x, &now_y);
  return now_y == y;
}
