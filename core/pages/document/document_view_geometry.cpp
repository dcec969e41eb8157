/*
 * Carries a page's content size and scroll requests to the document view, looked up anew at each
 * call; without a view the calls do nothing or answer zero. UpdateViews drives it from the page:
 * it compares the two positions, hands over the size, then lets a pending restore run. Calls here
 * that may move the view end in FollowView, which copies the view's real position back to the page
 * without scrolling again.
 */
#include "core/pages/document/document_view_geometry.h"

#include "core/display/view/document_view.h"
#include "core/pages/document/base_document.h"
#include "core/pages/document/page_document.h"

DocumentView* DocumentViewGeometry::View() const { return document_->GetDocumentView(); }

int32_t DocumentViewGeometry::ScrollingMode() {
  DocumentView* view = View();
  return view ? view->GetScrollingMode() : 0;
}

bool DocumentViewGeometry::HasViewNode() {
  DocumentView* view = View();
  return view && view->GetViewNode() != nullptr;
}

void DocumentViewGeometry::GetPosition(int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (DocumentView* view = View()) view->GetViewPosition(x, y);
}

void DocumentViewGeometry::SetContentSizeAndScroll(int32_t width, int32_t height,
                                                   int32_t negative_overflow, int32_t x, int32_t y,
                                                   bool scroll) {
  DocumentView* view = View();
  if (!view) return;
  view->SetContentSizeAndScroll(width, height, negative_overflow, x, y, scroll, false);
  // Kept inside the content, the view may stop short of the position.
  if (scroll) FollowView(view);
}

void DocumentViewGeometry::SetContentSize(int32_t width, int32_t height,
                                          int32_t negative_overflow) {
  if (DocumentView* view = View()) view->SetContentSize(width, height, negative_overflow);
}

void DocumentViewGeometry::UpdateScrollbars() {
  if (DocumentView* view = View()) view->UpdateScrollbars(false);
}

void DocumentViewGeometry::UpdateLayoutSize() {
  if (DocumentView* view = View()) view->UpdateLayoutSize();
}

void DocumentViewGeometry::RestorePagePosition() {
  DocumentView* view = View();
  // With nothing pending the view does not move, so the page's position needs no update either.
  if (!view || !view->IsScrollRestorePending()) return;
  view->RestorePagePosition();
  FollowView(view);
}

void DocumentViewGeometry::SetPendingScrollRestore(int32_t x, int32_t y) {
  DocumentView* view = View();
  if (!view) return;
  view->SetPendingScroll(x, y);
  view->InvalidateScrollbars();
}

void DocumentViewGeometry::DrawActiveFrameBorder() {
  if (DocumentView* view = View()) view->DrawActiveFrameBorder();
}

void DocumentViewGeometry::ApplyPendingScroll() {
  DocumentView* view = View();
  if (!view || !view->IsScrollRestorePending()) return;
  view->ApplyPendingScroll();
  FollowView(view);
}

void DocumentViewGeometry::FollowView(DocumentView* view) {
  int32_t x = 0, y = 0;
  view->GetViewPosition(&x, &y);
  document_->FollowViewPosition(x, y);
}

Status PageDocument::AttachView() {
  // A second call keeps the geometry already made, so pointers to it stay valid.
  if (owned_view_geometry_) return STATUS_OK;
  Own<DocumentViewGeometry> geometry = MakeOwn<DocumentViewGeometry>(this);
  if (!geometry) return STATUS_NO_MEMORY;
  owned_view_geometry_ = std::move(geometry);
  view_geometry_ = owned_view_geometry_.get();
  return STATUS_OK;
}

void PageDocument::UpdateViews() {
  // A hidden page's view shows another page; a frameset's frames have views
  // of their own.
  if (!view_geometry_ || !IsShown() || frameset_root_) return;
  int32_t x = 0, y = 0;
  view_geometry_->GetPosition(&x, &y);
  // The page's position wins over the view's: with the page at y 300 and the view at 0, scroll is
  // true and the view is sent to 300. When both agree, only the size is passed on.
  const bool scroll = x != ScrollX() || y != ScrollY();
  if (view_geometry_->ScrollingMode() != 0) {
    view_geometry_->SetContentSizeAndScroll(GetDocumentWidth(), GetDocumentHeight(),
                                            GetNegativeOverflow(), ScrollX(), ScrollY(), scroll);
  } else if (view_geometry_->HasViewNode()) {
    view_geometry_->SetContentSize(GetDocumentWidth(), GetDocumentHeight(), GetNegativeOverflow());
    view_geometry_->UpdateScrollbars();
    view_geometry_->UpdateLayoutSize();
  } else {
    // The view can take no size yet, so a pending restore is left pending for a later call.
    return;
  }
  view_geometry_->RestorePagePosition();
}

void PageDocument::ApplyPendingScroll() {
  // view_geometry_ may point to another implementation, and ApplyPendingScroll is not part of the
  // PageViewGeometry interface, so only the page's own geometry is asked.
  if (owned_view_geometry_ && view_geometry_ == owned_view_geometry_.get() && IsShown())
    owned_view_geometry_->ApplyPendingScroll();
}
