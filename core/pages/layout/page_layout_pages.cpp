#include "core/pages/layout/page_layout_pages.h"

#include <algorithm>
#include <cstdint>

#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/layout/reflow/block_reports.h"
#include "core/pages/display/page_record.h"
#include "core/pages/document/page_document.h"

namespace {

bool Holds(const PageRecord* page, int64_t y) noexcept {
  return page->Top() <= y && y < int64_t{page->Top()} + page->Height();
}

}  // namespace

int32_t PageLayoutPages::TranslationY() noexcept {
  int32_t x = 0, y = 0;
  if (translation_) translation_->GetViewTranslation(&x, &y);
  return y;
}

int32_t PageLayoutPages::GetCurrentPageTop() noexcept {
  PageRecord* page = page_->GetCurrentPage();
  return page ? ClampToInt32(int64_t{page->Top()} - TranslationY()) : 0;
}

int32_t PageLayoutPages::GetCurrentPageBottom() noexcept {
  PageRecord* page = page_->GetCurrentPage();
  if (!page) return INT32_MAX;
  return ClampToInt32(int64_t{page->Top()} + page->Height() - TranslationY());
}

bool PageLayoutPages::CloseCurrentPage(int32_t y) noexcept {
  PageRecord* page = page_->GetCurrentPage();
  if (!page) return false;
  if (page->BottomLimit() == PAGE_OPEN) {
    const int64_t at = int64_t{y} + TranslationY();
    DocumentView* view = page_->GetDocumentView();
    const int64_t least = view ? view->GetVisibleHeight() : 0;
    // The limit is the last row the page keeps, and the page holds every
    // row down to it: the next page starts at y itself, so a line moved
    // there starts on that page's top and no row lies on two pages.
    const int64_t height = std::max(at - page->Top(), least);
    page->SetBottomLimit(ClampToInt32(height - 1));
    page->SetHeight(ClampToInt32(height));
  }
  // The next page starts where the current one now ends. A page after it
  // that starts elsewhere was cut by an earlier pass: a fresh one goes
  // between, so the pages still follow each other from here. The list
  // refuses a page that would start no lower.
  PageRecord* next = page->NextPage();
  if (!next || int64_t{next->Top()} != int64_t{page->Top()} + page->Height())
    next = page_->AppendPage(page);
  if (!next) return false;
  page_->SetCurrentPage(next);
  return true;
}

bool PageLayoutPages::SetCurrentPageAt(int32_t y) noexcept {
  const int64_t at = int64_t{y} + TranslationY();
  PageRecord* page = page_->GetCurrentPage();
  if (page && Holds(page, at)) return true;
  page = page_->PageAt(ClampToInt32(at), true);
  if (!page) return false;
  page_->SetCurrentPage(page);
  return true;
}

int32_t PageLayoutPages::GetCurrentPageNumber() noexcept {
  PageRecord* page = page_->GetCurrentPage();
  return page ? page_->GetPageNumber(page) : 0;
}
