/*
 * Answers form seeding from the page: loads go through the page's inline loads, and the pending
 * flag is read and set on the page itself. When a load is done, FeedLoadedText follows its
 * redirects, reads the text and hands it to the seed parser. Tree, origin and console questions
 * pass to the PageSubmitDocument held inside.
 */
#include "core/pages/forms/page_seed_document.h"

#include "core/base/strings/uni_string.h"
#include "core/doctree/document/markup_document.h"
#include "core/forms/form_widget_binding.h"
#include "core/pages/document/page_document.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/layout/page_form_controls.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/loading/page_inline_loads.h"
#include "core/pages/reflow/page_tree_layout.h"
#include "core/url/resource/url_attributes.h"
#include "core/widgets/completion/input_completion.h"
#include "core/widgets/edit/edit_widget.h"

MarkupDocument* PageSeedDocument::GetMarkupDocument() { return page_->GetMarkupDocument(); }

const DocumentContext& PageSeedDocument::GetDocumentContext() {
  // The result refers to context_, which each call fills anew, so a reference kept from an earlier
  // call changes with it. The page and reactions set below replace what the association gave.
  context_ = association_.GetDocumentContext();
  // Options a seed replaces leave the layout through the page's tree view.
  PageTreeLayout* layout = page_->GetLayoutHost();
  context_.page = layout ? layout->TreeView() : nullptr;
  context_.reactions = &reactions_;
  return context_;
}

MarkupNode* PageSeedDocument::GetFocusedElement() {
  PageInteractiveHost* host = page_->GetInteractive();
  return host ? host->Document()->focusedElement : nullptr;
}

bool PageSeedDocument::IsCompletionPopupShown() { return ::IsCompletionPopupShown(); }

void PageSeedDocument::RefreshCompletion(MarkupNode* input) {
  FormWidgetBinding* binding = PageFormControls::FindElementBinding(input);
  // An input with no binding, or whose widget is not an edit field, has no completion to refresh
  // and is passed over.
  auto* edit = binding ? dynamic_cast<EditWidget*>(binding->GetWidget()) : nullptr;
  if (edit) (void)edit->GetAutocompletion()->OnEditEvent(nullptr, true);
}

UrlHandle PageSeedDocument::GetRedirectTarget(const UrlHandle& url) {
  // Asked without the flag that FeedLoadedText passes to reach the end of the chain.
  return url.GetUrlAttribute(URL_URL_REDIRECT);
}

int32_t PageSeedDocument::GetLoadState(const UrlHandle& url) {
  return url.GetIntAttribute(URL_INT_LOAD_STATE, true);
}

int32_t PageSeedDocument::LoadInline(const UrlHandle& url, MarkupNode* element) {
  return page_->InlineWork().LoadInline(url, INLINE_KIND_FORM_SEED, nullptr, element, false, false,
                                        false, false);
}

void PageSeedDocument::PostConsoleMessage(std::u16string_view message) {
  association_.PostConsoleMessage(message);
}

bool PageSeedDocument::IsSeedingPending() { return page_->IsSeedingPending(); }

void PageSeedDocument::SetSeedingPending(bool pending) { page_->SetSeedingPending(pending); }

bool PageSeedDocument::HasFinishedInlineLoading() {
  return page_->InlineWork().AreInlineLoadsDone();
}

bool PageSeedDocument::IsRootReady() { return page_->IsRootReady(); }

Status PageSeedDocument::FeedLoadedText(const UrlHandle& url, SeedDataParser* parser) {
  UniString text;
  // The data of the chain's end, decoded as its charset says.
  UrlHandle final_url = url.GetUrlAttribute(URL_URL_REDIRECT, true);
  // A URL that was not redirected has no target, so its own data is read.
  if (final_url.IsEmpty()) final_url = url;
  RETURN_IF_ERROR(PageInlineLoads::ReadUrlText(final_url, page_->GetMessageRouter(), &text));
  // A text without a buffer has a null CStr; the literal keeps the parser from being given a null
  // pointer.
  const int32_t answer = parser->Feed(text.CStr() ? text.CStr() : u"", text.Length(), false);
  // The parser answers with a plain number. Only out of memory is passed on; any other answer, a
  // parse error included, counts as fed.
  return answer == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY : STATUS_OK;
}
