/*
 * Answers a page's load questions by passing them to its navigation manager and, through that, to
 * the window and the history entries. The manager is fetched from the page anew in the calls that
 * need it, so nothing here goes stale when the page changes hands. Without a manager these calls
 * do nothing or give a neutral answer such as null, false, zero or the idle phase. StartIconLoad
 * needs no manager, as it uses the page's own inline work.
 */
#include "core/pages/completion/manager_load_services.h"

#include <algorithm>
#include <limits>

#include "core/base/messages/message_listener.h"
#include "core/pages/document/page_document.h"
#include "core/pages/loading/page_inline_loads.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/window_control.h"

namespace {

// Searches from the first entry, so the earliest one wins when several hold the page.
HistoryEntry* EntryHolding(NavigationManager* manager, const PageDocument* page) {
  for (HistoryEntry* e = manager ? manager->FirstEntry() : nullptr; e; e = e->NextEntry())
    if (e->GetDocument() == page) return e;
  return nullptr;
}

}  // namespace

Status ManagerLoadServices::ScheduleRefresh(const UrlHandle& url, uint32_t delay_ms) {
  NavigationManager* manager = page_->GetNavigationManager();
  if (!manager || url.IsEmpty()) return STATUS_OK;
  // The manager takes a signed delay: 3,000,000,000 ms would turn negative in the cast, so it is
  // cut to 2,147,483,647.
  const uint32_t delay = std::min<uint32_t>(delay_ms, std::numeric_limits<int32_t>::max());
  manager->ScheduleRefresh(reinterpret_cast<MessageParam>(url.Record()),
                           static_cast<int32_t>(delay));
  return STATUS_OK;
}

void ManagerLoadServices::CancelRefresh() {
  if (NavigationManager* manager = page_->GetNavigationManager()) manager->ScheduleRefresh(0, 0);
}

UrlHandle ManagerLoadServices::GetLoadingUrl() {
  NavigationManager* manager = page_->GetNavigationManager();
  return manager ? manager->GetLoadingUrl() : UrlHandle();
}

void ManagerLoadServices::SetLoadingUrl(const UrlHandle& url) {
  if (NavigationManager* manager = page_->GetNavigationManager()) manager->SetLoadingUrl(url);
}

int32_t ManagerLoadServices::GetLoadPhase() {
  NavigationManager* manager = page_->GetNavigationManager();
  return manager ? manager->GetLoadPhase() : LOAD_PHASE_IDLE;
}

bool ManagerLoadServices::SetEntryUrl(PageDocument* page, const UrlHandle& url, bool only_current) {
  NavigationManager* manager = page_->GetNavigationManager();
  HistoryEntry* current = manager ? manager->GetCurrentEntry() : nullptr;
  if (!current) return false;
  // The current entry is preferred, then the later entries, then the earlier ones, and just one is
  // changed. With entry 2 current and the page held by entries 1 and 4, entry 4 gets the URL and
  // entry 1 keeps its old one.
  HistoryEntry* found = current->GetDocument() == page ? current : nullptr;
  if (!found && !only_current) {
    for (HistoryEntry* e = current->NextEntry(); e && !found; e = e->NextEntry())
      if (e->GetDocument() == page) found = e;
    for (HistoryEntry* e = current->PreviousEntry(); e && !found; e = e->PreviousEntry())
      if (e->GetDocument() == page) found = e;
  }
  if (!found) return false;
  found->SetUrl(url);
  return true;
}

int32_t ManagerLoadServices::GetHistoryPosition() {
  NavigationManager* manager = page_->GetNavigationManager();
  BrowserWindow* window = manager ? manager->GetWindow() : nullptr;
  // The window's own count comes first; the entry's position serves a manager that has no window.
  if (window) return window->GetCurrentHistoryPosition();
  HistoryEntry* current = manager ? manager->GetCurrentEntry() : nullptr;
  return current ? current->GetPosition() : 0;
}

void ManagerLoadServices::GetEntryScroll(PageDocument* page, int32_t* x, int32_t* y) {
  *x = 0;
  *y = -1;
  // The values 0 and -1 stay when the current entry does not hold the page, so a y of -1 can be
  // told from a page saved at its top.
  NavigationManager* manager = page_->GetNavigationManager();
  HistoryEntry* current = manager ? manager->GetCurrentEntry() : nullptr;
  if (!current || current->GetDocument() != page) return;
  *x = current->GetSavedScrollX();
  *y = current->GetSavedScrollY();
}

bool ManagerLoadServices::EntryKeeps(PageDocument* page) {
  HistoryEntry* entry = EntryHolding(page_->GetNavigationManager(), page);
  return entry && entry->OwnsDocument();
}

void ManagerLoadServices::DocumentLoaded() {
  if (NavigationManager* manager = page_->GetNavigationManager()) manager->EndLoadingIfDone(false);
}

void ManagerLoadServices::SetAddress(const UniString& address) {
  NavigationManager* manager = page_->GetNavigationManager();
  BrowserWindow* window = manager ? manager->GetWindow() : nullptr;
  WindowControl* control = window ? window->GetWindowControl() : nullptr;
  // A string_view must not be built from a null pointer, so an address without text is passed as
  // an empty string.
  if (control) control->OnUrlChanged(std::u16string_view(address.CStr() ? address.CStr() : u""));
}

void ManagerLoadServices::SetSecurityLevel(int32_t level) {
  NavigationManager* manager = page_->GetNavigationManager();
  if (BrowserWindow* window = manager ? manager->GetWindow() : nullptr)
    window->SetSecurityState(level);
}

Status ManagerLoadServices::StartIconLoad(const UrlHandle& url) {
  const int32_t answer = page_->InlineWork().StartIconLoad(url, page_->GetRootElement());
  // The number is carried over whole, since FinishLoading compares the status value with 3.
  return Status(answer);
}

PageDocument* ManagerLoadServices::CurrentPage() {
  NavigationManager* manager = page_->GetNavigationManager();
  return manager ? manager->CurrentPage() : nullptr;
}
