/*
 * Supplies the default behaviour of a tree view, so that a concrete view need only give the
 * primitives and hand over a navigator. A derived call passes straight through to that navigator,
 * which keeps the node test and stop node between calls; without one the caller gets 0, false, -1
 * or STATUS_NOT_SUPPORTED. A few operations are instead composed here from other virtual calls, so
 * a view's own overrides still take part in them. Filters must be set before the steps they are to
 * narrow, and they stay in force until cleared.
 */
#include "core/xml/views/xml_tree_view.h"

#include <atomic>

#include "core/xml/xml_names.h"

namespace {

// Starts at 1 because 0 in a view's serial_ marks a number not yet drawn.
std::atomic<uint64_t> next_view_serial{1};

}  // namespace

// The first call draws the number and later calls repeat it: the first view asked gets 1, the next
// 2, and asking the first again still gives 1. Relaxed order is enough for the shared counter,
// since only distinct values matter. The view's own serial_ is a plain field, so one view must not
// be asked from two threads at once.
uint64_t XmlTreeView::Serial() const noexcept {
  if (!serial_) serial_ = next_view_serial.fetch_add(1, std::memory_order_relaxed);
  return serial_;
}

XmlTreeAttributeList::~XmlTreeAttributeList() = default;
XmlTreeNamespaceList::~XmlTreeNamespaceList() = default;
// The navigator is a base-class member, so it is destroyed after the derived view's destructor has
// run. A navigator's destructor must therefore not call back into the view it serves.
XmlTreeView::~XmlTreeView() = default;

void XmlTreeView::Free(XmlTreeView* view) noexcept { delete view; }

// Each derived operation goes to the navigator when there is one.
XmlTreeNode XmlTreeView::GetDocumentElement(XmlTreeNode node) noexcept {
  return navigator_ ? navigator_->GetDocumentElement(node) : 0;
}
XmlTreeNode XmlTreeView::GetAncestor(XmlTreeNode node) noexcept {
  return navigator_ ? navigator_->GetAncestor(node) : 0;
}
XmlTreeNode XmlTreeView::GetNextInDocument(XmlTreeNode node) noexcept {
  return navigator_ ? navigator_->GetNextInDocument(node) : 0;
}
XmlTreeNode XmlTreeView::GetNextDescendant(XmlTreeNode node, XmlTreeNode top) noexcept {
  return navigator_ ? navigator_->GetNextDescendant(node, top) : 0;
}
XmlTreeNode XmlTreeView::GetFollowing(XmlTreeNode node) noexcept {
  return navigator_ ? navigator_->GetFollowing(node) : 0;
}
XmlTreeNode XmlTreeView::GetPreviousInDocument(XmlTreeNode node) noexcept {
  return navigator_ ? navigator_->GetPreviousInDocument(node) : 0;
}
XmlTreeNode XmlTreeView::GetPreceding(XmlTreeNode node, XmlTreeNode context) noexcept {
  return navigator_ ? navigator_->GetPreceding(node, context) : 0;
}
bool XmlTreeView::IsAncestorOrSelf(XmlTreeNode a, XmlTreeNode b) noexcept {
  return navigator_ && navigator_->IsAncestorOrSelf(a, b);
}
bool XmlTreeView::Precedes(XmlTreeNode a, XmlTreeNode b) noexcept {
  return navigator_ && navigator_->Precedes(a, b);
}
void XmlTreeView::SetStopNode(XmlTreeNode node) noexcept {
  if (navigator_) navigator_->SetStopNode(node);
}
void XmlTreeView::SetTypeFilter(int32_t type, bool include_cdata) noexcept {
  if (navigator_) navigator_->SetTypeFilter(type, include_cdata);
}
Status XmlTreeView::SetNameFilter(const XmlNsName& name, bool copy, int32_t* code_cache,
                                  int32_t* namespace_cache) noexcept {
  return navigator_ ? navigator_->SetNameFilter(name, copy, code_cache, namespace_cache) : STATUS_NOT_SUPPORTED;
}
// Not forwarded even when there is a navigator: a view that can take a second name has to override
// this itself.
Status XmlTreeView::SetAlternativeNameFilter(const XmlNsName&, int32_t*, int32_t*) noexcept {
  return STATUS_NOT_SUPPORTED;
}
Status XmlTreeView::SetAttributeNameFilter(const XmlNsName& name, bool copy, int32_t* code_cache,
                                           int32_t* namespace_cache) noexcept {
  return navigator_ ? navigator_->SetAttributeNameFilter(name, copy, code_cache, namespace_cache)
                    : STATUS_NOT_SUPPORTED;
}
Status XmlTreeView::SetAttributeValueFilter(const uni_char* value, bool copy) noexcept {
  return navigator_ ? navigator_->SetAttributeValueFilter(value, copy) : STATUS_NOT_SUPPORTED;
}
void XmlTreeView::ClearFilters() noexcept {
  if (navigator_) navigator_->ClearFilters();
}
// Borrows the view's filters for one step, so any test or stop node the caller had set is lost.
// The first name must not be null; a null second name means a walk for one name. With two names on
// a view that keeps the default SetAlternativeNameFilter, the result is STATUS_NOT_SUPPORTED and a
// next of 0.
Status XmlTreeView::GetNextNamedDescendant(XmlTreeNode* next, XmlTreeNameWalk* walk, XmlTreeNode node,
                                           XmlTreeNode top) noexcept {
  *next = 0;
  // Drops leftovers first: an old attribute test or stop node would otherwise hide elements that
  // have the right name.
  ClearFilters();
  SetTypeFilter(XML_TREE_ELEMENT, false);
  // Passed without copying, so the filter relies on the caller's name. The cache slots live in the
  // walk and carry what the view derived over to the next call.
  Status status = SetNameFilter(*walk->names[0], false, &walk->code_cache[0], &walk->namespace_cache[0]);
  if (status.IsOk() && walk->names[1])
    status = SetAlternativeNameFilter(*walk->names[1], &walk->code_cache[1], &walk->namespace_cache[1]);
  if (status.IsOk()) *next = GetNextDescendant(node, top);
  // Runs after a failure too, so that no filter is left pointing at the walk's names.
  ClearFilters();
  return status;
}
bool XmlTreeView::Matches(XmlTreeNode node) noexcept { return navigator_ && navigator_->Matches(node); }

XmlPrefixedName* XmlTreeView::GetName(XmlPrefixedName* name, XmlTreeNode node) noexcept {
  // GetNameInto may write nothing, as the navigator's does; the reset keeps an earlier node's name
  // from showing through.
  name->SetShallow(nullptr, nullptr, nullptr);
  GetNameInto(name, node);
  return name;
}

XmlTreeAttributeList* XmlTreeView::GetAttributes(XmlTreeNode element, bool specified_only,
                                                 bool without_declarations) noexcept {
  // Starts as null because an implementation may hand back the pointer it was given, as the
  // navigator does.
  XmlTreeAttributeList* list = nullptr;
  return GetAttributesInto(&list, element, specified_only, without_declarations);
}

int32_t XmlTreeView::FindAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name, const uni_char** value,
                                         bool* id, bool* specified, TextBuffer* scratch) noexcept {
  // Without a navigator the outputs stay unwritten, so callers must check for 0 before reading
  // them.
  return navigator_ ? navigator_->FindAttributeInList(list, name, value, id, specified, scratch) : -1;
}
int32_t XmlTreeView::FindAttribute(XmlTreeNode element, const XmlNsName& name, const uni_char** value, bool* id,
                                   bool* specified, TextBuffer* scratch) noexcept {
  return navigator_ ? navigator_->FindAttribute(element, name, value, id, specified, scratch) : -1;
}
int32_t XmlTreeView::IndexOfAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name) noexcept {
  return navigator_ ? navigator_->IndexOfAttributeInList(list, name) : -1;
}
int32_t XmlTreeView::IndexOfAttribute(XmlTreeNode element, const XmlNsName& name) noexcept {
  return navigator_ ? navigator_->IndexOfAttribute(element, name) : -1;
}
bool XmlTreeView::HasAttributeInList(XmlTreeAttributeList* list, const XmlNsName& name,
                                     const uni_char* value) noexcept {
  return navigator_ && navigator_->HasAttributeInList(list, name, value);
}
bool XmlTreeView::HasAttribute(XmlTreeNode element, const XmlNsName& name, const uni_char* value) noexcept {
  return navigator_ && navigator_->HasAttribute(element, name, value);
}
Status XmlTreeView::GetNamespaces(XmlTreeNamespaceList** list, XmlTreeNode element) noexcept {
  if (!navigator_) {
    *list = nullptr;
    return STATUS_NOT_SUPPORTED;
  }
  return navigator_->GetNamespaces(list, element);
}
int32_t XmlTreeView::IndexOfNamespace(XmlTreeNode element, const uni_char* uri, const uni_char* prefix) noexcept {
  return navigator_ ? navigator_->IndexOfNamespace(element, uri, prefix) : -1;
}
Status XmlTreeView::GetStringValue(const uni_char** text, XmlTreeNode node, TextBuffer* scratch) noexcept {
  if (!navigator_) {
    *text = nullptr;
    return STATUS_NOT_SUPPORTED;
  }
  return navigator_->GetStringValue(text, node, scratch);
}
// Counts UTF-16 units up to the terminator, so a letter followed by a surrogate pair gives 3. A
// null text counts as 0, and so does a failed look-up, whose status is returned.
Status XmlTreeView::GetStringValueLength(int32_t* length, XmlTreeNode node,
                                         TextBuffer* scratch) noexcept {
  *length = 0;
  const uni_char* text = nullptr;
  RETURN_IF_ERROR(GetStringValue(&text, node, scratch));
  while (text && text[*length]) ++*length;
  return STATUS_OK;
}
Status XmlTreeView::GetElementById(XmlTreeNode* node, const uni_char* id) noexcept {
  if (!navigator_) {
    *node = 0;
    return STATUS_NOT_SUPPORTED;
  }
  return navigator_->GetElementById(node, id);
}

// Makes one look-up per text and stops at the first failure. If the second of three fails, the
// third entry of nodes is never written, so the array is complete only on STATUS_OK.
Status XmlTreeView::GetElementsById(XmlTreeNode* nodes, const uni_char* const* ids, int32_t count) noexcept {
  for (int32_t i = 0; i < count; ++i) {
    nodes[i] = 0;
    if (ids[i]) RETURN_IF_ERROR(GetElementById(&nodes[i], ids[i]));
  }
  return STATUS_OK;
}
