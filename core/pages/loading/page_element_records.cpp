// What the page keeps for single elements beside their inline loads: the
// URLs an element refers to, the element the remote debugger inspects, and
// the loads that an element gives up.
#include "core/base/memory/own.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/loads/inline_url_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/element_url_item.h"
#include "core/pages/reflow/page_tree_layout.h"

namespace {

// The list of ElementUrlItem an element refers to.
constexpr int32_t ATTR_PRIVATE_ELEMENT_URLS = 8;

ListHead* ElementUrlList(const MarkupNode* element) {
  return reinterpret_cast<ListHead*>(
      element->GetAttribute(ATTR_PRIVATE_ELEMENT_URLS, ATTR_ITEM_LIST, 0, ATTR_GROUP_FORMS, true));
}

}  // namespace

Status PageDocument::AddElementUrlRecord(MarkupNode* element, const UrlHandle& url) {
  if (!element) return STATUS_OK;
  Own<ElementUrlItem> item = MakeOwn<ElementUrlItem>(url, 0);
  if (!item) return STATUS_NO_MEMORY;
  ListHead* list = ElementUrlList(element);
  if (!list) {
    Own<ListHead> made = MakeOwn<ListHead>();
    if (!made) return STATUS_NO_MEMORY;
    // The element owns the list and frees its items with it.
    if (element->SetAttribute(ATTR_PRIVATE_ELEMENT_URLS, ATTR_ITEM_LIST,
                              reinterpret_cast<uintptr_t>(made.get()), true, ATTR_GROUP_FORMS, true,
                              false, false, false, false) < 0)
      return STATUS_NO_MEMORY;
    list = made.release();
  }
  item.release()->AppendTo(list);
  return STATUS_OK;
}

void PageDocument::SetInspectedElement(MarkupNode* element) {
  PageDocumentView* view = layout_host_ ? layout_host_->TreeView() : nullptr;
  if (inspected_element_) inspected_element_->MarkBoxDirty(view, true, false);
  while (element && (element->Type() == NODE_TYPE_TEXT || element->Type() == NODE_TYPE_TEXT_GROUP))
    element = element->ParentNode();
  inspected_element_ = element;
  if (!element) return;
  element->SetHasDocumentReferences(true);
  element->MarkBoxDirty(view, true, false);
}

void PageDocument::ForgetRemovedNodes(const MarkupNode* subtree) {
  if (!inspected_element_ || !subtree) return;
  for (const MarkupNode* up = inspected_element_; up; up = up->ParentNode())
    if (up == subtree) {
      inspected_element_ = nullptr;
      return;
    }
}

UrlHandle PageDocument::GetInlineUrlById(const UrlRecord* id) {
  InlineUrlRecord* record = id ? inline_work_.FindInlineUrlRecord(id, true) : nullptr;
  return record ? record->Url() : UrlHandle();
}

void PageDocument::ForgetLinkLoad(MarkupNode* element) {
  if (!element || !markup_document_) return;
  // Nothing the parse, the layout or the view kept of the element outlives
  // it, and it no longer counts as referenced.
  if (markup_document_->MayForgetRemovedElement())
    markup_document_->State()->ForgetElement(element);
  element->RemoveDocumentReferences(markup_document_.get());
  const UrlHandle* href =
      element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, markup_document_->State());
  if (href && !href->IsEmpty()) inline_work_.RemoveInlineLoad(*href, element, INLINE_KIND_SHEET);
  inline_work_.TrimUnusedInlineUrls();
}

void PageDocument::RemoveInlineLoad(const UrlHandle& url, MarkupNode* element, int32_t kind) {
  inline_work_.RemoveInlineLoad(url, element, kind);
}
