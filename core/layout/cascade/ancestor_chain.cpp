/*
 * Builds a list of cascade nodes for an element and its ancestors, headed by one node that gets no
 * element. The nodes go to the caller's list when one is given, otherwise to the chain, while the
 * count and preformatted flag are set on the chain either way.
 */
#include "core/layout/cascade/ancestor_chain.h"

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/style/computed/computed_style.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool IsPreformatted(const MarkupNode* element) noexcept {
  if (element->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  switch (element->Type()) {
    case HTML_ELEMENT_TT:
    case HTML_ELEMENT_PRE:
    case HTML_ELEMENT_XMP:
    case HTML_ELEMENT_LISTING:
    case HTML_ELEMENT_PLAINTEXT:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Frees only the chain's own nodes; a list passed in by the caller stays the caller's to empty.
AncestorChain::~AncestorChain() { nodes.DeleteAll(); }

Status BuildAncestorCascadeChain(MarkupNode* element, MarkupDocState* state, AncestorChain* chain,
                                 ListHead* list, MarkupNode* stop) noexcept {
  ListHead* into = list ? list : &chain->nodes;
  chain->count = 0;
  chain->preformatted = 0;
  into->DeleteAll();
  if (!element) return STATUS_OK;
  // Nodes already linked stay in the list after a failure.
  auto out_of_memory = [state]() {
    if (state) state->SetOutOfMemory();
    return STATUS_NO_MEMORY;
  };
  CascadeNode* first = AllocateCascadeNode();
  if (!first) return out_of_memory();
  first->AppendTo(into);
  first->Style()->Reset(nullptr, state, false);
  // Made bottom up, each right after the first, so the chain reads from the
  // root down; the stop element and everything above it count.
  bool counting = stop == nullptr;
  for (MarkupNode* up = element; up; up = up->ParentNode()) {
    if (up == stop) counting = true;
    CascadeNode* node = AllocateCascadeNode();
    if (!node) return out_of_memory();
    node->InsertAfter(first);
    node->SetElement(up);
    // Nodes below stop are linked but not counted: with root A > B > PRE > D, element D and stop
    // B, count is 2 and preformatted stays 0.
    if (!counting) continue;
    ++chain->count;
    if (IsPreformatted(up)) chain->preformatted = 1;
  }
  return STATUS_OK;
}
