/*
 * Turns element and attribute names of the markup vocabularies into integer codes and back. HTML,
 * WML and SVG names go through a NameTable, each look-up choosing its own fold, while XML Events,
 * XLink and xml: attributes sit in short arrays that are scanned in order and compared exactly.
 * The functions ending in InNamespace switch on a namespace type and pass the call to the function
 * of that vocabulary. The tables are constant; the outside state read here is the current
 * namespace registry, which turns a namespace index into a type.
 */
#include "core/doctree/names/markup_names.h"

#include "core/base/strings/uni_cstring.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/names/name_table.h"
#include "core/xml/xml_ns_registry.h"

namespace {

using Fold = NameTable::Fold;

// Find answers -1 for a miss while the codes in its tables are unsigned, so the sign alone tells a
// miss from a hit.
int32_t Or(int32_t found, int32_t unknown) noexcept { return found < 0 ? unknown : found; }

struct SmallName {
  std::u16string_view name;
  int32_t code;
};

// The code ranges of these three arrays overlap: 10 is "event" here, "title" for XLink and "base"
// for xml:. A code has a meaning only together with its namespace.
constexpr SmallName kXmlEventsAttributes[] = {
    {u"event", 10}, {u"phase", 11}, {u"target", 12}, {u"handler", 13},
    {u"observer", 14}, {u"propagate", 15}, {u"defaultAction", 16},
};
constexpr SmallName kXlinkAttributes[] = {{u"href", 8}, {u"show", 9}, {u"title", 10}};
constexpr SmallName kXmlAttributes[] = {{u"id", 8}, {u"lang", 9}, {u"base", 10}, {u"space", 11}};

// Length and case must both agree, so "Href" misses where "href" is found, and an empty name
// matches no row.
template <size_t N>
int32_t FindSmall(const SmallName (&table)[N], std::u16string_view name, int32_t unknown) noexcept {
  for (const SmallName& row : table) {
    if (row.name == name) return row.code;
  }
  return unknown;
}

template <size_t N>
const uni_char* NameOfSmall(const SmallName (&table)[N], int32_t code) noexcept {
  for (const SmallName& row : table) {
    // The view's pointer serves as a terminated string because the rows are made from literals; a
    // row built from part of a longer text would break that.
    if (row.code == code) return row.name.data();
  }
  return nullptr;
}

}  // namespace

const uni_char* GetHtmlTagName(int32_t code) noexcept { return HtmlTags.NameOf(code); }

int32_t LookupHtmlTagCode(std::string_view name) noexcept {
  return Or(HtmlTags.Find(name, Fold::ASCII), MARKUP_UNKNOWN_ELEMENT);
}

int32_t LookupHtmlTagCodeWide(std::u16string_view name, bool case_sensitive) noexcept {
  return Or(HtmlTags.Find(name, case_sensitive ? Fold::EXACT : Fold::ASCII), MARKUP_UNKNOWN_ELEMENT);
}

const uni_char* GetHtmlAttributeName(int32_t code) noexcept { return HtmlAttributes.NameOf(code); }

int32_t LookupHtmlAttributeCode(std::u16string_view name, bool reject_upper_case) noexcept {
  // Answered before the look-up, which would count an empty name as a miss and so report it as
  // unknown instead of absent.
  if (name.empty()) return MARKUP_NO_ATTRIBUTE;
  if (reject_upper_case) {
    for (uni_char c : name) {
      // The lower-case fold below would accept such a name, so the letter has to be refused before
      // the table is asked.
      if (UniCharClass(c) == UNI_CLASS_LU) return MARKUP_UNKNOWN_ATTRIBUTE;
    }
  }
  return Or(HtmlAttributes.Find(name, Fold::LOWER), MARKUP_UNKNOWN_ATTRIBUTE);
}

int32_t LookupWmlTagCode(std::u16string_view name) noexcept {
  return Or(WmlTags.Find(name, Fold::LOWER), MARKUP_UNKNOWN_ELEMENT);
}

int32_t LookupWmlAttributeCode(std::u16string_view name) noexcept {
  return Or(WmlAttributes.Find(name, Fold::UPPER), MARKUP_UNKNOWN_ATTRIBUTE);
}

const uni_char* GetWmlTagName(int32_t code) noexcept { return WmlTags.NameOf(code); }
const uni_char* GetWmlAttributeName(int32_t code) noexcept { return WmlAttributes.NameOf(code); }

int32_t WmlEventFromName(std::u16string_view name) noexcept {
  static constexpr SmallName kEvents[] = {
      {u"ONPICK", WML_EVENT_ONPICK},
      {u"ONTIMER", WML_EVENT_ONTIMER},
      {u"ONENTERFORWARD", WML_EVENT_ONENTERFORWARD},
      {u"ONENTERBACKWARD", WML_EVENT_ONENTERBACKWARD},
  };
  for (const SmallName& row : kEvents) {
    // The comparison covers just name.size() characters, so without the length test a prefix such
    // as "ON" would match ONPICK.
    if (row.name.size() == name.size() && UniStrNCompareNoCaseAscii(row.name.data(), name.data(), name.size()) == 0)
      return row.code;
  }
  return WML_EVENT_NONE;
}

int32_t LookupSvgTagCode(std::u16string_view name) noexcept {
  return Or(SvgTags.Find(name, Fold::EXACT), MARKUP_UNKNOWN_ELEMENT);
}

int32_t LookupSvgAttributeCode(std::u16string_view name) noexcept {
  return Or(SvgAttributes.Find(name, Fold::EXACT), MARKUP_UNKNOWN_ATTRIBUTE);
}

const uni_char* GetSvgTagName(int32_t code) noexcept { return SvgTags.NameOf(code); }
const uni_char* GetSvgAttributeName(int32_t code) noexcept { return SvgAttributes.NameOf(code); }

int32_t LookupXmlEventsAttribute(std::u16string_view name) noexcept {
  return FindSmall(kXmlEventsAttributes, name, MARKUP_UNKNOWN_ELEMENT);
}

int32_t LookupXmlEventsTagCode(std::u16string_view name) noexcept {
  return name == u"listener" ? XML_EVENTS_ELEMENT_LISTENER : MARKUP_UNKNOWN_ELEMENT;
}

const uni_char* GetXmlEventsAttributeName(int32_t code) noexcept { return NameOfSmall(kXmlEventsAttributes, code); }

int32_t LookupXlinkAttributeCode(std::u16string_view name) noexcept {
  return FindSmall(kXlinkAttributes, name, MARKUP_UNKNOWN_ATTRIBUTE);
}

const uni_char* GetXlinkAttributeName(int32_t code) noexcept { return NameOfSmall(kXlinkAttributes, code); }

int32_t LookupXmlAttributeCode(std::u16string_view name) noexcept {
  return FindSmall(kXmlAttributes, name, MARKUP_UNKNOWN_ATTRIBUTE);
}

const uni_char* GetXmlAttributeName(int32_t code) noexcept { return NameOfSmall(kXmlAttributes, code); }

// The case_sensitive flag reaches HTML alone: WML folds case and SVG and XML Events compare
// exactly whatever the caller passes. XLink and xml: have no element table and end in the default.
int32_t LookupTagCodeInNamespace(std::u16string_view name, uint32_t namespace_type, bool case_sensitive) noexcept {
  switch (namespace_type) {
    case XML_NS_TYPE_HTML: return LookupHtmlTagCodeWide(name, case_sensitive);
    case XML_NS_TYPE_WML: return LookupWmlTagCode(name);
    case XML_NS_TYPE_SVG: return LookupSvgTagCode(name);
    case XML_NS_TYPE_XML_EVENTS: return LookupXmlEventsTagCode(name);
    default: return MARKUP_UNKNOWN_ELEMENT;
  }
}

int32_t LookupAttributeCodeInNamespace(std::u16string_view name, uint32_t namespace_type,
                                       bool reject_upper_case) noexcept {
  // Tested ahead of the switch so that an empty name gives 0 under any type, even one without a
  // table; of the functions called below, HTML's alone makes this test itself.
  if (name.empty()) return MARKUP_NO_ATTRIBUTE;
  switch (namespace_type) {
    case XML_NS_TYPE_HTML: return LookupHtmlAttributeCode(name, reject_upper_case);
    case XML_NS_TYPE_WML: return LookupWmlAttributeCode(name);
    case XML_NS_TYPE_SVG: return LookupSvgAttributeCode(name);
    case XML_NS_TYPE_XML_EVENTS: return LookupXmlEventsAttribute(name);
    case XML_NS_TYPE_XML: return LookupXmlAttributeCode(name);
    case XML_NS_TYPE_XLINK: return LookupXlinkAttributeCode(name);
    // MarkupNode takes this code as the sign to compare the names as text.
    default: return MARKUP_UNKNOWN_ATTRIBUTE;
  }
}

// The type must be the one the code was looked up under: code 8 is "href" for XLink but "id" for
// xml:.
const uni_char* GetAttributeNameInNamespace(int32_t code, uint32_t namespace_type) noexcept {
  switch (namespace_type) {
    case XML_NS_TYPE_HTML: return GetHtmlAttributeName(code);
    case XML_NS_TYPE_WML: return GetWmlAttributeName(code);
    case XML_NS_TYPE_SVG: return GetSvgAttributeName(code);
    case XML_NS_TYPE_XML_EVENTS: return GetXmlEventsAttributeName(code);
    case XML_NS_TYPE_XML: return GetXmlAttributeName(code);
    case XML_NS_TYPE_XLINK: return GetXlinkAttributeName(code);
    default: return nullptr;
  }
}

// Unlike the attribute function above, this one takes an index and not a type, and asks the
// registry for the type on each call.
const uni_char* GetTagNameInNamespace(int32_t code, int32_t namespace_index) noexcept {
  const XmlNsRegistry* registry = XmlNsRegistry::Current();
  if (registry == nullptr) return nullptr;
  switch (registry->GetType(namespace_index)) {
    case XML_NS_TYPE_HTML: return GetHtmlTagName(code);
    case XML_NS_TYPE_WML: return GetWmlTagName(code);
    case XML_NS_TYPE_SVG: return GetSvgTagName(code);
    case XML_NS_TYPE_XML_EVENTS: return code == XML_EVENTS_ELEMENT_LISTENER ? u"listener" : nullptr;
    default: return nullptr;
  }
}
