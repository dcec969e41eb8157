/*
 * Walks a subtree of the document tree on behalf of the XML serializer, replayer and snippet. Move
 * finds the next node to report and keeps a stack of xml:space values; Land then fills the public
 * fields from the node reached, and NextAttribute reads on from there when it is an element. A
 * null current node stands for the document above a start that is not a root. MOVE_RESET has to
 * come first, as it puts the inherited xml:space in force. Moves stay inside the start's subtree,
 * while the constructor looks above it for the XML version and xml:space.
 */
#include "core/doctree/xml/markup_tree_cursor.h"

#include <climits>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/xml/xml_element_names.h"
#include "core/xml/serialize/xml_tree_replayer.h"
#include "core/xml/serialize/xml_tree_serializer.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_ns_registry.h"
#include "core/xml/xml_snippet.h"

namespace {

const uni_char* ContentOf(const MarkupNode* node) noexcept {
  auto* text = reinterpret_cast<const uni_char*>(
      node->GetAttribute(HTML_ATTRIBUTE_CONTENT, ATTR_STRING, 0, 0, false));
  // A missing attribute reads as empty text, so Land can measure the result without a test.
  return text ? text : u"";
}

int32_t Length(const uni_char* text) noexcept { return static_cast<int32_t>(UniStrLen(text)); }

bool IsDeclarationIndex(int32_t index) noexcept {
  return index == XML_NS_INDEX_XMLNS_PREFIX || index == XML_NS_INDEX_XMLNS;
}

// The first DOCTYPE child of the topmost ancestor that has declaration info decides; the document
// state is asked only when there is none and that ancestor is a root node. No info at all counts
// as 1.0, answered as 0.
int32_t VersionOf(const MarkupNode* start) noexcept {
  const MarkupNode* root = start;
  while (root->ParentNode()) root = root->ParentNode();
  const XmlDeclInfo* info = nullptr;
  for (const MarkupNode* child = root->FirstChildNode(); child && !info;
       child = child->NextSiblingNode())
    if (child->Type() == NODE_TYPE_DOCTYPE) info = child->GetDoctypeInfo();
  if (!info && root->Type() == NODE_TYPE_ROOT) {
    MarkupDocument* document = root->GetMarkupDocument();
    info = document && document->State() ? document->State()->DoctypeInfo() : nullptr;
  }
  return info && info->GetVersion() == XmlDeclInfo::VERSION_1_1 ? 1 : 0;
}

}  // namespace

MarkupTreeCursor::MarkupTreeCursor(MarkupNode* start, MarkupNode* top) noexcept
    : start_(start), top_(top ? top : start), virtual_document_(start->Type() != NODE_TYPE_ROOT) {
  xml_version = VersionOf(start);
  // The nearest ancestor that sets xml:space wins, and an explicit default (0) ends the search as
  // well as preserve (1) does; only -1 goes on upwards.
  for (const MarkupNode* above = start->ParentNonGenerated(); above;
       above = above->ParentNonGenerated()) {
    const int32_t space = above->IsElement() ? OwnXmlSpace(above) : -1;
    if (space >= 0) {
      base_space_ = space;
      break;
    }
  }
}

MarkupTreeCursor::~MarkupTreeCursor() { CoreFree(joined_); }

// Measures first and copies second, into a buffer reused from group to group, so a joined text
// lasts only until the next group is joined.
void MarkupTreeCursor::JoinGroup(const MarkupNode* group) {
  size_t length = 0;
  for (const MarkupNode* child = group->FirstChildNode(); child; child = child->NextSiblingNode())
    if (child->IsText() && child->GetTextData())
      length += static_cast<size_t>(child->GetOwnTextLength());
  // Keeps the length and its closing 0 within what the int32_t text_length can count.
  if (length >= static_cast<size_t>(INT32_MAX)) RaiseNoMemory();
  // The capacity includes the closing 0: a text of 10 units does not fit a capacity of 10 and gets
  // a buffer of 11. The old contents need no copying, since Land has already reset the text that
  // pointed to them.
  if (length >= joined_capacity_) {
    auto* grown = static_cast<uni_char*>(CoreAlloc((length + 1) * sizeof(uni_char)));
    if (!grown) RaiseNoMemory();
    CoreFree(joined_);
    joined_ = grown;
    joined_capacity_ = length + 1;
  }
  size_t at = 0;
  for (const MarkupNode* child = group->FirstChildNode(); child; child = child->NextSiblingNode()) {
    const uni_char* data = child->IsText() ? child->GetTextData() : nullptr;
    if (!data) continue;
    const auto count = static_cast<size_t>(child->GetOwnTextLength());
    memcpy(joined_ + at, data, count * sizeof(uni_char));
    at += count;
  }
  joined_[at] = 0;
  text = joined_;
  text_length = static_cast<int32_t>(at);
}

// A DOCTYPE counts only directly under a root node; anywhere else the walk passes over it.
bool MarkupTreeCursor::Reported(const MarkupNode* node) const noexcept {
  const int32_t type = node->Type();
  if (node->IsElement() || (type >= NODE_TYPE_TEXT && type <= NODE_TYPE_PROCESSING_INSTRUCTION))
    return true;
  if (type != NODE_TYPE_DOCTYPE) return false;
  const MarkupNode* parent = node->ParentNonGenerated();
  return parent && parent->Type() == NODE_TYPE_ROOT;
}

MarkupNode* MarkupTreeCursor::FirstReported(MarkupNode* node) const noexcept {
  while (node && !Reported(node)) node = NextSiblingOf(node);
  return node;
}

// The general walk looks for the parent's end first, which costs the depth;
// where no generated node is near, the links answer at once.
MarkupNode* MarkupTreeCursor::NextSiblingOf(const MarkupNode* node) noexcept {
  MarkupNode* next = node->NextSiblingNode();
  if (next && next->Origin() < NODE_ORIGIN_DEFERRED_EVENTS) return next;
  const MarkupNode* parent = node->ParentNode();
  // No next link settles the matter only when the parent is not generated itself. Under a
  // generated parent the following node may lie outside it, which the general walk has to find.
  if (!next && (!parent || parent->Origin() < NODE_ORIGIN_DEFERRED_EVENTS)) return nullptr;
  return node->NextSiblingNonGenerated();
}

// A move that answers false leaves the current node, its fields and the xml:space stack as they
// were, so the caller can try another direction from the same place.
bool MarkupTreeCursor::Move(int32_t direction, bool skip_text) {
  MarkupNode* to = nullptr;
  switch (direction) {
    case MOVE_RESET:
      spaces_.Clear();
      space_ = base_space_;
      Land(virtual_document_ ? nullptr : start_, false);
      return true;
    case MOVE_FIRST_CHILD:
      if (AtDocument() && virtual_document_) {
        to = Reported(start_) ? start_ : nullptr;
      } else if (AtDocument() || current_->IsElement()) {
        to = FirstReported(current_->FirstChildNonGenerated());
      }
      if (!to) return false;
      // Saves the xml:space of the node being left, for its children to inherit and for
      // MOVE_PARENT to restore. Each step down pushes one value and each step up pops one, so the
      // pushes must stay behind the check for a child.
      spaces_.PushOrRaise(space_);
      break;
    case MOVE_NEXT_SIBLING:
      // The start's own siblings lie outside the subtree, even though the tree links lead to them.
      if (AtDocument() || current_ == start_) return false;
      to = FirstReported(NextSiblingOf(current_));
      if (!to) return false;
      break;
    case MOVE_PARENT:
      if (AtDocument()) return false;
      space_ = spaces_.Pop();
      // Above the start there is only the virtual document, whatever parent the node has in the
      // tree. A start that is a root never gets here, because AtDocument has already turned it
      // away.
      Land(current_ == start_ ? nullptr : current_->ParentNonGenerated(), false);
      return true;
    default:
      return false;
  }
  if (to->IsElement() && space_wanted) {
    const int32_t own = OwnXmlSpace(to);
    // Inherits from the parent's saved value and not from space_, which may still hold a
    // sibling's. Under a parent with preserve (1), a first child set to default gives 0, yet the
    // next element without a setting reads 1 from the top of the stack.
    space_ = own >= 0 ? own : spaces_.Top();
  }
  Land(to, !skip_text);
  return true;
}

// Clears every field first, because each case below fills only those its kind of node has; a
// comment after an element would otherwise keep that element's name and attributes.
void MarkupTreeCursor::Land(MarkupNode* node, bool join_text) {
  current_ = node;
  text = u"";
  text_length = 0;
  pi_target = nullptr;
  element_name.SetShallow(nullptr, nullptr, nullptr);
  preserve_space = 0;
  in_html_namespace = false;
  attributes_.Init(nullptr);
  raw_.Init(nullptr);
  if (!node || node->Type() == NODE_TYPE_ROOT) {
    kind = KIND_DOCUMENT;
    return;
  }
  switch (node->Type()) {
    case NODE_TYPE_TEXT:
      kind = node->IsCDataSection() ? KIND_CDATA : KIND_TEXT;
      // The whole stored text, so that a character no reader takes (a 0)
      // fails the write instead of cutting the text short.
      if (const uni_char* data = node->GetTextData()) {
        text = data;
        text_length = node->GetOwnTextLength();
      }
      return;
    case NODE_TYPE_TEXT_GROUP:
      kind = node->IsCDataSection() ? KIND_CDATA : KIND_TEXT;
      // Spares the joining when the caller skips text; the kind is still right, but the text stays
      // empty.
      if (!join_text) return;
      JoinGroup(node);
      return;
    case NODE_TYPE_COMMENT:
      kind = KIND_COMMENT;
      text = ContentOf(node);
      text_length = Length(text);
      return;
    case NODE_TYPE_PROCESSING_INSTRUCTION:
      kind = KIND_PROCESSING_INSTRUCTION;
      pi_target = node->GetPITarget();
      text = ContentOf(node);
      text_length = Length(text);
      return;
    case NODE_TYPE_DOCTYPE:
      kind = KIND_DOCTYPE;
      return;
    default:
      break;
  }
  kind = node == top_ ? KIND_TOP_ELEMENT : KIND_ELEMENT;
  SetPrefixedNameFromElement(&element_name, node);
  preserve_space = space_;
  in_html_namespace = node->NamespaceIndex() == XML_NS_INDEX_HTML;
  attributes_.Init(node);
  raw_.Init(node);
}

// Two iterators advance over the same slots in step, one for the readable name and value, the
// other for the stored form that declarations need. Moving one without the other would pair the
// name of one attribute with the value of another.
bool MarkupTreeCursor::NextAttribute(XmlPrefixedName* name, const uni_char** value, bool* specified,
                                     bool* id) {
  ElementAttributeIterator::Attribute attribute;
  ElementAttributeIterator::RawAttribute raw;
  if (!attributes_.Advance(&attribute) || !raw_.AdvanceRaw(&raw)) return false;
  const int32_t index = attribute.namespace_index;
  *value = attribute.text;
  if (IsDeclarationIndex(index)) {
    // A declaration keeps its prefix, a 0, then its URI.
    auto* stored = raw.kind == ATTR_STRING ? reinterpret_cast<const uni_char*>(raw.value) : nullptr;
    // A stored "a", 0, "urn:x" gives the prefix "a" and a value that starts 2 units in. The shared
    // empty text is recognised by its address, before the code looks for a URI behind its 0.
    const bool empty = !stored || stored == MARKUP_EMPTY_TEXT;
    const uni_char* prefix = empty ? u"" : stored;
    *value = empty ? u"" : stored + UniStrLen(stored) + 1;
    // With a prefix this is xmlns:a, with the prefix as local name; without one it is plain xmlns,
    // which has no prefix of its own.
    if (*prefix) {
      name->SetShallow(XML_XMLNS_NAMESPACE, u"xmlns", prefix);
    } else {
      name->SetShallow(XML_XMLNS_NAMESPACE, nullptr, u"xmlns");
    }
  } else if (index == 0 || index == XML_NS_INDEX_HTML) {
    // No namespace; one in the element's own HTML namespace has none of its
    // own either.
    name->SetShallow(nullptr, nullptr, attribute.name);
  } else {
    XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
    name->SetFromNsDecl(registry ? registry->GetEntry(index) : nullptr, attribute.name);
  }
  *specified = attribute.specified;
  *id = attribute.id;
  return true;
}

void MarkupTreeCursor::RestartAttributes() {
  if (!IsElement()) return;
  attributes_.Init(current_);
  raw_.Init(current_);
}

// Values other than preserve and default count as not set, so the element inherits from above.
int32_t MarkupTreeCursor::OwnXmlSpace(const MarkupNode* element) noexcept {
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  if (!registry) return -1;
  ElementAttributeIterator iterator;
  iterator.Init(element);
  // Most elements have no attribute in the xml namespace, which the slots
  // tell without reading a value.
  ElementAttributeIterator::RawAttribute raw;
  bool any = false;
  while (!any && iterator.AdvanceRaw(&raw))
    any = raw.namespace_index != 0 && registry->GetType(raw.namespace_index) == XML_NS_TYPE_XML;
  if (!any) return -1;
  iterator.Init(element);
  ElementAttributeIterator::Attribute attribute;
  while (iterator.Advance(&attribute)) {
    if (attribute.namespace_index == 0 ||
        registry->GetType(attribute.namespace_index) != XML_NS_TYPE_XML)
      continue;
    if (!attribute.name || !UniStrEquals(attribute.name, u"space")) continue;
    if (UniStrEquals(attribute.text, u"preserve")) return 1;
    if (UniStrEquals(attribute.text, u"default")) return 0;
  }
  return -1;
}

Status SerializeNode(XmlTreeSerializer* serializer, MessageRouter* router, const XmlUrl* url,
                     MarkupNode* node, MarkupNode* top, XmlTreeCompletion* completion) noexcept {
  return serializer->SerializeNode(router, url, MakeOwn<MarkupTreeCursor>(node, top), completion);
}

Status ReplayNode(XmlTreeReplayer* replayer, MessageRouter* router, const XmlUrl* url,
                  MarkupNode* node, MarkupNode* top, XmlTreeCompletion* completion) noexcept {
  return replayer->ReplayNode(router, url, MakeOwn<MarkupTreeCursor>(node, top), completion);
}

Status ParseNode(XmlSnippet* snippet, MarkupNode* node) noexcept {
  // Without a top given, the node itself is reported as the main element.
  return snippet->ParseNode(MakeOwn<MarkupTreeCursor>(node, nullptr));
}
