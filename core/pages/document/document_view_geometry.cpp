#include "core/pages/document/document_view_geometry.h"

#include "core/display/view/document_view.h"
#include "core/pages/document/base_document.h"
#include "core/pages/document/page_document.h"

int32_t DocumentViewGeometry::ScrollingMode() { return view_->GetScrollingMode(); }

bool DocumentViewGeometry::HasViewNode() { return view_->GetViewNode() != nullptr; }

void DocumentViewGeometry::GetPosition(int32_t* x, int32_t* y) { view_->GetViewPosition(x, y); }

void DocumentViewGeometry::SetContentSizeAndScroll(int32_t width, int32_t height,
                                                   int32_t negative_overflow, int32_t x, int32_t y,
                                                   bool scroll) {
  view_->SetContentSizeAndScroll(width, height, negative_overflow, x, y, scroll, false);
  // Kept inside the content, the view may stop short of the position.
  if (scroll) FollowView();
}

void DocumentViewGeometry::SetContentSize(int32_t width, int32_t height,
                                          int32_t negative_overflow) {
  view_->SetContentSize(width, height, negative_overflow);
}

void DocumentViewGeometry::UpdateScrollbars() { view_->UpdateScrollbars(false); }

void DocumentViewGeometry::UpdateLayoutSize() { view_->UpdateLayoutSize(); }

void DocumentViewGeometry::RestorePagePosition() {
  const bool pending = view_->IsScrollRestorePending();
  view_->RestorePagePosition();
  if (pending) FollowView();
}

void DocumentViewGeometry::SetPendingScrollRestore(int32_t x, int32_t y) {
  view_->SetPendingScroll(x, y);
  view_->InvalidateScrollbars();
}

void DocumentViewGeometry::DrawActiveFrameBorder() { view_->DrawActiveFrameBorder(); }

void DocumentViewGeometry::ApplyPendingScroll() {
  if (!view_->IsScrollRestorePending()) return;
  view_->ApplyPendingScroll();
  FollowView();
}

void DocumentViewGeometry::FollowView() {
  int32_t x = 0, y = 0;
  view_->GetViewPosition(&x, &y);
  document_->FollowViewPosition(x, y);
}

Status PageDocument::AttachView(DocumentView* view) {
  if (!view) return STATUS_OK;
  Own<DocumentViewGeometry> geometry = MakeOwn<DocumentViewGeometry>(this, view);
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
  const bool scroll = x != ScrollX() || y != ScrollY();
  if (view_geometry_->ScrollingMode() != 0) {
    view_geometry_->SetContentSizeAndScroll(GetDocumentWidth(), GetDocumentHeight(),
                                            GetNegativeOverflow(), ScrollX(), ScrollY(), scroll);
  } else if (view_geometry_->HasViewNode()) {
    view_geometry_->SetContentSize(GetDocumentWidth(), GetDocumentHeight(), GetNegativeOverflow());
    view_geometry_->UpdateScrollbars();
    view_geometry_->UpdateLayoutSize();
  } else {
    return;
  }
  view_geometry_->RestorePagePosition();
}

void PageDocument::ApplyPendingScroll() {
  if (owned_view_geometry_ && view_geometry_ == owned_view_geometry_.get() && IsShown())
    owned_view_geometry_->ApplyPendingScroll();
}
