#include "core/pages/document/page_subtree_reactions.h"

#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/scripts/script_load_queue.h"
#include "core/forms/list_field_value.h"
#include "core/layout/replaced/form_control_content.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

MarkupDocument* PageSubtreeReactions::Markup() const noexcept {
  return page_ ? page_->GetMarkupDocument() : nullptr;
}

// As when the parse ends the select: its value takes the options.
void PageSubtreeReactions::OptionsSettled(MarkupNode* select) {
  if (MarkupDocument* markup = Markup()) markup->OptionsComplete(select);
}

Status PageSubtreeReactions::RunInsertedScript(MarkupNode* script) {
  MarkupDocument* markup = Markup();
  if (!markup) return STATUS_OK;
  // A script runs once: moved or inserted again later it stays handled.
  const uintptr_t flags =
      script->GetAttribute(ATTR_PRIVATE_SCRIPT_STATE, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true);
  if (script->SetAttribute(ATTR_PRIVATE_SCRIPT_STATE, ATTR_NUMBER, flags | SCRIPT_STATE_HANDLED,
                           false, ATTR_GROUP_MARKUP, true, false, false, false, false) < 0)
    return STATUS_NO_MEMORY;
  const int32_t ran = markup->RunScriptElement(script);
  return ran == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY : STATUS_OK;
}

void PageSubtreeReactions::ScriptRemoved(MarkupNode* script) {
  MarkupDocument* markup = Markup();
  // A script still waiting for its source leaves the queue with its
  // element, and the scripts behind it go on.
  if (markup) markup->State()->GetScriptLoadQueue()->ScriptElementDone(script).Ignore();
}

Status PageSubtreeReactions::BuildStyleSheet(MarkupNode* style) {
  // The page builds its sheets from the tree's style elements; a style in
  // another language than CSS builds none.
  if (MarkupDocument* markup = Markup()) markup->OnStyleElementComplete(style);
  return STATUS_OK;
}

void PageSubtreeReactions::RemoveStyleSheet(MarkupNode* style) {
  MarkupDocument* markup = Markup();
  if (!markup) return;
  markup->ForgetStyleSheet(style);
  markup->RecollectStyleSheets();
}

Status PageSubtreeReactions::LinkInserted(MarkupNode*) {
  if (MarkupDocument* markup = Markup()) markup->RecollectStyleSheets();
  return STATUS_OK;
}

void PageSubtreeReactions::LinkRemoved(MarkupNode* link) {
  MarkupDocument* markup = Markup();
  if (!markup) return;
  markup->ForgetStyleSheet(link);
  markup->RecollectStyleSheets();
}

void PageSubtreeReactions::ReflowRoot() {
  if (MarkupDocument* markup = Markup()) markup->ReflowRoot();
}

Status PageSubtreeReactions::BaseChanged(MarkupNode* base) {
  MarkupDocument* markup = Markup();
  if (!markup) return STATUS_OK;
  // The document forgets the tree's resolved URLs as it takes the new base
  // (and notes it ran out of memory itself).
  markup->SetBaseFromElement(base);
  return STATUS_OK;
}

Status PageSubtreeReactions::RebuildRadioGroups(MarkupNode* const* inputs, int32_t count) {
  PageFormDocument* forms = page_ ? page_->FormDocumentIfMade() : nullptr;
  if (!forms) return STATUS_OK;
  // A radio already in its group stays as it is.
  for (int32_t i = 0; i < count; ++i) forms->OnSubtreeInserted(inputs[i]);
  return STATUS_OK;
}

void PageSubtreeReactions::TitleChanged(MarkupNode*) {
  if (MarkupDocument* markup = Markup()) markup->TitleChanged();
}

// The page keeps no plug-in objects of its own yet.
void PageSubtreeReactions::PluginShown(MarkupNode*, bool) {}

Status PageSubtreeReactions::OptionsChanged(MarkupNode* select, MarkupNode* option, bool added) {
  ListFieldValue* value = ListFieldValue::Of(select);
  if (!value) return STATUS_OK;
  value->OnChildChanged(select, option, added);
  // The shown list takes a new option at its place now, so that the rows
  // and the options stay in one order until the next layout.
  if (added && option->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML)) {
    LayoutNode* box = select->GetLayoutBox();
    // A list that could not grow would leave its rows out of step.
    if (box && box->GetSelectContent() && box->AddOption(option) < 0) return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

// The option's row goes with it: the box must not keep a node that may be
// deleted next.
void PageSubtreeReactions::OptionLeavesBox(MarkupNode* select, MarkupNode* option) {
  if (LayoutNode* box = select->GetLayoutBox()) box->RemoveOption(option);
}

bool PageSubtreeReactions::AllowsFrames() {
  MarkupDocument* markup = Markup();
  return markup && !markup->State()->IsFramesetDocument() && markup->CanShowFrames();
}

Status PageSubtreeReactions::CreateFrame(MarkupNode* iframe, int32_t width, int32_t height) {
  MarkupDocument* markup = Markup();
  if (!markup) return STATUS_OK;
  const UrlHandle* resolved =
      iframe->GetResolvedUrlAttribute(HTML_ATTRIBUTE_SRC, 0, false, markup->State());
  // A copy: the element may forget its resolved URLs meanwhile.
  const UrlHandle src = resolved ? *resolved : UrlHandle();
  if (!markup->AcceptsFrameSource(iframe, src)) return STATUS_OK;
  if (markup->AddInlineFrame(iframe, width, height) == STATUS_NO_MEMORY.Value())
    return STATUS_NO_MEMORY;
  return STATUS_OK;
}

// SVG content is laid out by its svg element's own pass.
void PageSubtreeReactions::SvgChanged(MarkupNode*) {}

Status PageSubtreeReactions::TextChanged(MarkupNode* parent) {
  if (parent->IsType(HTML_ELEMENT_STYLE, XML_NS_TYPE_HTML)) return BuildStyleSheet(parent);
  if (parent->IsType(HTML_ELEMENT_TITLE, XML_NS_TYPE_HTML)) TitleChanged(parent);
  if (parent->IsType(HTML_ELEMENT_TEXTAREA, XML_NS_TYPE_HTML)) return TextareaTextChanged(parent);
  if (parent->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML)) {
    MarkupNode* select = parent->ParentNode();
    while (select && !select->IsType(HTML_ELEMENT_SELECT, XML_NS_TYPE_HTML))
      select = select->ParentNode();
    if (select)
      return OptionTextChanged(select, parent, ListFieldValue::CountOptions(select, parent));
  }
  return STATUS_OK;
}

Status PageSubtreeReactions::OptionTextChanged(MarkupNode* select, MarkupNode* option,
                                               int32_t index) {
  LayoutNode* box = select->GetLayoutBox();
  SelectContent* content = box ? box->GetSelectContent() : nullptr;
  // A row the list does not hold (yet) is made from the option's text
  // when it comes.
  if (!content || index < 0 || content->GetOption(index) != option) return STATUS_OK;
  return box->UpdateOption(nullptr, index) == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY
                                                                       : STATUS_OK;
}

// A textarea the user has not changed shows its text as its value.
Status PageSubtreeReactions::TextareaTextChanged(MarkupNode* textarea) {
  FieldValue* value = FieldValue::Of(textarea);
  if (!value || value->GetKind() != FieldValue::KIND_TEXT_AREA ||
      (value->GetFlags() & FieldValue::FLAG_CHANGED))
    return STATUS_OK;
  return value->ResetToDefault(textarea);
}

void PageSubtreeReactions::ParentChanged(MarkupNode*) {
  if (page_ && page_->IsShown()) page_->PostReflowMessage(false, false);
}
