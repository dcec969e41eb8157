/*
 * Answers the tree's WML calls from the context the navigation holds at that moment. The context
 * is asked for anew in each call and not kept, so one made or dropped between two calls takes
 * effect at once. Calls on cards, selects and tasks succeed without doing anything when there is
 * no context, so EnsureWmlContext has to come first for them to matter. Error statuses go to the
 * navigation, and SelectedOption needs only the select's options.
 */
#include "core/doctree/wml/wml_session.h"

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/wml/wml_context.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/xml_ns_registry.h"

bool WmlSession::HasWmlContext() { return Context() != nullptr; }

Status WmlSession::EnsureWmlContext() {
  if (Context()) return STATUS_OK;
  if (!navigation_) return STATUS_ERROR;
  RETURN_IF_ERROR(navigation_->CreateWmlContext());
  // A creation that reports success is checked by asking for the context again; a null one is
  // reported as lack of memory.
  return Context() ? STATUS_OK : STATUS_NO_MEMORY;
}

Status WmlSession::BeginCard() {
  WmlContext* context = Context();
  // The navigation needs no null test here, since a context can only have come from it.
  return context ? context->BeginCard(navigation_->LoadCrossesOrigin()) : STATUS_OK;
}

Status WmlSession::RegisterEvents(MarkupNode* element) {
  const int32_t result = element ? element->RegisterWmlElement(navigation_) : 0;
  // A timer without a usable value is no failure of the page.
  return result == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY : STATUS_OK;
}

void WmlSession::ClearStateFlags(uint32_t bits) {
  WmlContext* context = Context();
  if (WmlState* state = context ? context->CurrentState() : nullptr) state->SetFlags(bits, false);
}

Status WmlSession::InitSelect(MarkupNode* select) {
  WmlContext* context = Context();
  return context ? context->InitSelect(select, options_) : STATUS_OK;
}

Status WmlSession::StoreSelectValues(MarkupNode* select, bool initial) {
  WmlContext* context = Context();
  return context ? context->StoreSelectValues(select, initial, options_) : STATUS_OK;
}

MarkupNode* WmlSession::SelectedOption(MarkupNode* select) {
  if (!select || !options_) return nullptr;
  // The walk goes through the whole subtree, so options nested in groups are found too. The bound
  // is null when nothing follows the select, so the loop tests for null as well.
  const TreeNode* end = select->NextAfterSubtree();
  for (TreeNode* walk = select->FirstChild(); walk && walk != end; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML) && options_->IsSelected(node))
      return node;
  }
  return nullptr;
}

// Not handled is the answer until a task says otherwise, so a missing context, option or handler
// gives success and still tells the caller that nothing ran.
Status WmlSession::RunPickTask(MarkupNode* option, bool* not_handled) {
  *not_handled = true;
  WmlContext* context = Context();
  WmlEventHandler* handler = context && option ? context->FindHandlerOfElement(option) : nullptr;
  return handler ? context->RunTask(handler, WML_EVENT_ONPICK, not_handled) : STATUS_OK;
}

namespace {

// The element whose task a click on the element runs: its handler's.
MarkupNode* TaskHolder(WmlContext* context, MarkupNode* element) noexcept {
  WmlEventHandler* handler = context->FindHandlerOfElement(element);
  return handler ? handler->Element() : element;
}

}  // namespace

Status WmlSession::PrepareTask(MarkupNode* element) {
  WmlContext* context = Context();
  if (!context || !element) return STATUS_OK;
  // The snapshot comes first: if it fails, no variables are collected.
  RETURN_IF_ERROR(context->SaveSnapshot());
  return context->CollectSetVars(
      WmlContext::TaskElement(TaskHolder(context, element), WML_EVENT_NONE));
}

Status WmlSession::ResolveElementTask(MarkupNode* element, UrlHandle* url, uint32_t* flags) {
  *url = UrlHandle();
  *flags = 0;
  WmlContext* context = Context();
  if (!context || !element) return STATUS_OK;
  return context->ResolveTask(TaskHolder(context, element), WML_EVENT_NONE, url, flags);
}

Status WmlSession::PostTask(uint32_t flags, const UrlHandle& url) {
  WmlContext* context = Context();
  return context ? context->PostTask(flags, url) : STATUS_OK;
}

void WmlSession::ForgetElementsIn(MarkupNode* root) {
  if (WmlContext* context = Context()) context->ForgetSubtree(root);
}

Status WmlSession::RaiseErrorStatus(Status status) {
  return navigation_ ? navigation_->RaiseErrorStatus(status) : status;
}

// The text returned lives in resolved_, so the next call replaces it. Null stands for no context,
// no task URL and a failed copy alike.
const uni_char* WmlSession::ResolveTaskUrlName(const MarkupNode* element, bool escaped) {
  WmlContext* context = Context();
  if (!context || !element) return nullptr;
  UrlHandle url;
  uint32_t flags = 0;
  if (context->ResolveTask(const_cast<MarkupNode*>(element), WML_EVENT_NONE, &url, &flags) !=
          STATUS_OK ||
      url.IsEmpty())
    return nullptr;
  if (url.CopyUniStringAttribute(escaped ? URL_USTR_ABSOLUTE : URL_USTR_NAME_NO_FRAGMENT,
                                 &resolved_) != STATUS_OK)
    return nullptr;
  return resolved_.CStr();
}

Status WmlSession::SubstituteVariables(std::u16string_view text, UniString* out) {
  WmlContext* context = Context();
  // Without a context there are no variables to look up, and the base class decides what becomes
  // of the text.
  if (!context) return WmlWindow::SubstituteVariables(text, out);
  const uni_char* substituted = nullptr;
  const int32_t length = context->SubstituteVariables(
      text.data(), static_cast<int32_t>(text.size()), false, nullptr, &substituted);
  return out->Set(substituted, length);
}
