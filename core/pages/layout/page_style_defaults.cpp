#include "core/pages/layout/page_style_defaults.h"

#include "core/base/containers/list_item.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/style/computed/computed_style.h"

int32_t PageStyleDefaults::ApplyElementStyle(MarkupNode* element) {
  // The parse may reach here before any pass made the cascade this page's.
  hosts_->Install();
  return hosts_->RestyleOf()->ApplyElementStyle(element);
}

bool PageStyleDefaults::ReadStyleDefaults(MarkupNode* element, DocumentStyleDefaults* values) {
  MarkupDocState* state = hosts_->GetParseState();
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
  chain.DeleteAll();
  return style != nullptr;
}
