/*
 * Builds, shares and frees counted handles around XPath items, and reads names, kinds and text
 * from the item a handle holds. The factories make the item on the heap under a recovery frame, so
 * that a raise comes back as a status, then pass it to Wrap, which takes over its reference.
 * Attribute and namespace handles begin as element handles whose item is changed afterwards. On
 * failure the output is null; on success the caller has one reference to give back through DecRef.
 */
#include "core/xslt/xpath/xpath_node_ref.h"

#include <new>

#include "core/base/status/raise.h"
#include "core/xslt/xpath/xpath_eval_state.h"

XPathNodeRef::~XPathNodeRef() {
  // Release needs a frame, so a minimal one is set up over the stored state, which Wrap leaves
  // null for heap items.
  XPathEvalFrame frame;
  frame.Init(state_, nullptr, 1, 1);
  item_->Release(&frame);
}

void XPathNodeRef::DecRef() noexcept {
  if (--count_ == 0) {
    // A handle deletes itself with its last reference.
    delete this;
  }
}

// Consumes the item's reference either way: the new handle holds it, or it is released here when
// the handle cannot be allocated.
Status XPathNodeRef::Wrap(XPathNodeRef** out, XPathNodeItem* item, XPathEvalState* state) noexcept {
  *out = new (std::nothrow) XPathNodeRef(item, item->IsHeap() ? nullptr : state);
  if (*out) return STATUS_OK;
  XPathEvalFrame frame;
  frame.Init(state, nullptr, 1, 1);
  item->Release(&frame);
  return STATUS_NO_MEMORY;
}

Status XPathNodeRef::Make(XPathNodeRef** out, XmlTreeView* tree, XmlTreeNode node) noexcept {
  *out = nullptr;
  if (node && XPathIsTextType(tree->GetNodeType(node))) node = XPathFirstOfTextRun(tree, node);
  XPathNodeItem* item = nullptr;
  RETURN_IF_ERROR(RecoveryFrame::Run([&] { item = XPathNodeItem::MakeOnHeap(tree, node); }));
  return Wrap(out, item, nullptr);
}

Status XPathNodeRef::MakeAttribute(XPathNodeRef** out, XmlTreeView* tree, XmlTreeNode element,
                                   const XmlNsName& name) noexcept {
  RETURN_IF_ERROR(Make(out, tree, element));
  const Status status = RecoveryFrame::Run([&] { (*out)->item_->SetAttribute(tree, element, name); });
  // Dropping the only reference deletes the handle and releases its half-changed item.
  if (status.IsError()) {
    (*out)->DecRef();
    *out = nullptr;
  }
  return status;
}

Status XPathNodeRef::MakeNamespace(XPathNodeRef** out, XmlTreeView* tree, XmlTreeNode element,
                                   const uni_char* prefix, const uni_char* uri) noexcept {
  RETURN_IF_ERROR(Make(out, tree, element));
  const Status status = RecoveryFrame::Run([&] { (*out)->item_->SetNamespace(tree, element, prefix, uri); });
  if (status.IsError()) {
    (*out)->DecRef();
    *out = nullptr;
  }
  return status;
}

Status XPathNodeRef::MakeCopy(XPathNodeRef** out, XPathNodeRef* handle) noexcept {
  // Such an item does not depend on an evaluation state, so one more count on the same handle
  // serves as the copy.
  if (handle->item_->IsHeap() && !handle->item_->IsFixedSlot()) {
    handle->AddRef();
    *out = handle;
    return STATUS_OK;
  }
  *out = nullptr;
  XPathNodeItem* item = nullptr;
  RETURN_IF_ERROR(RecoveryFrame::Run([&] { item = XPathNodeItem::Share(nullptr, handle->item_, true); }));
  return Wrap(out, item, nullptr);
}

bool XPathNodeRef::Equals(const XPathNodeRef* a, const XPathNodeRef* b) noexcept {
  return XPathNodeItem::Equals(*a->item_, *b->item_);
}

int32_t XPathNodeRef::GetKindIndex() const noexcept {
  int32_t index = 0;
  // The index is the position of the kind's bit: 8 is halved three times to reach 1 and gives 3,
  // an attribute.
  for (uint32_t kind = item_->Kind(); kind > 1; kind >>= 1) ++index;
  return index;
}

void XPathNodeRef::GetExpandedName(XmlPrefixedName* out) const noexcept {
  // Cleared first, so kinds other than element and attribute yield an empty name.
  out->SetShallow(nullptr, nullptr, nullptr);
  if (item_->Kind() == XPATH_NODE_ELEMENT) {
    item_->Tree()->GetName(out, item_->Node());
  } else if (item_->Kind() == XPATH_NODE_ATTRIBUTE) {
    out->AssignShallow(item_->Name());
  }
}

void XPathNodeRef::GetName(XmlNsName* out) const noexcept {
  out->SetUriAndLocal(nullptr, nullptr);
  const uint32_t kind = item_->Kind();
  if (kind == XPATH_NODE_ROOT || kind == XPATH_NODE_TEXT || kind == XPATH_NODE_COMMENT) return;
  item_->GetExpandedName(out);
}

Status XPathNodeRef::GetStringValue(TextBuffer* buffer) const noexcept {
  return item_->AppendStringValueTrapped(buffer);
}

const uni_char* XPathNodeRef::GetNamespacePrefix() const noexcept {
  return item_->Kind() == XPATH_NODE_NAMESPACE ? item_->Name().Local() : nullptr;
}

const uni_char* XPathNodeRef::GetNamespaceUri() const noexcept {
  return item_->Kind() == XPATH_NODE_NAMESPACE ? item_->Name().Uri() : nullptr;
}
