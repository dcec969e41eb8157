/*
 * Builds the derived operations of a tree view (filtered walks in document order, attribute
 * lookup, namespace lists, string values and lookup by id) from the view's primitives alone. The
 * walks step with NextOf, NextWithin, PreviousOf or the parent link and pass candidates to Test,
 * which applies the filters set beforehand; the stop node ends a walk and is not returned itself.
 * Filters and stop node persist between calls until replaced or cleared. Attribute reads share the
 * slot attributes_, the namespace list is kept for one element at a time, and the id index is
 * built on the first lookup.
 */
#include "core/xml/views/xml_tree_navigator.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_ns_binding.h"

namespace {

// Null and the empty string count as equal, so a missing URI or prefix matches an empty one.
bool Same(const uni_char* a, const uni_char* b) noexcept {
  return UniStrEquals(a ? a : u"", b ? b : u"");
}

bool Empty(const uni_char* text) noexcept { return !text || !*text; }

// An empty test part matches any; a node without URI fails a test URI.
bool NameTestPasses(const XmlNsName& test, const uni_char* uri, const uni_char* local) noexcept {
  if (!Empty(test.Local()) && !Same(test.Local(), local)) return false;
  return Empty(test.Uri()) || Same(test.Uri(), uri);
}

// Unlike a name test, an empty part here is no wildcard: a wanted name without URI matches only a
// name without URI.
bool SameName(const XmlNsName& wanted, const XmlPrefixedName& name) noexcept {
  return Same(wanted.Uri(), name.Uri()) && Same(wanted.Local(), name.Local());
}

// Owns the id text that serves as its key in ids_, so key and entry live equally long.
struct IdEntry {
  UniString value;
  XmlTreeNode element = 0;
};

void DeleteIdEntry(void* data) noexcept { delete static_cast<IdEntry*>(data); }

}  // namespace

XmlTreeNavigator::XmlTreeNavigator(XmlTreeView* view) noexcept : view_(view), ids_(true, DeleteIdEntry) {}

XmlTreeNavigator::~XmlTreeNavigator() {
  name_.Free();
  attribute_name_.Free();
}

XmlTreeNavigator::NamespaceList::~NamespaceList() { XmlNsBinding::Assign(&chain, nullptr); }

Own<XmlTreeNavigator> XmlTreeNavigator::Make(XmlTreeView* view) noexcept { return MakeOwn<XmlTreeNavigator>(view); }

// Leaves the handle as the caller had it and still reports success.
Status XmlTreeNavigator::GetDocumentUrl(UrlHandle*) noexcept { return STATUS_OK; }

// Filter.

void XmlTreeNavigator::SetTypeFilter(int32_t type, bool include_cdata) noexcept {
  type_ = type;
  include_cdata_ = include_cdata;
}

// The test is switched off before the name is replaced, so a failed copy leaves no name test
// rather than half a name. Without copy the strings stay the caller's and must outlive the filter.
// The two integer outputs are not written.
Status XmlTreeNavigator::SetNameFilter(const XmlNsName& name, bool copy, int32_t*, int32_t*) noexcept {
  name_.Free();
  name_test_ = false;
  if (copy) {
    RETURN_IF_ERROR(name_.Set(name));
  } else {
    name_.AssignShallow(name);
  }
  name_test_ = true;
  return STATUS_OK;
}

Status XmlTreeNavigator::SetAttributeNameFilter(const XmlNsName& name, bool copy, int32_t*, int32_t*) noexcept {
  attribute_name_.Free();
  attribute_test_ = false;
  if (copy) {
    RETURN_IF_ERROR(attribute_name_.Set(name));
  } else {
    attribute_name_.AssignShallow(name);
  }
  attribute_test_ = true;
  return STATUS_OK;
}

// Without copy only the pointer is kept, so the text must stay alive while the filter is set. A
// null value is a real test: it matches attributes whose value is empty.
Status XmlTreeNavigator::SetAttributeValueFilter(const uni_char* value, bool copy) noexcept {
  value_test_ = false;
  if (copy) {
    RETURN_IF_ERROR(value_copy_.Set(value ? value : u""));
    value_ = value_copy_.CStr();
  } else {
    value_ = value;
  }
  value_test_ = true;
  return STATUS_OK;
}

// Resets the stop node as well as the filters. A type of -1 means no type test.
void XmlTreeNavigator::ClearFilters() noexcept {
  stop_ = 0;
  type_ = -1;
  include_cdata_ = false;
  name_test_ = attribute_test_ = value_test_ = false;
  name_.Free();
  attribute_name_.Free();
  value_ = nullptr;
  value_copy_.Delete(0);
}

// While reentry_ is above zero any node passes, 0 included, and the filters are not read. The
// walks call Test directly, so this does not loosen their own filtering.
bool XmlTreeNavigator::Matches(XmlTreeNode node) noexcept { return reentry_ > 0 || Test(node); }

// The filters add up: a node has to pass the type, the name and the attribute tests that are set.
// Node 0 fails even with no filter set.
bool XmlTreeNavigator::Test(XmlTreeNode node) noexcept {
  if (!node) return false;
  Walking walking(this);
  if (type_ != -1 && view_->GetNodeType(node) != type_) return false;
  if (name_test_ && !NameMatches(name_, node)) return false;
  if (!attribute_test_ && !value_test_) return true;
  return HasMatchingAttribute(node);
}

// Only elements can pass, so setting a name filter also rules out text, comments and the root.
bool XmlTreeNavigator::NameMatches(const XmlNsName& test, XmlTreeNode node) noexcept {
  if (view_->GetNodeType(node) != XML_TREE_ELEMENT) return false;
  XmlPrefixedName name;
  view_->GetNameInto(&name, node);
  return NameTestPasses(test, name.Uri(), name.Local());
}

// The name and value tests must be met by one and the same attribute: with a filter for a="1", an
// element with a="2" b="1" fails. Declarations are left out of the list, and a failed read counts
// as no match.
bool XmlTreeNavigator::HasMatchingAttribute(XmlTreeNode element) noexcept {
  if (view_->GetNodeType(element) != XML_TREE_ELEMENT) return false;
  XmlTreeAttributeList* list = AttributesOf(element, true);
  if (!list) return false;
  TextBuffer scratch;
  for (int32_t i = 0; i < list->Count(); ++i) {
    XmlPrefixedName name;
    const uni_char* value = nullptr;
    bool id = false, specified = false;
    if (list->Get(i, &name, &value, &id, &specified, &scratch) != STATUS_OK) return false;
    if (attribute_test_ && !NameTestPasses(attribute_name_, name.Uri(), name.Local())) continue;
    if (value_test_ && !Same(value, value_)) continue;
    return true;
  }
  return false;
}

// Walks.

XmlTreeNode XmlTreeNavigator::NextOf(XmlTreeNode node) noexcept {
  if (XmlTreeNode child = view_->GetFirstChild(node)) return child;
  for (; node; node = view_->GetParent(node)) {
    if (node == stop_) return 0;
    if (XmlTreeNode sibling = view_->GetNextSibling(node)) return sibling;
  }
  return 0;
}

// As NextOf, but the climb ends at top before its sibling is asked for, so the step does not leave
// top's subtree. A top of 0 sets no such limit.
XmlTreeNode XmlTreeNavigator::NextWithin(XmlTreeNode node, XmlTreeNode top) noexcept {
  if (XmlTreeNode child = view_->GetFirstChild(node)) return child;
  for (; node && node != top; node = view_->GetParent(node)) {
    if (node == stop_) return 0;
    if (XmlTreeNode sibling = view_->GetNextSibling(node)) return sibling;
  }
  return 0;
}

// The reverse of document order: the deepest last node under the previous sibling, else the
// parent. In a(b(c), d) the steps from d are c, b, a.
XmlTreeNode XmlTreeNavigator::PreviousOf(XmlTreeNode node) noexcept {
  XmlTreeNode previous = view_->GetPreviousSibling(node);
  if (!previous) return view_->GetParent(node);
  for (XmlTreeNode last; (last = view_->GetLastChild(previous));) previous = last;
  return previous;
}

// Takes the first element among the root's children; filters and stop node play no part.
XmlTreeNode XmlTreeNavigator::GetDocumentElement(XmlTreeNode node) noexcept {
  Walking walking(this);
  for (XmlTreeNode child = view_->GetFirstChild(view_->GetRoot(node)); child; child = view_->GetNextSibling(child))
    if (view_->GetNodeType(child) == XML_TREE_ELEMENT) return child;
  return 0;
}

XmlTreeNode XmlTreeNavigator::GetAncestor(XmlTreeNode node) noexcept {
  Walking walking(this);
  for (XmlTreeNode up = view_->GetParent(node); up && up != stop_; up = view_->GetParent(up))
    if (Test(up)) return up;
  return 0;
}

XmlTreeNode XmlTreeNavigator::GetNextInDocument(XmlTreeNode node) noexcept {
  Walking walking(this);
  for (XmlTreeNode next = NextOf(node); next && next != stop_; next = NextOf(next))
    if (Test(next)) return next;
  return 0;
}

XmlTreeNode XmlTreeNavigator::GetNextDescendant(XmlTreeNode node, XmlTreeNode top) noexcept {
  Walking walking(this);
  for (XmlTreeNode next = NextWithin(node, top); next && next != stop_; next = NextWithin(next, top))
    if (Test(next)) return next;
  return 0;
}

// Skips the node's own descendants by climbing to the first node on the parent chain that has a
// next sibling. In a(b(c), d) the node following b is d, not c.
XmlTreeNode XmlTreeNavigator::GetFollowing(XmlTreeNode node) noexcept {
  Walking walking(this);
  XmlTreeNode next = 0;
  for (; node && node != stop_; node = view_->GetParent(node)) {
    if ((next = view_->GetNextSibling(node))) break;
  }
  if (!next || next == stop_) return 0;
  // The sibling itself has to be tested here, because the loop below starts by stepping past it.
  if (Test(next)) return next;
  for (next = NextOf(next); next && next != stop_; next = NextOf(next))
    if (Test(next)) return next;
  return 0;
}

XmlTreeNode XmlTreeNavigator::GetPreviousInDocument(XmlTreeNode node) noexcept {
  Walking walking(this);
  for (XmlTreeNode previous = PreviousOf(node); previous && previous != stop_; previous = PreviousOf(previous))
    if (Test(previous)) return previous;
  return 0;
}

// Walks backwards but passes over the ancestors of context, which start before it yet do not
// precede it in the XPath sense. In a(b, c(d)) with d as both arguments, c is skipped, b can be
// returned and a is skipped. The context is separate so that a caller can go on from the last node
// found.
XmlTreeNode XmlTreeNavigator::GetPreceding(XmlTreeNode node, XmlTreeNode context) noexcept {
  Walking walking(this);
  for (XmlTreeNode previous = PreviousOf(node); previous && previous != stop_; previous = PreviousOf(previous)) {
    if (IsAncestorOrSelf(previous, context)) continue;
    if (Test(previous)) return previous;
  }
  return 0;
}

// Climbs from b, so the cost is the depth of b. It gives false when either node is 0.
bool XmlTreeNavigator::IsAncestorOrSelf(XmlTreeNode a, XmlTreeNode b) noexcept {
  Walking walking(this);
  for (; b; b = view_->GetParent(b))
    if (a == b) return true;
  return false;
}

// A node counts as preceding itself. Otherwise both nodes are raised to equal depth, then together
// until they share a parent, and the order of those two siblings decides.
bool XmlTreeNavigator::Precedes(XmlTreeNode a, XmlTreeNode b) noexcept {
  Walking walking(this);
  if (a == b) return true;
  auto depth_of = [this](XmlTreeNode node) {
    int64_t depth = 0;
    for (; node; node = view_->GetParent(node)) ++depth;
    return depth;
  };
  int64_t depth_a = depth_of(a);
  int64_t depth_b = depth_of(b);
  // An ancestor precedes its descendants.
  for (; depth_a > depth_b; --depth_a) {
    a = view_->GetParent(a);
    if (a == b) return false;
  }
  for (; depth_b > depth_a; --depth_b) {
    b = view_->GetParent(b);
    if (b == a) return true;
  }
  while (view_->GetParent(a) != view_->GetParent(b)) {
    a = view_->GetParent(a);
    b = view_->GetParent(b);
  }
  // Looks for b among the siblings before a; not finding it there means a comes first.
  for (XmlTreeNode before = view_->GetPreviousSibling(a); before; before = view_->GetPreviousSibling(before))
    if (before == b) return false;
  return true;
}

// Attributes.

XmlTreeAttributeList* XmlTreeNavigator::AttributesOf(XmlTreeNode element, bool without_declarations) noexcept {
  Walking walking(this);
  return view_->GetAttributesInto(&attributes_, element, false, without_declarations);
}

// Returns 0 for found, not an index, -1 for not found and -2 when memory runs out. Entries that
// fail to read for another reason are passed over. The outputs are written only on success, and
// any of them may be null.
int32_t XmlTreeNavigator::FindAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name,
                                              const uni_char** value, bool* id, bool* specified,
                                              TextBuffer* scratch) noexcept {
  if (!list) return -1;
  for (int32_t i = 0; i < list->Count(); ++i) {
    XmlPrefixedName found;
    const uni_char* found_value = nullptr;
    bool found_id = false, found_specified = false;
    const Status status = list->Get(i, &found, &found_value, &found_id, &found_specified, scratch);
    if (status == STATUS_NO_MEMORY) return -2;
    if (status != STATUS_OK || !SameName(name, found)) continue;
    if (value) *value = found_value;
    if (id) *id = found_id;
    if (specified) *specified = found_specified;
    return 0;
  }
  return -1;
}

int32_t XmlTreeNavigator::FindAttribute(XmlTreeNode element, const XmlNsName& name, const uni_char** value,
                                        bool* id, bool* specified, TextBuffer* scratch) noexcept {
  return FindAttributeInList(AttributesOf(element, true), name, value, id, specified, scratch);
}

int32_t XmlTreeNavigator::IndexOfAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name) noexcept {
  if (!list) return -1;
  TextBuffer scratch;
  for (int32_t i = 0; i < list->Count(); ++i) {
    XmlPrefixedName found;
    const uni_char* value = nullptr;
    bool id = false, specified = false;
    if (list->Get(i, &found, &value, &id, &specified, &scratch) == STATUS_OK && SameName(name, found)) return i;
  }
  return -1;
}

// Positions count namespace declarations too, because the list is asked for with them. In a list
// without declarations the same attribute can have a lower index.
int32_t XmlTreeNavigator::IndexOfAttribute(XmlTreeNode element, const XmlNsName& name) noexcept {
  return IndexOfAttributeInList(AttributesOf(element, false), name);
}

bool XmlTreeNavigator::HasAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name,
                                          const uni_char* value) noexcept {
  const uni_char* found = nullptr;
  // Declared out here so that a value placed in the buffer is still there for the comparison
  // below.
  TextBuffer scratch;
  if (FindAttributeInList(list, name, &found, nullptr, nullptr, &scratch) != 0) return false;
  // A null value asks only whether the attribute exists; an empty string asks for an empty value.
  return !value || Same(found, value);
}

bool XmlTreeNavigator::HasAttribute(XmlTreeNode element, const XmlNsName& name, const uni_char* value) noexcept {
  return HasAttributeInList(AttributesOf(element, false), name, value);
}

// Namespaces.

namespace {

// An undeclared default (xmlns="") is no namespace node.
const uni_char* DeclaredDefault(const XmlNsBinding* chain) noexcept {
  const uni_char* uri = XmlNsBinding::GetDefaultUri(chain);
  return uri && *uri ? uri : nullptr;
}

}  // namespace

int32_t XmlTreeNavigator::NamespaceList::Count() const noexcept {
  if (!chain) return 0;
  return XmlNsBinding::CountPrefixed(chain) + (DeclaredDefault(chain) ? 1 : 0);
}

// Prefixed bindings come first and the default, if declared, last with a null prefix. With two
// prefixed bindings the default is index 2, and index 3 leaves both outputs null.
void XmlTreeNavigator::NamespaceList::Get(int32_t index, const uni_char** uri, const uni_char** prefix) const noexcept {
  *uri = nullptr;
  *prefix = nullptr;
  const int32_t prefixed = XmlNsBinding::CountPrefixed(chain);
  if (index < prefixed) {
    const XmlNsBinding* node = XmlNsBinding::GetPrefixedAt(chain, index);
    *uri = node->Uri();
    *prefix = node->Prefix();
  } else if (index == prefixed) {
    *uri = DeclaredDefault(chain);
  }
}

Status XmlTreeNavigator::GetNamespaces(XmlTreeNamespaceList** list, XmlTreeNode element) noexcept {
  *list = &namespaces_;
  // Only the last element's list is kept. Asking for another element rebuilds the same object, so
  // a list handed out earlier changes its contents.
  if (namespaces_.built && namespaces_.element == element) return STATUS_OK;
  Walking walking(this);
  XmlNsBinding::Assign(&namespaces_.chain, nullptr);
  // Stays false until the chain is complete, so a call that fails halfway is not taken for a
  // finished list the next time.
  namespaces_.built = false;
  namespaces_.element = element;
  // Other nodes get an empty list, remembered like any other.
  if (view_->GetNodeType(element) != XML_TREE_ELEMENT) {
    namespaces_.built = true;
    return STATUS_OK;
  }
  // The ancestors outermost first, from an explicit stack.
  int32_t depth = 0;
  for (XmlTreeNode up = element; up; up = view_->GetParent(up)) ++depth;
  auto* path = static_cast<XmlTreeNode*>(CoreAlloc(sizeof(XmlTreeNode) * static_cast<size_t>(depth)));
  if (!path) return STATUS_NO_MEMORY;
  int32_t filled = depth;
  // Filled from the back while climbing: at depth 3 the element goes to path[2] and the outermost
  // ancestor to path[0]. Inner declarations are then pushed after the outer ones they override.
  for (XmlTreeNode up = element; up; up = view_->GetParent(up)) path[--filled] = up;
  XmlNsBinding* chain = nullptr;
  // The xml prefix is bound without a declaration, at level 0 below the levels of the ancestors.
  Status status = XmlNsBinding::Push(&chain, XML_XML_NAMESPACE, -1, u"xml", 3, 0);
  TextBuffer scratch;
  for (int32_t level = 1; status == STATUS_OK && level <= depth; ++level) {
    const XmlTreeNode at = path[level - 1];
    if (view_->GetNodeType(at) != XML_TREE_ELEMENT) continue;
    XmlTreeAttributeList* attributes = view_->GetAttributesInto(&attributes_, at, false, false);
    for (int32_t i = 0; status == STATUS_OK && attributes && i < attributes->Count(); ++i) {
      XmlPrefixedName name;
      const uni_char* value = nullptr;
      bool id = false, specified = false;
      status = attributes->Get(i, &name, &value, &id, &specified, &scratch);
      if (status != STATUS_OK) break;
      const bool prefixed = Same(name.Prefix(), u"xmlns");
      // Declarations are xmlns:p, where the local name is the prefix, and plain xmlns, which has
      // no prefix and sets the default. Other attributes are passed over.
      if (!prefixed && !(Empty(name.Prefix()) && Same(name.Local(), u"xmlns"))) continue;
      const uni_char* uri = value ? value : u"";
      status = XmlNsBinding::Push(&chain, uri, -1, prefixed ? name.Local() : nullptr, prefixed ? -1 : 0, level);
    }
  }
  // Freed before the status is looked at, so both outcomes release it.
  CoreFree(path);
  if (status != STATUS_OK) {
    XmlNsBinding::Assign(&chain, nullptr);
    return status == STATUS_NO_MEMORY ? STATUS_NO_MEMORY : status;
  }
  // Ownership of the chain passes to the member here; the next rebuild or the list's destructor
  // lets go of it.
  namespaces_.chain = chain;
  namespaces_.built = true;
  return STATUS_OK;
}

// The default namespace is found with a null or an empty prefix. A failure to build the list also
// gives -1, so the caller cannot tell it from an absent binding.
int32_t XmlTreeNavigator::IndexOfNamespace(XmlTreeNode element, const uni_char* uri, const uni_char* prefix) noexcept {
  XmlTreeNamespaceList* list = nullptr;
  if (GetNamespaces(&list, element) != STATUS_OK) return -1;
  for (int32_t i = 0; i < list->Count(); ++i) {
    const uni_char* found_uri = nullptr;
    const uni_char* found_prefix = nullptr;
    list->Get(i, &found_uri, &found_prefix);
    if (Same(found_uri, uri) && Same(found_prefix, prefix)) return i;
  }
  return -1;
}

// Values.

Status XmlTreeNavigator::GetStringValue(const uni_char** text, XmlTreeNode node, TextBuffer* scratch) noexcept {
  Walking walking(this);
  const int32_t type = view_->GetNodeType(node);
  if (type == XML_TREE_TEXT || type == XML_TREE_CDATA) {
    const Status status = view_->GetText(text, node, scratch);
    if (!*text) *text = u"";
    // For a text node only lack of memory is reported; other failures count as success.
    return status == STATUS_NO_MEMORY ? status : STATUS_OK;
  }
  *text = u"";
  // Comments and processing instructions hold no text nodes.
  if (type != XML_TREE_ROOT && type != XML_TREE_ELEMENT) return STATUS_OK;
  // A lone piece of text is returned by pointer without copying. Joining starts at the second
  // non-empty piece: for "ab", "", "cd" the first is remembered, the empty one skipped, and then
  // scratch receives "ab" and "cd".
  const uni_char* single = nullptr;
  bool joined = false;
  TextBuffer held;
  for (XmlTreeNode walk = NextWithin(node, node); walk; walk = NextWithin(walk, node)) {
    const int32_t kind = view_->GetNodeType(walk);
    if (kind != XML_TREE_TEXT && kind != XML_TREE_CDATA) continue;
    const uni_char* data = nullptr;
    held.Clear();
    RETURN_IF_ERROR(view_->GetText(&data, walk, &held));
    if (!data || !*data) continue;
    // Text that lies in held cannot be remembered by pointer, because held is cleared for the next
    // node and dies with this call; such text is copied to scratch at once.
    if (!single && !joined && data != held.CStr()) {
      single = data;
      continue;
    }
    if (!joined) {
      scratch->Clear();
      RETURN_IF_ERROR(scratch->Append(u"", 0));
      if (single) RETURN_IF_ERROR(scratch->Append(single));
      joined = true;
    }
    RETURN_IF_ERROR(scratch->Append(data));
  }
  if (joined) {
    *text = scratch->CStr();
  } else if (single) {
    *text = single;
  }
  return STATUS_OK;
}

Status XmlTreeNavigator::BuildIdIndex() noexcept {
  Walking walking(this);
  TextBuffer scratch;
  for (XmlTreeNode walk = view_->GetRoot(0); walk; walk = NextOf(walk)) {
    if (view_->GetNodeType(walk) != XML_TREE_ELEMENT) continue;
    XmlTreeAttributeList* list = view_->GetAttributesInto(&attributes_, walk, false, true);
    for (int32_t i = 0; list && i < list->Count(); ++i) {
      XmlPrefixedName name;
      const uni_char* value = nullptr;
      bool id = false, specified = false;
      RETURN_IF_ERROR(list->Get(i, &name, &value, &id, &specified, &scratch));
      if (!id) continue;
      // The first element in document order keeps an id that occurs twice.
      if (value && !ids_.Contains(value)) {
        Own<IdEntry> entry = MakeOwn<IdEntry>();
        if (!entry) return STATUS_NO_MEMORY;
        RETURN_IF_ERROR(entry->value.Set(value));
        entry->element = walk;
        // The key points into the entry, not at value, which may not outlast the next read. The
        // entry is released only after Add succeeds, so until then a failure still deletes it.
        RETURN_IF_ERROR(ids_.Add(entry->value.CStr(), entry.get()));
        (void)entry.release();
      }
      // Only the first id attribute of an element counts, even when it has no value.
      break;
    }
  }
  ids_built_ = true;
  return STATUS_OK;
}

// An unknown or null id is no error: the node is 0 and the status OK.
Status XmlTreeNavigator::GetElementById(XmlTreeNode* node, const uni_char* id) noexcept {
  *node = 0;
  if (!id) return STATUS_OK;
  if (!ids_built_) {
    const Status status = BuildIdIndex();
    if (status != STATUS_OK) {
      // Drops the entries of a half-built index. Since ids_built_ is still false, the next lookup
      // starts over.
      ids_.DeleteAllData();
      return status;
    }
  }
  IdEntry* entry = nullptr;
  if (ids_.GetData(id, &entry) == STATUS_OK) *node = entry->element;
  return STATUS_OK;
}
