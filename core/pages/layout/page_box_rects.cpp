#include "core/pages/layout/page_box_rects.h"

#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/xml/xml_ns_registry.h"

namespace {

MarkupDocState* StateOf(PageDocument* page) noexcept {
  MarkupDocument* document = page->GetMarkupDocument();
  return document ? document->State() : nullptr;
}

bool IsHtml(const MarkupNode* element, int32_t type) noexcept {
  return element->IsType(type, XML_NS_TYPE_HTML);
}

}  // namespace

PageBoxRects::~PageBoxRects() { DropChain(); }

const ComputedStyle* PageBoxRects::GetElementStyle(MarkupNode* element) {
  DropChain();
  MarkupDocState* state = StateOf(page_);
  if (!element || !state) return nullptr;
  CascadeNode* node = GetCascadeForElement(element, nullptr, &chain_, state, false);
  return node ? node->Style() : nullptr;
}

bool PageBoxRects::IsQuirksMode() {
  MarkupDocState* state = StateOf(page_);
  return state && !state->StandardsMode();
}

void PageBoxRects::GetViewportSize(int32_t* width, int32_t* height) {
  *width = page_->GetViewWidth();
  *height = page_->GetViewHeight();
}

void PageBoxRects::GetDocumentSize(int32_t* width, int32_t* height) {
  *width = hosts_->RootBoxWidth();
  *height = hosts_->DocumentHeight();
}

void PageBoxRects::GetViewPosition(int32_t* x, int32_t* y) {
  *x = page_->ScrollX();
  *y = page_->ScrollY();
}

// The nearest positioned ancestor; for a box in the flow also the nearest
// table or cell; the body otherwise. A fixed box has none.
MarkupNode* PageBoxRects::FindOffsetParent(MarkupNode* element) {
  if (!element) return nullptr;
  LayoutNode* own = element->GetLayoutBox();
  if (own && own->IsFixedPositioned()) return nullptr;
  const bool in_flow = !own || !own->IsPositioned();
  for (MarkupNode* at = element->ParentNode(); at; at = at->ParentNode()) {
    LayoutNode* box = at->GetLayoutBox();
    if (box && box->IsPositioned()) return at;
    if (IsHtml(at, HTML_ELEMENT_BODY)) return at;
    if (in_flow && (IsHtml(at, HTML_ELEMENT_TD) || IsHtml(at, HTML_ELEMENT_TH) ||
                    IsHtml(at, HTML_ELEMENT_TABLE))) {
      return at;
    }
  }
  return nullptr;
}
