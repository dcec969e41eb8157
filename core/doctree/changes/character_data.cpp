// Nodes made by scripts and their character-data changes. The page's
// selection follows a change of the text it points into.
#include <algorithm>
#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/script_environment_view.h"
#include "core/doctree/hooks/text_selection_view.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/xml/xml_ns_registry.h"

// Makes elements, text and comments for scripts, and replaces the text of existing nodes while
// keeping the page's selection in place. A text change first turns the selection boundaries inside
// the text into offsets over the whole text and moves them by the kind of edit, then replaces the
// text, then turns the offsets back into a node and a position. The order matters because the
// replacement can delete the very text nodes a boundary points to. Text may sit in one node or in
// a group of text nodes, and the offset helpers bridge the two forms.
TextSelectionView::~TextSelectionView() = default;

namespace {

// Another kind counts as a replacement of the whole text: MoveBoundaryForChange sends it to its
// default case.
constexpr int32_t CHANGE_DELETE = 1;
constexpr int32_t CHANGE_INSERT = 2;
constexpr int32_t CHANGE_REPLACE = 3;

// With a script environment its target document decides alone: a null from it does not fall back
// to context.state, and the creating methods answer it with STATUS_ERROR.
MarkupDocState* DocumentOf(const DocumentContext& context) noexcept {
  if (context.script) return context.script->TargetDocumentState();
  return context.state;
}

bool IsTextLike(const MarkupNode* node) noexcept {
  return node->IsText() || node->Type() == NODE_TYPE_TEXT_GROUP;
}

// A boundary in a text node of the group (or the node itself) as an offset
// into the whole text; -1 when it is not in it.
int32_t OffsetInText(const MarkupNode* node, const MarkupNode* boundary, int32_t offset) noexcept {
  if (boundary == node) return offset;
  // Checking the parent first is what lets the loop below stop at the boundary. With children of 4
  // and 3 units, position 2 in the second gives 4 + 2 = 6.
  if (!node->IsText() && boundary->ParentNode() == node) {
    int32_t before = 0;
    for (const MarkupNode* child = node->FirstChildNode(); child != boundary; child = child->NextSiblingNode())
      before += child->GetOwnTextLength();
    return before + offset;
  }
  return -1;
}

// The text node of the group that holds the offset, and the offset in it.
void PlaceInText(MarkupNode* node, int32_t offset, MarkupNode** boundary, int32_t* in_node) noexcept {
  *boundary = node;
  *in_node = node->IsText() ? offset : 0;
  if (node->IsText()) return;
  int32_t before = 0;
  // An offset on the border of two children stays at the end of the earlier one, and one past the
  // end stops at the end of the last. With children of 4 and 3 units, 4 gives the first child at
  // 4, 6 the second at 2, and 9 the second at 3. A group without children keeps the group itself
  // at 0.
  for (MarkupNode* child = node->FirstChildNode(); child; child = child->NextSiblingNode()) {
    const int32_t length = child->GetOwnTextLength();
    *boundary = child;
    *in_node = std::min(offset - before, length);
    if (offset <= before + length) return;
    before += length;
  }
}

// The "content" of a comment or processing instruction becomes a copy of
// the text.
Status SetStoredContent(MarkupNode* node, const uni_char* text, int32_t length) noexcept {
  // The copy is made before the node is touched, so running out of memory leaves the old content
  // in place.
  auto* copy = static_cast<uni_char*>(CoreAlloc((static_cast<size_t>(length) + 1) * sizeof(uni_char)));
  if (!copy) return STATUS_NO_MEMORY;
  std::copy(text, text + length, copy);
  copy[length] = 0;
  const auto value = reinterpret_cast<uintptr_t>(copy);
  const int32_t index = node->FindAttributeIndex(HTML_ATTRIBUTE_CONTENT, nullptr, 0, false, false, false);
  if (index >= 0) {
    const AttrEntry old = node->Slots()[index];
    node->SetAttributeAt(index, HTML_ATTRIBUTE_CONTENT, ATTR_STRING, value, old.Namespace(), true, false, false,
                         old.IsSpecified(), false);
    return STATUS_OK;
  }
  if (node->SetAttribute(HTML_ATTRIBUTE_CONTENT, ATTR_STRING, value, true, 0, false, false, false, true, false) >= 0)
    return STATUS_OK;
  // The attribute was not stored, so the copy still belongs to this function.
  CoreFree(copy);
  return STATUS_NO_MEMORY;
}

void DeleteChildren(MarkupNode* node) noexcept {
  // Detaching makes the next sibling the first child, which is what ends the loop.
  while (MarkupNode* child = node->FirstChildNode()) {
    child->Detach();
    MarkupNode::DeleteSubtree(child);
  }
}

// The namespace of an attribute a DTD names as written, its local part
// left in *name; -1 when the document knows no namespace by its prefix.
// Namespace declarations are no values to set: the script gave the
// element its namespace.
Status DefaultNamespace(const MarkupDocStateOwner* owner, const MarkupNode* element,
                        const uni_char** name, int32_t* index) noexcept {
  const uni_char* qualified = *name;
  const uni_char* colon = UniStrChr(qualified, u':');
  *index = -1;
  if (!colon) {
    // The bare name "xmlns" is a declaration too, so it keeps -1 and the caller skips it. Other
    // names without a prefix get 0.
    if (UniStrCompare8(qualified, "xmlns") != 0) *index = 0;
    return STATUS_OK;
  }
  *name = colon + 1;
  const std::u16string_view prefix(qualified, static_cast<size_t>(colon - qualified));
  if (prefix == u"xmlns") return STATUS_OK;
  if (prefix == u"xml") {
    *index = XML_NS_INDEX_XML;
    return STATUS_OK;
  }
  const uni_char* uri = nullptr;
  const uni_char* own = nullptr;
  // The element's own prefix is tried before the document element's scope, since the new element
  // has no parent yet to look prefixes up through.
  if (MarkupNode::GetNamespaceUriAndPrefix(element->NamespaceIndex(), &uri, &own) && own &&
      prefix == own) {
    *index = element->NamespaceIndex();
    return STATUS_OK;
  }
  // What the document element has in scope is what the document knows.
  MarkupNode* root = owner->GetRoot();
  MarkupNode* top = root ? root->FirstChildNonGenerated() : nullptr;
  while (top && !top->IsElement()) top = top->NextSiblingNonGenerated();
  // Without a document element the prefix stays unknown, which is no error: the index is still -1.
  if (!top) return STATUS_OK;
  TextBuffer text;
  // The prefix is a view into the qualified name and has no terminator of its own, so the lookup
  // gets a copy.
  RETURN_IF_ERROR(text.Append(qualified, static_cast<int>(prefix.size())));
  *index = top->FindPrefixNamespaceIndex(text.CStr());
  return STATUS_OK;
}

}  // namespace

int32_t MarkupNode::MoveBoundaryForChange(int32_t boundary, int32_t kind, int32_t offset, int32_t count,
                                          int32_t new_count, int32_t new_length) noexcept {
  // A boundary at or before the edit stays, so text inserted exactly at a boundary lands behind
  // it.
  if (boundary <= offset) return boundary;
  switch (kind) {
    case CHANGE_DELETE:
      // Deleting 3 units at 2 puts a boundary at 4 on 2, and one at 7 on 4.
      return boundary < offset + count ? offset : boundary - count;
    case CHANGE_INSERT:
      return boundary + count;
    case CHANGE_REPLACE:
      // Replacing 5 units at 0 by 3 moves a boundary at 2 to 3, the end of the new piece, and one
      // at 8 to 6.
      return boundary < offset + count ? offset + new_count : boundary + new_count - count;
    default:
      return offset + new_length;
  }
}

Status MarkupNode::CreateElementForScript(MarkupNode** out, const DocumentContext& context,
                                          const uni_char* name, int32_t namespace_index) noexcept {
  *out = nullptr;
  MarkupDocState* state = DocumentOf(context);
  if (!state) return STATUS_ERROR;
  if (!name) name = u"";
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  const uint32_t namespace_type = registry ? registry->GetType(namespace_index) : 0;
  const size_t length = UniStrLen(name);
  int32_t type = LookupTagCodeInNamespace(std::u16string_view(name, length), namespace_type,
                                          namespace_index != XML_NS_INDEX_HTML);
  // A lower code is not an element's, so the name is treated as that of an unknown element.
  if (type < NODE_TYPE_UNKNOWN_ELEMENT) type = NODE_TYPE_UNKNOWN_ELEMENT;
  // The name entry holds "<:" and the name, as the lexer writes it.
  Own<uni_char[]> written = MakeOwnArray<uni_char>(length + 3);
  if (!written) return STATUS_NO_MEMORY;
  written[0] = u'<';
  written[1] = u':';
  std::copy(name, name + length, written.get() + 2);
  written[length + 2] = 0;
  TokenAttribute tokens[2];
  // Only an unknown element needs its name stored; for a known one the type code passed to
  // Construct is enough.
  if (type == NODE_TYPE_UNKNOWN_ELEMENT) {
    tokens[0].code = ATTR_PRIVATE_ELEMENT_NAME;
    tokens[0].namespace_index = ATTR_GROUP_MARKUP;
    tokens[0].special = 1;
    tokens[0].specified = 0;
    tokens[0].value = written.get();
    tokens[0].value_length = static_cast<int32_t>(length + 2);
  }
  MarkupNode* element = Create();
  if (!element) return STATUS_NO_MEMORY;
  if (element->Construct(state, namespace_index, type, tokens, NODE_ORIGIN_SCRIPT, false) !=
      STATUS_OK) {
    DeleteSubtree(element);
    return STATUS_NO_MEMORY;
  }
  element->SetClosed(true);
  MarkupDocStateOwner* owner = state->Owner();
  if (owner && owner->IsXmlDocument()) {
    // The defaults are set on the target document's state and without the script environment, so
    // filling them in is not reported to it as a script's change.
    DocumentContext defaults = context;
    defaults.state = state;
    defaults.script = nullptr;
    TextBuffer buffer;
    const uni_char* dtd_name = nullptr;
    Status status = element->GetDtdName(name, element->NamespaceIndex(), false, &buffer, &dtd_name);
    const uni_char* attribute = nullptr;
    const uni_char* value = nullptr;
    // The walk ends at the first number without a default or at the first failure.
    for (int32_t n = 0;
         status == STATUS_OK && owner->GetDtdAttributeDefaultAt(dtd_name, n, &attribute, &value);
         ++n) {
      const uni_char* local = attribute;
      int32_t index = -1;
      status = DefaultNamespace(owner, element, &local, &index);
      if (status == STATUS_OK && index >= 0)
        status = element->SetAttributeText(defaults, MARKUP_UNKNOWN_ATTRIBUTE, local, index, value,
                                           -1, false, true);
    }
    // An element with only some of its defaults is not handed out; *out stays null.
    if (status != STATUS_OK) {
      DeleteSubtree(element);
      return status;
    }
  }
  *out = element;
  return STATUS_OK;
}

Status MarkupNode::CreateTextForScript(MarkupNode** out, const DocumentContext& context, const uni_char* text,
                                       bool comment, bool cdata) noexcept {
  *out = nullptr;
  MarkupDocState* state = DocumentOf(context);
  if (!state) return STATUS_ERROR;
  if (!text) text = u"";
  const int32_t length = static_cast<int32_t>(UniStrLen(text));
  if (!comment) {
    MarkupNode* node = CreateTextNode(state, text, length, false, cdata, false);
    if (!node) return STATUS_NO_MEMORY;
    // The new node has no parent, so the walk covers just the node and, when the text was split
    // into a group, its pieces.
    for (TreeNode* walk = node; walk; walk = walk->Next()) static_cast<MarkupNode*>(walk)->SetOrigin(NODE_ORIGIN_SCRIPT);
    *out = node;
    return STATUS_OK;
  }
  TokenAttribute tokens[2];
  tokens[0].code = HTML_ATTRIBUTE_CONTENT;
  tokens[0].value = text;
  tokens[0].value_length = length;
  MarkupNode* node = Create();
  if (!node) return STATUS_NO_MEMORY;
  if (node->Construct(state, XML_NS_INDEX_HTML, NODE_TYPE_COMMENT, tokens, NODE_ORIGIN_SCRIPT, false) != STATUS_OK) {
    DeleteSubtree(node);
    return STATUS_NO_MEMORY;
  }
  *out = node;
  return STATUS_OK;
}

Status MarkupNode::ReplaceTextData(const DocumentContext& context, const uni_char* text, int32_t length,
                                   int32_t kind, int32_t offset, int32_t count) noexcept {
  if (!IsTextLike(this)) return STATUS_ERROR;
  // The new text is made whole on its own first, so a failure leaves the
  // old one.
  MarkupNode* fresh = CreateTextNode(context.state, text, length, false, IsCDataSection(), false);
  if (!fresh) return STATUS_NO_MEMORY;
  // Swapping the records keeps this node the same object, so pointers to it stay valid, and the
  // old text is deleted along with the temporary node.
  if (IsText() && fresh->IsText()) {
    TextNodeText* old = GetTextRecord();
    SetTextRecord(fresh->GetTextRecord());
    fresh->SetTextRecord(old);
    DeleteSubtree(fresh);
  } else {
    // The new text needs several nodes, so a single text node has to become a group before it can
    // take them.
    if (IsText() && MakeTextGroup(IsCDataSection()) != STATUS_OK) {
      DeleteSubtree(fresh);
      return STATUS_NO_MEMORY;
    }
    DeleteChildren(this);
    if (fresh->IsText()) {
      fresh->AppendTo(this);
    } else {
      // The pieces move over first, so that deleting the temporary group does not take them with
      // it.
      AdoptChildren(fresh);
      DeleteSubtree(fresh);
    }
    // The pieces were made without an origin being given, so they take this node's.
    for (MarkupNode* child = FirstChildNode(); child; child = child->NextSiblingNode()) child->SetOrigin(Origin());
  }
  // Outside the document there is no box to rebuild, and the script environment is not told
  // either.
  if (!context.page || !IsInDocument()) return STATUS_OK;
  MarkBoxDirty(context.page, true, false);
  if (MarkupNode* parent = ParentNonGenerated()) RETURN_IF_ERROR(parent->OnTextContentChanged(context, true));
  if (context.script) context.script->CharacterDataChanged(this, kind, offset, count);
  return STATUS_OK;
}

Status MarkupNode::SetCharacterDataFromScript(const DocumentContext& context, const uni_char* text, int32_t length,
                                              int32_t kind, int32_t offset, int32_t count) noexcept {
  // The text is the node's whole new text, not just the inserted part; a negative length means it
  // runs to its terminator.
  if (!text) text = u"";
  if (length < 0) length = static_cast<int32_t>(UniStrLen(text));
  const bool text_like = IsTextLike(this);
  const int32_t old_length = text_like ? GetTextLength() : 0;
  offset = std::clamp(offset, 0, old_length);
  // An insertion's count measures new text, so the new length limits it; otherwise it measures old
  // text and can't reach past its end. The offset must be clamped first for that.
  count = kind == CHANGE_INSERT ? std::clamp(count, 0, length) : std::clamp(count, 0, old_length - offset);
  // What remains of the new length once the kept old text is taken off: 11 units with 5 replaced
  // keep 6, so a new length of 9 means 3 were put in.
  const int32_t new_count = std::max(0, length - (old_length - count));

  TextSelectionView* selection = context.page && text_like ? context.page->TextSelection() : nullptr;
  // -1 marks a boundary outside this text, which is left as it is.
  int32_t moved[2] = {-1, -1};
  if (selection) {
    for (int32_t which : {SELECTION_START, SELECTION_END}) {
      MarkupNode* node = nullptr;
      int32_t at = 0;
      if (!selection->GetBoundary(which, &node, &at) || !node) continue;
      const int32_t in_text = OffsetInText(this, node, at);
      if (in_text >= 0) moved[which] = MoveBoundaryForChange(in_text, kind, offset, count, new_count, length);
    }
  }

  if (text_like) {
    RETURN_IF_ERROR(ReplaceTextData(context, text, length, kind, offset, count));
  } else if (Type() == NODE_TYPE_COMMENT || Type() == NODE_TYPE_PROCESSING_INSTRUCTION) {
    RETURN_IF_ERROR(SetStoredContent(this, text, length));
  } else if (IsType(HTML_ELEMENT_SCRIPT, XML_NS_TYPE_HTML) && GetSourceList()) {
    // The old pieces go first because the new one is appended. Node types that match none of these
    // branches are left unchanged and still return STATUS_OK.
    ClearSourcePieces();
    RETURN_IF_ERROR(AppendSourcePiece(text, length));
  }

  // Without a selection both are still -1, so the code below can use the pointer unchecked.
  if (moved[0] < 0 && moved[1] < 0) return STATUS_OK;
  for (int32_t which : {SELECTION_START, SELECTION_END}) {
    if (moved[which] < 0) continue;
    MarkupNode* node = nullptr;
    int32_t at = 0;
    PlaceInText(this, std::min(moved[which], length), &node, &at);
    selection->SetBoundary(which, node, at);
  }
  // Done once, after both ends are set, so it does not run with one end still in the old text.
  selection->ReflowAndRestore();
  return STATUS_OK;
}
