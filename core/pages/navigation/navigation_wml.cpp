// The navigation manager as the WML decks it shows see it: the shown deck,
// its history and its pending load, and its selects' chosen options.
#include <climits>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/list_field_value.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/reflow/page_tree_layout.h"
#include "core/xml/xml_ns_registry.h"

namespace {

MarkupNode* SelectOf(const MarkupNode* option) noexcept {
  for (MarkupNode* up = option->ParentNode(); up; up = up->ParentNode())
    if (up->IsType(HTML_ELEMENT_SELECT, XML_NS_TYPE_HTML)) return up;
  return nullptr;
}

}  // namespace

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

// A single-choice select with nothing chosen shows its first option as
// chosen, and a deck reads it so.
bool NavigationManager::WmlOptions::IsSelected(const MarkupNode* option) {
  if (!option) return false;
  MarkupNode* select = SelectOf(option);
  if (ListFieldValue* value = ListFieldValue::Of(select))
    return value->IsOptionShownSelected(select, option);
  return ListFieldValue::IsOptionSelected(option);
}

// Through the select's value where it has one: choosing in a single-choice
// select unchooses the others and a shown list follows.
Status NavigationManager::WmlOptions::SetSelected(MarkupNode* option, bool selected) {
  if (!option) return STATUS_OK;
  MarkupNode* select = SelectOf(option);
  ListFieldValue* value = ListFieldValue::Of(select);
  if (!value) return ListFieldValue::SetOptionSelected(option, selected);
  const Status status =
      value->SelectIndex(select, ListFieldValue::CountOptions(select, option), selected);
  return status == STATUS_NO_MEMORY ? status : STATUS_OK;
}
