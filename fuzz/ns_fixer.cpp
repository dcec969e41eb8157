// Writes elements and attributes with names, prefixes and URIs the input
// picks from small pools (declarations among them) through the namespace
// fixer: after each Complete that succeeds every element and attribute name
// resolves to its own URI in the fixer's scope, and the scope is empty
// once the last element ends.
#include <cstddef>
#include <cstdint>

#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_ns_binding.h"
#include "core/xml/xml_ns_fixer.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

const uni_char* const URIS[] = {nullptr, u"urn:a", u"urn:b", u"", XML_XML_NAMESPACE, XML_SVG_NAMESPACE};
const uni_char* const PREFIXES[] = {nullptr, u"p", u"q", u"NS1", u"xmlns", u"xml"};
const uni_char* const LOCALS[] = {u"e", u"f", u"xmlns", u"p", u"q", u"NS1", u"lang"};
const uni_char* const VALUES[] = {u"", u"urn:a", u"urn:b", u"v", XML_XML_NAMESPACE};

template <size_t N>
const uni_char* Pick(const uni_char* const (&pool)[N], uint8_t byte) {
  return pool[byte % N];
}

bool Same(const uni_char* a, const uni_char* b) {
  if (!a || !*a) return !b || !*b;
  return b && std::u16string_view(a) == std::u16string_view(b);
}

void CheckResolves(const XmlNsFixer& fixer) {
  const XmlPrefixedName& element = fixer.ElementName();
  Check(Same(XmlNsBinding::FindUri(fixer.Scope(), element.Prefix(), -1), element.Uri()));
  for (int32_t i = 0; i < fixer.AttributeCount(); ++i) {
    const XmlPrefixedName& name = fixer.Attribute(i).name;
    if (!name.Uri() || !*name.Uri() || Same(name.Uri(), XML_XMLNS_NAMESPACE)) continue;
    if (Same(name.Uri(), XML_XML_NAMESPACE)) {
      Check(Same(name.Prefix(), u"xml"));
      continue;
    }
    Check(name.Prefix() != nullptr);
    Check(Same(XmlNsBinding::FindUri(fixer.Scope(), name.Prefix(), -1), name.Uri()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XmlNsFixer fixer;
  fixer.Init(size > 0 && (data[0] & 1), true);
  bool open = false;
  for (size_t at = 1; at + 3 < size; at += 4) {
    const uint8_t op = data[at] % 4;
    XmlPrefixedName name;
    name.SetShallow(Pick(URIS, data[at + 1]), Pick(PREFIXES, data[at + 2]), Pick(LOCALS, data[at + 3]));
    if (op == 0 || !open) {
      if (open && fixer.Complete() == STATUS_OK) CheckResolves(fixer);
      if (fixer.StartElement(name) != STATUS_OK) return 0;
      open = true;
    } else if (op == 3) {
      if (fixer.Complete() == STATUS_OK) CheckResolves(fixer);
      fixer.EndElement();
      open = fixer.Depth() > 0;
    } else {
      const Status added = fixer.AddAttribute(name, Pick(VALUES, data[at + 1 + op]), op == 2);
      Check(added == STATUS_OK || added == STATUS_ERROR);
    }
  }
  if (open && fixer.Complete() == STATUS_OK) CheckResolves(fixer);
  while (fixer.Depth() > 0) fixer.EndElement();
  Check(fixer.Scope() == nullptr);
  return 0;
}
