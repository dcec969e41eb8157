/*
 * Carries requests from plug-in contents to their page, its window and its document view, and
 * carries events and scrolls back to them. Contents find this object through one slot in the
 * global plug-in services, so the calls here that reach into contents first open a Scope, which
 * fills the slot and restores its previous holder on the way out. URLs arrive as names: each is
 * turned into a handle, asked, and dropped. Two pieces of state must stay paired: the window count
 * follows successful creates and destroys, and the registration with the view ends when the last
 * scroll listener leaves.
 */
#include "core/pages/layout/page_plugin_host.h"

#include <algorithm>
#include <climits>

#include "core/base/time/current_time.h"
#include "core/display/view/document_view.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/content/box_content.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/pages/document/page_document.h"
#include "core/pages/document/url_host_source.h"
#include "core/pages/loading/background_sound.h"
#include "core/pages/windows/browser_window.h"
#include "core/port/native_child_window.h"
#include "core/prefs/host/host_pref_reads.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/cache/disk_cache_module.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// "Plugins" (display) and "Scripting" (script).
constexpr int32_t DISPLAY_PLUGINS_PREF = 15;
constexpr int32_t SCRIPT_SCRIPTING_PREF = 3;
// The window type that never runs plug-ins.
constexpr int32_t WINDOW_TYPE_WITHOUT_PLUGINS = 9;

// Callers subtract in 64 bits and clamp here, so an extreme coordinate sticks at the limit instead
// of wrapping: -2147483648 less 10 stays -2147483648.
int32_t Clamp32(int64_t v) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Null stands for no element, no box, no content, or content of another kind, so callers need a
// single test. The downcast is valid only because IsPlugin() is asked first.
PluginContent* PluginContentOf(const MarkupNode* element) noexcept {
  LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
  BoxContent* content = box ? box->GetContent() : nullptr;
  return content && content->IsPlugin() ? static_cast<PluginContent*>(content) : nullptr;
}

// An empty handle gives a null name and still succeeds, so callers can pass on whatever handle
// they hold without testing it.
Status CopyName(const UrlHandle& url, UniString* out) noexcept {
  if (url.IsEmpty()) {
    (void)out->Set(nullptr);
    return STATUS_OK;
  }
  return url.CopyUniStringAttribute(URL_USTR_ABSOLUTE, out);
}

// The URL of an absolute name; empty for an empty name.
Status UrlOf(std::u16string_view name, UrlHandle* out) noexcept {
  if (name.empty()) return STATUS_OK;
  UrlModule* urls = UrlModule::Current();
  if (!urls) return STATUS_OK;
  const Status made = urls->Facade()->GetUrl(out, name);
  // Only running out of memory counts as an error. For any other failure the status is still OK,
  // so callers must test the handle with IsEmpty() before using it.
  return made == STATUS_NO_MEMORY ? made : STATUS_OK;
}

}  // namespace

// Leaving the view's listener list comes first, since the view would otherwise keep calling an
// object that is gone. The global slot is then cleared for the same reason.
PagePluginHost::~PagePluginHost() {
  StopListening();
  Uninstall();
}

void PagePluginHost::Install() noexcept {
  PluginServices services = GetPluginServices();
  services.document = this;
  SetPluginServices(services);
}

void PagePluginHost::Uninstall() noexcept {
  // Another page's host may have filled the slot since. Without this test, the end of one page
  // would take the host away from the contents of another.
  if (!IsInstalled()) return;
  PluginServices services = GetPluginServices();
  services.document = nullptr;
  SetPluginServices(services);
}

bool PagePluginHost::IsInstalled() const noexcept { return GetPluginServices().document == this; }

// The previous holder is read in the initializer, before Install() overwrites the slot. Scopes
// therefore nest: one opened for page B inside one for page A gives the slot back to A.
PagePluginHost::Scope::Scope(PagePluginHost* host) noexcept
    : before_(GetPluginServices().document) {
  host->Install();
}

PagePluginHost::Scope::~Scope() {
  // The services are read afresh instead of being kept from the constructor, so that a change made
  // to another service during the scope survives it.
  PluginServices services = GetPluginServices();
  services.document = before_;
  SetPluginServices(services);
}

void PagePluginHost::HideWindows(MarkupNode* root) noexcept {
  // The count is tested before the walk, so a page without plug-in windows does not pay for a
  // visit to every node.
  if (windows_ == 0 || !root) return;
  Scope scope(this);
  for (TreeNode* at = root; at; at = at->Next()) {
    if (PluginContent* content = PluginContentOf(static_cast<MarkupNode*>(at)))
      content->HideWindow();
  }
}

void PagePluginHost::HideWindow(MarkupNode* element) noexcept {
  PluginContent* content = windows_ > 0 ? PluginContentOf(element) : nullptr;
  if (!content) return;
  Scope scope(this);
  content->HideWindow();
}

// An element without plug-in content is no error: the event is dropped and the status is OK.
Status PagePluginHost::SendEvent(MarkupNode* element, int32_t type, int32_t x, int32_t y,
                                 uint32_t buttons, uint32_t modifiers) noexcept {
  PluginContent* content = PluginContentOf(element);
  if (!content) return STATUS_OK;
  Scope scope(this);
  // Only the low eight modifier bits reach the content: 0x104 arrives as 0x04. The buttons pass
  // through whole.
  return content->HandleEvent(type, x, y, static_cast<int32_t>(buttons),
                              static_cast<int32_t>(modifiers & 0xFF));
}

DocumentView* PagePluginHost::View() const noexcept { return page_->GetDocumentView(); }

// With a translation of 100, a box at x 120 is drawn at x 20; its size does not change. Without a
// view the box comes back as it is.
PluginBox PagePluginHost::Local(const PluginBox& box) const noexcept {
  DocumentView* view = View();
  if (!view) return box;
  return {Clamp32(int64_t{box.x} - view->GetTranslationX()),
          Clamp32(int64_t{box.y} - view->GetTranslationY()), box.width, box.height};
}

// A missing preference group means enabled. Otherwise the value is looked up for the host of the
// page's URL, so sites can differ, and any nonzero number means on.
bool PagePluginHost::PluginsEnabled() {
  const PrefGroup* group = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  if (!group) return true;
  UrlHostSource host(page_->GetUrl());
  return ReadHostIntegerPref(group, DISPLAY_PLUGINS_PREF, &host) != 0;
}

bool PagePluginHost::ScriptingEnabled() {
  const PrefGroup* group = CurrentPrefGroup(PREF_GROUP_SCRIPT);
  if (!group) return true;
  UrlHostSource host(page_->GetUrl());
  return ReadHostIntegerPref(group, SCRIPT_SCRIPTING_PREF, &host) != 0;
}

bool PagePluginHost::WindowBarsPlugins() {
  BrowserWindow* window = page_->GetWindow();
  // A page that has no window is not barred.
  return window && window->GetType() == WINDOW_TYPE_WITHOUT_PLUGINS;
}

bool PagePluginHost::IsBeingDiscarded() { return page_->IsBeingDiscarded(); }

bool PagePluginHost::IsFullPagePluginDocument() { return page_->IsPluginContentPage(); }

bool PagePluginHost::BackgroundSoundsEnabled() { return BackgroundSoundsAllowed(page_->GetUrl()); }

Status PagePluginHost::ResolveUrl(std::u16string_view text, UniString* out) {
  UrlModule* urls = UrlModule::Current();
  MarkupDocument* markup = page_->GetMarkupDocument();
  if (!urls) return out->Set(text.data(), static_cast<int>(text.size()));
  // The markup document's base URL wins when there is a document, since it may differ from the
  // page's own URL. GetBaseUrl() makes the same choice, so the two agree on what a relative name
  // means.
  const UrlHandle& base = markup ? markup->State()->GetBaseUrl() : page_->GetUrl();
  UrlHandle resolved;
  // With no base to resolve against, the text is parsed as a complete URL.
  const Status made = base.IsEmpty() ? urls->Facade()->GetUrl(&resolved, text)
                                     : urls->Facade()->GetUrlRelative(&resolved, base, text, false);
  if (made == STATUS_NO_MEMORY) return made;
  // Text that gives no URL is handed back unchanged with an OK status, so the caller cannot take
  // success as proof that the name was resolved.
  if (resolved.IsEmpty()) return out->Set(text.data(), static_cast<int>(text.size()));
  return CopyName(resolved, out);
}

Status PagePluginHost::GetBaseUrl(UniString* out) {
  MarkupDocument* markup = page_->GetMarkupDocument();
  return CopyName(markup ? markup->State()->GetBaseUrl() : page_->GetUrl(), out);
}

Status PagePluginHost::GetDataUrl(MarkupNode* element, UniString* out) {
  (void)out->Set(nullptr);
  MarkupDocument* markup = page_->GetMarkupDocument();
  if (!element || !markup) return STATUS_OK;
  int32_t code = 0;
  // An embed names its data in src and an object in data. Any other element, even one with a src,
  // gets the cleared answer.
  if (element->IsType(HTML_ELEMENT_EMBED, XML_NS_TYPE_HTML)) {
    code = HTML_ATTRIBUTE_SRC;
  } else if (element->IsType(HTML_ELEMENT_OBJECT, XML_NS_TYPE_HTML)) {
    code = HTML_ATTRIBUTE_DATA;
  } else {
    return STATUS_OK;
  }
  // Absence is ruled out here so that a null result from the lookup below can be read as a lack of
  // memory and nothing else.
  if (!element->HasAttribute(code, XML_NS_INDEX_HTML, false)) return STATUS_OK;
  const UrlHandle* url =
      element->GetResolvedUrlAttribute(code, XML_NS_INDEX_HTML, false, markup->State());
  if (!url) return STATUS_NO_MEMORY;
  return CopyName(*url, out);
}

Status PagePluginHost::GetUrlFacts(std::u16string_view name, PluginUrlFacts* out) {
  *out = PluginUrlFacts{};
  UrlHandle url;
  RETURN_IF_ERROR(UrlOf(name, &url));
  // An empty handle leaves the default facts set above, with an OK status.
  if (url.IsEmpty()) return STATUS_OK;
  out->load_state = url.GetIntAttribute(URL_INT_LOAD_STATE);
  out->content_type = url.GetIntAttribute(URL_INT_CONTENT_CODE);
  ByteString type;
  RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_MIME_TYPE, &type));
  // An empty MIME type leaves the field at its default.
  if (type.Length() > 0) RETURN_IF_ERROR(out->mime_type.SetFrom8(type.CStr()));
  return STATUS_OK;
}

Status PagePluginHost::GetFinalTarget(std::u16string_view name, UniString* out) {
  UrlHandle url;
  RETURN_IF_ERROR(UrlOf(name, &url));
  // Here a name without a handle is its own final target, whereas GetUrlFacts() answers the same
  // case with defaults.
  if (url.IsEmpty()) return out->Set(name.data(), static_cast<int>(name.size()));
  return CopyName(url.GetFinalTarget(), out);
}

Status PagePluginHost::MoveToDiskCache(std::u16string_view name, UniString* file) {
  (void)file->Set(nullptr);
  UrlHandle url;
  RETURN_IF_ERROR(UrlOf(name, &url));
  if (url.IsEmpty()) return STATUS_OK;
  const int moved =
      url.MoveToDiskCache(CurrentDiskCache(), static_cast<int64_t>(GetCurrentTimeSeconds()));
  if (moved == CACHE_ERR_NO_MEMORY) return STATUS_NO_MEMORY;
  // A failed move is reported as success with no file name, so the caller has to look at the name
  // to learn whether there is a file. Only a lack of memory comes back as an error.
  if (moved != 0) return STATUS_OK;
  return url.CopyUniStringAttribute(URL_USTR_DATA_FILE, file);
}

void PagePluginHost::RemoveInlineLoad(MarkupNode* element) {
  MarkupDocument* markup = page_->GetMarkupDocument();
  if (!element || !markup) return;
  // Unlike GetDataUrl(), this takes src for every element that is not an object, without turning
  // other types away.
  const int32_t code = element->IsType(HTML_ELEMENT_OBJECT, XML_NS_TYPE_HTML) ? HTML_ATTRIBUTE_DATA
                                                                              : HTML_ATTRIBUTE_SRC;
  const UrlHandle* url =
      element->GetResolvedUrlAttribute(code, XML_NS_INDEX_HTML, false, markup->State());
  // The load is identified by URL, element and kind together, so without a resolved URL there is
  // nothing to look for.
  if (url && !url->IsEmpty()) page_->RemoveInlineLoad(*url, element, INLINE_KIND_EMBED);
}

void PagePluginHost::SetStatusMessage(std::u16string_view text) {
  BrowserWindow* window = page_->GetWindow();
  if (!window) return;
  UniString shown;
  // The view of the text need not end in a null character, while the window takes a plain C
  // string, so a copy is made. This method returns nothing, so a lack of memory is raised on the
  // window instead.
  if (shown.Set(text.data(), static_cast<int>(text.size())) != STATUS_OK) {
    window->RaiseErrorStatus(STATUS_NO_MEMORY);
    return;
  }
  const Status status = window->SetStatusMessage(shown.CStr(), 0, nullptr);
  if (status == STATUS_NO_MEMORY) window->RaiseErrorStatus(status);
}

bool PagePluginHost::HasView() { return View() != nullptr; }

int32_t PagePluginHost::ToScreen(int32_t value) {
  DocumentView* view = View();
  return view ? view->ScaleToScreen(value) : value;
}

void PagePluginHost::GetScrollPosition(int32_t* x, int32_t* y) {
  // The view's position is preferred; the offsets held by the page stand in while there is no
  // view.
  if (DocumentView* view = View()) {
    view->GetViewPosition(x, y);
    return;
  }
  *x = page_->ScrollX();
  *y = page_->ScrollY();
}

int32_t PagePluginHost::CreatePluginWindow(NativeChildWindow** out, int32_t x, int32_t y,
                                           int32_t width, int32_t height, bool windowless) {
  DocumentView* view = View();
  if (!view) return -1;
  const int32_t made = view->CreatePluginWindow(out, x, y, width, height, 0, windowless);
  // Only a result of 0 is counted. Counting failures would leave the number above zero with no
  // window, and HideWindows() would walk the tree for nothing.
  if (made == 0) ++windows_;
  return made;
}

void PagePluginHost::ShowPluginWindow(NativeChildWindow* window, bool show) {
  if (DocumentView* view = View()) (void)view->ShowPluginWindow(window, show);
}

void PagePluginHost::MovePluginWindow(NativeChildWindow* window, int32_t x, int32_t y,
                                      int32_t width, int32_t height, bool set_position) {
  if (DocumentView* view = View())
    view->MovePluginWindow(window, x, y, width, height, set_position, true);
}

void PagePluginHost::SetPluginWindowDetached(NativeChildWindow* window, bool detached) {
  if (DocumentView* view = View()) view->SetPluginWindowDetached(window, detached ? 1 : 0);
}

void PagePluginHost::DestroyPluginWindow(NativeChildWindow* window) {
  // Null is turned away before the count changes, so destroying a window that was never made does
  // not upset it.
  if (!window) return;
  if (windows_ > 0) --windows_;
  // Exactly one of the two endings runs. The return keeps the delete below for the case without a
  // view.
  if (DocumentView* view = View()) {
    view->DestroyPluginWindow(window);
    return;
  }
  // Without its view the window has no entry left to unlink.
  delete window;
}

void PagePluginHost::AddScrollListener(PluginScrollListener* listener) {
  // A listener added twice would be told of each scroll twice, so a repeat is ignored.
  if (!listener || listeners_.Find(listener) >= 0) return;
  DocumentView* view = View();
  if (!view) return;
  // When the page's view has changed, the old registration ends first, and StopListening() also
  // empties the list of listeners gathered under it. The new view is recorded only once it has
  // accepted this host, so after a failure the next call tries again.
  if (listening_to_ != view) {
    StopListening();
    if (view->AddScrollListener(this) != STATUS_OK) return;
    listening_to_ = view;
  }
  // A listener that could not be kept hears of no scrolls.
  (void)listeners_.Add(listener);
}

void PagePluginHost::RemoveScrollListener(PluginScrollListener* listener) {
  (void)listeners_.RemoveByItem(listener);
  // Dropping the registration with the last listener spares the view from calling a host that has
  // nobody to tell.
  if (listeners_.GetCount() == 0) StopListening();
}

// This may be called repeatedly: the pointer is cleared after use, so a second call does not reach
// the view.
void PagePluginHost::StopListening() noexcept {
  if (listening_to_) listening_to_->RemoveScrollListener(this);
  listening_to_ = nullptr;
  if (listeners_.GetCount() > 0) listeners_.Clear();
}

void PagePluginHost::OnViewScrolled(DocumentView*, int32_t, int32_t, bool) {
  Scope scope(this);
  // The view's arguments are not passed on. Listeners learn only that a scroll happened.
  for (int32_t i = 0; i < listeners_.GetCount(); ++i) listeners_.Get(i)->OnViewScrolled();
}

void PagePluginHost::Invalidate(const PluginBox& box) {
  DocumentView* view = View();
  // A box with no width or height covers nothing and is dropped. The box goes to the view as
  // given, without the translation that ClearRect() and the drawing calls subtract.
  if (view && box.width > 0 && box.height > 0)
    view->Invalidate(box.x, box.y, box.width, box.height, false);
}

void PagePluginHost::ClearRect(const PluginBox& box) {
  const PluginBox at = Local(box);
  if (DocumentView* view = View()) view->ClearRect(PixelRect{at.x, at.y, at.width, at.height});
}

void PagePluginHost::DrawRect(const PluginBox& box) {
  const PluginBox at = Local(box);
  if (DocumentView* view = View()) view->DrawRect(PixelRect{at.x, at.y, at.width, at.height});
}

void PagePluginHost::DrawAltTextBox(const PluginBox& box, std::u16string_view text) {
  const PluginBox at = Local(box);
  // The text travels as a pointer and a length, so it needs no copy and no ending null.
  if (DocumentView* view = View())
    view->DrawAltTextBox(at.x, at.y, at.width, at.height, text.data(),
                         static_cast<int32_t>(text.size()));
}
