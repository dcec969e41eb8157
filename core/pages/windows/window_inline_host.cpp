#include "core/pages/windows/window_inline_host.h"

#include "core/base/strings/byte_string.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/seeding/seed_loads.h"
#include "core/pages/document/page_document.h"
#include "core/pages/document/page_object_types.h"
#include "core/pages/forms/page_seed_document.h"
#include "core/pages/mime/mime_handler_list.h"
#include "core/pages/mime/mime_handler_module.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/xml/xml_ns_registry.h"

BrowserWindow* WindowInlineHost::Window() const {
  NavigationManager* manager = page_->GetNavigationManager();
  return manager ? manager->GetWindow() : nullptr;
}

bool WindowInlineHost::IsTopPage() const {
  NavigationManager* manager = page_->GetNavigationManager();
  return manager && !manager->GetFrame();
}

bool WindowInlineHost::IsOffline() {
  BrowserWindow* window = Window();
  return window && window->IsOffline() != OFFLINE_NOT_READ;
}

int32_t WindowInlineHost::OnlineAnswer() {
  BrowserWindow* window = Window();
  const int32_t state = window ? window->GetOfflineState() : OFFLINE_NOT_READ;
  if (state == OFFLINE_DECLINED) return ONLINE_DECLINED;
  return state == OFFLINE_ASKED ? ONLINE_ASKED : ONLINE_NOT_ASKED;
}

void WindowInlineHost::AskToGoOnline() {
  if (BrowserWindow* window = Window())
    window->RaiseErrorStatus(window->AskGoOnline(page_->GetUrl()));
}

bool WindowInlineHost::WasRequestedThisLoad(const UrlHandle& url) {
  BrowserWindow* window = Window();
  return window && window->WasSeenInLoad(url);
}

void WindowInlineHost::RecordRequested(const UrlHandle& url) {
  if (BrowserWindow* window = Window()) window->RaiseErrorStatus(window->MarkSeenInLoad(url));
}

void WindowInlineHost::SetSecurityState(int32_t level, const UniString* text) {
  // Frames count too: the window shows the lowest level of everything.
  if (BrowserWindow* window = Window())
    window->SetSecurityState(level, 0, text ? text->CStr() : nullptr);
}

void WindowInlineHost::SetLoadingRuns() {
  BrowserWindow* window = Window();
  NavigationManager* manager = page_->GetNavigationManager();
  // A page in the history loads for nobody; the shown one, frames
  // included, keeps its window's progress going.
  if (!window || !page_->IsShown() || manager->CurrentPage() != page_) return;
  window->StartLoading(false, false);
}

void WindowInlineHost::UpdateProgress(const InlineProgressTotals&) {
  // The window reads the counters of its current page itself.
  if (BrowserWindow* window = Window()) window->UpdateProgress();
}

void WindowInlineHost::UpdateIcon(const UrlHandle& url) {
  BrowserWindow* window = Window();
  if (!window || !IsTopPage()) return;
  NavigationManager* manager = page_->GetNavigationManager();
  // Only the shown page gives the window its icon.
  if (manager->CurrentPage() != page_) return;
  window->RaiseErrorStatus(window->SetFavicon(&url));
}

Status WindowInlineHost::ApplyFormSeed(MarkupNode* element, const UrlHandle& url, bool) {
  PageSeedDocument seeds(page_);
  const Status applied = ApplySeedDataWhenLoaded(&seeds, url, element);
  // Seed data that is no XML, or refused, seeds nothing; only memory fails.
  return applied == STATUS_NO_MEMORY ? applied : STATUS_OK;
}

int32_t WindowInlineHost::ReloadWords() {
  NavigationManager* manager = page_->GetNavigationManager();
  return manager ? manager->InlineReloadWords() : 0;
}

namespace {

// The element's type attribute; null when absent.
const uni_char* TypeAttribute(MarkupNode* element, TextBuffer* buffer) {
  return element ? element->GetAttributeAsString(HTML_ATTRIBUTE_TYPE, XML_NS_INDEX_HTML, false,
                                                 false, buffer)
                 : nullptr;
}

// The type attribute as a header value; false when absent or not ASCII
// (no handler is registered for such a type).
bool DeclaredType(MarkupNode* element, ByteString* type) {
  TextBuffer buffer;
  const uni_char* text = TypeAttribute(element, &buffer);
  if (!text) return false;
  for (const uni_char* c = text; *c; ++c) {
    if (*c > 0x7E) return false;
  }
  return type->SetFrom16(text) == STATUS_OK;
}

}  // namespace

bool WindowInlineHost::HasPluginHandler(MarkupNode* element, const UrlHandle& url) {
  MimeHandlerList* list = MimeHandlerModule::Current();
  ByteString type;
  if (!list || !DeclaredType(element, &type)) return false;
  // The handler of the type given (or of the URL's extension) with its
  // application; else whatever handles any type.
  UniString application;
  int32_t action = MIME_ACTION_NO_HANDLER;
  if (list->DetermineAction(url, &application, &type, true, &action, true) != STATUS_OK)
    return false;
  if (action == MIME_ACTION_SHOW || !application.IsEmpty()) return true;
  return list->FindHandlerFileByMimeType("*", &application) == STATUS_OK && !application.IsEmpty();
}

int32_t WindowInlineHost::ObjectContentCode(MarkupNode* element, int32_t code) {
  TextBuffer buffer;
  const uni_char* type = TypeAttribute(element, &buffer);
  const int32_t known = type ? page_->GetObjectTypes()->HandlerContentCode(type) : -1;
  return known >= 0 ? known : code;
}
