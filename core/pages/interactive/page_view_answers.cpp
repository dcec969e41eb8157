// The page's answers to what its document view asks of its interactive
// side.
#include <algorithm>
#include <cstdint>

#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/interactive/element_activation.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_view_input.h"
#include "core/pages/layout/page_interactive_host.h"

namespace {

// Null both when the page has no interactive host and when the host has no document yet, so
// callers test one pointer.
InteractiveDocument* InteractiveOf(const PageDocument* page) {
  PageInteractiveHost* host = page->GetInteractive();
  return host ? host->Document() : nullptr;
}

// The top page of the window when it is a frameset holding this page.
PageDocument* FramesetTop(PageDocument* page) {
  // A page that is itself the window's top document gets null here, even when it is a frameset, so
  // it never counts as a frame of its own.
  PageDocument* top = PageDocument::FromDocument(page->GetTopDocument());
  return top && top != page && top->GetFramesetRoot() ? top : nullptr;
}

}  // namespace

void PageDocument::UpdateHoverAt(int32_t x, int32_t y) {
  // A frameset is treated as having no interactive document, so the hover is refreshed only on
  // pages with content of their own.
  InteractiveDocument* interactive = GetFramesetRoot() ? nullptr : InteractiveOf(this);
  if (!interactive) return;
  // The same document point the view's pointer entries give.
  const ViewPoint at = ViewToDocument(ViewPoint{x, y});
  interactive->RefreshHover(at.x, at.y, false);
}

// The view point is scaled to document units first and the scroll offset is added after, so the
// offset is taken in document units. Without a view the point is used unscaled.
ViewPoint PageDocument::ViewToDocument(const ViewPoint& point) {
  DocumentView* view = GetDocumentView();
  // The sum is made in 64 bits, as a scaled coordinate near the int32 limit plus the scroll offset
  // could overflow 32 bits; it is narrowed only by the clamp at the end.
  const int64_t x = int64_t{view ? view->ScaleToDoc(point.x) : point.x} + ScrollX();
  const int64_t y = int64_t{view ? view->ScaleToDoc(point.y) : point.y} + ScrollY();
  return ViewPoint{ClampToInt32(x), ClampToInt32(y)};
}

void PageDocument::SendFocusEvent() {
  if (!focus_guard_) (void)SendDocumentEvent(ACTIVATION_EVENT_FOCUS, 0);
}

void PageDocument::BecomeActiveFrame() {
  // A page that is already active stops here, which spares the top view a full repaint on each
  // repeated call.
  if (IsActiveFrameOfTop()) return;
  if (PageDocument* top = FramesetTop(this)) {
    // When no frame of the tree shows this page, the active frame stays as it was and nothing is
    // repainted.
    if (ActivateFrameOfDocument(top->GetFramesetRoot(), top, this)) {
      // The frames' active mark moves with it.
      if (DocumentView* view = top->GetDocumentView()) view->InvalidateAll();
    }
  }
}

bool PageDocument::IsActiveFrameOfTop() {
  PageDocument* top = FramesetTop(this);
  FrameNode* active = top ? top->GetActiveFrameNode() : nullptr;
  return active && active->GetPageDocument() == this;
}

bool PageDocument::HasActiveElement() {
  InteractiveDocument* interactive = InteractiveOf(this);
  return interactive && interactive->pressedElement;
}

void PageDocument::ClearPressedElement() {
  if (InteractiveDocument* interactive = InteractiveOf(this))
    interactive->SetActiveElement(nullptr);
}
