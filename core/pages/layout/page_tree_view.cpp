#include "core/pages/layout/page_tree_view.h"

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/xml/xml_ns_registry.h"

bool PageTreeView::IsShown() { return page_->IsShown(); }

ElementChangeHost* PageTreeView::ElementChanges() { return page_->GetElementChanges(); }

SubtreeReactions* PageTreeView::Reactions() { return page_->GetSubtreeReactions(); }

// One walk up: the lowest box-less node of a run waits for the boxed node
// above it, which says the page laid out what holds it; a run with nothing
// boxed above it stays box-less.
bool PageTreeView::AddPlaceholderBoxes(MarkupNode* last, MarkupNode* stop) {
  MarkupNode* waiting = nullptr;
  bool past_stop = false;
  for (MarkupNode* up = last; up; up = up->ParentNode()) {
    past_stop = past_stop || up == stop;
    if (past_stop && !waiting) return true;
    if (up->GetLayoutBox()) {
      if (waiting && !hosts_->EnsurePlaceholderBoxes(waiting)) return false;
      waiting = nullptr;
    } else if (!waiting) {
      waiting = up;
    }
  }
  return true;
}

void PageTreeView::PostReflowMessage() { page_->PostReflowMessage(false, false); }

// A pass must not resume at, or come back to, a node that is gone.
void PageTreeView::NodeRemoved(MarkupNode* node) {
  PageLayoutState* state = hosts_->LayoutState();
  state->ForgetResumeElement(node);
  state->RemoveElementReference(node);
  page_->ForgetRemovedNodes(node);
  // Inline frames of the subtree go with their elements.
  const TreeNode* stop = node->NextAfterSubtree();
  for (TreeNode* walk = node; walk && walk != stop; walk = walk->Next()) {
    auto* element = static_cast<MarkupNode*>(walk);
    // A stylesheet processing instruction holds loads as an element does.
    ForgetElementLoads(element);
    if (!element->IsElement()) continue;
    if (element->IsType(HTML_ELEMENT_LINK, XML_NS_TYPE_HTML)) page_->ForgetLinkLoad(element);
  }
  hosts_->Interaction()->ForgetSubtree(node);
  hosts_->Pointer()->ForgetSubtree(node);
}

void PageTreeView::NodeInserted(MarkupNode* node) {
  // Radios inserted after the page gathered its groups join them now, not
  // only once painted.
  if (PageFormDocument* forms = page_->FormDocumentIfMade()) forms->OnSubtreeInserted(node);
}

void PageTreeView::ForgetElementLoads(MarkupNode* node) {
  if (node->IsElement() || node->Type() == NODE_TYPE_PROCESSING_INSTRUCTION)
    (void)page_->ForgetElementLoads(node);
}

// Removal releases every node of the subtree: one box each keeps a deep
// subtree's release linear.
void PageTreeView::ReleaseNode(MarkupNode* node) { hosts_->ReleaseNodeBox(node); }

void PageTreeView::ForgetStyleSheet(MarkupNode* element) {
  // The set clears an import link's sheet slot as the sheet goes.
  if (hosts_->Sheets()->RemoveSheetOfElement(element)) hosts_->StyleSheetsChanged();
}
