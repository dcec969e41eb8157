// The marks other subsystems keep on form controls.
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/element_disabled_rule.h"
#include "core/doctree/hooks/page_document_host.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t INPUT_TYPE_CHECKBOX = 2;
constexpr int32_t INPUT_TYPE_RADIO = 3;
constexpr int32_t INPUT_TYPE_SUBMIT = 4;
constexpr int32_t INPUT_TYPE_RESET = 5;
constexpr int32_t INPUT_TYPE_BUTTON = 9;
// The input type of a "button" input.
constexpr int32_t INPUT_TYPE_PUSHBUTTON = 10;
// The repetition buttons: add, remove, move-up and move-down.
constexpr int32_t INPUT_TYPE_FIRST_REPETITION = 22;
constexpr int32_t INPUT_TYPE_LAST_REPETITION = 25;

bool IsButtonKind(const MarkupNode* element) noexcept {
  if (element->IsType(HTML_ELEMENT_BUTTON, XML_NS_TYPE_HTML)) return true;
  if (!element->IsType(HTML_ELEMENT_INPUT, XML_NS_TYPE_HTML)) return false;
  const int32_t type = element->GetInputType();
  return type == INPUT_TYPE_SUBMIT || type == INPUT_TYPE_RESET || type == INPUT_TYPE_PUSHBUTTON ||
         (type >= INPUT_TYPE_FIRST_REPETITION && type <= INPUT_TYPE_LAST_REPETITION);
}

bool CarriesEditedFlag(const MarkupNode* element) noexcept {
  if (element->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  switch (element->Type()) {
    case HTML_ELEMENT_TEXTAREA:
    case HTML_ELEMENT_SELECT:
      return true;
    case HTML_ELEMENT_INPUT:
      switch (element->GetInputType()) {
        case INPUT_TYPE_CHECKBOX:
        case INPUT_TYPE_RADIO:
        case INPUT_TYPE_SUBMIT:
        case INPUT_TYPE_RESET:
        case INPUT_TYPE_BUTTON:
        case INPUT_TYPE_PUSHBUTTON:
          return false;
        default:
          return true;
      }
    default:
      return false;
  }
}

}  // namespace

int32_t MarkupNode::GetEditedFlag() const noexcept {
  if (!CarriesEditedFlag(this)) return -1;
  const int32_t index =
      FindAttributeIndex(ATTR_PRIVATE_EDITED, nullptr, ATTR_GROUP_MARKUP, false, true, false);
  return index >= 0 && Slots()[index].value != 0 ? 1 : 0;
}

bool MarkupNode::IsDefaultButton(const MarkupDocument* document) const noexcept {
  PageDocumentHost* page = document ? document->PageHost() : nullptr;
  if (!page) return false;
  if (const MarkupNode* named = page->DefaultButton()) return named == this;
  return page->FocusedFormControl() == this && IsButtonKind(this);
}

bool MarkupNode::IsDisabled(const MarkupDocument* document) const noexcept {
  MarkupModule* module = MarkupModule::Active();
  ElementDisabledRule* rule = module ? module->DisabledRule() : nullptr;
  return rule && IsElement() && rule->IsDisabled(this, document);
}
