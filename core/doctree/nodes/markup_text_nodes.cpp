// Text nodes, the kinds of node that carry style and script source, and the
// escaping of text written back as markup.
#include <cstring>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/text_content_source.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/nodes/node_blocks.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/doctree/text/plain_text_markup.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool Holds(const uni_char* text, uni_char c) noexcept {
  for (; *text; ++text) {
    if (*text == c) return true;
  }
  return false;
}

}  // namespace

Status MarkupNode::InitText(const uni_char* text, int32_t length, bool decode_references,
                            bool from_cdata) noexcept {
  presentation_ = nullptr;
  layout_box_ = nullptr;
  AddNamespaceReference(NamespaceIndex(), -1);
  AddNamespaceReference(0, 1);
  type_word_ = 0;
  state_word_ &= STATE_NAME_KEY_BESIDE;
  SetNameKey(0);
  SetType(NODE_TYPE_TEXT);
  attributes_ = nullptr;
  if (!text) return STATUS_OK;
  Own<TextNodeText> record = MakeOwn<TextNodeText>();
  if (!record) return STATUS_NO_MEMORY;
  Status status = record->Set(text, length, decode_references, from_cdata, false);
  if (status.IsError()) return status;
  DocMemoryBudget::IncreaseUsed(TEXT_RECORD_CHARGE, false);
  attributes_ = record.release();
  return STATUS_OK;
}

MarkupNode* MarkupNode::CreateTextNode(NodeBlocks* blocks, MarkupDocState* state,
                                       const uni_char* text, int32_t length, bool decode_references,
                                       bool cdata, bool substitute_wml) noexcept {
  if (!blocks || decode_references || substitute_wml || !text || length <= 0 ||
      length > TextNodeText::MAX_LENGTH)
    return CreateTextNode(state, text, length, decode_references, cdata, substitute_wml);
  MarkupNode* node = Create(blocks);
  TextNodeText* record = node ? TextNodeText::MakeInBlocks(blocks, text, length, cdata) : nullptr;
  if (!record) {
    if (node) DeleteSubtree(node);
    if (state) state->SetOutOfMemory();
    return nullptr;
  }
  (void)node->InitText(nullptr, 0, false, cdata);
  DocMemoryBudget::IncreaseUsed(TEXT_RECORD_CHARGE, false);
  node->attributes_ = record;
  return node;
}

Status MarkupNode::InitTextKeepRaw(const uni_char* text, int32_t length) noexcept {
  RETURN_IF_ERROR(InitText(nullptr, 0, false, false));
  Own<TextNodeText> record = MakeOwn<TextNodeText>();
  if (!record) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(record->Set(text, length, true, false, true));
  DocMemoryBudget::IncreaseUsed(TEXT_RECORD_CHARGE, false);
  attributes_ = record.release();
  return STATUS_OK;
}

bool MarkupNode::IsStyleElement() const noexcept {
  return IsType(HTML_ELEMENT_STYLE, XML_NS_TYPE_HTML) || IsType(SVG_ELEMENT_STYLE, XML_NS_TYPE_SVG);
}

bool MarkupNode::IsScriptElement() const noexcept {
  return IsType(HTML_ELEMENT_SCRIPT, XML_NS_TYPE_HTML) || IsType(SVG_ELEMENT_SCRIPT, XML_NS_TYPE_SVG);
}

bool MarkupNode::IsStyleSheetLink() const noexcept {
  if (IsType(HTML_ELEMENT_LINK, XML_NS_TYPE_HTML)) return true;
  if (Type() != NODE_TYPE_PROCESSING_INSTRUCTION) return false;
  uintptr_t target = GetAttribute(HTML_ATTRIBUTE_TARGET, ATTR_STRING, 0, XML_NS_INDEX_HTML, false);
  return target && UniStrCompare(reinterpret_cast<const uni_char*>(target), u"xml-stylesheet") == 0;
}

bool MarkupNode::IsStyleSheetText() const noexcept {
  MarkupNode* parent = ParentNode();
  return Origin() == NODE_ORIGIN_SYSTEM_LINK && parent &&
         (parent->IsStyleElement() || parent->IsStyleSheetLink());
}

bool MarkupNode::HoldsStyleSheetText() const noexcept {
  for (const MarkupNode* child = FirstChildNode(); child; child = child->NextSiblingNode())
    if (child->IsStyleSheetText()) return true;
  return false;
}

ListHead* MarkupNode::GetSourceList() const noexcept {
  int32_t index =
      FindAttributeIndex(ATTR_PRIVATE_SOURCE_TEXTS, nullptr, ATTR_GROUP_MARKUP, false, true, false);
  if (index < 0 || Slots()[index].Kind() != ATTR_ITEM_LIST) return nullptr;
  return reinterpret_cast<ListHead*>(Slots()[index].value);
}

Status MarkupNode::CreateSourcePieceList(int32_t slot_index,
                                         const ListHead* token_chunks) noexcept {
  if (slot_index < 0 || slot_index >= SlotCount()) return STATUS_ERROR;
  Own<TextPieceList> list = MakeOwn<TextPieceList>();
  if (!list) return STATUS_NO_MEMORY;
  TextPieceList* chunks = list.get();
  SetAttributeAtNoCopy(slot_index, ATTR_PRIVATE_SOURCE_TEXTS, ATTR_ITEM_LIST,
                       reinterpret_cast<uintptr_t>(static_cast<ListHead*>(list.release())),
                       ATTR_GROUP_MARKUP, true, true, false, true, false);
  for (const ListItem* item = token_chunks ? token_chunks->First() : nullptr; item;
       item = item->Next()) {
    const auto* chunk = static_cast<const TextPiece*>(item);
    if (chunk->Length() > 0) RETURN_IF_ERROR(chunks->Append(chunk->Text(), chunk->Length(), true));
  }
  return STATUS_OK;
}

Status MarkupNode::AppendSourcePiece(const uni_char* text, int32_t length) noexcept {
  auto* list = static_cast<TextPieceList*>(GetSourceList());
  if (!list) return STATUS_NO_MEMORY;
  return list->Append(text, length, true);
}

void MarkupNode::ClearSourcePieces() noexcept {
  if (ListHead* list = GetSourceList()) list->DeleteAll();
}

Status MarkupNode::CollectSourceFromChildren() noexcept {
  ClearSourcePieces();
  for (const MarkupNode* child = FirstChildNode(); child; child = child->NextSiblingNode()) {
    if (child->IsText()) {
      RETURN_IF_ERROR(AppendSourcePiece(child->GetTextData(), child->GetOwnTextLength()));
    } else if (child->Type() == NODE_TYPE_TEXT_GROUP) {
      for (const MarkupNode* part = child->FirstChildNode(); part; part = part->NextSiblingNode()) {
        if (part->IsText())
          RETURN_IF_ERROR(AppendSourcePiece(part->GetTextData(), part->GetOwnTextLength()));
      }
    }
  }
  return STATUS_OK;
}

TextContentSource::~TextContentSource() = default;

namespace {

// The text content of root's subtree; with normalize_options an HTML option
// below root is its normalized text, else it is walked like any element, so
// text content and normalized text never call each other more than once.
Status AppendSubtreeText(const MarkupNode* root, TextContentSource* source, bool normalize_options,
                         TextBuffer* buffer) noexcept {
  const MarkupNode* node = root;
  while (node) {
    bool descend = false;
    if (node->IsText()) {
      if (const uni_char* text = node->GetTextData()) RETURN_IF_ERROR(buffer->Append(text, node->GetOwnTextLength()));
    } else if (node->Type() == NODE_TYPE_COMMENT || node->Type() == NODE_TYPE_PROCESSING_INSTRUCTION) {
      uintptr_t content = node->GetAttribute(HTML_ATTRIBUTE_CONTENT, ATTR_STRING, 0, XML_NS_INDEX_HTML, false);
      if (content) RETURN_IF_ERROR(buffer->Append(reinterpret_cast<const uni_char*>(content)));
    } else if (node->IsScriptElement() && source && source->HasExternalSource(node)) {
      if (const ListHead* pieces = node->GetSourceList()) {
        for (const ListItem* item = pieces->First(); item; item = item->Next()) {
          const auto* piece = static_cast<const TextPiece*>(item);
          RETURN_IF_ERROR(buffer->Append(piece->Text(), piece->Length()));
        }
      }
    } else if (normalize_options && node != root && node->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML)) {
      RETURN_IF_ERROR(node->GetNormalizedText(buffer));
    } else {
      descend = true;
    }
    const MarkupNode* next = descend ? node->FirstChildNode() : nullptr;
    if (!next) {
      while (node != root && !node->NextSiblingNode()) node = node->ParentNode();
      next = node == root ? nullptr : node->NextSiblingNode();
    }
    node = next;
  }
  return STATUS_OK;
}

}  // namespace

Status MarkupNode::AppendTextContent(TextContentSource* source, TextBuffer* buffer) const noexcept {
  if (IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML)) return GetNormalizedText(buffer);
  return AppendSubtreeText(this, source, true, buffer);
}

Status MarkupNode::GetNormalizedText(TextBuffer* buffer) const noexcept {
  TextBuffer content;
  RETURN_IF_ERROR(content.Reserve(GetTextLength() + 1));
  for (const MarkupNode* child = FirstChildNode(); child; child = child->NextSiblingNode()) {
    RETURN_IF_ERROR(AppendSubtreeText(child, nullptr, false, &content));
  }
  RETURN_IF_ERROR(buffer->Reserve(buffer->Length() + content.Length() + 1));
  bool space_pending = false;
  bool written = false;
  for (const uni_char* c = content.CStr(); c && *c; ++c) {
    const int char_class = *c == 0xA0 ? 0 : UniCharClass(*c);
    if (char_class >= UNI_CLASS_ZL && char_class <= UNI_CLASS_ZS) {
      space_pending = true;
      continue;
    }
    if (space_pending && written) RETURN_IF_ERROR(buffer->AppendChar(u' '));
    space_pending = false;
    RETURN_IF_ERROR(buffer->AppendChar(*c == 0xA0 ? u' ' : *c));
    written = true;
  }
  return STATUS_OK;
}

uni_char* MarkupNode::EscapeMarkupText(const uni_char* text) noexcept {
  size_t length = 0;
  for (const uni_char* c = text; *c; ++c) {
    length += *c == u'&' ? 5 : (*c == u'<' || *c == u'>') ? 4 : 1;
  }
  auto* out = static_cast<uni_char*>(CoreAlloc((length + 1) * sizeof(uni_char)));
  if (!out) return nullptr;
  uni_char* write = out;
  auto put = [&write](const char16_t* reference) {
    while (*reference) *write++ = *reference++;
  };
  for (const uni_char* c = text; *c; ++c) {
    if (*c == u'&') {
      put(u"&amp;");
    } else if (*c == u'<') {
      put(u"&lt;");
    } else if (*c == u'>') {
      put(u"&gt;");
    } else {
      *write++ = *c;
    }
  }
  *write = 0;
  return out;
}

void MarkupNode::AppendQuotedAttributeValue(TextBuffer* buffer, const uni_char* text) {
  bool has_double = Holds(text, u'"');
  bool has_single = Holds(text, u'\'');
  if (has_double && !has_single) {
    buffer->AppendCharOrRaise(u'\'');
    buffer->AppendOrRaise(text);
    buffer->AppendCharOrRaise(u'\'');
    return;
  }
  buffer->AppendCharOrRaise(u'"');
  if (!has_double) {
    buffer->AppendOrRaise(text);
  } else {
    for (const uni_char* c = text; *c; ++c) {
      if (*c == u'"') {
        buffer->AppendOrRaise(u"&quot;");
      } else {
        buffer->AppendCharOrRaise(*c);
      }
    }
  }
  buffer->AppendCharOrRaise(u'"');
}

Status MarkupNode::InitTextSimple(MarkupDocState*, const uni_char* text, int32_t length) noexcept {
  return InitText(text, length, false, false);
}

void MarkupNode::AppendEscapedText(TextBuffer* buffer, bool convert_all, const uni_char* text,
                                   bool as_attribute_value) {
  if (!text) return;
  struct Freed {
    uni_char* text;
    ~Freed() { CoreFree(text); }
  } escaped{convert_all ? EscapeTextForXml(text) : EscapeMarkupText(text)};
  if (!escaped.text) RaiseNoMemory();
  if (as_attribute_value) {
    AppendQuotedAttributeValue(buffer, escaped.text);
  } else {
    buffer->AppendOrRaise(escaped.text);
  }
}

namespace {

// Target, data, the six pseudo-attributes and the end entry.
constexpr int32_t PI_TOKEN_ENTRIES = 9;
constexpr int32_t PRIVATE_STYLESHEET_ALTERNATE = 38;

// The pseudo-attributes an xml-stylesheet instruction keeps, each once;
// anything else is overwritten by the next one read.
void ReadStyleSheetPseudoAttributes(const uni_char* data, int32_t length, TokenAttribute* entries) {
  MarkupModule* module = MarkupModule::Active();
  MarkupLexer* lexer = module ? module->Lexer() : nullptr;
  if (!lexer) return;
  const uni_char* position = data;
  const uni_char* end = data + length;
  bool kept[6] = {};
  int32_t count = 0;
  while (count < 6) {
    TokenAttribute& entry = entries[count];
    if (lexer->ParseAttribute(&position, end, &entry, true, nullptr, false) != 0) break;
    int32_t which = -1;
    switch (entry.code) {
      case HTML_ATTRIBUTE_HREF: which = 0; break;
      case HTML_ATTRIBUTE_TYPE: which = 1; break;
      case HTML_ATTRIBUTE_TITLE: which = 2; break;
      case HTML_ATTRIBUTE_MEDIA: which = 3; break;
      case HTML_ATTRIBUTE_CHARSET: which = 4; break;
      default:
        if (std::u16string_view(entry.name, static_cast<size_t>(entry.name_length)) == u"alternate") {
          which = 5;
          entry.code = PRIVATE_STYLESHEET_ALTERNATE;
          entry.namespace_index = ATTR_GROUP_MARKUP;
          entry.special = 1;
        }
        break;
    }
    if (which < 0 || kept[which] || !entry.value) continue;
    kept[which] = true;
    ++count;
  }
  entries[count] = TokenAttribute();
}

}  // namespace

Status MarkupNode::CreateProcessingInstruction(MarkupNode** out, MarkupDocState* state,
                                               const uni_char* target, const uni_char* data) noexcept {
  *out = nullptr;
  if (!state) return STATUS_ERROR;
  MarkupNode* node = Create();
  if (!node) return STATUS_NO_MEMORY;
  TokenAttribute tokens[PI_TOKEN_ENTRIES];
  tokens[0].code = HTML_ATTRIBUTE_TARGET;
  tokens[0].value = target;
  tokens[0].value_length = target ? static_cast<int32_t>(UniStrLen(target)) : 0;
  tokens[1].code = HTML_ATTRIBUTE_CONTENT;
  tokens[1].value = data;
  tokens[1].value_length = data ? static_cast<int32_t>(UniStrLen(data)) : 0;
  if (target && data && std::u16string_view(target) == u"xml-stylesheet")
    ReadStyleSheetPseudoAttributes(data, tokens[1].value_length, tokens + 2);
  Status status = node->Construct(state, XML_NS_INDEX_HTML, NODE_TYPE_PROCESSING_INSTRUCTION,
                                  tokens, NODE_ORIGIN_SCRIPT, false);
  if (status != STATUS_OK) {
    DeleteSubtree(node);
    return status;
  }
  *out = node;
  return STATUS_OK;
}

Status MarkupNode::CreateDoctype(MarkupNode** out, MarkupDocState* state,
                                 const XmlDeclInfo& info) noexcept {
  *out = nullptr;
  if (!state) return STATUS_ERROR;
  MarkupNode* node = Create();
  if (!node) return STATUS_NO_MEMORY;
  Status status = node->Construct(state, XML_NS_INDEX_HTML, NODE_TYPE_DOCTYPE, nullptr,
                                  NODE_ORIGIN_SCRIPT, false);
  if (status == STATUS_OK && info.Name()) {
    Own<DoctypeInfoValue> value;
    status = DoctypeInfoValue::Create(info, &value);
    if (status == STATUS_OK) {
      if (node->SetAttribute(ATTR_PRIVATE_DOCTYPE_INFO, ATTR_VALUE_OBJECT,
                             reinterpret_cast<uintptr_t>(static_cast<AttrValueObject*>(value.get())),
                             true, ATTR_GROUP_MARKUP, true, false, false, false, false) < 0) {
        status = STATUS_NO_MEMORY;
      } else {
        value.release();
      }
    }
  }
  if (status != STATUS_OK) {
    DeleteSubtree(node);
    return status;
  }
  *out = node;
  return STATUS_OK;
}
