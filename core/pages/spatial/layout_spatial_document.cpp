/*
 * Measures where an element is drawn and runs navigation searches, both by walking the layout from
 * the document's root. An element's rectangle is the union of the boxes and inline pieces that
 * ElementUnionTraversal meets around the wanted area. An image map's area element is measured
 * through the image that uses the map, and its own shape is then worked out from that image's
 * rectangle. TakeSearch and TakeUnion hand out a walk's result only when it ended with status 0.
 */
#include "core/pages/spatial/layout_spatial_document.h"

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_box.h"
#include "core/pages/spatial/map_area_rect.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

// The first image of the document whose usemap names the area's map.
MarkupNode* FindMapImage(MarkupNode* area) noexcept {
  MarkupNode* map = area->ParentNode();
  while (map && !IsHtml(map, HTML_ELEMENT_MAP)) map = map->ParentNode();
  if (!map) return nullptr;
  const uni_char* id = map->GetIdValue();
  const uni_char* name = map->GetNameText();
  // The image may stand anywhere, before the map or outside its branch, so the search starts at
  // the tree's root.
  MarkupNode* root = map;
  while (root->ParentNode()) root = root->ParentNode();
  for (TreeNode* at = root; at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (!IsHtml(node, HTML_ELEMENT_IMG) && !IsHtml(node, HTML_ELEMENT_INPUT) &&
        !IsHtml(node, HTML_ELEMENT_OBJECT)) {
      continue;
    }
    const uni_char* usemap = node->GetAttributeAsString(HTML_ATTRIBUTE_USEMAP,
                                                        node->NamespaceIndex(), false, false, nullptr);
    if (!usemap) continue;
    while (*usemap && *usemap != u'#') ++usemap;
    // Only what follows the first # is compared, so "page.html#m" looks for map m; a value without
    // # names no map.
    if (!*usemap) continue;
    ++usemap;
    if ((id && UniStrEquals(id, usemap)) || (name && UniStrEquals(name, usemap))) return node;
  }
  return nullptr;
}

}  // namespace

ElementUnionTraversal::ElementUnionTraversal(LayoutPageDocument* document, MarkupNode* element,
                                             const NavRect& area) noexcept
    : PlacedRectTraversal(document, TraversalRect{area.left, area.top, area.right, area.bottom}),
      element_(element),
      area_(area) {}

void ElementUnionTraversal::Add(const NavRect& rect) noexcept {
  // A rectangle that only touches the area's edge is kept, and joined whole, not clipped: 10 to 30
  // and 25 to 60 give 10 to 60 even if the area ends at 40.
  if (rect.right < area_.left || rect.left > area_.right || rect.bottom < area_.top ||
      rect.top > area_.bottom) {
    return;
  }
  // The first rectangle is taken as it is, with nothing yet to join it to. TakeUnion later reads
  // count to tell whether there were several.
  if (count++ == 0) {
    result = rect;
    return;
  }
  if (rect.left < result.left) result.left = rect.left;
  if (rect.top < result.top) result.top = rect.top;
  if (rect.right > result.right) result.right = rect.right;
  if (rect.bottom > result.bottom) result.bottom = rect.bottom;
}

bool ElementUnionTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                                     TraversalScratch* scratch) noexcept {
  bool again = false;
  if (!EnterPlacedBox(parent, child, box, scratch, &again)) return false;
  // A box met again is still entered but not added, or count would make one box look like several
  // pieces.
  if (again) return true;
  if (box->GetElement() == element_) {
    Add(NavRect{x_, y_, x_ + box->GetWidth(), y_ + box->GetHeight()});
  }
  return true;
}

bool ElementUnionTraversal::EnterInlineBox(CascadeNode* node, LayoutBox* box,
                                           const TraversalRect& fragment,
                                           const InlineFragment& data,
                                           TraversalScratch* scratch) noexcept {
  if (!RectTraversal::EnterInlineBox(node, box, fragment, data, scratch)) return false;
  if (box->GetElement() == element_) {
    // Adding 1 turns the fragment's inclusive right and bottom into the exclusive edges used for
    // block boxes: 0 to 9 becomes 0 to 10, a width of 10.
    Add(NavRect{x_ + fragment.left, y_ + fragment.top, x_ + fragment.right + 1,
                y_ + fragment.bottom + 1});
  }
  return true;
}

int32_t LayoutSpatialDocument::Search(const NavigationSearch::Setup& setup,
                                      SpatialSearchResult* out) {
  NavigationSearch search(layout_, setup);
  return TakeSearch(&search, search.Run(GetRoot()), out);
}

int32_t LayoutSpatialDocument::TakeSearch(NavigationSearch* run, int32_t status,
                                          SpatialSearchResult* out) noexcept {
  const NavigationSearch& search = *run;
  // Stored before the status check, so a failed search reports its count too, while out stays
  // untouched.
  lastJudged = search.judged;
  if (status != 0) return status;
  out->best = search.bestCandidate;
  out->bestRect = search.bestRect;
  out->rememberResult = search.rememberResult;
  out->namedTarget = search.namedTarget;
  out->namedDocument = search.namedDocument;
  return 0;
}

bool LayoutSpatialDocument::GetElementRect(MarkupNode* element, const NavRect& area, NavRect* out,
                                           bool* joined) {
  MarkupNode* image = nullptr;
  MarkupNode* measured = MeasuredElement(element, &image);
  if (!measured) return false;
  ElementUnionTraversal walk(layout_, measured, area);
  return TakeUnion(&walk, walk.TraverseDocument(GetRoot(), nullptr, false), element, image, out,
                   joined);
}

MarkupNode* LayoutSpatialDocument::MeasuredElement(MarkupNode* element,
                                                   MarkupNode** image) noexcept {
  *image = nullptr;
  if (!IsHtml(element, HTML_ELEMENT_AREA)) return element;
  *image = FindMapImage(element);
  return *image;
}

bool LayoutSpatialDocument::TakeUnion(const ElementUnionTraversal* run, int32_t status,
                                      MarkupNode* element, MarkupNode* image, NavRect* out,
                                      bool* joined) noexcept {
  const ElementUnionTraversal& walk = *run;
  // Finding no piece around the area is a failure as well; out and joined are then left unwritten.
  if (status != 0 || walk.count == 0) return false;
  *joined = walk.count > 1;
  *out = walk.result;
  // For a map area, joined still describes the image's pieces, and the image's whole rectangle
  // stands when no shape can be worked out.
  if (image) {
    NavRect shape;
    if (GetMapAreaRect(element, image, walk.result, &shape)) *out = shape;
  }
  return true;
}
