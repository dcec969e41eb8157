/*
 * Applies and reads element styles for callers that may come before any layout pass. Each style
 * read takes the same course: install the page's hosts, ask the cascade for the element's node,
 * copy out what is wanted, and only then empty the chain filled by that lookup. Installing has to
 * come first, because the cascade works through whichever hosts are in place.
 */
#include "core/pages/layout/page_style_defaults.h"

#include "core/base/containers/list_item.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/cascade/computed_style_value.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/style/computed/computed_style.h"

int32_t PageStyleDefaults::ApplyElementStyle(MarkupNode* element) {
  // The parse may reach here before any pass made the cascade this page's.
  hosts_->Install();
  return hosts_->RestyleOf()->ApplyElementStyle(element);
}

bool PageStyleDefaults::ReadStyleDefaults(MarkupNode* element, DocumentStyleDefaults* values) {
  MarkupDocState* state = hosts_->GetParseState();
  // On a false result the values are left untouched, so the caller keeps whatever it had put
  // there.
  if (!element || !state) return false;
  hosts_->Install();
  ListHead chain;
  CascadeNode* node = GetCascadeForElement(element, nullptr, &chain, state, false);
  const ComputedStyle* style = node ? node->Style() : nullptr;
  if (style) {
    values->font_size = style->fontSize;
    values->color = static_cast<int32_t>(style->color);
    values->text.font_number = style->fontNumber;
    values->text.font_weight = style->fontWeight;
    values->text.font_style = style->fontStyle;
    values->text.line_height = style->lineHeight;
    values->background = BackgroundValuesOf(*style);
  }
  // The style was obtained through this chain, so its fields are copied above before the chain is
  // emptied. Afterwards the pointer is compared with null and no longer followed.
  chain.DeleteAll();
  return style != nullptr;
}

bool PageStyleDefaults::HasView(MarkupDocState*) {
  return hosts_->Page() && hosts_->Page()->GetDocumentView();
}

Status PageStyleDefaults::BringUpToDate(MarkupDocState*) {
  PageDocument* page = hosts_->Page();
  const int32_t result = page ? page->Reflow(true, false, false) : 0;
  // Reflow's other results are treated as success, and so is having no page, which counts as 0.
  // Only a lack of memory stops the caller.
  return result == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY : STATUS_OK;
}

// The values in the units the sheets used are not kept by the cascade: the
// current style has no answer yet.
Status PageStyleDefaults::ReadProperty(MarkupNode* node, MarkupNode* element, int32_t property,
                                       bool first_line, bool current, MarkupDocState* state,
                                       StyleDecl** out) {
  *out = nullptr;
  if (!node) return STATUS_OK;
  // A text is styled by its parent.
  MarkupNode* styled = node->IsText() ? node->ParentNode() : node;
  if (!styled) return STATUS_OK;
  hosts_->Install();
  ListHead chain;
  // The current style keeps the units the sheets used.
  CascadeNode* cascade = GetCascadeForElement(styled, nullptr, &chain, state, current);
  // At this point there is a node to style, so a missing cascade node is taken as a lack of
  // memory.
  if (!cascade) return STATUS_NO_MEMORY;
  Status status = STATUS_OK;
  const ComputedStyle* style = cascade->Style();
  // The first line has a separate style that is computed on request and read from AltStyle(). If
  // that fails, the style becomes null and the status alone reaches the caller.
  if (first_line) {
    status = cascade->ComputeFirstLineStyle(state);
    style = status.IsOk() ? cascade->AltStyle() : nullptr;
  }
  if (style && status.IsOk()) {
    MarkupDocument* document = hosts_->Page() ? hosts_->Page()->GetMarkupDocument() : nullptr;
    LayoutRect box;
    // The box is that of the element argument, which can differ from the styled node: for a text,
    // the style comes from its parent. Without a box, null is passed on.
    const bool has_box = document && document->GetElementBoxRect(element, 4, &box);
    status =
        ComputedStyleValueDecl(*style, cascade, has_box ? &box : nullptr, property, current, out);
  }
  // The declaration is built from the style before the chain is emptied, and this line is reached
  // on failure as well.
  chain.DeleteAll();
  return status;
}
