// Attribute changes asked by scripts: each one asked of the script side,
// read as a parsed value, compared with the old one, stored, and followed
// by the element's reactions and the script side's notice.
#include <algorithm>

#include "core/base/format/uni_integer.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/script_environment_view.h"
#include "core/doctree/lookups/named_elements.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_dtd.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// A value made for a slot that was not stored.
void FreeMadeValue(uintptr_t value, uint32_t kind, bool owns) noexcept {
  AttrEntry made;
  made.word = (kind << AttrEntry::KIND_SHIFT) | (owns ? AttrEntry::OWNS_BIT : 0);
  made.value = value;
  made.FreeValue();
}

bool CaseMatters(const MarkupNode* element) noexcept {
  return element->NamespaceIndex() != XML_NS_INDEX_HTML;
}

int32_t FindForScript(const MarkupNode* element, int32_t code, const uni_char* name,
                      int32_t namespace_index) noexcept {
  if (code == MARKUP_UNKNOWN_ATTRIBUTE)
    return element->FindAttributeIndex(code, name, namespace_index, CaseMatters(element), false,
                                       false);
  return element->FindAttributeIndex(code, nullptr, namespace_index, false, false, false);
}

// The code of a name in the table of the namespace, or 1 to keep the name.
int32_t CodeOfName(const MarkupNode* element, const uni_char* name,
                   int32_t namespace_index) noexcept {
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  const int32_t in = namespace_index > 0 ? namespace_index : element->NamespaceIndex();
  const uint32_t type = registry ? registry->GetType(in) : 0;
  const int32_t code = name ? LookupAttributeCodeInNamespace(name, type, CaseMatters(element)) : 0;
  return code > MARKUP_UNKNOWN_ATTRIBUTE ? code : MARKUP_UNKNOWN_ATTRIBUTE;
}

// The script side's leave: STATUS_OK, STATUS_NO_MEMORY, or a refusal
// (*refused set).
Status Permission(MarkupNode* element, const DocumentContext& context, int32_t code,
                  int32_t namespace_index, bool* refused) noexcept {
  *refused = false;
  if (!context.script) return STATUS_OK;
  const Status allowed = context.script->AllowAttributeChange(element, code, namespace_index);
  if (allowed == STATUS_NO_MEMORY) return allowed;
  *refused = allowed != STATUS_OK;
  return STATUS_OK;
}

// An XML document's DTD types attributes set after the parse as it typed
// those of the source. It names them as written, so only an unprefixed
// attribute can be asked for by its local name.
Status IsDeclaredId(const MarkupNode* element, const DocumentContext& context, const uni_char* name,
                    int32_t namespace_index, bool* id) noexcept {
  *id = false;
  if (!context.state || !context.state->IsXmlDocument() || !name || namespace_index != 0)
    return STATUS_OK;
  const XmlDeclInfo* info = context.state->DoctypeInfo();
  const XmlDtd* dtd = info ? info->Dtd() : nullptr;
  const uni_char* local = element->GetTagName();
  if (!dtd || !local) return STATUS_OK;
  TextBuffer qualified;
  RETURN_IF_ERROR(element->GetDtdName(local, element->NamespaceIndex(), false, &qualified, &local));
  const int32_t length = static_cast<int32_t>(UniStrLen(local));
  const XmlElementDecl* declared = dtd->FindElementDecl(local, length);
  *id = dtd->FindAttributeType(declared, local, length, name,
                               static_cast<int32_t>(UniStrLen(name))) == XmlAttributeDecl::TYPE_ID;
  return STATUS_OK;
}

// Whether the attribute is known to name the element without its DTD: the
// slot at index (if any) is flagged, or it is one of the ids the value
// readers of SVG and WML flag, known by code alone.
bool IsKnownId(const MarkupNode* element, int32_t index, int32_t code,
               int32_t namespace_index) noexcept {
  if (index >= 0 && element->Slots()[index].IsId()) return true;
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  const int32_t in = namespace_index > 0 ? namespace_index : element->NamespaceIndex();
  const uint32_t type = registry ? registry->GetType(in) : 0;
  return (type == XML_NS_TYPE_SVG && code == SVG_ATTRIBUTE_ID) ||
         (type == XML_NS_TYPE_WML && code == WML_ATTRIBUTE_ID);
}

// Whether the attribute at index (or, absent, the one to be made) names
// the element, asked before the change: a removed one leaves no slot to
// ask afterwards, and one set as a bare presence is stored unflagged.
Status NamesElement(const MarkupNode* element, const DocumentContext& context, int32_t index,
                    int32_t code, const uni_char* name, int32_t namespace_index,
                    bool* id) noexcept {
  *id = IsKnownId(element, index, code, namespace_index);
  if (*id) return STATUS_OK;
  return IsDeclaredId(element, context, name, namespace_index, id);
}

// slot_index is where the value now lies, -1 when it was removed; id says
// the attribute named the element before or after the change.
Status Changed(MarkupNode* element, const DocumentContext& context, int32_t slot_index,
               int32_t code, int32_t namespace_index, bool removed, bool id) noexcept {
  RETURN_IF_ERROR(element->OnAttributeChanged(context, code, namespace_index, removed));
  element->NotifyCollectionsOfAttributeChange(context, code, namespace_index);
  RETURN_IF_ERROR(
      element->ApplyAttributeChange(context, nullptr, slot_index, code, namespace_index, id));
  if (context.script)
    RETURN_IF_ERROR(context.script->AttributeChanged(element, code, namespace_index));
  return STATUS_OK;
}

bool IsPluginElement(const MarkupNode* element) noexcept {
  return element->IsType(HTML_ELEMENT_EMBED, XML_NS_TYPE_HTML) ||
         element->IsType(HTML_ELEMENT_OBJECT, XML_NS_TYPE_HTML) ||
         element->IsType(HTML_ELEMENT_APPLET, XML_NS_TYPE_HTML);
}

bool SameText(const uni_char* old_text, const uni_char* text, int32_t length) noexcept {
  return old_text && UniStrLen(old_text) == static_cast<size_t>(length) &&
         (length == 0 || UniStrNCompare(old_text, text, static_cast<size_t>(length)) == 0);
}

// An id or name change moves the element between the keys of the
// document's index, and so does any change of its ID value once the index
// keeps those: the old texts are kept before the change.
class NamedIndexUpdate {
 public:
  NamedIndexUpdate(const DocumentContext& context, MarkupNode* element, int32_t code) noexcept {
    NamedElementIndex* index = context.state ? context.state->NamedElements() : nullptr;
    if (!index || !index->Exists() || !element->IsInDocument()) return;
    // Any attribute may be an ID by its declaration.
    if (index->HasIdValues()) {
      index_ = index;
      element_ = element;
      by_value_ = true;
      ok_ = Keep(element->GetIdValue(), &old_value_);
    }
    if (code != HTML_ATTRIBUTE_ID && code != HTML_ATTRIBUTE_NAME) return;
    index_ = index;
    element_ = element;
    names_ = true;
    TextBuffer buffer;
    ok_ = Keep(ElementId(element, &buffer), &old_id_) && ok_;
    buffer.Clear();
    ok_ = Keep(ElementName(element, &buffer), &old_name_) && ok_;
  }
  NamedIndexUpdate(const NamedIndexUpdate&) = delete;
  NamedIndexUpdate& operator=(const NamedIndexUpdate&) = delete;

  // A failure drops the index, which the next query builds again.
  void Finish() noexcept {
    if (!index_) return;
    if (!ok_) {
      index_->Drop();
      return;
    }
    if (names_) index_->UpdateNamedElement(element_, old_id_.get(), old_name_.get()).Ignore();
    if (by_value_) index_->UpdateIdValue(element_, old_value_.get()).Ignore();
  }

 private:
  static bool Keep(const uni_char* text, Own<uni_char[]>* out) noexcept {
    if (!text) return true;
    const size_t length = UniStrLen(text);
    *out = MakeOwnArray<uni_char>(length + 1);
    if (!*out) return false;
    std::copy(text, text + length + 1, out->get());
    return true;
  }

  NamedElementIndex* index_ = nullptr;
  MarkupNode* element_ = nullptr;
  Own<uni_char[]> old_id_;
  Own<uni_char[]> old_name_;
  Own<uni_char[]> old_value_;
  bool names_ = false;
  bool by_value_ = false;
  bool ok_ = true;
};

}  // namespace

Status MarkupNode::GetDtdName(const uni_char* local, int32_t namespace_index, bool attribute,
                              TextBuffer* buffer, const uni_char** name) const noexcept {
  *name = local;
  const uni_char* uri = nullptr;
  const uni_char* prefix = nullptr;
  if (!GetNamespaceUriAndPrefix(namespace_index, &uri, &prefix)) return STATUS_OK;
  if (!prefix || !*prefix) {
    // An unprefixed attribute is in no namespace; index 0 stands for the
    // element's.
    if (attribute && namespace_index != NamespaceIndex()) *name = nullptr;
    return STATUS_OK;
  }
  buffer->Clear();
  RETURN_IF_ERROR(buffer->Append(prefix));
  RETURN_IF_ERROR(buffer->AppendChar(u':'));
  RETURN_IF_ERROR(buffer->Append(local));
  *name = buffer->CStr();
  return STATUS_OK;
}

Status MarkupNode::SetAttributeText(const DocumentContext& context, int32_t code,
                                    const uni_char* name, int32_t namespace_index,
                                    const uni_char* text, int32_t length, bool decode_params,
                                    bool update_params) noexcept {
  if (!IsElement()) return STATUS_OK;
  if (!text) text = MARKUP_EMPTY_TEXT;
  if (length < 0) length = static_cast<int32_t>(UniStrLen(text));
  int32_t index = FindForScript(this, code, name, namespace_index);
  if (index >= 0) {
    code = Slots()[index].Code();
    namespace_index = Slots()[index].Namespace();
  } else if (code == MARKUP_UNKNOWN_ATTRIBUTE) {
    code = CodeOfName(this, name, namespace_index);
  }
  bool refused = false;
  RETURN_IF_ERROR(Permission(this, context, code, namespace_index, &refused));
  if (refused) return STATUS_OK;

  TokenAttribute token;
  token.code = code;
  token.namespace_index = namespace_index;
  token.value = text;
  token.value_length = length;
  const uni_char* stored_name = code == MARKUP_UNKNOWN_ATTRIBUTE
                                    ? name
                                    : GetAttributeNameInNamespace(code, GetNamespaceType());
  if (code == MARKUP_UNKNOWN_ATTRIBUTE && index >= 0) stored_name = GetAttributeName(index);
  token.name = stored_name;
  token.name_length = stored_name ? static_cast<int32_t>(UniStrLen(stored_name)) : 0;
  uintptr_t value = 0;
  uint32_t kind = 0;
  bool owns = false;
  bool handler = false;
  RETURN_IF_ERROR(ParseAttributeValue(context.state, &token, false, &value, &kind, &owns, &handler,
                                      nullptr, nullptr));
  if (kind == 0 && index < 0) return STATUS_OK;

  if (kind != 0 && index >= 0) {
    const AttrEntry& old = Slots()[index];
    bool same = false;
    if (old.Kind() == kind && (kind == ATTR_BOOL || kind == ATTR_NUMBER)) {
      same = old.value == value;
    } else {
      TextBuffer scratch;
      same = SameText(GetAttributeAsStringAt(index, code, true, &scratch), text, length);
    }
    if (same) {
      FreeMadeValue(value, kind, owns);
      return STATUS_OK;
    }
  }

  // The flag the parse would give the attribute: what its value's reading
  // says (id, xml:id) or what the DTD declares.
  bool id = token.id != 0;
  if (!id) {
    const Status asked = IsDeclaredId(this, context, stored_name, namespace_index, &id);
    if (asked != STATUS_OK) {
      FreeMadeValue(value, kind, owns);
      return asked;
    }
  }
  const bool names_element = id || IsKnownId(this, index, code, namespace_index);
  NamedIndexUpdate names(context, this, code);
  if (kind == 0) {
    RemoveAttributeAt(index);
    index = -1;
  } else if (index >= 0) {
    const AttrEntry old = Slots()[index];
    SetAttributeAt(index, code, kind, value, namespace_index, owns, false, old.IsId() || id, true,
                   handler);
  } else {
    index = SetAttribute(code, kind, value, owns, namespace_index, false, false, id, true, handler);
    if (index < 0) {
      FreeMadeValue(value, kind, owns);
      return STATUS_NO_MEMORY;
    }
  }
  names.Finish();

  if (update_params && IsPluginElement(this) && stored_name) {
    auto* list = reinterpret_cast<ParamList*>(
        GetAttribute(ATTR_PRIVATE_PARAMS, ATTR_PARAM_LIST, 0, ATTR_GROUP_MARKUP, true));
    if (list) RETURN_IF_ERROR(list->SetOrAppend(!decode_params, Type(), token));
  }
  return Changed(this, context, index, code, namespace_index, kind == 0, names_element);
}

Status MarkupNode::SetAttributeTextFromScript(const DocumentContext& context, int32_t code,
                                              const uni_char* name, int32_t namespace_index,
                                              const uni_char* text) noexcept {
  return SetAttributeText(context, code, name, namespace_index, text, -1, false, true);
}

Status MarkupNode::SetAttributeNumberFromScript(const DocumentContext& context, int32_t code,
                                                const uni_char* name, int32_t namespace_index,
                                                int32_t number) noexcept {
  uni_char digits[UNI_INTEGER_TEXT_SIZE];
  UniFormatIntBounded(number, digits, 10, UNI_INTEGER_TEXT_SIZE);
  return SetAttributeTextFromScript(context, code, name, namespace_index, digits);
}

Status MarkupNode::SetAttributeByNameFromScript(const DocumentContext& context,
                                                const uni_char* name, int32_t namespace_index,
                                                const uni_char* text) noexcept {
  return SetAttributeTextFromScript(context, MARKUP_UNKNOWN_ATTRIBUTE, name, namespace_index, text);
}

Status MarkupNode::SetAttributeByCodeFromScript(const DocumentContext& context, int32_t code,
                                                const uni_char* text) noexcept {
  return SetAttributeTextFromScript(context, code, nullptr, 0, text);
}

Status MarkupNode::SetAttributeFromScript(const DocumentContext& context, int32_t code,
                                          const uni_char* name, int32_t namespace_index,
                                          bool present) noexcept {
  if (!IsElement()) return STATUS_OK;
  const int32_t index = FindForScript(this, code, name, namespace_index);
  if ((index >= 0) == present) return STATUS_OK;
  if (index >= 0) {
    code = Slots()[index].Code();
    namespace_index = Slots()[index].Namespace();
  } else if (code == MARKUP_UNKNOWN_ATTRIBUTE) {
    code = CodeOfName(this, name, namespace_index);
    if (code == MARKUP_UNKNOWN_ATTRIBUTE) return STATUS_OK;
  }
  bool refused = false;
  RETURN_IF_ERROR(Permission(this, context, code, namespace_index, &refused));
  if (refused) return STATUS_OK;
  const uni_char* stored_name = index >= 0 ? GetAttributeName(index)
                                : code == MARKUP_UNKNOWN_ATTRIBUTE
                                    ? name
                                    : GetAttributeNameInNamespace(code, GetNamespaceType());
  bool id = false;
  RETURN_IF_ERROR(NamesElement(this, context, index, code, stored_name, namespace_index, &id));
  NamedIndexUpdate names(context, this, code);
  int32_t slot = -1;
  if (present) {
    slot =
        SetAttribute(code, ATTR_BOOL, 1, false, namespace_index, false, false, false, true, false);
    if (slot < 0) return STATUS_NO_MEMORY;
  } else {
    RemoveAttributeAt(index);
  }
  names.Finish();
  return Changed(this, context, slot, code, namespace_index, !present, id);
}

Status MarkupNode::RemoveAttributeFromScript(const DocumentContext& context, const uni_char* name,
                                             int32_t namespace_index) noexcept {
  if (!IsElement() || !name) return STATUS_OK;
  const int32_t index = FindForScript(this, MARKUP_UNKNOWN_ATTRIBUTE, name, namespace_index);
  if (index < 0) return STATUS_OK;
  const int32_t code = Slots()[index].Code();
  namespace_index = Slots()[index].Namespace();
  MarkupDocStateOwner* owner = context.state ? context.state->Owner() : nullptr;
  if (owner && owner->IsXmlDocument() && GetTagName()) {
    // The DTD names both as written: another namespace's attribute of the
    // same local name is another attribute.
    TextBuffer element_buffer;
    TextBuffer attribute_buffer;
    const uni_char* element_name = nullptr;
    const uni_char* attribute_name = nullptr;
    RETURN_IF_ERROR(
        GetDtdName(GetTagName(), NamespaceIndex(), false, &element_buffer, &element_name));
    RETURN_IF_ERROR(GetDtdName(GetAttributeName(index), namespace_index, true, &attribute_buffer,
                               &attribute_name));
    const uni_char* fallback =
        attribute_name ? owner->GetDtdAttributeDefault(element_name, attribute_name) : nullptr;
    if (fallback)
      return SetAttributeText(context, code, name, namespace_index, fallback, -1, false, true);
  }
  const bool by_name = code == MARKUP_UNKNOWN_ATTRIBUTE;
  if (!by_name) {
    bool refused = false;
    RETURN_IF_ERROR(Permission(this, context, code, namespace_index, &refused));
    if (refused) return STATUS_OK;
  }
  bool id = false;
  RETURN_IF_ERROR(
      NamesElement(this, context, index, code, GetAttributeName(index), namespace_index, &id));
  NamedIndexUpdate names(context, this, code);
  RemoveAttributeAt(index);
  names.Finish();
  if (!by_name) return Changed(this, context, -1, code, namespace_index, true, id);
  // No reactions for a name kept as written, but a DTD may have made it an
  // ID: scripts must not go on finding the element by it.
  if (id && context.script) context.script->NamesChanged(this);
  return STATUS_OK;
}
