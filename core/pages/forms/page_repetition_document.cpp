/*
 * Leads from a bare markup document to the page that shows it, and answers repetition code from
 * there: events go out through the page's form events, and a changed element is marked for layout.
 */
#include "core/pages/forms/page_repetition_document.h"

#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/loading/page_markup_host.h"
#include "core/pages/reflow/page_tree_layout.h"

RepetitionDocument* PageRepetitionDocument::OfDocument(const MarkupDocument* document) noexcept {
  auto* host = document ? dynamic_cast<PageMarkupHost*>(document->PageHost()) : nullptr;
  PageDocument* page = host ? host->Page() : nullptr;
  // The host's page may hold a different markup document, so the two are compared; otherwise the
  // caller would get answers about another tree.
  return page && page->GetMarkupDocument() == document ? page->GetRepetitionDocument() : nullptr;
}

PageRepetitionDocument* PageDocument::GetRepetitionDocument() {
  if (!repetition_document_) repetition_document_ = MakeOwn<PageRepetitionDocument>(this);
  // Null when memory runs out, which OfDocument passes on to its caller.
  return repetition_document_.get();
}

bool PageRepetitionDocument::HasDomEnvironment() { return page_->GetScriptDomEnv() != nullptr; }

// The event goes at the template; the page's events name no second element.
Status PageRepetitionDocument::SendRepetitionEvent(int32_t event, MarkupNode* template_element,
                                                   MarkupNode*) {
  return association_.HandleFormEvent(event, template_element);
}

Status PageRepetitionDocument::QueueDeferredRemoval(MarkupNode*, MarkupNode*) {
  return STATUS_NOT_SUPPORTED;
}

void PageRepetitionDocument::MarkDirty(MarkupNode* element) {
  if (!element) return;
  PageTreeLayout* layout = page_->GetLayoutHost();
  // Without a layout host the element is still marked, with a null tree view.
  element->MarkBoxDirty(layout ? layout->TreeView() : nullptr, true, false);
}
