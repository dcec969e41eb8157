// The page list of paged media: pages added below each other as layout
// reaches them, reset to the first when paging starts again.
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/display/view/document_view.h"
#include "core/pages/display/page_record.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"

namespace {

int32_t PageHeightOf(PageDocument* owner) {
  DocumentView* view = owner->GetDocumentView();
  return view ? view->GetLayoutHeight() : owner->GetViewHeight();
}

}  // namespace

PageRecord* PageDocument::AppendPage(PageRecord* after) {
  PageDocument* owner = GetViewOwnerDocument();
  ListHead* list = &owner->page_list_;
  if (list->Count() >= PAGE_LIST_CAP) return nullptr;
  const int64_t top = after ? int64_t{after->Top()} + after->Height() : 0;
  // A page that starts no further down would let a walk for a position
  // add pages without end.
  if (after && (top <= after->Top() || top > INT32_MAX)) return nullptr;
  Own<PageRecord> page = MakeOwn<PageRecord>(static_cast<int32_t>(top), PageHeightOf(owner));
  if (!page) return nullptr;
  PageRecord* made = page.release();
  if (after)
    made->InsertAfter(after);
  else
    made->AppendTo(list);
  return made;
}

bool PageDocument::ResetPages() {
  PageDocument* owner = GetViewOwnerDocument();
  ListHead* list = &owner->page_list_;
  if (!owner->current_page_ || list->IsEmpty()) {
    PageRecord* first = AppendPage(nullptr);
    if (!first) return false;
    owner->current_page_ = first;
    return true;
  }
  while (list->Last() != list->First()) delete list->Last();
  auto* first = static_cast<PageRecord*>(list->First());
  first->SetHeight(PageHeightOf(owner));
  first->SetBottomLimit(PAGE_OPEN);
  owner->current_page_ = first;
  return true;
}

PageRecord* PageDocument::PageAt(int32_t y, bool create) {
  ListHead* list = GetPageList();
  for (ListItem* item = list->First(); item; item = item->Next()) {
    auto* page = static_cast<PageRecord*>(item);
    if (int64_t{page->Top()} + page->Height() > y) return page;
  }
  if (!create) return nullptr;
  auto* last = static_cast<PageRecord*>(list->Last());
  // Each new page starts lower than the last, and the list has a cap.
  for (;;) {
    PageRecord* page = AppendPage(last);
    if (!page) return nullptr;
    if (page->Top() > y) return last;
    if (int64_t{page->Top()} + page->Height() > y) return page;
    last = page;
  }
}

int32_t PageDocument::GetPageCount() {
  if (frameset_root_) return frameset_root_->CountPages();
  return GetPageList()->Count();
}

int32_t PageDocument::GetPageNumber(const PageRecord* page) {
  int32_t number = 1;
  for (ListItem* item = GetPageList()->First(); item && item != page; item = item->Next()) ++number;
  return number;
}
