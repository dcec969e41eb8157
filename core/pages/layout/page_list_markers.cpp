#include "core/pages/layout/page_list_markers.h"

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/loads/inline_url_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/pages/document/page_document.h"
#include "core/style/computed/image_references.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool IsList(const MarkupNode* node) noexcept {
  for (int32_t type : {HTML_ELEMENT_OL, HTML_ELEMENT_UL, HTML_ELEMENT_MENU, HTML_ELEMENT_DIR})
    if (node->IsType(type, XML_NS_TYPE_HTML)) return true;
  return false;
}

// An element laid out as a list item: its box keeps a marker.
const ListMarker* MarkerOf(const MarkupNode* node) noexcept {
  LayoutNode* box = node->IsElement() ? node->GetLayoutBox() : nullptr;
  return box ? box->GetListMarker() : nullptr;
}

}  // namespace

MarkupNode* PageListMarkers::ListOf(MarkupNode* item) noexcept {
  MarkupNode* parent = item->ParentNode();
  for (MarkupNode* at = parent; at; at = at->ParentNode())
    if (IsList(at)) return at;
  return parent;
}

MarkupNode* PageListMarkers::PreviousItem(MarkupNode* item, MarkupNode* list) noexcept {
  // Back through the document: an earlier sibling's last descendant first,
  // its ancestors after it; the items of inner lists are not this list's.
  MarkupNode* at = item;
  while (true) {
    if (MarkupNode* before = at->PrevSiblingNode()) {
      at = before;
      while (!IsList(at) && at->LastChildNode()) at = at->LastChildNode();
    } else {
      at = at->ParentNode();
      if (!at || at == list) return nullptr;
    }
    if (!IsList(at) && MarkerOf(at)) return at;
  }
}

int32_t* PageListMarkers::GetListCounter(CascadeNode* node, LayoutContext*) {
  MarkupNode* item = node ? node->Element() : nullptr;
  if (!item) return nullptr;
  MarkupNode* list = ListOf(item);
  if (!list) return nullptr;
  // The item before has its number from this pass or, when its block was
  // kept, from the pass that laid it out.
  if (MarkupNode* before = PreviousItem(item, list)) {
    counter_ = MarkerOf(before)->GetOrdinal();
    return &counter_;
  }
  counter_ = 0;
  if (list->IsType(HTML_ELEMENT_OL, XML_NS_TYPE_HTML)) {
    const auto start = static_cast<int32_t>(list->GetAttribute(HTML_ATTRIBUTE_START, ATTR_NUMBER,
                                                               uintptr_t(uint32_t(INT32_MIN)),
                                                               XML_NS_INDEX_HTML, false));
    if (start != INT32_MIN) counter_ = start - 1;
  }
  return &counter_;
}

std::u16string_view PageListMarkers::GetReferenceText(uint32_t reference) {
  return ImageReferenceText(reference);
}

ImageHandle PageListMarkers::GetImageForUrl(const UrlHandle& url) {
  InlineUrlRecord* loaded = page_->InlineWork().FindInlineUrlRecord(url.Record(), true);
  if (!loaded) return ImageHandle();
  for (InlineLoadRecord* record = loaded->FirstLoad(); record; record = record->NextRecord()) {
    if (record->Kind() != INLINE_KIND_IMAGE) continue;
    ImageHandle image = record->GetImage();
    // The marker is sized and drawn now: what arrived is decoded (for a
    // picture some marker's paint has shown; before that only its size).
    if (image.IsEmpty() || !image.IsFullyDecoded()) {
      record->DecodeNow(false);
      image = record->GetImage();
    }
    if (!image.IsEmpty()) return image;
  }
  return ImageHandle();
}
