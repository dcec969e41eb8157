/*
 * Turns an element's namespace index, tag name and xmlns attributes into the XML layer's names and
 * bindings. Both name setters go through EntryOf and store no copy of their own making, while
 * BuildNsBindingForElement replays the declarations in scope from the outermost element inward.
 */
#include "core/doctree/xml/xml_element_names.h"

#include "core/base/containers/ptr_vector.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/element_attribute_iterator.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_ns_binding.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Null without an active registry; SetNsNameFromElement then gives a name with no URI.
const XmlNsEntry* EntryOf(const MarkupNode* element) noexcept {
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  return registry ? registry->GetEntry(element->NamespaceIndex()) : nullptr;
}

// Makes an empty URI null, so that having no namespace has one form.
const uni_char* NonEmpty(const uni_char* text) noexcept { return text && *text ? text : nullptr; }

// Offers the element's declarations at the level.
Status PushDeclarations(XmlNsBinding** holder, const MarkupNode* element, int32_t level) noexcept {
  ElementAttributeIterator declarations;
  declarations.Init(element);
  const uni_char* prefix = nullptr;
  const uni_char* uri = nullptr;
  while (declarations.Next(&prefix, &uri, nullptr)) {
    const auto uri_length = static_cast<int32_t>(UniStrLen(XML_XMLNS_NAMESPACE));
    XmlQName name;
    // Rebuilds the attribute's name as XML sees it: xmlns:p is prefix xmlns with local name p,
    // while a plain xmlns has no prefix and is itself the local name.
    if (*prefix) {
      name.Set(XML_XMLNS_NAMESPACE, uri_length, u"xmlns", 5, prefix, static_cast<int32_t>(UniStrLen(prefix)));
    } else {
      name.Set(XML_XMLNS_NAMESPACE, uri_length, nullptr, 0, u"xmlns", 5);
    }
    RETURN_IF_ERROR(XmlNsBinding::ProcessAttribute(holder, name, uri, -1, level));
  }
  return STATUS_OK;
}

}  // namespace

void SetNsNameFromElement(XmlNsName* name, const MarkupNode* element) noexcept {
  const XmlNsEntry* entry = EntryOf(element);
  name->SetUriAndLocal(entry ? NonEmpty(entry->uri) : nullptr, element->GetTagName());
}

void SetPrefixedNameFromElement(XmlPrefixedName* name, const MarkupNode* element) noexcept {
  name->SetFromNsDecl(EntryOf(element), element->GetTagName());
}

Status BuildNsBindingForElement(XmlNsBinding** holder, const MarkupNode* element) noexcept {
  // The element ancestors, innermost first, so they can be pushed from the
  // outermost without climbing again for each.
  PtrVector<MarkupNode> chain;
  for (const MarkupNode* walk = element; walk && walk->IsElement(); walk = walk->ParentNonGenerated())
    RETURN_IF_ERROR(chain.Add(const_cast<MarkupNode*>(walk)));
  int32_t level = 0;
  // For a > b > c the chain holds c, b, a, so a is pushed at level 0, b at 1 and c at 2; inner
  // declarations come later and deeper than those they override.
  for (int32_t i = chain.GetCount() - 1; i >= 0; --i, ++level)
    RETURN_IF_ERROR(PushDeclarations(holder, chain.Get(i), level));
  return STATUS_OK;
}
