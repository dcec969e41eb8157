// The area of an image map under a point. Walks follow the tree's links in
// document order, so a deep map costs no stack.
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t SHAPE_DEFAULT = 0;
constexpr int32_t SHAPE_RECT = 1;

// The namespace is part of the test, so an element called a or area in another namespace is passed
// over.
bool IsAnchorOrArea(const MarkupNode* node) noexcept {
  return node->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML) || node->IsType(HTML_ELEMENT_AREA, XML_NS_TYPE_HTML);
}

}  // namespace

// Walks the subtree from this node itself and returns the first area that holds the point, so of
// two overlapping areas the earlier one wins. Default areas are not returned from here; the first
// goes to *default_area, which the caller must have set to null.
MarkupNode* MarkupNode::FindAreaInMap(int32_t x, int32_t y, const MarkupNode* image,
                                      MarkupNode** default_area, const MarkupDocState* state) noexcept {
  // Null when nothing follows the map's subtree; the node test in the loop then ends the walk.
  const MarkupNode* end = NextAfterSubtreeNonGenerated();
  for (MarkupNode* node = this; node && node != end; node = node->NextNonGenerated()) {
    if (!IsAnchorOrArea(node)) continue;
    const auto shape = static_cast<int32_t>(
        node->GetAttribute(HTML_ATTRIBUTE_SHAPE, ATTR_NUMBER, SHAPE_RECT, XML_NS_INDEX_HTML, false));
    if (shape == SHAPE_DEFAULT) {
      // A default area does not end the walk: a later area that holds the point still wins over
      // it.
      if (default_area && !*default_area) *default_area = node;
      continue;
    }
    if (node->AreaContainsPoint(x, y, image, nullptr, state)) return node;
  }
  return nullptr;
}

MarkupNode* MarkupNode::FindImageMapArea(int32_t x, int32_t y, const MarkupNode* start,
                                         const MarkupDocState* state) noexcept {
  if (!state || GetNamespaceType() != XML_NS_TYPE_HTML) return nullptr;
  if (Type() != HTML_ELEMENT_IMG && Type() != HTML_ELEMENT_INPUT && Type() != HTML_ELEMENT_OBJECT) return nullptr;
  const UrlHandle* url = GetResolvedUrlAttribute(HTML_ATTRIBUTE_USEMAP, XML_NS_INDEX_HTML, false, state);
  // Only a map in this same document is searched, so usemap must resolve to the document's own URL
  // record.
  if (!url || url->IsEmpty() || url->Record() != state->GetDocumentUrl().Record()) return nullptr;
  const uni_char* name = url->GetUniAnchor();
  if (!name) return nullptr;
  MarkupNode* root = this;
  while (root->ParentNode()) root = root->ParentNode();
  MarkupNode* map = root->FindMapByName(name);
  if (!map) return nullptr;
  // With the image showing, the point chooses the area. Otherwise x and y go unused, and the link
  // at or above start is matched to an area by its href.
  if (GetLayoutBox() && GetLayoutBox()->IsImageContent()) {
    MarkupNode* fallback = nullptr;
    MarkupNode* hit = map->FindAreaInMap(x, y, this, &fallback, state);
    return hit ? hit : fallback;
  }
  for (const MarkupNode* walk = start; walk; walk = walk->ParentNode()) {
    TextBuffer href_buffer;
    const uni_char* href = walk->GetAnchorHref(nullptr, false, &href_buffer);
    if (!href || !*href) continue;
    for (MarkupNode* link = map->FindNextAnchorOrArea(true, map); link; link = link->FindNextAnchorOrArea(true, map)) {
      TextBuffer own;
      const uni_char* text = link->GetAttributeAsString(HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, false, false, &own);
      if (text && UniStrCompare(text, href) == 0) return link;
    }
    // Only the nearest href from start upwards is tried; links further out are not.
    return nullptr;
  }
  return nullptr;
}
