/*
 * Answers, by walking the tree, which form owns a control, which elements belong to a form and
 * which controls go into a submission. A form attribute decides first, whether the control's own
 * or a fieldset's; without one the parser's form numbers or the ancestry decide. FindOwnerForm
 * goes from a control to its form, while IsControlOfForm tests a given pair and is the filter
 * behind both forward walks, NextFormElement and FormControlIterator. RegisterRadioButtons uses
 * the owner found to fill the page's radio group registry.
 */
#include "core/forms/association/form_association.h"

#include <string_view>

#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/element_hooks.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/association/form_association_document.h"
#include "core/forms/check_field_value.h"
#include "core/forms/field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_page_document.h"
#include "core/forms/list_field_value.h"
#include "core/forms/radio_group.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Accepts null, so callers can pass a failed lookup straight in. The namespace is compared too,
// because a type code alone does not show that the element is HTML.
bool IsHtml(const MarkupNode* element, int32_t type) {
  return element != nullptr && element->Type() == type && element->NamespaceIndex() == XML_NS_INDEX_HTML;
}

bool IsHtmlElement(const MarkupNode* element) {
  return element != nullptr && element->IsElement() && element->NamespaceIndex() == XML_NS_INDEX_HTML;
}

const uni_char* HtmlText(const MarkupNode* element, int32_t code) {
  return reinterpret_cast<const uni_char*>(element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

bool HasHtml(const MarkupNode* element, int32_t code) {
  return element->HasAttribute(code, XML_NS_INDEX_HTML, false);
}

// A string view must not be built from a null pointer, so null text becomes an empty view. A
// missing attribute and an empty one therefore compare as equal.
std::u16string_view View(const uni_char* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// Wider than IsListedControl: labels, legends, options and option groups have an owner form too,
// though the control iterator never returns them.
bool HasOwner(const MarkupNode* element) {
  if (!IsHtmlElement(element)) return false;
  switch (element->Type()) {
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_LABEL:
    case HTML_ELEMENT_OBJECT:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_OPTION:
    case HTML_ELEMENT_KEYGEN:
    case HTML_ELEMENT_BUTTON:
    case HTML_ELEMENT_LEGEND:
    case HTML_ELEMENT_OUTPUT:
    case HTML_ELEMENT_TEXTAREA:
    case HTML_ELEMENT_OPTGROUP:
    case HTML_ELEMENT_FIELDSET:
      return true;
    default:
      return false;
  }
}

MarkupNode* NearestFormAncestor(MarkupNode* element) {
  for (MarkupNode* walk = element; walk != nullptr; walk = walk->ParentNode()) {
    if (IsHtml(walk, HTML_ELEMENT_FORM)) return walk;
  }
  return nullptr;
}

// A node counts as its own ancestor here.
bool IsAncestorOf(const MarkupNode* ancestor, const MarkupNode* node) {
  for (const MarkupNode* walk = node; walk != nullptr; walk = walk->ParentNode()) {
    if (walk == ancestor) return true;
  }
  return false;
}

MarkupNode* RootOf(MarkupNode* node) {
  while (node->ParentNode() != nullptr) node = node->ParentNode();
  return node;
}

// Calls found(element) for each id of the list that names one, until it
// answers true.
template <class Found>
void ForEachNamedId(FormAssociationDocument* document, const MarkupNode* element, const uni_char* ids,
                    Found&& found) {
  // For " a  b " the passes take the ranges [1,2) and [4,5). The trailing space then leaves an
  // empty token, which ends the loop at the break. Null ids give an empty list and no calls.
  const std::u16string_view list = View(ids);
  size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && UniIsWhiteSpace(list[at])) ++at;
    size_t end = at;
    while (end < list.size() && !UniIsWhiteSpace(list[end])) ++end;
    if (end == at) break;
    UniString token;
    // A token that cannot be copied names nothing.
    if (token.Set(list.data() + at, static_cast<int>(end - at)) == STATUS_OK) {
      MarkupNode* named = nullptr;
      bool has_index = false;
      if (document != nullptr) named = document->FindIndexedId(token.CStr(), &has_index);
      // The tree is searched only if has_index is still false, as it is without a document.
      // Otherwise the answer of the index stands, even when it is null.
      if (!has_index) named = RootOf(const_cast<MarkupNode*>(element))->FindById(token.CStr());
      if (named != nullptr && found(named)) return;
    }
    at = end;
  }
}

bool IsListedControl(const MarkupNode* node, bool outputs, bool objects) {
  if (!IsHtmlElement(node)) return false;
  switch (node->Type()) {
    case HTML_ELEMENT_TEXTAREA:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_BUTTON:
    case HTML_ELEMENT_KEYGEN:
      return true;
    case HTML_ELEMENT_OUTPUT:
      return outputs;
    case HTML_ELEMENT_OBJECT:
      return objects;
    default:
      return false;
  }
}

// The live value wins. An element without one is judged by its default state.
bool IsChecked(MarkupNode* element) {
  CheckFieldValue* value = CheckFieldValue::Of(element);
  return value != nullptr ? value->IsChecked(element) : CheckFieldValue::IsDefaultChecked(element);
}

bool IsRadioInput(const MarkupNode* element) {
  return IsHtml(element, HTML_ELEMENT_INPUT) && element->GetInputType() == FORM_INPUT_RADIO;
}

}  // namespace

// Forms and isindex elements keep their number under a different private attribute from controls.
// Since -1 means no number, two results of -1 must not be taken as a match.
int32_t GetFormNumber(const MarkupNode* element) {
  const bool is_form = IsHtml(element, HTML_ELEMENT_FORM) || IsHtml(element, HTML_ELEMENT_ISINDEX);
  const int32_t code = is_form ? ATTR_PRIVATE_FORM_NUMBER : ATTR_PRIVATE_CONTROL_FORM;
  if (!element->HasAttribute(code, ATTR_GROUP_MARKUP, true)) return -1;
  return static_cast<int32_t>(static_cast<intptr_t>(element->GetAttribute(code, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true)));
}

const uni_char* GetInheritedFormAttribute(const MarkupNode* element) {
  if (HasHtml(element, HTML_ATTRIBUTE_FORM)) return HtmlText(element, HTML_ATTRIBUTE_FORM);
  for (const MarkupNode* walk = element->ParentNode(); walk != nullptr; walk = walk->ParentNode()) {
    // A fieldset outside the nearest form has no say. With a fieldset naming form a around form b
    // around an input, the walk meets b first and gives null, so a is not used.
    if (IsHtml(walk, HTML_ELEMENT_FORM)) return nullptr;
    if (IsHtml(walk, HTML_ELEMENT_FIELDSET) && HasHtml(walk, HTML_ATTRIBUTE_FORM)) {
      return HtmlText(walk, HTML_ATTRIBUTE_FORM);
    }
  }
  return nullptr;
}

// Stops at the first id that finds an element of whatever type, so a caller that needs a form must
// check the result.
MarkupNode* FindFormByIdList(FormAssociationDocument* document, const MarkupNode* element, const uni_char* ids) {
  MarkupNode* first = nullptr;
  ForEachNamedId(document, element, ids, [&](MarkupNode* named) {
    first = named;
    return true;
  });
  return first;
}

MarkupNode* FindOwnerForm(FormAssociationDocument* document, MarkupNode* element) {
  if (!HasOwner(element)) return nullptr;
  if (const uni_char* ids = GetInheritedFormAttribute(element)) {
    MarkupNode* named = FindFormByIdList(document, element, ids);
    // Once a form attribute applies there is no fallback to numbers or ancestry. Only the first
    // element found counts: for "x f", with x a div and f a form, the answer is null, whereas
    // IsControlOfForm goes through the whole list and accepts f.
    return IsHtml(named, HTML_ELEMENT_FORM) ? named : nullptr;
  }
  const int32_t number = GetFormNumber(element);
  if (number == -1 || (document != nullptr && document->IsXmlDocument())) return NearestFormAncestor(element);
  // Goes backwards in document order instead of up through the parents, so a form that is not an
  // ancestor can still be found by its number. The form has to come before the control.
  for (MarkupNode* walk = element; walk != nullptr; walk = walk->PrevNonGenerated()) {
    if ((IsHtml(walk, HTML_ELEMENT_FORM) || IsHtml(walk, HTML_ELEMENT_ISINDEX)) && GetFormNumber(walk) == number) {
      return walk;
    }
  }
  return nullptr;
}

bool IsControlOfForm(FormAssociationDocument* document, MarkupNode* form, MarkupNode* control) {
  if (form == nullptr || control == nullptr) return false;
  if (const uni_char* ids = GetInheritedFormAttribute(control)) {
    bool names_form = false;
    ForEachNamedId(document, control, ids, [&](MarkupNode* named) {
      // Answering false for other elements keeps the search going to the next id, so the form may
      // stand anywhere in the list.
      names_form = named == form;
      return names_form;
    });
    return names_form;
  }
  if (document != nullptr && document->IsXmlDocument()) return NearestFormAncestor(control) == form;
  const int32_t form_number = GetFormNumber(form);
  const int32_t control_number = GetFormNumber(control);
  if (form_number == control_number && form_number != -1) return true;
  // Numbers come from the parser, so nodes made by script may have none, and ancestry then stands
  // in for them. A script-made input without a number inside form 3 belongs to that form. A
  // control numbered 2 placed in a script-made form does not belong to it, as both must lack a
  // number in that case.
  const bool form_by_script = form_number == -1 && control_number == -1 && form->Origin() == NODE_ORIGIN_SCRIPT;
  const bool control_by_script = control_number == -1 && control->Origin() == NODE_ORIGIN_SCRIPT;
  return (form_by_script || control_by_script) && IsAncestorOf(form, control);
}

MarkupNode* NextFormElement(FormAssociationDocument* document, MarkupNode* form, MarkupNode* start,
                            bool with_options, bool with_images) {
  // Passing the form itself as start means a fresh walk. It begins at the root and not at the
  // form, because a control tied by number or attribute can stand before its form.
  MarkupNode* walk = start == form ? RootOf(form) : start;
  for (walk = walk->NextNonGenerated(); walk != nullptr; walk = walk->NextNonGenerated()) {
    if (!IsHtmlElement(walk)) continue;
    switch (walk->Type()) {
      case HTML_ELEMENT_INPUT:
      case HTML_ELEMENT_SELECT:
      case HTML_ELEMENT_KEYGEN:
      case HTML_ELEMENT_BUTTON:
      case HTML_ELEMENT_TEXTAREA:
      case HTML_ELEMENT_FIELDSET:
        break;
      case HTML_ELEMENT_OPTION:
        // This continue goes to the next node of the for loop, while break leaves only the switch
        // and goes on to the ownership test.
        if (!with_options) continue;
        break;
      case HTML_ELEMENT_IMG:
        if (!with_images) continue;
        break;
      default:
        continue;
    }
    // Options carry no form number of their own: their select's answers.
    MarkupNode* member = walk;
    // Only the ownership question moves to the nearest select; the option itself is what gets
    // returned. An option outside a select is asked about directly.
    if (walk->Type() == HTML_ELEMENT_OPTION) {
      for (MarkupNode* up = walk->ParentNode(); up != nullptr; up = up->ParentNode()) {
        if (IsHtml(up, HTML_ELEMENT_SELECT)) {
          member = up;
          break;
        }
      }
    }
    if (IsControlOfForm(document, form, member)) return walk;
  }
  return nullptr;
}

bool IsButtonLikeControl(const MarkupNode* element) {
  if (IsHtml(element, HTML_ELEMENT_BUTTON)) return true;
  return IsHtml(element, HTML_ELEMENT_INPUT) && IsButtonInputType(element->GetInputType());
}

// Types outside the switch, such as output and object, are never reported as disabled, even within
// a disabled fieldset.
bool IsControlDisabled(const MarkupNode* element) {
  if (!IsHtmlElement(element)) return false;
  switch (element->Type()) {
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_KEYGEN:
    case HTML_ELEMENT_BUTTON:
    case HTML_ELEMENT_TEXTAREA:
    case HTML_ELEMENT_FIELDSET:
      break;
    default:
      return false;
  }
  if (HasHtml(element, HTML_ATTRIBUTE_DISABLED)) return true;
  for (const MarkupNode* walk = element->ParentNode(); walk != nullptr; walk = walk->ParentNode()) {
    if (IsHtml(walk, HTML_ELEMENT_FIELDSET) && HasHtml(walk, HTML_ATTRIBUTE_DISABLED)) return true;
  }
  return false;
}

bool IsInRepetitionTemplate(const MarkupNode* element) {
  for (const MarkupNode* walk = element; walk != nullptr; walk = walk->ParentNode()) {
    // The comparison is exact, so "Template" does not match.
    if (walk->IsElement() && View(HtmlText(walk, HTML_ATTRIBUTE_REPEAT)) == u"template") return true;
  }
  return false;
}

// True when the radio is already checked, or when no other radio with the same name in its form
// is. Without an owner form the answer is true and no other radio is looked at.
bool RadioGroupAllowsCheck(FormAssociationDocument* document, MarkupNode* radio) {
  if (IsChecked(radio)) return true;
  MarkupNode* form = FindOwnerForm(document, radio);
  if (form == nullptr) return true;
  const std::u16string_view name = View(HtmlText(radio, HTML_ATTRIBUTE_NAME));
  for (MarkupNode* walk = NextFormElement(document, form, form, false, false); walk != nullptr;
       walk = NextFormElement(document, form, walk, false, false)) {
    if (walk == radio || !IsRadioInput(walk)) continue;
    if (View(HtmlText(walk, HTML_ATTRIBUTE_NAME)) == name && IsChecked(walk)) return false;
  }
  return true;
}

// Starts the walk afresh, so an iterator can be used again. The flags for outputs and objects keep
// their values.
void FormControlIterator::Init(FormAssociationDocument* document, MarkupNode* form) {
  document_ = document;
  form_ = form;
  current_ = nullptr;
}

// Resumes from the control returned last, so that node must still be in the tree when the next
// call comes. A null current_ means the walk has not begun, and it then starts at the root to
// catch controls placed before the form.
MarkupNode* FormControlIterator::Next() {
  if (form_ == nullptr) return nullptr;
  current_ = current_ == nullptr ? RootOf(form_) : current_;
  for (current_ = current_->NextNonGenerated(); current_ != nullptr; current_ = current_->NextNonGenerated()) {
    if (IsListedControl(current_, include_outputs_, include_objects_) &&
        IsControlOfForm(document_, form_, current_)) {
      return current_;
    }
  }
  // At the end current_ is null again, which would look like a new walk. Clearing form_ makes
  // later calls return null until Init is called.
  form_ = nullptr;
  return nullptr;
}

// The document must not be null here, unlike in the ownership queries. The WML answers come first
// and skip every HTML rule below.
bool IsSuccessfulControl(FormAssociationDocument* document, MarkupNode* control, MarkupNode* submitter) {
  if (document->IsWmlDocument()) return true;
  if (document->HasWmlContext() && control->NamespaceIndex() == XML_NS_INDEX_WML) return true;
  if (!IsHtmlElement(control)) return false;
  const int32_t type = control->Type();
  if (type == HTML_ELEMENT_OBJECT) {
    UniString value;
    // Only the result code matters: an object that yields no form value is left out, and the text
    // itself is dropped.
    if (document->GetObjectFormValue(control, &value) != 0) return false;
  } else if (type != HTML_ELEMENT_INPUT && type != HTML_ELEMENT_SELECT && type != HTML_ELEMENT_TEXTAREA &&
             type != HTML_ELEMENT_BUTTON && type != HTML_ELEMENT_KEYGEN) {
    return false;
  }
  const int32_t input_type = type == HTML_ELEMENT_INPUT ? control->GetInputType() : 0;
  if ((input_type == FORM_INPUT_CHECKBOX || input_type == FORM_INPUT_RADIO) && !IsChecked(control)) return false;
  // An image button needs no name when it is the one that submitted the form; every other control
  // without a name is left out.
  const bool named_image = input_type == FORM_INPUT_IMAGE && control == submitter;
  if (!named_image && View(HtmlText(control, HTML_ATTRIBUTE_NAME)).empty()) return false;
  // Of several submit buttons only the one used counts. With a null submitter no button passes.
  if (IsButtonLikeControl(control) && control != submitter) return false;
  if (IsControlDisabled(control) || IsInRepetitionTemplate(control)) return false;
  // Begins at the parent, so an object that is itself the control is not ruled out for being
  // shown. Controls nested in a shown object, or in noscript while scripting is allowed, are
  // alternative content that is not in use.
  for (MarkupNode* walk = control->ParentNode(); walk != nullptr; walk = walk->ParentNode()) {
    if (IsHtml(walk, HTML_ELEMENT_DATALIST)) return false;
    if (IsHtml(walk, HTML_ELEMENT_OBJECT) && document->ShowsObjectItself(walk)) return false;
    if (IsHtml(walk, HTML_ELEMENT_NOSCRIPT) && document->IsScriptingAllowed()) return false;
  }
  return true;
}

bool OptionIsSelected(const MarkupNode* option) {
  for (const MarkupNode* walk = option->ParentNode(); walk != nullptr; walk = walk->ParentNode()) {
    if (!IsHtml(walk, HTML_ELEMENT_SELECT)) continue;
    const auto* list = static_cast<const ListFieldValue*>(FieldValue::Of(walk));
    // Without a list value on the select, the option's own state is the answer. Only the nearest
    // select is asked, and an option outside one counts as not selected.
    if (list == nullptr || list->GetKind() != FieldValue::KIND_LIST) return ListFieldValue::IsOptionSelected(option);
    return list->IsOptionShownSelected(walk, option);
  }
  return false;
}

Status RegisterRadioButtons(FormAssociationDocument* document, const PtrVector<MarkupNode>& elements,
                            int32_t phase) {
  // Other phases do nothing and still report success, as does a document without a page or a
  // registry.
  if (phase != 1) return STATUS_OK;
  FormPageDocument* page = document->GetPageDocument();
  RadioGroupRegistry* registry = page != nullptr ? page->GetRadioGroups() : nullptr;
  if (registry == nullptr) return STATUS_OK;
  for (int32_t i = 0; i < elements.GetCount(); ++i) {
    MarkupNode* radio = elements.Get(i);
    if (!IsRadioInput(radio)) continue;
    // The owner may be null for a radio outside a form, and it is passed on as such. An error
    // stops the loop, and radios added before it are not taken out again here.
    RETURN_IF_ERROR(registry->Add(page, FindOwnerForm(document, radio), radio));
  }
  return STATUS_OK;
}
