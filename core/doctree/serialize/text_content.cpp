// The text of a subtree, the name a script reads, and the searches by id
// and name. Every walk follows the TreeNode links in a loop.
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

bool Equal(const uni_char* a, const uni_char* b) noexcept {
  return a && b && UniStrCompare(a, b) == 0;
}

bool EqualNoCase(const uni_char* a, const uni_char* b) noexcept {
  return a && b && UniStrCompareNoCase(a, b) == 0;
}

const uni_char* NameOf(const MarkupNode* element) noexcept {
  return reinterpret_cast<const uni_char*>(
      element->GetAttribute(HTML_ATTRIBUTE_NAME, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

// Calls visit on the node and each non-generated node of its subtree in
// document order until it answers true; that node, or null.
template <typename Visit>
MarkupNode* FirstInSubtree(const MarkupNode* root, Visit visit) noexcept {
  const MarkupNode* end = root->NextAfterSubtreeNonGenerated();
  for (const MarkupNode* walk = root; walk && walk != end; walk = walk->NextNonGenerated()) {
    if (visit(walk)) return const_cast<MarkupNode*>(walk);
  }
  return nullptr;
}

}  // namespace

bool MarkupNode::IsCDataSection() const noexcept {
  if (const TextNodeText* record = GetTextRecord()) return record->Flag();
  if (Type() != NODE_TYPE_TEXT_GROUP) return false;
  return GetAttribute(ATTR_PRIVATE_CDATA_GROUP, ATTR_BOOL, 0, ATTR_GROUP_MARKUP, true) != 0;
}

void MarkupNode::WriteTextContent(TextBuffer* buffer, const MarkupNode* node, bool xml, bool raw) {
  const TreeNode* end = node->NextAfterSubtree();
  for (const TreeNode* walk = node; walk && walk != end; walk = walk->Next()) {
    const auto* text_node = static_cast<const MarkupNode*>(walk);
    const uni_char* text = text_node->GetTextData();
    if (!text_node->IsText() || !text) continue;
    if (raw || text_node->IsCDataSection())
      buffer->AppendOrRaise(text, text_node->GetOwnTextLength());
    else
      AppendEscapedText(buffer, xml, text, false);
  }
}

int32_t MarkupNode::GetTextContentInto(uni_char* buffer, int32_t size) const noexcept {
  if (size <= 0 || !buffer) return 0;
  if (IsHtml(this, HTML_ELEMENT_SCRIPT) || IsType(SVG_ELEMENT_SCRIPT, XML_NS_TYPE_SVG)) {
    buffer[0] = 0;
    return 0;
  }
  int32_t written = 0;
  const TreeNode* end = NextAfterSubtree();
  for (const TreeNode* walk = this; walk && walk != end && written < size - 1;) {
    const auto* node = static_cast<const MarkupNode*>(walk);
    if (walk != this && node->Origin() == NODE_ORIGIN_LAYOUT) {
      walk = walk->NextAfterSubtree();
      continue;
    }
    const uni_char* text = node->GetTextData();
    for (int32_t i = 0, length = node->GetOwnTextLength(); text && i < length && written < size - 1; ++i)
      buffer[written++] = text[i];
    walk = walk->Next();
  }
  buffer[written] = 0;
  return written;
}

Status MarkupNode::GetTagNameForScript(TextBuffer* buffer, const uni_char** name,
                                       int32_t* namespace_index) const noexcept {
  *name = GetTagName();
  *namespace_index = NamespaceIndex();
  if (!*name || !buffer || NamespaceIndex() != XML_NS_INDEX_HTML || Type() == NODE_TYPE_UNKNOWN_ELEMENT)
    return STATUS_OK;
  buffer->Clear();
  RETURN_IF_ERROR(buffer->Append(*name));
  uni_char* storage = buffer->Storage();
  for (int32_t i = 0; storage[i]; ++i) {
    if (storage[i] >= u'a' && storage[i] <= u'z') storage[i] = static_cast<uni_char>(storage[i] - 32);
  }
  *name = buffer->CStr();
  return STATUS_OK;
}

MarkupNode* MarkupNode::FindById(const uni_char* text) const noexcept {
  for (const MarkupNode* walk = this; walk; walk = walk->NextNonGenerated()) {
    if (walk->IsElement() && Equal(walk->GetIdValue(), text)) return const_cast<MarkupNode*>(walk);
  }
  return nullptr;
}

MarkupNode* MarkupNode::FindByNameOrId(const uni_char* text) const noexcept {
  return FirstInSubtree(this, [text](const MarkupNode* node) {
    if (!node->IsElement()) return false;
    if ((IsHtml(node, HTML_ELEMENT_A) || IsHtml(node, HTML_ELEMENT_MAP)) && Equal(NameOf(node), text)) return true;
    return Equal(node->GetIdValue(), text);
  });
}

MarkupNode* MarkupNode::FindMapByName(const uni_char* name) const noexcept {
  return FirstInSubtree(this, [name](const MarkupNode* node) {
    return IsHtml(node, HTML_ELEMENT_MAP) && (EqualNoCase(NameOf(node), name) || EqualNoCase(node->GetIdValue(), name));
  });
}
