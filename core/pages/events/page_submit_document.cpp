/*
 * Lets form submission, seeding and WML input checks work on a page by forwarding their questions
 * and actions to page_. Page facts are looked up on each call, and a missing markup document,
 * window or script host mostly gives false, null or OK. FireSubmitEvent sends a form's submit
 * event through the page's event services or, without them, straight to the form element, while
 * SubmitWithoutEvent starts a SubmitRequest directly; OpenUrlInTarget passes a URL to the page's
 * FollowLink. LoadSeedData must come before ApplySeedDataWhenLoaded, which reads the seed_url_ it
 * stores.
 */
#include "core/pages/events/page_submit_document.h"

#include <string_view>

#include "core/base/strings/byte_string.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/element_event_host.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/wml/wml_deck_window.h"
#include "core/forms/form_widget_binding.h"
#include "core/forms/seeding/seed_loads.h"
#include "core/forms/submit/submit_request.h"
#include "core/forms/wml/wml_form_document.h"
#include "core/forms/wml/wml_input_mask.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/page_element_events.h"
#include "core/pages/events/page_event_services.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/forms/page_seed_document.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/layout/page_form_controls.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/reflow/page_tree_layout.h"
#include "core/pages/windows/browser_window.h"
#include "core/prefs/input/input_target.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/widgets/base/ui_control.h"
#include "core/xml/xml_ns_registry.h"

MarkupNode* PageSubmitDocument::GetRoot() { return page_->GetRootElement(); }

bool PageSubmitDocument::IsXmlDocument() {
  MarkupDocument* markup = page_->GetMarkupDocument();
  return markup && markup->State()->IsXmlDocument();
}

bool PageSubmitDocument::IsWmlDocument() {
  MarkupDocument* markup = page_->GetMarkupDocument();
  return markup && markup->State()->IsWmlDocument();
}

bool PageSubmitDocument::IsScriptingAllowed() {
  PageScripts* scripts = page_->GetPageScripts();
  return scripts && scripts->IsEnabled();
}

FormPageDocument* PageSubmitDocument::GetPageDocument() { return page_->GetFormDocument(); }

// The page keeps no index of ids: the tree is searched.
MarkupNode* PageSubmitDocument::FindIndexedId(const uni_char*, bool* has_index) {
  *has_index = false;
  // Null here does not say that the id is missing; has_index being false tells the caller to look
  // for itself.
  return nullptr;
}

bool PageSubmitDocument::HasLayoutObject(MarkupNode* element) {
  return element && element->GetLayoutBox();
}

void PageSubmitDocument::HighlightElement(MarkupNode* element) {
  PageInteractiveHost* host = page_->GetInteractive();
  if (host) host->Document()->SetNavigationElement(element, true);
}

bool PageSubmitDocument::HasEventHandler(MarkupNode* element, int32_t event) {
  return page_->NeedsScriptForEvent(element, nullptr, event);
}

Status PageSubmitDocument::ConstructScriptEnvironment() {
  PageScripts* scripts = page_->GetPageScripts();
  // A page without scripts has nothing to construct, which counts as success.
  return scripts ? scripts->Construct() : STATUS_OK;
}

// No scheduler of the page takes tasks of its own.
Status PageSubmitDocument::MakeScriptTask(FormScriptTask*, FormScriptTask** out) {
  *out = nullptr;
  return STATUS_OK;
}

// The event is handed to the page directly and the task is ignored, so queued stays false even
// when handling fails.
Status PageSubmitDocument::SendDomEvent(int32_t event, MarkupNode* target, FormScriptTask*,
                                        bool* queued) {
  *queued = false;
  return HandleFormEvent(event, target);
}

Status PageSubmitDocument::HandleFormEvent(int32_t event, MarkupNode* target) {
  // HandleEvent needs somewhere to put this answer, but it is dropped: callers learn the status
  // alone.
  bool acted = false;
  return page_->HandleEvent(event, target, target, 0, nullptr, &acted);
}

// The context points at reactions_ inside this object, so it must not outlive it. Its state is
// null without a markup document, and its page is null without a layout host.
DocumentContext PageSubmitDocument::GetDocumentContext() {
  DocumentContext context;
  MarkupDocument* markup = page_->GetMarkupDocument();
  context.state = markup ? markup->State() : nullptr;
  // The tree is shown: what leaves it leaves the page's records too.
  PageTreeLayout* layout = page_->GetLayoutHost();
  context.page = layout ? layout->TreeView() : nullptr;
  context.reactions = &reactions_;
  return context;
}

const MarkupDocState* PageSubmitDocument::GetDocState() {
  MarkupDocument* markup = page_->GetMarkupDocument();
  return markup ? markup->State() : nullptr;
}

const char* PageSubmitDocument::GetForcedCharset() {
  BrowserWindow* window = page_->GetWindow();
  // A missing window and an empty encoding both give null, so a caller that gets a string can take
  // it as a real override.
  if (!window || window->GetForcedEncoding().IsEmpty()) return nullptr;
  return window->GetForcedEncoding().CStr();
}

// A javascript URL on a page without event services is dropped and still reported as OK. A null
// target becomes an empty name. The two low flag bits are passed in reverse order: load_flags 1
// gives 0 then 1, load_flags 2 gives 1 then 0.
Status PageSubmitDocument::OpenUrlInTarget(const UrlHandle& url, const uni_char* target,
                                           int32_t load_flags, FormScriptTask*,
                                           FormSubmissionDocument*) {
  // A script action needs the page's own script environment to run in.
  if (url.Type() == URL_TYPE_JAVASCRIPT && !page_->GetEventServices()) return STATUS_OK;
  // The pending-form mark goes when the submission does, which may wait
  // for the user's word.
  return page_->FollowLink(url, target ? std::u16string_view(target) : std::u16string_view(),
                           PAGE_EVENT_SUBMIT, (load_flags & 2) ? 1 : 0, (load_flags & 1) ? 1 : 0,
                           nullptr, nullptr);
}

void PageSubmitDocument::PostConsoleMessage(std::u16string_view text) {
  (void)page_->LogConsoleMessage(text, u"");
}

Status PageSubmitDocument::FireSubmitEvent(MarkupNode* form, MarkupNode* submitter, int32_t x,
                                           int32_t y, FormScriptTask*) {
  // One route or the other runs, not both, so the form is not sent the event twice from here.
  if (page_->GetEventServices()) return HandleFormEvent(PAGE_EVENT_SUBMIT, form);
  // The form's own default action submits it, with the button that asked.
  MarkupDocument* markup = page_->GetMarkupDocument();
  if (!form || !markup) return STATUS_OK;
  // Host and event are locals, valid just for the HandleEvent call below.
  PageElementEvents host(page_, form);
  ElementEvent event;
  event.type = PAGE_EVENT_SUBMIT;
  event.host = &host;
  event.state = markup->State();
  // The target is the form itself, so the button that asked travels as the related element and the
  // point in the map fields.
  event.related = submitter;
  event.target = form;
  event.map_x = x;
  event.map_y = y;
  (void)form->HandleEvent(event);
  return STATUS_OK;
}

Status PageSubmitDocument::SubmitWithoutEvent(MarkupNode* form, FormScriptTask* task, bool) {
  // No submit event is sent from here. The request is a local, so it is gone once Start returns.
  SubmitRequest request(this, form, nullptr, -1, -1, task, true, 0);
  return request.Start();
}

Status PageSubmitDocument::ClickElement(MarkupNode* element) {
  PointerEventInput input;
  input.type = PAGE_EVENT_CLICK;
  input.target = element;
  // The click count sits above the low 16 button bits: 1 << 16 is 0x10000, one click with button
  // 0.
  input.button_and_clicks = 1u << 16;
  return page_->HandleMouseEvent(input);
}

namespace {

WmlContext* WindowWmlContext(PageDocument* page) {
  NavigationManager* manager = page->GetNavigationManager();
  // Without a navigation manager there is no context, which HasWmlContext reports as false.
  return manager ? manager->GetWmlDeckWindow()->GetWmlContext() : nullptr;
}

// The card's inputs as the format checks see the page.
class PageWmlInputs final : public WmlFormDocument {
 public:
  explicit PageWmlInputs(PageDocument* page) noexcept : page_(page) {}
  bool IsWmlDocument() override {
    MarkupDocument* markup = page_->GetMarkupDocument();
    return markup && markup->State()->IsWmlDocument();
  }
  WmlContext* GetWmlContext() override { return WindowWmlContext(page_); }
  MarkupNode* GetCurrentCard() override {
    MarkupDocument* markup = page_->GetMarkupDocument();
    if (!markup) return nullptr;
    // The card the state records wins; the walk below is the fallback and takes the first card met
    // from the root, or null if there is none.
    if (MarkupNode* card = markup->State()->CurrentCard()) return card;
    for (TreeNode* at = page_->GetRootElement(); at; at = at->Next()) {
      // The cast relies on the nodes reached from the root being MarkupNodes.
      auto* node = static_cast<MarkupNode*>(at);
      if (node->IsType(WML_ELEMENT_CARD, XML_NS_TYPE_WML)) return node;
    }
    return nullptr;
  }
  void FocusInput(MarkupNode* input) override {
    // The old highlight is cleared before the focus moves. An input with a widget then takes the
    // input focus itself; one without a widget is recorded as the interactive document's focused
    // form element, if there is such a document.
    PageInteractiveHost* host = page_->GetInteractive();
    if (host) host->Document()->ClearHighlight(false, false, false);
    FormWidgetBinding* binding = PageFormControls::FindElementBinding(input);
    if (UiControl* widget = binding ? binding->GetWidget() : nullptr) {
      widget->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
    } else if (host) {
      host->Document()->SetFocusedFormElement(input);
    }
  }
  void* GetMessageBoxWindow() override {
    BrowserWindow* window = page_->GetWindow();
    return window ? window->GetPlatformWindow() : nullptr;
  }

 private:
  PageDocument* page_;
};

}  // namespace

bool PageSubmitDocument::HasWmlContext() { return WindowWmlContext(page_) != nullptr; }

Status PageSubmitDocument::CheckWmlInputs(bool* passed) {
  PageWmlInputs inputs(page_);
  // The leading :: reaches the free function; the bare name would find this member instead.
  return ::CheckWmlInputs(&inputs, passed);
}

// Compares type, port and host, and answers false as soon as one differs or cannot be read: the
// same host on ports 80 and 8080 is not the same origin. An empty URL on either side matches
// nothing, not even another empty one.
bool PageSubmitDocument::IsSameOrigin(const UrlHandle& url) {
  const UrlHandle& own = page_->GetUrl();
  if (url.IsEmpty() || own.IsEmpty()) return false;
  if (url.GetIntAttribute(URL_INT_REAL_TYPE, true) != own.GetIntAttribute(URL_INT_REAL_TYPE, true))
    return false;
  if (url.GetIntAttribute(URL_INT_PORT, true) != own.GetIntAttribute(URL_INT_PORT, true))
    return false;
  ByteString host, own_host;
  if (url.CopyStringAttribute(URL_STR_HOST, &host, true) != STATUS_OK ||
      own.CopyStringAttribute(URL_STR_HOST, &own_host, true) != STATUS_OK)
    return false;
  // A string_view must not be built from a null pointer, so a missing host is compared as an empty
  // one.
  const char* a = host.CStr() ? host.CStr() : "";
  const char* b = own_host.CStr() ? own_host.CStr() : "";
  return std::string_view(a) == std::string_view(b);
}

Status PageSubmitDocument::LoadSeedData(MarkupNode* form, const UrlHandle& url,
                                        bool* loaded_already) {
  *loaded_already = false;
  // Kept because ApplySeedDataWhenLoaded is given the form but not the URL.
  seed_url_ = url;
  // The mark goes before the load starts, so an earlier seeding is not mistaken for this one.
  ClearFormSeeded(form);
  const int32_t answer = page_->InlineWork().LoadInline(url, INLINE_KIND_FORM_SEED, nullptr, form,
                                                        false, false, false, false);
  // The answer is a plain integer that can hold a status or a load result, hence the comparison
  // with Value(). Running out of memory is the one failure passed on; another gives OK with
  // loaded_already false.
  if (answer == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
  *loaded_already = answer == INLINE_LOAD_PRESENT;
  return STATUS_OK;
}

bool PageSubmitDocument::IsFormSeeded(MarkupNode* form) { return ::IsFormSeeded(form); }

Status PageSubmitDocument::ApplySeedDataWhenLoaded(MarkupNode* form) {
  PageSeedDocument seeds(page_);
  const Status applied = ::ApplySeedDataWhenLoaded(&seeds, seed_url_, form);
  // Errors other than running out of memory are swallowed, so a form that could not be seeded does
  // not fail the caller.
  return applied == STATUS_NO_MEMORY ? applied : STATUS_OK;
}
