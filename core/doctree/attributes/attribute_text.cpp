// The text of a stored attribute value, by its kind.
#include "core/base/strings/byte_string.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_keywords.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/names/markup_names.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The xml: attribute space.
constexpr int32_t XML_ATTRIBUTE_SPACE = 11;

// Without an active registry the type is 0, so the readers below go on with that kind instead of
// failing.
uint32_t KindOfNamespace(int32_t index) noexcept {
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  return registry ? registry->GetType(index) : 0;
}

// The text placed in the caller's buffer; null without one or when it
// cannot hold it.
const uni_char* IntoBuffer(TextBuffer* buffer, const uni_char* text) noexcept {
  // The text returned lives in the buffer, so it lasts until the buffer is next changed. The null
  // checks come before Clear, so a null text leaves the buffer's content as it was.
  if (!buffer || !text) return nullptr;
  buffer->Clear();
  if (buffer->Append(text) != STATUS_OK) return nullptr;
  return buffer->CStr();
}

}  // namespace

// The slot's kind decides where the text comes from. Strings, number texts, URL texts and lists
// give a pointer into the slot's own storage, good while the slot keeps its value; resolved URLs
// and value objects are written into the buffer and give null without one. The code is the
// caller's reading of the slot and steers flags and numbers: GetAttributeAsText passes 0 to switch
// off the attribute's own words.
const uni_char* MarkupNode::GetAttributeAsStringAt(int32_t index, int32_t code, bool percent,
                                                   TextBuffer* buffer) const noexcept {
  AttrEntry* slots = Slots();
  if (!slots || index < 0 || index >= SlotCount()) return nullptr;
  const AttrEntry& entry = slots[index];
  // A slot namespace of 0 stands for the element's own namespace.
  uint32_t namespace_kind =
      KindOfNamespace(entry.Namespace() ? entry.Namespace() : NamespaceIndex());
  switch (entry.Kind()) {
    case ATTR_BOOL: {
      bool on = entry.value != 0;
      if (namespace_kind == XML_NS_TYPE_HTML && code == HTML_ATTRIBUTE_FRAMEBORDER)
        return on ? u"1" : u"0";
      if (namespace_kind == XML_NS_TYPE_XML && code == XML_ATTRIBUTE_SPACE)
        return on ? u"preserve" : u"default";
      return on ? u"true" : u"false";
    }
    case ATTR_NUMBER: {
      // This array is gone on return, so a pointer to it must not leave the function. When the
      // number is written here and there is no buffer, the result is null.
      uni_char digits[NUMBER_TEXT_SIZE];
      const uni_char* text = NumberAttributeToText(
          code, namespace_kind, static_cast<int32_t>(entry.value), digits, percent);
      // A text in the local room is handed on in the caller's buffer.
      return text == digits ? IntoBuffer(buffer, digits) : text;
    }
    case ATTR_STRING: {
      if (!entry.value) return nullptr;
      // The slot's own code is tested, not the argument: an unknown attribute's value is a block
      // that holds its name too, so it cannot be read as a plain string.
      if (entry.Code() == MARKUP_UNKNOWN_ATTRIBUTE) return NamedTextBlock::Value(entry.value);
      return reinterpret_cast<const uni_char*>(entry.value);
    }
    case ATTR_NUMBER_TEXT:
      return entry.value ? NumberTextBlock::Text(entry.value) : nullptr;
    case ATTR_URL: {
      auto* url = reinterpret_cast<const UrlHandle*>(entry.value);
      if (!url || !buffer) return nullptr;
      UniString name;
      if (url->CopyUniStringAttribute(URL_USTR_FULL, &name) != STATUS_OK) return nullptr;
      return IntoBuffer(buffer, name.CStr());
    }
    case ATTR_URL_TEXT: {
      auto* url = reinterpret_cast<const UrlAttrValue*>(entry.value);
      return url ? url->Text() : nullptr;
    }
    case ATTR_NUMBER_LIST: {
      auto* list = reinterpret_cast<const IntListValue*>(entry.value);
      return list ? list->Text().CStr() : nullptr;
    }
    case ATTR_VALUE_OBJECT: {
      auto* object = reinterpret_cast<const AttrValueObject*>(entry.value);
      if (!object || !buffer) return nullptr;
      // AppendText adds to what the buffer holds, so old text has to go first.
      buffer->Clear();
      if (object->AppendText(buffer) != STATUS_OK) return nullptr;
      return buffer->CStr();
    }
    default:
      return nullptr;
  }
}

const uni_char* MarkupNode::GetAttributeAsString(int32_t code, int32_t namespace_index, bool percent,
                                                 bool match_uri, TextBuffer* buffer) const noexcept {
  int32_t index = FindAttributeIndex(code, nullptr, namespace_index, false, false, match_uri);
  return index < 0 ? nullptr : GetAttributeAsStringAt(index, code, percent, buffer);
}

// Passes no buffer, so resolved URLs, value objects and numbers written into the local digits come
// back as null here.
const uni_char* MarkupNode::GetAttributeValueAt(int32_t index) const noexcept {
  const AttrEntry* slots = Slots();
  if (!slots || index < 0 || index >= SlotCount()) return nullptr;
  return GetAttributeAsStringAt(index, slots[index].Code(), false, nullptr);
}

const uni_char* MarkupNode::GetAttributeByName(const uni_char* name, int32_t namespace_index, bool percent,
                                               TextBuffer* buffer) const noexcept {
  if (!name) return nullptr;
  int32_t code = MARKUP_UNKNOWN_ATTRIBUTE;
  // With NAMESPACE_ANY there is no single vocabulary to ask, so the search goes by name alone.
  // Otherwise a name the vocabulary knows is turned into its code first.
  if (namespace_index != NAMESPACE_ANY && Type() != NODE_TYPE_UNKNOWN_ELEMENT) {
    uint32_t kind = KindOfNamespace(namespace_index ? namespace_index : NamespaceIndex());
    if (kind != XML_NS_TYPE_UNKNOWN) {
      int32_t known = LookupAttributeCodeInNamespace(name, kind, false);
      if (known > MARKUP_UNKNOWN_ATTRIBUTE) code = known;
    }
  }
  int32_t index = FindAttributeIndex(code, name, namespace_index, false, false, false);
  return index < 0 ? nullptr : GetAttributeAsStringAt(index, Slots()[index].Code(), percent, buffer);
}

const uni_char* MarkupNode::GetAttributeAsText(const MarkupDocState* state, int32_t code, const uni_char* name,
                                               int32_t namespace_index, TextBuffer* buffer,
                                               bool resolve_urls) const noexcept {
  const bool case_sensitive = NamespaceIndex() != XML_NS_INDEX_HTML;
  const int32_t index = FindAttributeIndex(code, name, namespace_index, case_sensitive, false, true);
  if (index < 0) return nullptr;
  const AttrEntry& entry = Slots()[index];
  // A search by name reads the slot with the code it was stored under.
  const int32_t found = entry.Code();
  const int32_t slot_namespace = entry.Namespace() ? entry.Namespace() : NamespaceIndex();
  if (KindOfNamespace(slot_namespace) != XML_NS_TYPE_HTML) {
    // No keyword of any vocabulary: numbers in decimal, flags as true or
    // false; a slot stored by name keeps its own reading.
    constexpr int32_t NEUTRAL_CODE = 0;
    // An xml:space slot holding 1 thus reads "true" here, where its own code 11 would give
    // "preserve".
    return GetAttributeAsStringAt(index, found == MARKUP_UNKNOWN_ATTRIBUTE ? found : NEUTRAL_CODE, false, buffer);
  }
  if (resolve_urls && GetNamespaceType() == XML_NS_TYPE_HTML && IsResolvedUrlAttribute(Type(), found)) {
    const UrlHandle* url = GetResolvedUrlAttribute(found, entry.Namespace(), false, state);
    // An empty URL gives null, while a URL whose history name has no text gives an empty string
    // below.
    if (!url || url->IsEmpty()) return nullptr;
    ByteString name;
    UniString text;
    if (url->CopyStringAttribute(URL_STR_HISTORY_NAME, &name) != STATUS_OK ||
        text.SetFromUtf8(name.CStr(), name.Length()) != STATUS_OK)
      return nullptr;
    return IntoBuffer(buffer, text.CStr() ? text.CStr() : u"");
  }
  // ReadHtmlNumber stores a width of "50%" as -50, so whether percentages apply, judged by element
  // type and code, has to travel with the number.
  return GetAttributeAsStringAt(index, found, IsPercentAttribute(Type(), found), buffer);
}
