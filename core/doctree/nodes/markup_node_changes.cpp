// What an element does when the text below it changes after it was built.
#include "core/doctree/hooks/script_environment_view.h"
#include "core/doctree/hooks/text_content_source.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/builder/tree_insertion.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The option's place among the select's options, in document order.
int32_t OptionIndex(const MarkupNode* select, const MarkupNode* option) noexcept {
  int32_t index = 0;
  // The walk covers all descendants, so options nested in a group count too. The end node lies
  // outside the select and is null when nothing follows it.
  const TreeNode* end = select->NextAfterSubtree();
  for (const TreeNode* walk = select->Next(); walk && walk != end; walk = walk->Next()) {
    // Tested before counting, so the index is the number of options ahead of this one: the third
    // option gives 2.
    if (walk == option) return index;
    if (static_cast<const MarkupNode*>(walk)->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML)) ++index;
  }
  return -1;
}

bool HasTextChild(const MarkupNode* element) noexcept {
  for (const MarkupNode* child = element->FirstChildNode(); child; child = child->NextSiblingNode())
    if (child->Type() == NODE_TYPE_TEXT || child->Type() == NODE_TYPE_TEXT_GROUP) return true;
  return false;
}

}  // namespace

// Climbs from this node to the nearest HTML element and lets its type pick the reaction. An svg
// element met first takes the change instead, so HTML around a drawing doesn't react.
Status MarkupNode::OnTextContentChanged(const DocumentContext& context, bool run_scripts) noexcept {
  SubtreeReactions* reactions = context.reactions;
  if (!reactions) return STATUS_OK;
  MarkupNode* element = this;
  while (element && element->GetNamespaceType() != XML_NS_TYPE_HTML) {
    if (element->IsType(SVG_ELEMENT_SVG, XML_NS_TYPE_SVG)) {
      reactions->SvgChanged(element);
      return STATUS_OK;
    }
    element = element->ParentNode();
  }
  if (!element) return STATUS_OK;
  // The loop stops only at an HTML element, so the type can be compared with HTML codes alone.
  switch (element->Type()) {
    case HTML_ELEMENT_TITLE:
      reactions->TitleChanged(element);
      return STATUS_OK;
    case HTML_ELEMENT_STYLE: {
      reactions->RemoveStyleSheet(element);
      element->MarkPropsDirty(context.page, 0, true);
      // The status is held back so that the reflow runs even if building fails. A style left
      // without text gets no new sheet, but its old one is gone and the page still needs layout.
      const Status built = HasTextChild(element) ? reactions->BuildStyleSheet(element) : STATUS_OK;
      reactions->ReflowRoot();
      return built;
    }
    case HTML_ELEMENT_OPTION: {
      MarkupNode* select = element->ParentNode();
      while (select && !select->IsType(HTML_ELEMENT_SELECT, XML_NS_TYPE_HTML)) select = select->ParentNode();
      if (!select) return STATUS_OK;
      return reactions->OptionTextChanged(select, element, OptionIndex(select, element));
    }
    case HTML_ELEMENT_SCRIPT: {
      if (!run_scripts) return STATUS_OK;
      DocumentTextContentSource source(context.state);
      // A src that resolves to a URL of type none doesn't count as external, so the inline text
      // still runs.
      if (source.HasExternalSource(element)) return STATUS_OK;
      element->ClearSourcePieces();
      if (context.script && context.script->TakesOverScript(element)) return STATUS_OK;
      return reactions->RunInsertedScript(element);
    }
    case HTML_ELEMENT_TEXTAREA:
      return reactions->TextareaTextChanged(element);
    default:
      return STATUS_OK;
  }
}
