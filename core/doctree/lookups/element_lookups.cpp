// The document's element look-ups: by id and fragment name over the
// named-element index, by type, by position, the title, the open
// ancestors of a position, and the tree view over the tree.
#include "core/doctree/lookups/element_lookups.h"

#include <string_view>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/text/document_text.h"
#include "core/doctree/xml/doc_tree_xml_view.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool SameText(const uni_char* a, const uni_char* b) noexcept {
  // A null on either side never matches, not even another null, so a missing attribute is not
  // equal to a missing text.
  return a && b && std::u16string_view(a) == std::u16string_view(b);
}

// The id is the text, or (for a fragment) an a or map is named by it.
bool IsNamedBy(const MarkupNode* element, const uni_char* text, bool fragment) noexcept {
  // One buffer serves both texts in turn, as the id is no longer needed when the name is read.
  TextBuffer buffer;
  if (SameText(ElementId(element, &buffer), text)) return true;
  if (!fragment) return false;
  if (!element->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML) &&
      !element->IsType(HTML_ELEMENT_MAP, XML_NS_TYPE_HTML))
    return false;
  return SameText(ElementName(element, &buffer), text);
}

// An SVG title counts only directly under an svg element; one that labels a shape deeper in the
// drawing is passed over.
bool IsTitle(const MarkupNode* node) noexcept {
  if (node->IsType(HTML_ELEMENT_TITLE, XML_NS_TYPE_HTML)) return true;
  const MarkupNode* parent = node->ParentNode();
  return node->IsType(SVG_ELEMENT_TITLE, XML_NS_TYPE_SVG) && parent &&
         parent->IsType(SVG_ELEMENT_SVG, XML_NS_TYPE_SVG);
}

}  // namespace

MarkupNode* MarkupDocument::FindFirstNamed(const uni_char* text, bool fragment) noexcept {
  if (!root_ || !text) return nullptr;
  NamedElementIterator named;
  // The index files elements under id and name alike, so each candidate is tested again. For the
  // fragment "x", an input named x is skipped and a later anchor named x is returned. A count of 0
  // is a full answer too: the iterator was cleared and the loop ends at once.
  if (named_elements_.FindNamedElements(&named, nullptr, text, true, true) >= 0) {
    while (MarkupNode* element = named.Next())
      if (IsNamedBy(element, text, fragment)) return element;
    return nullptr;
  }
  // Without memory for the index the tree answers as the index would.
  for (TreeNode* walk = root_->FirstChild(); walk; walk = walk->Next()) {
    MarkupNode* node = static_cast<MarkupNode*>(walk);
    // These are the nodes that the index leaves out, so both ways give the same element.
    if (!node->IsElement() || node->Origin() == NODE_ORIGIN_DEFERRED_EVENTS ||
        node->Origin() == NODE_ORIGIN_LAYOUT)
      continue;
    if (IsNamedBy(node, text, fragment)) return node;
  }
  return nullptr;
}

MarkupNode* MarkupDocument::FindFragmentTarget(const uni_char* text) noexcept {
  return FindFirstNamed(text, true);
}

MarkupNode* MarkupDocument::FindById(const uni_char* text) noexcept {
  return FindFirstNamed(text, false);
}

MarkupNode* MarkupDocument::FindHtmlElement(int32_t type) const noexcept {
  for (TreeNode* walk = root_; walk; walk = walk->Next()) {
    MarkupNode* node = static_cast<MarkupNode*>(walk);
    if (node->IsType(type, XML_NS_TYPE_HTML)) return node;
  }
  return nullptr;
}

// Counts from 1 at the root over the non-generated nodes, text nodes included if the walk meets
// them; 0 means not found. GetElementAtIndex is the inverse and must step in the same way.
int32_t MarkupDocument::GetElementIndex(const MarkupNode* node) const noexcept {
  int32_t index = 1;
  for (const MarkupNode* walk = root_; walk; walk = walk->NextNonGenerated(), ++index)
    if (walk == node) return index;
  return 0;
}

MarkupNode* MarkupDocument::GetElementAtIndex(int32_t index) const noexcept {
  MarkupNode* walk = index > 0 ? root_ : nullptr;
  // Index 1 is the root itself and index 3 takes two steps. An index past the end runs the walk to
  // null.
  for (int32_t at = 1; walk && at < index; ++at) walk = walk->NextNonGenerated();
  return walk;
}

Status MarkupDocument::GetTitle(TextBuffer* buffer, const uni_char** title) const noexcept {
  *title = nullptr;
  const MarkupNode* found = nullptr;
  for (TreeNode* walk = root_; walk && !found; walk = walk->Next())
    if (IsTitle(static_cast<MarkupNode*>(walk))) found = static_cast<MarkupNode*>(walk);
  // A document without a title is no error: the status is OK and the title stays null.
  if (!found) return STATUS_OK;
  // Without a buffer the answer is the first child's text as stored, with white space kept and
  // later children left out. The pointer then belongs to that node.
  if (!buffer) {
    const MarkupNode* first = found->FirstChildNonGenerated();
    *title = first ? first->GetTextData() : nullptr;
    return STATUS_OK;
  }
  buffer->Clear();
  RETURN_IF_ERROR(found->AppendTextContent(nullptr, buffer));
  // Collapsing works on the buffer's own characters, so the title pointer is taken only
  // afterwards.
  if (uni_char* text = buffer->Storage()) CollapseWhiteSpaceInPlace(text);
  *title = buffer->CStr();
  return STATUS_OK;
}

MarkupNode* MarkupDocument::GetBodyElement() const noexcept {
  if (state_.IsBuildingReplacement()) return state_.ReplacementBody();
  MarkupNode* body = state_.BodyElement();
  // A text document without a body element answers with its document element instead.
  if (!body && text_document_) body = state_.DocumentElement();
  return body;
}

MarkupNode* OpenAncestorIterator::Next() noexcept {
  for (MarkupNode* above = current_ ? current_->ParentNode() : nullptr; above;
       above = above->ParentNode()) {
    if (!above->IsElement()) continue;
    const MarkupNode* end = above->GetEndTagNode(false);
    // The test is against the fixed position, not the current element. If b holds p and b's end
    // tag comes before the position inside p, p is returned and b is skipped. An element with no
    // end-tag node counts as open.
    if (!end || !end->Precedes(position_)) {
      current_ = above;
      return above;
    }
  }
  // Once the top is reached current_ is null, and further calls keep returning null until Reset.
  current_ = nullptr;
  return nullptr;
}

void OpenAncestorIterator::Reset(const MarkupNode* target) noexcept {
  current_ = position_;
  while (current_ && current_ != target) Next();
  // A target that is closed at the position, or is no ancestor of it, is never met, so the
  // iterator starts afresh instead of staying at its end.
  if (!current_) current_ = position_;
}

Status MarkupDocument::CreateTreeView(Own<XmlTreeView>* view, XmlTreeNode* node, MarkupNode* element,
                                      const UrlHandle* url, const XmlDeclInfo* info) noexcept {
  return DocTreeXmlView::Create(this, view, node, element, url, info);
}
