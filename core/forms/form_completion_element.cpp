/*
 * Answers a suggestion list's questions by reading the element's HTML attributes afresh on each
 * call, with no cached list. The path to an option runs from the list attribute through a tree
 * walk for the matching id to that element's option children. Counting and picking both repeat the
 * walk, so a tree change between two calls is seen, and an index that has gone stale comes back as
 * a disabled option.
 */
#include "core/forms/form_completion_element.h"

#include <string_view>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool IsHtml(const MarkupNode* node, int32_t type) {
  return node != nullptr && node->Type() == type && node->NamespaceIndex() == XML_NS_INDEX_HTML;
}

const uni_char* HtmlText(const MarkupNode* node, int32_t code) {
  return reinterpret_cast<const uni_char*>(
      node->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

bool HasHtml(const MarkupNode* node, int32_t code) {
  return node->HasAttribute(code, XML_NS_INDEX_HTML, false);
}

// The option children of the list, in order.
const MarkupNode* OptionAt(const MarkupNode* list, int32_t index) {
  // Direct HTML option children alone take an index, so options nested in another element are
  // passed over. With the children option, text, option, index 1 skips the text and gives the
  // second option.
  for (const MarkupNode* child = list->FirstChildNode(); child != nullptr;
       child = child->NextSiblingNode()) {
    if (IsHtml(child, HTML_ELEMENT_OPTION) && index-- == 0) return child;
  }
  return nullptr;
}

}  // namespace

bool FormCompletionElement::IsAutocompleteOff() { return element_->IsAutocompleteOff(); }

int32_t FormCompletionElement::GetInputType() { return element_->GetInputType(); }

bool FormCompletionElement::HasListAttribute() { return HasHtml(element_, HTML_ATTRIBUTE_LIST); }

MarkupNode* FormCompletionElement::FindList() const {
  const uni_char* list = HtmlText(element_, HTML_ATTRIBUTE_LIST);
  if (list == nullptr || *list == 0) return nullptr;
  MarkupNode* root = element_;
  while (root->ParentNode() != nullptr) root = root->ParentNode();
  // The first element in tree order with that id, as a lookup by id finds it.
  for (MarkupNode* node = root; node != nullptr; node = static_cast<MarkupNode*>(node->Next())) {
    if (!node->IsElement()) continue;
    const uni_char* id = HtmlText(node, HTML_ATTRIBUTE_ID);
    if (id == nullptr || std::u16string_view(id) != std::u16string_view(list)) continue;
    const bool usable = IsHtml(node, HTML_ELEMENT_DATALIST) ||
                        (IsHtml(node, HTML_ELEMENT_SELECT) && node->FirstChildNode() != nullptr);
    // The first node with the id settles the answer: if it is of the wrong kind or an empty
    // select, the result is null even when a later node repeats the id.
    return usable ? node : nullptr;
  }
  return nullptr;
}

int32_t FormCompletionElement::GetDatalistOptionCount() {
  const MarkupNode* list = FindList();
  int32_t count = 0;
  while (list != nullptr && OptionAt(list, count) != nullptr) ++count;
  return count;
}

DatalistOption FormCompletionElement::GetDatalistOption(int32_t index) {
  DatalistOption option;
  const MarkupNode* list = FindList();
  const MarkupNode* node = list != nullptr ? OptionAt(list, index) : nullptr;
  if (node == nullptr) {
    option.disabled = true;
    return option;
  }
  option.value = HtmlText(node, HTML_ATTRIBUTE_VALUE);
  option.label = HtmlText(node, HTML_ATTRIBUTE_LABEL);
  option.disabled = HasHtml(node, HTML_ATTRIBUTE_DISABLED);
  if (option.value == nullptr) {
    // Short of memory the option has no text, and completion skips it.
    const int32_t length = node->GetTextLength();
    uni_char* buffer = length > 0 ? option_text_.ReserveBuffer(length) : nullptr;
    if (buffer != nullptr) {
      node->GetTextContentInto(buffer, length + 1);
      buffer[length] = 0;
      option.text = option_text_.CStr();
    }
  }
  return option;
}
