// The element forms of the XML names and bindings: an element's expanded
// name from its namespace entry and name table, and the declarations in
// scope at an element of the document tree.
#pragma once

#include "core/base/status/status.h"

class MarkupNode;
class XmlNsBinding;
class XmlNsName;
class XmlPrefixedName;

// Not owning: the URI of the element's namespace entry (null when empty)
// and its tag name.
void SetNsNameFromElement(XmlNsName* name, const MarkupNode* element) noexcept;
// The same with the entry's prefix (null when empty).
void SetPrefixedNameFromElement(XmlPrefixedName* name, const MarkupNode* element) noexcept;
// Pushes the xmlns and xmlns:p declarations of the element's non-generated
// element ancestors, outermost first at level 0, then of the element, each
// one level deeper; no recursion on depth. STATUS_OK, STATUS_ERROR for a
// declaration that breaks the rules on reserved prefixes, STATUS_NO_MEMORY;
// the first failure stops the build.
[[nodiscard]] Status BuildNsBindingForElement(XmlNsBinding** holder,
                                              const MarkupNode* element) noexcept;
