/*
 * Shows a markup document, or a tree detached from it, as the XML tree that XPath and XSLT read.
 * Create picks the tree and its declaration; after that the axis methods step over the nodes'
 * links, pass over generated nodes and return the first node that Matches. The filters and the
 * stop node are state of the view: they are set before a walk and hold until ClearFilters. A
 * detached element gets a fake root above it that no link joins to it, so steps between the two
 * are made by hand. The attribute and namespace lists are members as well, and each request aims
 * the same list at another element.
 */
#include "core/doctree/xml/doc_tree_xml_view.h"

#include <string_view>

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/lookups/named_elements.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/node_blocks.h"
#include "core/doctree/xml/xml_element_names.h"
#include "core/url/model/url_authority.h"
#include "core/xml/xml_char_classes.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_ns_binding.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Null equals only null here, so null and empty text differ; callers that want them alike pass
// both through NonEmpty. The last comparison settles prefixes: for "ab" and "abc" the loop stops
// at 0 against 'c', which is unequal.
bool Same(const uni_char* a, const uni_char* b) noexcept {
  if (a == b) return true;
  if (!a || !b) return false;
  // One pass, no lengths: most names differ in their first characters.
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// How far ahead in memory a descendant walk asks for nodes, and a name
// test for the parts of elements.
constexpr int WALK_AHEAD_BYTES = 4096;
constexpr int NAME_AHEAD_BYTES = 1024;

// The parts of the elements ahead, for their name tests to come: once an
// element, however many names it is tested for.
void AskForPartsAhead(const MarkupNode* element) noexcept {
  // Only slots laid in a block have later elements' slots behind them. The address may lie past
  // the block's end, which a prefetch allows as it never faults.
  if (element->SlotCount() > 0 && NodeBlocks::InBlock(element->Slots()))
    __builtin_prefetch(reinterpret_cast<const char*>(element->Slots()) + NAME_AHEAD_BYTES);
}

// The next node after this one in document order that is not generated,
// staying below top (null: the whole tree). The links are followed here, in
// one loop, as a descendant walk asks for every node. The builders lay the
// nodes and their texts in document order in blocks, so the memory a page
// on is what the walk reads next: asking for it by address (ahead), not by
// link, takes the wait for each node off the chain of links (following a
// link early made the walk slower). A walk that tests names asks ahead only
// when the elements' slots and names lie in order in blocks of their own
// too: where they lie about the heap the requests only compete with their
// reads.
template <bool ahead>
MarkupNode* NextBelow(const TreeNode* node, const TreeNode* top) noexcept {
  if (ahead) __builtin_prefetch(reinterpret_cast<const char*>(node) + WALK_AHEAD_BYTES);
  for (;;) {
    const TreeNode* next = node->FirstChild();
    // Without a child the walk climbs until some ancestor has a next sibling. The test against top
    // comes before top's sibling is read, so the walk cannot leave the subtree. For a last leaf b
    // in a, with a the last child of top, it tries b, then a, then meets top and returns null.
    for (const TreeNode* up = node; !next; up = up->Parent()) {
      if (up == top) return nullptr;
      next = up->NextSibling();
      if (!next && !up->Parent()) return nullptr;
    }
    auto* found = static_cast<MarkupNode*>(const_cast<TreeNode*>(next));
    // Origins are ordered, and those from NODE_ORIGIN_DEFERRED_EVENTS up count as generated. Such
    // a node is not returned, but the loop goes on from it, so its children are still visited.
    if (found->Origin() < NODE_ORIGIN_DEFERRED_EVENTS) return found;
    node = next;
  }
}

// Unlike Same, two nulls are not equal here: a missing name matches nothing.
bool SameIgnoringCase(const uni_char* a, const uni_char* b) noexcept {
  return a && b && UniStrCompareNoCase(a, b) == 0;
}

const uni_char* NonEmpty(const uni_char* text) noexcept { return text && *text ? text : nullptr; }

// Empty and null URIs both mean no namespace.
bool SameUri(const uni_char* a, const uni_char* b) noexcept { return Same(NonEmpty(a), NonEmpty(b)); }

XmlNsRegistry* Registry() noexcept { return MarkupModule::ActiveRegistry(); }

// Null covers a missing registry, an index without an entry and an entry with an empty URI.
const uni_char* UriOfIndex(int32_t index) noexcept {
  XmlNsRegistry* registry = Registry();
  const XmlNsEntry* entry = registry ? registry->GetEntry(index) : nullptr;
  return entry ? NonEmpty(entry->uri) : nullptr;
}

uint32_t TypeOfIndex(int32_t index) noexcept {
  XmlNsRegistry* registry = Registry();
  return registry ? registry->GetType(index) : 0;
}

bool IsDeclarationIndex(int32_t index) noexcept {
  return index == XML_NS_INDEX_XMLNS_PREFIX || index == XML_NS_INDEX_XMLNS;
}

const MarkupNode* FirstDoctypeChild(const MarkupNode* root) noexcept {
  for (const MarkupNode* child = root->FirstChildNode(); child; child = child->NextSiblingNode())
    if (child->Type() == NODE_TYPE_DOCTYPE) return child;
  return nullptr;
}

const uni_char* ContentOf(const MarkupNode* node) noexcept {
  return reinterpret_cast<const uni_char*>(node->GetAttribute(HTML_ATTRIBUTE_CONTENT, ATTR_STRING, 0, 0, false));
}

bool IsTextish(const MarkupNode* node) noexcept {
  return node->Type() == NODE_TYPE_TEXT || node->Type() == NODE_TYPE_TEXT_GROUP;
}

}  // namespace

// Both outputs are cleared first, so a failure leaves the caller with no view and no start node.
// With neither a node nor a document root there is nothing to show, and STATUS_MISSING says so.
Status DocTreeXmlView::Create(MarkupDocument* document, Own<XmlTreeView>* view, XmlTreeNode* start,
                              MarkupNode* node, const UrlHandle* url, const XmlDeclInfo* info) noexcept {
  view->reset();
  *start = 0;
  MarkupNode* root = document ? document->Root() : nullptr;
  MarkupNode* top = nullptr;
  // The node's topmost ancestor decides what is shown. If it is the document's own root, top goes
  // back to null and the view covers the document; otherwise the view covers the detached tree
  // under top.
  if (node) {
    top = node;
    while (MarkupNode* parent = top->ParentNonGenerated()) top = parent;
    if (top == root) top = nullptr;
  }
  if (!top) {
    if (!root) return STATUS_MISSING;
    if (!info) {
      // An HTML parse keeps its declaration with the doctype node.
      const MarkupNode* doctype = document->IsXmlDocument() ? nullptr : FirstDoctypeChild(root);
      info = doctype ? doctype->GetDoctypeInfo() : document->State()->DoctypeInfo();
    }
  } else if (!info && top->Type() == NODE_TYPE_ROOT) {
    // A detached root may carry a doctype of its own, while a detached element has none and the
    // view then keeps no declaration unless the caller gave one.
    const MarkupNode* doctype = FirstDoctypeChild(top);
    info = doctype ? doctype->GetDoctypeInfo() : nullptr;
  }
  // The view stays in this local until every step has succeeded, so an early return frees it
  // whole.
  Own<DocTreeXmlView> made = MakeOwn<DocTreeXmlView>(document, top);
  if (!made) return STATUS_NO_MEMORY;
  if (info) {
    // The declaration is copied, so the view does not depend on how long the caller's or the
    // doctype node's one lives.
    made->decl_info_ = MakeOwn<XmlDeclInfo>();
    if (!made->decl_info_) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(made->decl_info_->Copy(*info));
  }
  // A URL given by the caller wins over the document's; with neither the view's URL is empty.
  made->url_ = url ? *url : document ? document->GetUrl() : UrlHandle();
  *start = NodeFor(node ? node : top ? top : root);
  *view = std::move(made);
  return STATUS_OK;
}

DocTreeXmlView::DocTreeXmlView(MarkupDocument* document, MarkupNode* start) noexcept
    : document_(document), start_(start) {
  fake_root_.InitDocumentNode();
  // Three cases: no start shows the document, a start that is no root node is put below the fake
  // root, and a detached root node serves as the root itself.
  if (!start) {
    root_ = document ? document->Root() : nullptr;
    document_element_ = document ? document->State()->DocumentElement() : nullptr;
    // The document's state may name no document element; the root's first element child then takes
    // its place.
    if (!document_element_ && root_) {
      for (MarkupNode* child = root_->FirstChildNonGenerated(); child; child = child->NextSiblingNonGenerated())
        if (child->IsElement()) {
          document_element_ = child;
          break;
        }
    }
    start_ = root_;
  } else if (start->Type() != NODE_TYPE_ROOT) {
    root_ = &fake_root_;
    // A detached text or comment has no document element, and the fake root then has nothing to
    // lead to.
    document_element_ = start->IsElement() ? start : nullptr;
  } else {
    root_ = start;
    for (MarkupNode* child = start->FirstChildNonGenerated(); child; child = child->NextSiblingNonGenerated())
      if (child->IsElement()) {
        document_element_ = child;
        break;
      }
  }
  // One builder made the tree: its top element tells how it laid the parts.
  parts_in_order_ = document_element_ && document_element_->SlotCount() > 0 &&
                    NodeBlocks::InBlock(document_element_->Slots());
}

DocTreeXmlView::~DocTreeXmlView() {
  // Nothing links the fake root into a tree, so it lets go of nothing but
  // its own namespace reference.
  fake_root_.Destroy();
}

// Walks.

MarkupNode* DocTreeXmlView::ParentOf(const MarkupNode* node) const noexcept {
  // The view's root ends every climb. Another node without a parent is the top of a detached tree,
  // and its parent is the fake root, which its own links do not know.
  if (!node || node == root_) return nullptr;
  MarkupNode* parent = node->ParentNonGenerated();
  return parent ? parent : root_;
}

// True for the fake root, which has nothing linked below it, and for a real root that is empty.
// Callers that must tell the two apart compare with fake_root_.
bool DocTreeXmlView::IsRootWithoutChildren(const MarkupNode* node) const noexcept {
  return node == root_ && !root_->FirstChildNonGenerated();
}

MarkupNode* DocTreeXmlView::NextOf(const MarkupNode* node) const noexcept {
  // The fake root stands above the detached element, as its parent step
  // says, so document order enters that element from it.
  if (IsRootWithoutChildren(node)) return node == &fake_root_ ? document_element_ : nullptr;
  return node->NextNonGenerated();
}

MarkupNode* DocTreeXmlView::NextAfterSubtreeOf(const MarkupNode* node) const noexcept {
  if (node == root_) return nullptr;
  return node->NextAfterSubtreeNonGenerated();
}

// Going back from the top of a detached tree leads to the view's root, and from there nowhere,
// which mirrors the way NextOf goes in.
MarkupNode* DocTreeXmlView::PreviousOf(const MarkupNode* node) const noexcept {
  if (node == root_) return nullptr;
  MarkupNode* previous = node->PrevNonGenerated();
  return previous ? previous : root_;
}

// Judges one candidate without trying another. It is for the fake root's child, which has no
// siblings to go on to.
XmlTreeNode DocTreeXmlView::Answer(MarkupNode* node) noexcept {
  return node && node != stop_ && Matches(NodeFor(node)) ? NodeFor(node) : 0;
}

// The node given is itself the first candidate, so callers take one step before they call. The
// stop node is tested before the filters: it ends the walk and is not returned, even where it
// would match.
template <class Step>
XmlTreeNode DocTreeXmlView::Walk(MarkupNode* from, Step step) noexcept {
  for (MarkupNode* node = from; node; node = step(node)) {
    if (node == stop_) return 0;
    if (Matches(NodeFor(node))) return NodeFor(node);
  }
  return 0;
}

// The document element's namespace decides, whichever parser made the tree. A view without a
// document element counts as XML.
bool DocTreeXmlView::IsXml() const noexcept {
  return !document_element_ || document_element_->NamespaceIndex() != XML_NS_INDEX_HTML;
}

int32_t DocTreeXmlView::GetNodeType(XmlTreeNode handle) noexcept {
  const MarkupNode* node = As(handle);
  switch (node->Type()) {
    case NODE_TYPE_ROOT:
      return XML_TREE_ROOT;
    // A text group answers as one text node, so its parts look like a single run of text. Codes
    // not listed here are tag codes and fall to the default as elements.
    case NODE_TYPE_TEXT:
    case NODE_TYPE_TEXT_GROUP:
      return node->IsCDataSection() ? XML_TREE_CDATA : XML_TREE_TEXT;
    case NODE_TYPE_COMMENT:
      return XML_TREE_COMMENT;
    case NODE_TYPE_PROCESSING_INSTRUCTION:
      return XML_TREE_PROCESSING_INSTRUCTION;
    case NODE_TYPE_DOCTYPE:
      return XML_TREE_DOCTYPE;
    default:
      return XML_TREE_ELEMENT;
  }
}

// The root is given whatever the filters say. The document element and the parent must pass them,
// or the answer is 0.
XmlTreeNode DocTreeXmlView::GetRoot(XmlTreeNode) noexcept { return NodeFor(root_); }

XmlTreeNode DocTreeXmlView::GetDocumentElement(XmlTreeNode) noexcept {
  return document_element_ && Matches(NodeFor(document_element_)) ? NodeFor(document_element_) : 0;
}

XmlTreeNode DocTreeXmlView::GetParent(XmlTreeNode node) noexcept {
  MarkupNode* parent = ParentOf(As(node));
  return parent && Matches(NodeFor(parent)) ? NodeFor(parent) : 0;
}

// GetParent gives up when the one parent fails the filters; this climbs on until an ancestor
// passes.
XmlTreeNode DocTreeXmlView::GetAncestor(XmlTreeNode node) noexcept {
  return Walk(ParentOf(As(node)), [this](MarkupNode* at) { return ParentOf(at); });
}

XmlTreeNode DocTreeXmlView::GetFirstChild(XmlTreeNode handle) noexcept {
  MarkupNode* node = As(handle);
  // The detached element is the fake root's first and last child at once, so GetLastChild has the
  // same branch.
  if (IsRootWithoutChildren(node)) return Answer(document_element_);
  return Walk(node->FirstChildNonGenerated(), [](MarkupNode* at) { return at->NextSiblingNonGenerated(); });
}

XmlTreeNode DocTreeXmlView::GetLastChild(XmlTreeNode handle) noexcept {
  MarkupNode* node = As(handle);
  if (IsRootWithoutChildren(node)) return Answer(document_element_);
  return Walk(node->LastChildNonGenerated(), [](MarkupNode* at) { return at->PrevSiblingNonGenerated(); });
}

XmlTreeNode DocTreeXmlView::GetNextSibling(XmlTreeNode handle) noexcept {
  MarkupNode* node = As(handle);
  if (node == root_) return 0;
  return Walk(node->NextSiblingNonGenerated(), [](MarkupNode* at) { return at->NextSiblingNonGenerated(); });
}

XmlTreeNode DocTreeXmlView::GetPreviousSibling(XmlTreeNode handle) noexcept {
  MarkupNode* node = As(handle);
  if (node == root_) return 0;
  return Walk(node->PrevSiblingNonGenerated(), [](MarkupNode* at) { return at->PrevSiblingNonGenerated(); });
}

XmlTreeNode DocTreeXmlView::GetNextInDocument(XmlTreeNode node) noexcept {
  return Walk(NextOf(As(node)), [this](MarkupNode* at) { return NextOf(at); });
}

XmlTreeNode DocTreeXmlView::GetNextDescendant(XmlTreeNode handle, XmlTreeNode top_handle) noexcept {
  MarkupNode* top = As(top_handle);
  MarkupNode* node = As(handle);
  // For the view's root the bound is null and the walk ends where the parents do. That serves the
  // fake root as well, which no node has as its parent.
  const TreeNode* bound = top == root_ ? nullptr : top;
  // The fake root's one child is not linked to it.
  auto walk = [&](auto next) -> XmlTreeNode {
    if (IsRootWithoutChildren(node)) return node == &fake_root_ ? Walk(document_element_, next) : 0;
    return Walk(next(node), next);
  };
  // The choice is made once a call, and each branch gets a loop of its own, so no node pays for
  // the test.
  if (parts_in_order_ || !(name_on_ || attribute_name_on_ || attribute_value_on_))
    return walk([bound](MarkupNode* at) { return NextBelow<true>(at, bound); });
  return walk([bound](MarkupNode* at) { return NextBelow<false>(at, bound); });
}

// The first step leaves the node's subtree, so its descendants are not among the following nodes;
// from there plain document order is enough.
XmlTreeNode DocTreeXmlView::GetFollowing(XmlTreeNode node) noexcept {
  return Walk(NextAfterSubtreeOf(As(node)), [this](MarkupNode* at) { return NextOf(at); });
}

XmlTreeNode DocTreeXmlView::GetPreviousInDocument(XmlTreeNode node) noexcept {
  return Walk(PreviousOf(As(node)), [this](MarkupNode* at) { return PreviousOf(at); });
}

// The handle moves back from call to call, while the context stays the node the axis began at,
// since its ancestors are to be left out. With a and b below the root and c inside b, context c
// meets b first and passes over it, returns a, and ends at the root.
XmlTreeNode DocTreeXmlView::GetPreceding(XmlTreeNode handle, XmlTreeNode context_handle) noexcept {
  const MarkupNode* context = As(context_handle);
  // Backwards in document order, passing over the context's ancestors.
  auto previous = [this, context](MarkupNode* at) -> MarkupNode* {
    for (MarkupNode* node = PreviousOf(at); node; node = PreviousOf(node)) {
      if (node != root_ && !node->IsAncestorOf(context)) return node;
      if (node == root_) return nullptr;
    }
    return nullptr;
  };
  return Walk(previous(As(handle)), previous);
}

// A node counts as its own ancestor here, as the name says, whereas Precedes is strict and gives
// false for a node and itself.
bool DocTreeXmlView::IsAncestorOrSelf(XmlTreeNode a, XmlTreeNode b) noexcept {
  const MarkupNode* above = As(a);
  const MarkupNode* below = As(b);
  if (above == below) return true;
  // The fake root is above everything of its view.
  if (above == &fake_root_) return below != nullptr;
  return above->IsAncestorOf(below);
}

bool DocTreeXmlView::Precedes(XmlTreeNode a, XmlTreeNode b) noexcept {
  const MarkupNode* first = As(a);
  const MarkupNode* second = As(b);
  if (first == second) return false;
  // The nodes' own order test knows only linked trees, so the fake root is settled first: it comes
  // before everything else in its view. Equal nodes are gone by now, so at most one of the two is
  // the fake root.
  if (first == &fake_root_) return true;
  if (second == &fake_root_) return false;
  return first->Precedes(second);
}

// One test serves both questions. Missing data counts as empty, and empty text also counts as
// whitespace. In a group every text part must hold, so a group without text parts passes; a node
// that is not text fails.
bool DocTreeXmlView::TextTest(const MarkupNode* node, bool whitespace) const noexcept {
  auto holds = [whitespace](const MarkupNode* text) {
    const uni_char* data = text->GetTextData();
    if (!data) return true;
    if (!whitespace) return *data == 0;
    for (; *data; ++data)
      if (!XmlIsWhitespace(*data)) return false;
    return true;
  };
  if (node->Type() == NODE_TYPE_TEXT) return holds(node);
  if (node->Type() != NODE_TYPE_TEXT_GROUP) return false;
  for (const MarkupNode* child = node->FirstChildNode(); child; child = child->NextSiblingNode())
    if (child->IsText() && !holds(child)) return false;
  return true;
}

bool DocTreeXmlView::IsEmptyText(XmlTreeNode node) noexcept { return TextTest(As(node), false); }
bool DocTreeXmlView::IsWhitespaceText(XmlTreeNode node) noexcept { return TextTest(As(node), true); }

// The node test.

void DocTreeXmlView::SetTypeFilter(int32_t type, bool include_cdata) noexcept {
  // The XML_TREE_ constants are the table's indexes, so its order must follow theirs. Text and
  // CDATA share one code and are told apart by text_selector_. NODE_TYPE_UNKNOWN_ELEMENT stands
  // for elements of every kind, as PassesType reads it.
  static constexpr int32_t CODES[] = {NODE_TYPE_ROOT,    NODE_TYPE_UNKNOWN_ELEMENT,           NODE_TYPE_TEXT,
                                      NODE_TYPE_TEXT,    NODE_TYPE_COMMENT, NODE_TYPE_PROCESSING_INSTRUCTION,
                                      NODE_TYPE_DOCTYPE};
  // A type outside the range leaves the type filter as it was.
  if (type < XML_TREE_ROOT || type > XML_TREE_DOCTYPE) return;
  type_on_ = true;
  wanted_type_ = CODES[type];
  // The selector is 0 for plain text alone, 1 for CDATA alone and 2 for both.
  text_selector_ = type == XML_TREE_CDATA ? 1 : include_cdata ? 2 : 0;
}

// Works out the forms of a name that PassesName compares. In a cache -1 means not worked out yet,
// which is why the results use -2 for their special cases. A cache belongs to one name: used with
// another it would hand back the first one's values.
void DocTreeXmlView::Derive(WantedName* wanted, const XmlNsName& name, int32_t* code_cache,
                            int32_t* namespace_cache, int32_t* key_cache) noexcept {
  const uni_char* local = name.Local();
  wanted->local = local;
  wanted->uri = name.Uri();
  if (key_cache && *key_cache != -1) {
    wanted->key = static_cast<uint32_t>(*key_cache);
  } else {
    // Key 0 means there is no key, and the tests on keys are then skipped in favour of the texts.
    wanted->key = local && *local ? AttrEntry::NameKeyOf(local) : 0;
    if (key_cache) *key_cache = static_cast<int32_t>(wanted->key);
  }
  if (code_cache && *code_cache != -1) {
    wanted->code = *code_cache;
  } else {
    // Code -2 stands for a name without a local part, which any element's local name satisfies.
    wanted->code = !local || !*local ? -2
                                     : LookupTagCodeInNamespace(std::u16string_view(local),
                                                                name.GetNamespaceType(), true);
    if (code_cache) *code_cache = wanted->code;
  }
  if (namespace_cache && *namespace_cache != -1) {
    wanted->namespace_index = *namespace_cache;
  } else {
    const uni_char* uri = NonEmpty(name.Uri());
    XmlNsRegistry* registry = Registry();
    int32_t found = uri && registry ? registry->FindUri(uri, static_cast<int32_t>(UniStrLen(uri))) : -1;
    // Index 0 is no namespace. A URI the registry does not know gets -2, which equals no element's
    // index, so PassesName is left with comparing the URI texts.
    wanted->namespace_index = !uri ? 0 : found < 0 ? -2 : found;
    if (namespace_cache) *namespace_cache = wanted->namespace_index;
  }
}

Status DocTreeXmlView::SetNameFilter(const XmlNsName& name, bool copy, int32_t* code_cache,
                                     int32_t* namespace_cache) noexcept {
  // The filter is off while it changes, so a failed copy leaves no half-set name to match against.
  // A new name also drops the alternative, which has to be set again after it.
  name_on_ = false;
  alternative_on_ = false;
  names_set_ = true;
  if (copy) {
    RETURN_IF_ERROR(name_text_.Set(name));
  } else {
    // Without a copy the filter reads the caller's strings, which must live until the filter is
    // replaced or cleared.
    name_text_.AssignShallow(name);
  }
  Derive(&name_, name_text_, code_cache, namespace_cache);
  name_on_ = true;
  return STATUS_OK;
}

// The alternative only widens a name filter that is already on: an element passes with either
// name. It is never copied, so its strings stay the caller's.
Status DocTreeXmlView::SetAlternativeNameFilter(const XmlNsName& name, int32_t* code_cache,
                                                int32_t* namespace_cache) noexcept {
  if (!name_on_) return STATUS_NOT_SUPPORTED;
  alternative_text_.AssignShallow(name);
  Derive(&alternative_, alternative_text_, code_cache, namespace_cache);
  alternative_on_ = true;
  return STATUS_OK;
}

// The two caches are not used for attributes: PassesAttributes asks the name for its namespace
// once an element.
Status DocTreeXmlView::SetAttributeNameFilter(const XmlNsName& name, bool copy, int32_t*, int32_t*) noexcept {
  attribute_name_on_ = false;
  names_set_ = true;
  if (copy) {
    RETURN_IF_ERROR(attribute_name_.Set(name));
  } else {
    attribute_name_.AssignShallow(name);
  }
  attribute_name_on_ = true;
  return STATUS_OK;
}

Status DocTreeXmlView::SetAttributeValueFilter(const uni_char* value, bool copy) noexcept {
  attribute_value_on_ = false;
  names_set_ = true;
  if (copy) {
    RETURN_IF_ERROR(value_copy_.Set(value ? value : u""));
    // The pointer is taken after the copy is made, as setting the copy may move its text. From
    // here on value_ is what the tests read, whoever owns the text.
    value_ = value_copy_.CStr();
  } else {
    value_copy_.Free();
    value_ = value;
  }
  attribute_value_on_ = true;
  return STATUS_OK;
}

// Takes the stop node away along with the filters. The ownership test below leaves out
// alternative_text_, because that one is only ever set shallow.
void DocTreeXmlView::ClearFilters() noexcept {
  stop_ = nullptr;
  type_on_ = name_on_ = alternative_on_ = attribute_name_on_ = attribute_value_on_ = false;
  // A walk clears at every step, and most set no name or value to free.
  if (!names_set_) return;
  names_set_ = false;
  // Names set without a copy own nothing and are read only while on.
  if (!name_text_.Owns() && !attribute_name_.Owns() && !value_copy_.Data()) return;
  name_text_.Free();
  alternative_text_.Free();
  name_ = alternative_ = WantedName();
  attribute_name_.Free();
  value_copy_.Free();
  value_ = nullptr;
}

// Finds the next element below top with one of the walk's one or two names. The names come from
// the walk and not from the view's filters, and the stop node is not looked at. The caller keeps
// the walk between calls, since its caches spare the lookups from the second call on.
Status DocTreeXmlView::GetNextNamedDescendant(XmlTreeNode* next, XmlTreeNameWalk* walk, XmlTreeNode handle,
                                              XmlTreeNode top_handle) noexcept {
  WantedName wanted[2];
  const int32_t count = walk->names[1] ? 2 : 1;
  for (int32_t i = 0; i < count; ++i) {
    // After the walk's first call every part is cached: a walk calls once a
    // node found, so the cached parts are read here without a call.
    const XmlNsName& name = *walk->names[i];
    if (walk->code_cache[i] != -1 && walk->namespace_cache[i] != -1 && walk->key_cache[i] != -1) {
      wanted[i].local = name.Local();
      wanted[i].uri = name.Uri();
      wanted[i].code = walk->code_cache[i];
      wanted[i].namespace_index = walk->namespace_cache[i];
      wanted[i].key = static_cast<uint32_t>(walk->key_cache[i]);
    } else {
      Derive(&wanted[i], name, &walk->code_cache[i], &walk->namespace_cache[i],
             &walk->key_cache[i]);
    }
  }
  MarkupNode* node = As(handle);
  const TreeNode* bound = As(top_handle) == root_ ? nullptr : As(top_handle);
  // Names of no known tag: an element outside HTML whose key is no name's
  // fails every test, so the key in the node turns it away with no read of
  // its parts.
  const bool keys_first =
      wanted[0].key && wanted[0].code == NODE_TYPE_UNKNOWN_ELEMENT &&
      (count == 1 || (wanted[1].key && wanted[1].code == NODE_TYPE_UNKNOWN_ELEMENT));
  // With one name the second key repeats the first, so the key test below needs no look at the
  // count.
  const uint32_t second_key = count == 2 ? wanted[1].key : wanted[0].key;
  // Two names that are their keys are told without reading the elements'
  // names: asking for those ahead would only take memory from the walk. One
  // name's walk still asks, as its callers mostly read the attributes of
  // what it finds (a predicate on the step).
  const bool parts_ahead = !(keys_first && count == 2 && AttrEntry::IsExactKey(wanted[0].key) &&
                             AttrEntry::IsExactKey(second_key));
  // The fake root's one child is not linked to it.
  auto find = [&](auto step) {
    // The search begins one step past the handle, so passing in the last result gives the next
    // one.
    MarkupNode* at = !IsRootWithoutChildren(node) ? step(node)
                     : node == &fake_root_        ? document_element_
                                                  : nullptr;
    for (; at; at = step(at)) {
      if (!at->IsElement()) continue;
      if (parts_ahead) AskForPartsAhead(at);
      // HTML elements may be compared without regard to case, so a differing key is not taken as
      // proof against them, and they go to the full test.
      if (keys_first && at->NamespaceIndex() != XML_NS_INDEX_HTML) {
        const uint32_t key = at->StoredNameKey();
        // An element with key 0 has none stored, and only the full test can judge it.
        if (key && key != wanted[0].key && key != second_key) continue;
        // Of two names with other keys only the one of this key can pass.
        if (key && wanted[0].key != second_key) {
          TagName tag{at};
          if (PassesName(&tag, wanted[key == wanted[0].key ? 0 : 1])) break;
          continue;
        }
      }
      // Both tests share one TagName, so the element's name is read at most once for the two.
      TagName tag{at};
      if (PassesName(&tag, wanted[0]) || (count == 2 && PassesName(&tag, wanted[1]))) break;
    }
    return at;
  };
  MarkupNode* at = parts_in_order_
                       ? find([bound](MarkupNode* from) { return NextBelow<true>(from, bound); })
                       : find([bound](MarkupNode* from) { return NextBelow<false>(from, bound); });
  *next = NodeFor(at);
  return STATUS_OK;
}

bool DocTreeXmlView::PassesType(const MarkupNode* node) const noexcept {
  const int32_t code = node->Type();
  if (code == wanted_type_) {
    if (code != NODE_TYPE_TEXT) return true;
    const bool cdata = node->IsCDataSection();
    // Selector 0 turns CDATA away, 1 turns plain text away, and 2 lets both through.
    return !(cdata && text_selector_ == 0) && !(!cdata && text_selector_ == 1);
  }
  // An element's type is its tag's code, so few elements equal the wanted code itself; any element
  // will do.
  if (wanted_type_ == NODE_TYPE_UNKNOWN_ELEMENT) return node->IsElement();
  if (wanted_type_ == NODE_TYPE_TEXT && code == NODE_TYPE_TEXT_GROUP) {
    const bool cdata = node->IsCDataSection();
    return !(cdata && text_selector_ == 0) && !(!cdata && text_selector_ == 1);
  }
  return false;
}

// The flag marks the reading, so a null name is remembered as well and not asked for again.
const uni_char* DocTreeXmlView::TagName::Get() noexcept {
  if (!read) {
    name = element->GetTagName();
    read = true;
  }
  return name;
}

// The tests run from cheap to dear: tag codes and namespace indexes first, then keys, and texts
// only where those leave it open.
bool DocTreeXmlView::PassesName(TagName* tag, const WantedName& wanted) noexcept {
  const MarkupNode* element = tag->element;
  const int32_t index = element->NamespaceIndex();
  const uni_char* local = wanted.local;
  // A name without a namespace finds HTML elements without regard to case, so "div" matches DIV.
  // Without a local part it matches every HTML element.
  if (index == XML_NS_INDEX_HTML && !NonEmpty(wanted.uri)) {
    return !NonEmpty(local) || SameIgnoringCase(tag->Get(), local);
  }
  if (wanted.code != -2 && element->Type() != wanted.code) return false;
  // A known tag's code already stands for its name, and -2 asks for none, so with equal namespaces
  // there is nothing left to compare.
  if (wanted.code != NODE_TYPE_UNKNOWN_ELEMENT && index == wanted.namespace_index) return true;
  // Index 0 is no namespace, which can equal no real one. Two different indexes other than 0 may
  // still stand for the same URI and go on to the last test.
  if (index != wanted.namespace_index && (index == 0 || wanted.namespace_index == 0)) return false;
  // Names of no known tag share this one code, so equal codes prove nothing and the names
  // themselves must be compared.
  if (wanted.code == NODE_TYPE_UNKNOWN_ELEMENT) {
    // Most elements differ from the name by their keys, without a read of
    // theirs.
    const uint32_t key = element->StoredNameKey();
    if (key && wanted.key && key != wanted.key) return false;
    // An exact key is the whole name, so equal exact keys spare reading the text.
    if (!(key == wanted.key && AttrEntry::IsExactKey(key)) && !Same(tag->Get(), local))
      return false;
  }
  // Another prefix of the same namespace has another index.
  return wanted.namespace_index == 0 || SameUri(wanted.uri, UriOfIndex(index));
}

// A single attribute must satisfy both the name and the value filter; a right name on one and a
// right value on another do not add up. With only a value filter on, an attribute of any name will
// do.
bool DocTreeXmlView::PassesAttributes(const MarkupNode* element) noexcept {
  const bool html = element->NamespaceIndex() == XML_NS_INDEX_HTML;
  int32_t wanted_index = 0;
  uint32_t wanted_type = 0;
  if (attribute_name_on_) {
    wanted_index = attribute_name_.GetNamespaceIndex();
    wanted_type = attribute_name_.GetNamespaceType();
  }
  ElementAttributeIterator iterator;
  iterator.Init(element);
  ElementAttributeIterator::Attribute attribute;
  while (iterator.Advance(&attribute)) {
    if (attribute_name_on_) {
      const int32_t index = attribute.namespace_index;
      // An HTML element's own attributes may carry the HTML index and still count as having no
      // namespace, so a wanted index of 0 takes them too.
      bool namespace_ok = index == wanted_index || (html && wanted_index == 0 && index == XML_NS_INDEX_HTML);
      // Different indexes can stand for one namespace under different prefixes. A known type
      // settles that alone, while namespaces of unknown type share that type and need their URIs
      // compared.
      if (!namespace_ok && index != 0 && wanted_index != 0 && TypeOfIndex(index) == wanted_type) {
        namespace_ok = wanted_type != XML_NS_TYPE_UNKNOWN || SameUri(UriOfIndex(index), attribute_name_.Uri());
      }
      if (!namespace_ok) continue;
      const uni_char* local = attribute_name_.Local();
      // An empty local part takes any attribute of the namespace.
      if (NonEmpty(local) && !(html ? SameIgnoringCase(attribute.name, local) : Same(attribute.name, local)))
        continue;
    }
    if (attribute_value_on_ && !(value_ && Same(attribute.text, value_))) continue;
    return true;
  }
  return false;
}

// Every filter that is on must hold, and the type goes first as it reads only the node. A name or
// attribute filter lets through elements alone, so with one on, texts and comments fail whatever
// the type filter says.
bool DocTreeXmlView::Matches(XmlTreeNode handle) noexcept {
  const MarkupNode* node = As(handle);
  if (!node) return false;
  if (type_on_ && !PassesType(node)) return false;
  if (!name_on_ && !attribute_name_on_ && !attribute_value_on_) return true;
  if (!node->IsElement()) return false;
  if (name_on_) {
    AskForPartsAhead(node);
    TagName tag{node};
    if (!PassesName(&tag, name_) && !(alternative_on_ && PassesName(&tag, alternative_)))
      return false;
  }
  if (attribute_name_on_ || attribute_value_on_) return PassesAttributes(node);
  return true;
}

// Node properties.

void DocTreeXmlView::GetNameInto(XmlPrefixedName* name, XmlTreeNode handle) noexcept {
  const MarkupNode* node = As(handle);
  if (node->IsElement()) {
    SetPrefixedNameFromElement(name, node);
  } else if (node->Type() == NODE_TYPE_PROCESSING_INSTRUCTION) {
    name->SetShallow(nullptr, nullptr, node->GetPITarget());
  } else {
    name->SetShallow(nullptr, nullptr, nullptr);
  }
}

const uni_char* DocTreeXmlView::GetPiTarget(XmlTreeNode node) noexcept { return As(node)->GetPITarget(); }

// The text is the node's own where it lies in one piece, and scratch is filled only for a text
// group, so the result lasts no longer than either of them. Empty texts and comments give empty
// text, while null means a node without text of its own, such as an element, or a doctype without
// a stored declaration.
Status DocTreeXmlView::GetText(const uni_char** text, XmlTreeNode handle, TextBuffer* scratch) noexcept {
  const MarkupNode* node = As(handle);
  *text = nullptr;
  switch (node->Type()) {
    case NODE_TYPE_TEXT:
      *text = node->GetTextData();
      if (!*text) *text = u"";
      return STATUS_OK;
    case NODE_TYPE_TEXT_GROUP:
      scratch->Clear();
      RETURN_IF_ERROR(scratch->Append(u"", 0));
      for (const MarkupNode* child = node->FirstChildNode(); child; child = child->NextSiblingNode())
        if (const uni_char* data = child->IsText() ? child->GetTextData() : nullptr)
          RETURN_IF_ERROR(scratch->Append(data));
      *text = scratch->CStr();
      return STATUS_OK;
    case NODE_TYPE_COMMENT:
    case NODE_TYPE_PROCESSING_INSTRUCTION:
      *text = ContentOf(node);
      if (!*text) *text = u"";
      return STATUS_OK;
    case NODE_TYPE_DOCTYPE:
      *text = decl_info_ ? decl_info_->InternalSubset() : nullptr;
      return STATUS_OK;
    default:
      return STATUS_OK;
  }
}

// An element or root gives the texts below it joined in document order: "a" followed by an element
// holding "b" gives "ab". Comments, processing instructions and doctypes give empty text here,
// unlike in GetText.
Status DocTreeXmlView::GetStringValue(const uni_char** text, XmlTreeNode handle, TextBuffer* scratch) noexcept {
  MarkupNode* node = As(handle);
  if (IsTextish(node)) return GetText(text, handle, scratch);
  *text = u"";
  if (node->Type() != NODE_TYPE_ROOT && !node->IsElement()) return STATUS_OK;
  scratch->Clear();
  RETURN_IF_ERROR(scratch->Append(u"", 0));
  // A whole document's text is long: fewer, larger steps of growth.
  const bool doubling = scratch->SetDoublingGrowth(true);
  const TreeNode* bound = node == root_ ? nullptr : node;
  // The walk cannot step down from the fake root, so it starts at the detached element itself
  // instead of the node after it.
  MarkupNode* walk = !IsRootWithoutChildren(node) ? NextBelow<true>(node, bound)
                     : node == &fake_root_        ? document_element_
                                                  : nullptr;
  for (; walk; walk = NextBelow<true>(walk, bound)) {
    if (!walk->IsText()) continue;
    const uni_char* data = walk->GetTextData();
    // The text's own length: it need not be measured again.
    const Status status = data ? scratch->Append(data, walk->GetOwnTextLength()) : STATUS_OK;
    if (status != STATUS_OK) {
      // The buffer is the caller's, so it gets its way of growing back on failure as well as on
      // success.
      scratch->SetDoublingGrowth(doubling);
      return status;
    }
  }
  scratch->SetDoublingGrowth(doubling);
  *text = scratch->CStr();
  return STATUS_OK;
}

// The walk must match GetStringValue's, or the length would differ from the value built. Nodes
// whose value is not gathered from below them go to the base class.
Status DocTreeXmlView::GetStringValueLength(int32_t* length, XmlTreeNode handle,
                                            TextBuffer* scratch) noexcept {
  MarkupNode* node = As(handle);
  if (IsTextish(node) || (node->Type() != NODE_TYPE_ROOT && !node->IsElement()))
    return XmlTreeView::GetStringValueLength(length, handle, scratch);
  // The lengths the value would be built from, without building it; past
  // what a text can hold, as the building would fail.
  *length = 0;
  int64_t total = 0;
  const TreeNode* bound = node == root_ ? nullptr : node;
  MarkupNode* walk = !IsRootWithoutChildren(node) ? NextBelow<true>(node, bound)
                     : node == &fake_root_        ? document_element_
                                                  : nullptr;
  for (; walk; walk = NextBelow<true>(walk, bound)) {
    if (walk->IsText() && walk->GetTextData()) total += walk->GetOwnTextLength();
    // Tested at every node, so the 64-bit sum is stopped soon after it passes the limit; the
    // length handed out is then still 0.
    if (total > INT32_MAX - TextBuffer::GROWTH_UNITS - 1) return STATUS_NO_MEMORY;
  }
  *length = static_cast<int32_t>(total);
  return STATUS_OK;
}

// Attributes.

bool DocTreeXmlView::AttributeList::Takes(const ElementAttributeIterator::Attribute& attribute) const noexcept {
  if (specified_only_ && !attribute.specified) return false;
  return !(without_declarations_ && IsDeclarationIndex(attribute.namespace_index));
}

// One pass counts the attributes that are taken, then both iterators go back to the start for
// Seek. A node that is no element gives an empty list.
void DocTreeXmlView::AttributeList::Configure(const MarkupNode* element, bool specified_only,
                                              bool without_declarations) noexcept {
  element_ = element && element->IsElement() ? element : nullptr;
  specified_only_ = specified_only;
  without_declarations_ = without_declarations;
  count_ = 0;
  next_ = 0;
  iterator_.Init(element_);
  ElementAttributeIterator::Attribute attribute;
  while (iterator_.Advance(&attribute))
    if (Takes(attribute)) ++count_;
  iterator_.Init(element_);
  raw_.Init(element_);
}

// Both iterators move together, so out and raw describe the same attribute. next_ counts the
// attributes taken, not those skipped, and reading upwards is one pass: after index 2 it is 3, so
// index 3 goes on from there, while index 1 or 2 again starts over.
bool DocTreeXmlView::AttributeList::Seek(int32_t index, ElementAttributeIterator::Attribute* out,
                                         ElementAttributeIterator::RawAttribute* raw) noexcept {
  if (index < 0 || index >= count_) return false;
  if (index < next_) {
    iterator_.Init(element_);
    raw_.Init(element_);
    next_ = 0;
  }
  while (iterator_.Advance(out) && raw_.AdvanceRaw(raw)) {
    if (!Takes(*out)) continue;
    if (next_++ == index) return true;
  }
  return false;
}

// The value is put in scratch, so the next call with the same buffer replaces it. A caller that
// needs two values at once must give two buffers or copy the first.
Status DocTreeXmlView::AttributeList::Get(int32_t index, XmlPrefixedName* name, const uni_char** value, bool* id,
                                          bool* specified, TextBuffer* scratch) noexcept {
  ElementAttributeIterator::Attribute attribute;
  ElementAttributeIterator::RawAttribute raw;
  if (!Seek(index, &attribute, &raw)) return STATUS_OUT_OF_RANGE;
  XmlNsRegistry* registry = Registry();
  const int32_t namespace_index = attribute.namespace_index;
  const uni_char* text = attribute.text;
  if (IsDeclarationIndex(namespace_index)) {
    // A declaration keeps its prefix, a 0, then its URI: the name is
    // xmlns:prefix (or xmlns) and the value the URI.
    auto* stored = raw.kind == ATTR_STRING ? reinterpret_cast<const uni_char*>(raw.value) : nullptr;
    // The shared empty text has no URI behind its 0, so it must not be read past its end as a
    // stored declaration is.
    const bool empty = !stored || stored == MARKUP_EMPTY_TEXT;
    const uni_char* prefix = empty ? u"" : stored;
    // For prefix "a" the text is 'a', 0, URI, so the URI starts at offset 2; for a default
    // declaration the prefix is empty and it starts at 1.
    text = empty ? u"" : stored + UniStrLen(stored) + 1;
    if (*prefix) {
      name->SetShallow(XML_XMLNS_NAMESPACE, u"xmlns", prefix);
    } else {
      name->SetShallow(XML_XMLNS_NAMESPACE, nullptr, u"xmlns");
    }
  } else if (namespace_index == XML_NS_INDEX_HTML) {
    // An attribute in the element's own HTML namespace has no namespace
    // of its own.
    name->SetShallow(nullptr, nullptr, attribute.name);
  } else {
    name->SetFromNsDecl(registry ? registry->GetEntry(namespace_index) : nullptr, attribute.name);
  }
  // The iterator's text lasts until its next step only.
  scratch->Clear();
  RETURN_IF_ERROR(scratch->Append(text ? text : u""));
  *value = scratch->CStr();
  if (id) *id = attribute.id;
  if (specified) *specified = attribute.specified;
  return STATUS_OK;
}

// The view has this one list, so asking for another element's attributes changes the list handed
// out before. Finish with one element before going to the next.
XmlTreeAttributeList* DocTreeXmlView::GetAttributesInto(XmlTreeAttributeList** list, XmlTreeNode element,
                                                        bool specified_only, bool without_declarations) noexcept {
  attributes_.Configure(As(element), specified_only, without_declarations);
  *list = &attributes_;
  return &attributes_;
}

// A failed read ends the search with -1, the same answer as for a name that is not there.
int32_t DocTreeXmlView::IndexOfAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name) noexcept {
  TextBuffer scratch;
  for (int32_t i = 0; i < list->Count(); ++i) {
    XmlPrefixedName found;
    const uni_char* value = nullptr;
    if (list->Get(i, &found, &value, nullptr, nullptr, &scratch) != STATUS_OK) return -1;
    if (static_cast<const XmlNsName&>(found).Equals(name)) return i;
  }
  return -1;
}

// Gives 0 when found, -1 when not, and the value of STATUS_NO_MEMORY when memory runs out. Each
// attribute tried writes to the outputs, so they mean something only when the result is 0.
int32_t DocTreeXmlView::FindAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name,
                                            const uni_char** value, bool* id, bool* specified,
                                            TextBuffer* scratch) noexcept {
  for (int32_t i = 0; i < list->Count(); ++i) {
    XmlPrefixedName found;
    const Status status = list->Get(i, &found, value, id, specified, scratch);
    if (status == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
    if (status == STATUS_OK && static_cast<const XmlNsName&>(found).Equals(name)) return 0;
  }
  return -1;
}

int32_t DocTreeXmlView::FindAttribute(XmlTreeNode element, const XmlNsName& name, const uni_char** value, bool* id,
                                      bool* specified, TextBuffer* scratch) noexcept {
  return FindAttributeInList(GetAttributes(element, false, false), name, value, id, specified, scratch);
}

int32_t DocTreeXmlView::IndexOfAttribute(XmlTreeNode element, const XmlNsName& name) noexcept {
  return IndexOfAttributeInList(GetAttributes(element, false, false), name);
}

bool DocTreeXmlView::HasAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name,
                                        const uni_char* value) noexcept {
  TextBuffer scratch;
  const uni_char* found = nullptr;
  // Lack of memory also counts as not found, since the answer has no room for an error. A null
  // value asks only whether the attribute is there.
  if (FindAttributeInList(list, name, &found, nullptr, nullptr, &scratch) != 0) return false;
  return !value || Same(found, value);
}

bool DocTreeXmlView::HasAttribute(XmlTreeNode element, const XmlNsName& name, const uni_char* value) noexcept {
  return HasAttributeInList(GetAttributes(element, false, false), name, value);
}

// Namespaces.

DocTreeXmlView::NamespaceList::~NamespaceList() { XmlNsBinding::Release(chain_); }

Status DocTreeXmlView::NamespaceList::Configure(const MarkupNode* element) noexcept {
  // The same element asked for again keeps its chain, so going through the list by index does not
  // build it each time. A failed build leaves configured_ false, and the next call tries again.
  if (configured_ && element == element_) return STATUS_OK;
  XmlNsBinding::Assign(&chain_, nullptr);
  configured_ = false;
  element_ = element;
  if (!element || !element->IsElement()) {
    configured_ = true;
    return STATUS_OK;
  }
  const auto xml_length = static_cast<int32_t>(UniStrLen(XML_XML_NAMESPACE));
  // The xml prefix is bound everywhere without a declaration, so it is put in by hand before the
  // bindings of the element.
  Status status = XmlNsBinding::Push(&chain_, XML_XML_NAMESPACE, xml_length, u"xml", 3, 0);
  if (status == STATUS_OK) status = BuildNsBindingForElement(&chain_, element);
  if (status != STATUS_OK) {
    XmlNsBinding::Assign(&chain_, nullptr);
    return status;
  }
  configured_ = true;
  return STATUS_OK;
}

int32_t DocTreeXmlView::NamespaceList::Count() const noexcept {
  if (!chain_) return 0;
  const bool has_default = XmlNsBinding::GetDefaultUri(chain_) != nullptr;
  return XmlNsBinding::CountPrefixed(chain_) + (has_default ? 1 : 0);
}

// A default namespace comes first, with a null prefix, and shifts the others by one. With a
// default and two prefixed bindings, Count is 3 and index 1 is the first prefixed one. An index
// past the end leaves both outputs null.
void DocTreeXmlView::NamespaceList::Get(int32_t index, const uni_char** uri, const uni_char** prefix) const noexcept {
  *uri = nullptr;
  *prefix = nullptr;
  if (const uni_char* default_uri = XmlNsBinding::GetDefaultUri(chain_)) {
    if (index == 0) {
      *uri = default_uri;
      return;
    }
    --index;
  }
  if (const XmlNsBinding* node = XmlNsBinding::GetPrefixedAt(chain_, index)) {
    *uri = node->Uri();
    *prefix = node->Prefix();
  }
}

Status DocTreeXmlView::GetNamespaces(XmlTreeNamespaceList** list, XmlTreeNode element) noexcept {
  *list = &namespaces_;
  return namespaces_.Configure(As(element));
}

// An empty and a null prefix both ask for the default namespace. The URI gets no such leave and
// must match as it is.
int32_t DocTreeXmlView::IndexOfNamespace(XmlTreeNode element, const uni_char* uri, const uni_char* prefix) noexcept {
  XmlTreeNamespaceList* list = nullptr;
  if (GetNamespaces(&list, element) != STATUS_OK) return -1;
  const uni_char* wanted_prefix = NonEmpty(prefix);
  for (int32_t i = 0; i < list->Count(); ++i) {
    const uni_char* found_uri = nullptr;
    const uni_char* found_prefix = nullptr;
    list->Get(i, &found_uri, &found_prefix);
    if (Same(found_uri, uri) && Same(NonEmpty(found_prefix), wanted_prefix)) return i;
  }
  return -1;
}

// Identity and document.

Status DocTreeXmlView::GetElementById(XmlTreeNode* out, const uni_char* id) noexcept {
  return GetElementsById(out, &id, 1);
}

// Fills one entry for each id. A view of the document itself uses the document's own lookup, and
// one of a detached tree walks it. If a lookup fails, the entries from that id on are not written.
Status DocTreeXmlView::GetElementsById(XmlTreeNode* nodes, const uni_char* const* ids, int32_t count) noexcept {
  if (document_ && root_ == document_->Root()) {
    // The id attribute is keyed apart; an XML document's IDs may also be
    // xml:id or attributes its DTD declares of type ID.
    const bool xml = document_->IsXmlDocument();
    for (int32_t i = 0; i < count; ++i) {
      MarkupNode* element = nullptr;
      if (ids[i]) RETURN_IF_ERROR(document_->FindElementById(&element, ids[i], xml));
      nodes[i] = NodeFor(element);
    }
    return STATUS_OK;
  }
  // Counts the ids still to be found, so the walk can end with the last of them. Null ids are not
  // counted and their entries stay 0.
  int32_t missing = 0;
  for (int32_t i = 0; i < count; ++i) {
    nodes[i] = 0;
    if (ids[i]) ++missing;
  }
  // A tree outside the document: one walk for all of them.
  for (MarkupNode* walk = NextOf(root_); walk && missing > 0; walk = NextOf(walk)) {
    if (!walk->IsElement()) continue;
    const uni_char* value = walk->GetIdValue();
    if (!value) continue;
    for (int32_t i = 0; i < count; ++i) {
      // An entry already filled is kept, so the first element in document order wins where several
      // share an id. The loop does not stop at a match, as the same id may have been asked for
      // twice.
      if (nodes[i] || !ids[i] || !Same(value, ids[i])) continue;
      nodes[i] = NodeFor(walk);
      --missing;
    }
  }
  return STATUS_OK;
}

Status DocTreeXmlView::GetDocumentUrl(UrlHandle* url) noexcept {
  *url = url_;
  return STATUS_OK;
}

const uni_char* DocTreeXmlView::GetDocumentUrlText() noexcept {
  // The masked form: a password in the URL stays out of what XPath and
  // XSLT may show.
  if (url_text_.Data()) return url_text_.CStr();
  // The text is built at the first call and kept in the view, so the pointer lasts as long as the
  // view does. A failure gives empty text.
  if (url_.BuildUniName(URL_FORM_MASKED, true, &url_text_) != STATUS_OK) return u"";
  return url_text_.CStr();
}
