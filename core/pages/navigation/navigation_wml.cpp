// The navigation manager as the WML decks it shows see it: the shown deck,
// its history and its pending load.
#include <climits>

#include "core/doctree/document/markup_document.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/reflow/page_tree_layout.h"

MarkupDocState* NavigationManager::WmlSide::CurrentDocumentState() {
  PageDocument* page = manager_->CurrentPage();
  MarkupDocument* document = page ? page->GetMarkupDocument() : nullptr;
  return document ? document->State() : nullptr;
}

PageDocumentView* NavigationManager::WmlSide::CurrentView() {
  PageDocument* page = manager_->CurrentPage();
  PageTreeLayout* layout = page ? page->GetLayoutHost() : nullptr;
  return layout ? layout->TreeView() : nullptr;
}

const UrlHandle* NavigationManager::WmlSide::CurrentUrl() {
  if (PageDocument* page = manager_->CurrentPage()) return &page->GetUrl();
  const UrlHandle& url = manager_->GetCurrentUrl();
  return url.IsEmpty() ? nullptr : &url;
}

UrlHandle NavigationManager::WmlSide::PreviousUrl() {
  HistoryEntry* current = manager_->GetCurrentEntry();
  HistoryEntry* previous = current ? current->PreviousEntry() : nullptr;
  return previous ? previous->GetUrl() : UrlHandle();
}

Status NavigationManager::WmlSide::SetPendingLoad(const UrlHandle& url, bool user_initiated) {
  const UrlHandle* current = CurrentUrl();
  return manager_->SetPendingOpen(url, current ? *current : UrlHandle(), false, user_initiated);
}

void NavigationManager::WmlSide::AccessRefused() {
  const UrlHandle* current = CurrentUrl();
  manager_->ReportError(manager_->AddConsoleEntry(current ? *current : UrlHandle(), 0,
                                                  "Access to the card was refused"));
}

void NavigationManager::WmlSide::ClearHistoryBehind() {
  HistoryEntry* current = manager_->GetCurrentEntry();
  if (current) manager_->RemoveEntries(INT32_MIN, current->GetPosition() - 1);
}

Status NavigationManager::WmlSide::RaiseErrorStatus(Status status) {
  manager_->ReportError(status);
  return status;
}
