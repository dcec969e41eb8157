/*
 * Finds the link that a document point or the current highlight stands for, as an element with its
 * href text and target. Find climbs from the hit element through its ancestors; an image with a
 * usemap goes through MapAreaAt, which looks up the map with FindMap and tests its areas, while
 * other elements answer with their own href. Highlighted applies the same link test to one element
 * already known, without climbing, and GetHighlightedLink feeds it from the document's highlight
 * state. Nothing is kept between calls.
 */
#include "core/pages/interactive/link_at_point.h"

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/spatial/map_area_rect.h"
#include "core/xml/xml_ns_registry.h"

LinkPointHost::~LinkPointHost() = default;

namespace {

bool IsHtml(const MarkupNode* node, int32_t type) {
  return node && node->IsElement() && node->GetNamespaceType() == XML_NS_TYPE_HTML &&
         node->Type() == type;
}

const uni_char* Attribute(const MarkupNode* node, const uni_char* name) {
  return node->GetAttributeByName(name, NAMESPACE_ANY, false, nullptr);
}

// An empty target attribute counts as none, so the base target applies to it as well.
const uni_char* TargetOf(LinkPointHost* host, const MarkupNode* element) {
  const uni_char* target = Attribute(element, u"target");
  return target && *target ? target : host->GetBaseTarget();
}

// Whatever stands before the first hash is dropped: "#nav" and "page#nav" both look for "nav", and
// "nav" without a hash is taken whole. The first match in tree order wins.
MarkupNode* FindMap(MarkupNode* root, const uni_char* usemap) {
  const uni_char* hash = usemap;
  while (*hash && *hash != '#') ++hash;
  const uni_char* name = *hash ? hash + 1 : usemap;
  if (!*name) return nullptr;
  for (TreeNode* walk = root; walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (!IsHtml(node, HTML_ELEMENT_MAP)) continue;
    const uni_char* own = Attribute(node, u"name");
    const uni_char* id = node->GetIdValue();
    if ((own && UniStrCompare(own, name) == 0) || (id && UniStrCompare(id, name) == 0)) return node;
  }
  return nullptr;
}

}  // namespace

bool LinkAtPoint::Find(LinkPointHost* host, MarkupNode* root, int32_t x, int32_t y,
                       LinkTarget* out) noexcept {
  *out = LinkTarget{};
  for (MarkupNode* element = host->ElementAtPoint(x, y); element; element = element->ParentNode()) {
    if (!element->IsElement() || element->GetNamespaceType() != XML_NS_TYPE_HTML) continue;
    const uni_char* usemap =
        IsHtml(element, HTML_ELEMENT_IMG) ? Attribute(element, u"usemap") : nullptr;
    if (usemap) {
      NavRect image;
      // Without a rectangle the areas cannot be placed; the climb goes on, so a link around the
      // image can still answer.
      if (!host->GetElementRect(element, &image)) continue;
      MarkupNode* area = LinkAtPoint::MapAreaAt(root, element, image, x, y);
      if (!area) continue;
      const uni_char* href = Attribute(area, u"nohref") ? nullptr : Attribute(area, u"href");
      // An area that covers the point but has nohref, or no href, ends the search: a link around
      // the image must not answer in its place.
      if (!href) return false;
      *out = LinkTarget{area, href, TargetOf(host, area), -1};
      return true;
    }
    const bool link = IsHtml(element, HTML_ELEMENT_A) || IsHtml(element, HTML_ELEMENT_AREA) ||
                      IsHtml(element, HTML_ELEMENT_LINK);
    const uni_char* href = link ? Attribute(element, u"href") : nullptr;
    if (!href) continue;
    *out = LinkTarget{element, href, TargetOf(host, element), -1};
    return true;
  }
  return false;
}

MarkupNode* LinkAtPoint::MapAreaAt(MarkupNode* root, MarkupNode* image, const NavRect& image_rect,
                                   int32_t x, int32_t y) noexcept {
  const uni_char* usemap = IsHtml(image, HTML_ELEMENT_IMG) ? Attribute(image, u"usemap") : nullptr;
  MarkupNode* map = usemap ? FindMap(root, usemap) : nullptr;
  if (!map) return nullptr;
  // Next() would walk on past the map into the rest of the tree; the node after its subtree ends
  // the loop.
  const TreeNode* stop = map->NextAfterSubtree();
  for (TreeNode* walk = map->FirstChild(); walk && walk != stop; walk = walk->Next()) {
    auto* area = static_cast<MarkupNode*>(walk);
    NavRect rect;
    if (!IsHtml(area, HTML_ELEMENT_AREA) || !GetMapAreaRect(area, image, image_rect, &rect))
      continue;
    // The right and bottom edges are outside: left 10 and right 20 take x from 10 to 19. Where
    // areas overlap, the earlier one in the map wins.
    if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) return area;
  }
  return nullptr;
}

bool LinkAtPoint::Highlighted(LinkPointHost* host, MarkupNode* area, MarkupNode* focused,
                              LinkTarget* out) noexcept {
  *out = LinkTarget{};
  // A null area, or one that is not an HTML area element, falls back to the focused element.
  MarkupNode* element = IsHtml(area, HTML_ELEMENT_AREA) ? area : focused;
  if (!element || !element->IsElement() || element->GetNamespaceType() != XML_NS_TYPE_HTML) {
    return false;
  }
  const bool link = IsHtml(element, HTML_ELEMENT_A) || IsHtml(element, HTML_ELEMENT_AREA) ||
                    IsHtml(element, HTML_ELEMENT_LINK);
  const uni_char* href = link ? Attribute(element, u"href") : nullptr;
  if (!href) return false;
  *out = LinkTarget{element, href, TargetOf(host, element), -1};
  return true;
}

bool GetHighlightedLink(const InteractiveDocument& document, LinkPointHost* host,
                        LinkTarget* out) noexcept {
  // The stored area counts only while highlightIsArea is set.
  MarkupNode* area = document.highlightIsArea ? document.highlightArea : nullptr;
  return LinkAtPoint::Highlighted(host, area, document.focusedElement, out);
}
