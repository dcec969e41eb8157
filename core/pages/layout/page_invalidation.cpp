/*
 * Sums a layout pass's block translations into one offset and forwards changed rectangles to the
 * page's view, for as long as a Scope keeps it installed.
 */
#include "core/pages/layout/page_invalidation.h"

#include <algorithm>

#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/pages/document/page_document.h"

void PageInvalidation::GetViewTranslation(int32_t* x, int32_t* y) {
  *x = ClampToInt32(x_);
  *y = ClampToInt32(y_);
}

void PageInvalidation::GetScrollPosition(int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
  if (DocumentView* view = page_->GetDocumentView()) view->GetViewPosition(x, y);
}

void PageInvalidation::Invalidate(const BoxRect& rect, int32_t /*flag*/) {
  DocumentView* view = page_->GetDocumentView();
  if (!view || rect.width == 0 || rect.height <= 0) return;
  // The view keeps only what it shows of it.
  view->Invalidate(rect.x, rect.y, rect.width, rect.height, true);
}

// The 64-bit sums are clamped only when read, so two moves of 2000000000 and one back still leave
// exactly 2000000000.
void PageInvalidation::Translate(int32_t dx, int32_t dy) {
  x_ += dx;
  y_ += dy;
}

PageInvalidation::Scope::Scope(PageInvalidation* target) noexcept
    : before_(InvalidationTarget::Current()) {
  // Every pass starts at the document's origin.
  target->x_ = 0;
  target->y_ = 0;
  InvalidationTarget::Install(target);
}

// Offsets are not restored, so nested scopes must end in reverse order and use different targets.
PageInvalidation::Scope::~Scope() { InvalidationTarget::Install(before_); }
