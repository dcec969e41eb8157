#include "core/layout/factory/generated_content.h"

#include "core/base/strings/text_buffer.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/factory/box_factory.h"
#include "core/layout/factory/factory_internal.h"
#include "core/layout/factory/factory_services.h"
#include "core/layout/reflow/reflow_host.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/parser/css_value_term.h"
#include "core/style/values/css_value_tables.h"

namespace {

// The quote of the generated node's chain; without one the default.
std::u16string_view QuoteAt(const CascadeNode* node, int32_t depth, bool open) noexcept {
  if (!node) return u"\"";
  int32_t length = 0;
  const char16_t* text = node->GetQuote(depth, open, &length);
  return {text, static_cast<size_t>(length)};
}

MarkupNode* OldGeneratedNode(MarkupNode* host, int32_t kind) noexcept {
  MarkupNode* at =
      kind == MarkupNode::GENERATED_BEFORE
          ? host->FirstChildNode()
          : (host->LastChild() ? static_cast<MarkupNode*>(host->LastChild()) : nullptr);
  return at && at->GeneratedKind() == kind ? at : nullptr;
}

void RemoveNode(MarkupNode* generated) noexcept {
  BoxFactoryHost* host = BoxFactoryHost::Current();
  host->ReleaseLayoutBoxes(generated);
  // Counters keep no entry of a node that goes.
  const TreeNode* stop = generated->NextAfterSubtree();
  for (TreeNode* at = generated; at && at != stop; at = at->Next())
    host->RemoveCounters(static_cast<MarkupNode*>(at));
  generated->Detach();
  MarkupNode::DeleteSubtree(generated);
}

bool ShowsContent(const ComputedStyle* style) noexcept {
  return style && style->content && style->content->GetItems() && style->display != CSS_KW_NONE;
}

bool Failed(LayoutContext* context) noexcept {
  FactoryFailed(context);
  return false;
}

// The text becomes one text node of the generated node.
bool AppendTextNode(MarkupNode* generated, const TextBuffer& text) noexcept {
  if (text.Length() == 0) return true;
  MarkupNode* node = MarkupNode::Create();
  if (!node) return false;
  node->InitDocumentNode();
  if (node->InitText(text.CStr(), text.Length(), false, false) != STATUS_OK) {
    MarkupNode::DeleteSubtree(node);
    return false;
  }
  node->SetOrigin(NODE_ORIGIN_LAYOUT);
  node->SetState(MarkupNode::STATE_GENERATED_TEXT, true);
  node->AppendTo(generated);
  return true;
}

// The text of the items from..to of a content value; without a state the
// quote depth is the caller's local one.
Status AppendItemText(const StyleArrayItem* items, int32_t from, int32_t to,
                      const CascadeNode* node, MarkupNode* host, MarkupDocState* state,
                      int32_t* local_depth, TextBuffer* out) noexcept {
  auto depth = [&]() { return state ? state->QuoteDepth() : *local_depth; };
  auto set_depth = [&](int32_t d) {
    if (state)
      state->SetQuoteDepth(d);
    else
      *local_depth = d < 0 ? 0 : d;
  };
  for (int32_t i = from; i < to; ++i) {
    const StyleArrayItem& item = items[i];
    switch (item.type) {
      case CSS_VALUE_IDENT:
        switch (static_cast<int32_t>(item.bits)) {
          case CSS_KEYWORD_OPEN_QUOTE: {
            const std::u16string_view quote = QuoteAt(node, depth(), true);
            RETURN_IF_ERROR(out->Append(quote.data(), static_cast<int>(quote.size())));
            set_depth(depth() + 1);
            break;
          }
          case CSS_KEYWORD_CLOSE_QUOTE: {
            // A close quote with none open shows nothing.
            if (depth() == 0) break;
            set_depth(depth() - 1);
            const std::u16string_view quote = QuoteAt(node, depth(), false);
            RETURN_IF_ERROR(out->Append(quote.data(), static_cast<int>(quote.size())));
            break;
          }
          case CSS_KEYWORD_NO_OPEN_QUOTE:
            set_depth(depth() + 1);
            break;
          case CSS_KEYWORD_NO_CLOSE_QUOTE:
            set_depth(depth() - 1);
            break;
          default:
            break;
        }
        break;
      case CSS_VALUE_STRING:
        if (item.text) RETURN_IF_ERROR(out->Append(item.text));
        break;
      case CSS_VALUE_ATTR:
        if (item.text && host) {
          if (const uni_char* value =
                  host->GetAttributeByName(item.text, NAMESPACE_ANY, false, nullptr)) {
            RETURN_IF_ERROR(out->Append(value));
          }
        }
        break;
      case CSS_VALUE_COUNTER:
      case CSS_VALUE_COUNTERS:
        // The generated node itself shows the counter, so its own
        // increment and the host's come before it.
        if (item.text) {
          RETURN_IF_ERROR(BoxFactoryHost::Current()->AppendCounterText(
              node && node->Element() ? node->Element() : host, item.type, item.text, out));
        }
        break;
      default:
        // Images, skin parts and language strings show no text.
        break;
    }
  }
  return STATUS_OK;
}

// A url() item shows as an image of its own: an anonymous img under the
// generated node, loaded as the page loads any image.
bool AppendImageNode(MarkupNode* generated, MarkupDocState* state, const uni_char* url) noexcept {
  if (!url || !*url) return true;
  MarkupNode* image = AppendAnonymous(state, generated, HTML_ELEMENT_IMG);
  // An empty alternative: an image that cannot be shown leaves no
  // placeholder text in the content.
  return image && SetTextAttribute(image, HTML_ATTRIBUTE_SRC, url) == STATUS_OK &&
         SetTextAttribute(image, HTML_ATTRIBUTE_ALT, u"") == STATUS_OK;
}

}  // namespace

Status AppendGeneratedText(const ComputedStyle* style, const CascadeNode* node, MarkupNode* host,
                           MarkupDocState* state, TextBuffer* out) noexcept {
  const StyleDecl* content = style ? style->content : nullptr;
  const StyleArrayItem* items = content ? content->GetItems() : nullptr;
  if (!items) return STATUS_OK;
  int32_t local_depth = 0;
  return AppendItemText(items, 0, content->GetCount(), node, host, state, &local_depth, out);
}

bool BuildGeneratedNode(CascadeNode* node, LayoutContext* context, int32_t kind) noexcept {
  if (kind != MarkupNode::GENERATED_BEFORE && kind != MarkupNode::GENERATED_AFTER) return true;
  FactoryChain* chain = FactoryChain::Current();
  MarkupNode* host = node ? node->Element() : nullptr;
  if (!chain || !host) return true;
  MarkupDocState* state = context ? context->parse_state : nullptr;

  if (MarkupNode* old = OldGeneratedNode(host, kind)) RemoveNode(old);
  MarkupNode* generated = MarkupNode::Create();
  if (!generated) return Failed(context);
  if (generated->Construct(state, host->NamespaceIndex(), host->Type(), nullptr, NODE_ORIGIN_LAYOUT,
                           false) != STATUS_OK) {
    MarkupNode::DeleteSubtree(generated);
    return Failed(context);
  }
  generated->SetGeneratedKind(kind);
  if (kind == MarkupNode::GENERATED_BEFORE && host->FirstChildNode())
    generated->InsertBefore(host->FirstChildNode());
  else
    generated->AppendTo(host);

  // The node's own style says whether it has content; the chain below the
  // host is left as it was, so the walk over the children styles it again.
  // Its text comes when the walk reaches it, so that quotes nest in
  // document order.
  if (!ReflowHost::Current()->ApplyElementStyle(context, generated)) return Failed(context);
  CascadeNode* generated_node = chain->PushChild(node, context, generated);
  if (!generated_node) return Failed(context);
  const bool shown = ShowsContent(chain->GetStyle(generated_node));
  chain->ClearAfter(node);
  if (!shown) RemoveNode(generated);
  return true;
}

bool BuildClosingAfterNode(CascadeNode* node, LayoutContext* context) noexcept {
  FactoryChain* chain = FactoryChain::Current();
  MarkupNode* host = node ? node->Element() : nullptr;
  if (!chain || !host) return true;
  if (!BuildGeneratedNode(node, context, MarkupNode::GENERATED_AFTER)) return false;
  MarkupNode* generated = OldGeneratedNode(host, MarkupNode::GENERATED_AFTER);
  if (!generated) return true;
  // The walk over the host's children is over: the node is laid out here.
  CascadeNode* generated_node = chain->PushChild(node, context, generated);
  if (!generated_node) return Failed(context);
  return LayOutElement(generated_node, context, ELEMENT_LAYOUT_WITH_CHILDREN) !=
         ELEMENT_LAYOUT_FAILED;
}

bool FillGeneratedNode(CascadeNode* node, LayoutContext* context) noexcept {
  FactoryChain* chain = FactoryChain::Current();
  MarkupNode* generated = node ? node->Element() : nullptr;
  if (!chain || !generated) return true;
  const int32_t kind = generated->GeneratedKind();
  if (kind != MarkupNode::GENERATED_BEFORE && kind != MarkupNode::GENERATED_AFTER) return true;
  while (MarkupNode* old = generated->FirstChildNode()) RemoveNode(old);
  const ComputedStyle* style = chain->GetStyle(node);
  if (!ShowsContent(style)) return true;
  MarkupDocState* state = context ? context->parse_state : nullptr;
  const StyleArrayItem* items = style->content->GetItems();
  const int32_t count = style->content->GetCount();
  int32_t local_depth = 0;
  // Text up to each url() item, then its image.
  for (int32_t from = 0; from < count;) {
    int32_t to = from;
    while (to < count && items[to].type != CSS_VALUE_URI) ++to;
    TextBuffer text;
    if (AppendItemText(items, from, to, node, generated->ParentNode(), state, &local_depth,
                       &text) != STATUS_OK ||
        !AppendTextNode(generated, text)) {
      return Failed(context);
    }
    if (to < count && !AppendImageNode(generated, state, items[to].text)) return Failed(context);
    from = to + 1;
  }
  return true;
}
