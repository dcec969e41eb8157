// Candidates are judged where the walk meets their boxes: block-level
// boxes with their own size, inline elements with each fragment of a line.
#include "core/pages/spatial/navigation_search.h"

#include <algorithm>
#include <cmath>

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/pages/spatial/map_area_rect.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/parser/css_value_term.h"
#include "core/style/values/css_value_tables.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool IsHtml(const MarkupNode* element, int32_t type) noexcept {
  return element->IsType(type, XML_NS_TYPE_HTML);
}

// An empty attribute reads as none, so a non-null answer holds at least one character.
const uni_char* UsemapOf(const MarkupNode* element) noexcept {
  const uni_char* text = element->GetAttributeAsString(
      HTML_ATTRIBUTE_USEMAP, element->NamespaceIndex(), false, false, nullptr);
  return text && *text ? text : nullptr;
}

// The map a usemap text names by its fragment, in the element's tree.
MarkupNode* FindMap(MarkupNode* element, const uni_char* usemap) noexcept {
  // The name is what follows the first hash, or the whole text without one: "page#nav" and "nav"
  // both look for "nav".
  const uni_char* hash = usemap;
  while (*hash && *hash != u'#') ++hash;
  const uni_char* name = *hash ? hash + 1 : usemap;
  MarkupNode* root = element;
  while (root->ParentNode()) root = root->ParentNode();
  for (TreeNode* at = root; at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (!IsHtml(node, HTML_ELEMENT_MAP)) continue;
    const uni_char* id = node->GetIdValue();
    const uni_char* own_name = node->GetNameText();
    if ((id && UniStrEquals(id, name)) || (own_name && UniStrEquals(own_name, name))) return node;
  }
  return nullptr;
}

// Null without a current cascade or a node, so callers must cope with a missing style.
const ComputedStyle* StyleAt(CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade && node ? cascade->GetStyle(node) : nullptr;
}

// The first element of the tree whose id, or else name, is the text.
MarkupNode* FindNamed(MarkupNode* any, const uni_char* id) noexcept {
  MarkupNode* root = any;
  while (root->ParentNode()) root = root->ParentNode();
  MarkupNode* by_name = nullptr;
  for (TreeNode* at = root; at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (!node->IsElement()) continue;
    const uni_char* own = node->GetIdValue();
    if (own && UniStrEquals(own, id)) return node;
    // The first name match is only remembered, because an element further on may still match by
    // id, and an id wins.
    const uni_char* name = by_name ? nullptr : node->GetNameText();
    if (name && UniStrEquals(name, id)) by_name = node;
  }
  return by_name;
}

const StyleDecl* NavValueOf(const ComputedStyle* style, int32_t direction) noexcept {
  switch (direction) {
    case NAV_DIRECTION_RIGHT:
      return style->navRight;
    case NAV_DIRECTION_UP:
      return style->navUp;
    case NAV_DIRECTION_LEFT:
      return style->navLeft;
    default:
      return style->navDown;
  }
}

}  // namespace

NavigationTargetFinder::~NavigationTargetFinder() = default;
SvgCandidateSink::~SvgCandidateSink() = default;
SpatialSvgService::~SpatialSvgService() = default;

// True means the svg element is dealt with and the caller must not walk into its box. That holds
// even when nothing was listed, because a named target is known or no part lies in the remaining
// search area.
bool NavigationSearch::SearchSvg(MarkupNode* element, const NavRect& rect) noexcept {
  if (!setup_.svg || !element->IsType(SVG_ELEMENT_SVG, XML_NS_TYPE_SVG)) return false;
  if (namedTarget) return true;
  const NavRect area{std::max(rect.left, left), std::max(rect.top, top),
                     std::min(rect.right, right), std::min(rect.bottom, bottom)};
  if (area.right >= area.left && area.bottom >= area.top)
    setup_.svg->ListFocusable(element, area, this);
  return true;
}

// These elements come from the SVG service and go straight to scoring, without the style and
// filter tests of Eligibility.
void NavigationSearch::AddCandidate(MarkupNode* element, const NavRect& rect) {
  if (!element || namedTarget) return;
  ++judged;
  ScoreCandidate(element, rect, false);
}

NavigationSearch::NavigationSearch(LayoutPageDocument* document, const Setup& setup) noexcept
    : PlacedRectTraversal(document, TraversalRect{setup.searchArea.left, setup.searchArea.top,
                                                  setup.searchArea.right, setup.searchArea.bottom}),
      setup_(setup) {
  NavRect start = setup.startArea;
  // Without a start element, or when searching inside a remembered container, the start area
  // shrinks to a strip one unit thick on the side the move comes from. Moving down from an area of
  // 0 to 400 leaves 0 to 1, so that the area's contents lie ahead of the start and not inside it.
  if (!setup.startElement || setup.rememberedElement) {
    switch (setup.direction) {
      case NAV_DIRECTION_RIGHT:
        start.right = start.left + 1;
        break;
      case NAV_DIRECTION_UP:
        start.top = start.bottom - 1;
        break;
      case NAV_DIRECTION_LEFT:
        start.left = start.right - 1;
        break;
      default:
        start.bottom = start.top + 1;
        break;
    }
  }
  scorer.Init(start, setup.direction, setup.startElement != nullptr, setup.startIsUnion);
  // Kept so that ScoreCandidate can pass over the element whose handler already covers the start.
  if (setup.startElement) startHandlerElement_ = HandlerElementOf(setup.startElement);
}

int32_t NavigationSearch::Run(MarkupNode* root) noexcept {
  root_ = root;
  MarkupNode* start = setup_.startElement;
  // A move that starts inside SVG first asks the service for the next element there. Its answer
  // becomes the best before the walk, so boxes found later have to beat it.
  if (setup_.svg && start && start->GetNamespaceType() == XML_NS_TYPE_SVG) {
    MarkupNode* found = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    const int32_t mode = setup_.svgNavigationFlag ? 4 : 2;
    if (setup_.svg->FindNextInDirection(start, setup_.direction, mode, &found, &x, &y, &width,
                                        &height) &&
        found && found != start) {
      bestCandidate = found;
      // Position and size become edges, the last unit included: x 10 and width 5 give a right edge
      // of 14.
      bestRect = NavRect{x, y, x + width - 1, y + height - 1};
      // Must come before Narrow, which takes its reach from the best score.
      scorer.Rescore(bestRect);
      Narrow();
    }
  }
  const int32_t status = TraverseDocument(root, nullptr, false);
  // The fallback counts only when nothing lay in the direction and the style named no target. The
  // walk's status is returned either way.
  if (!bestCandidate && !namedTarget && fallbackCandidate) {
    bestCandidate = fallbackCandidate;
    bestRect = fallbackRect;
  }
  return status;
}

// Asks each element for its own handlers and climbs itself, because the caller needs to know which
// element has the handler, not just that there is one.
MarkupNode* NavigationSearch::HandlerElementOf(MarkupNode* element) noexcept {
  for (MarkupNode* at = element; at; at = at->ParentNode()) {
    if (at->IsElement() && setup_.facts->HasPointerHandler(at, false)) return at;
  }
  return nullptr;
}

// Tests against the visible area, which stays fixed, not the search area that Narrow shrinks.
// Touching edges count as overlap.
bool NavigationSearch::Overlaps(const NavRect& rect) const noexcept {
  const NavRect& v = setup_.visibleArea;
  return rect.left <= v.right && rect.right >= v.left && rect.top <= v.bottom &&
         rect.bottom >= v.top;
}

// Places the box through EnterPlacedBox, then either judges its element and goes on into the
// contents, or refuses the box. Returning false keeps the walk out of everything inside it.
bool NavigationSearch::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                                TraversalScratch* scratch) noexcept {
  bool again = false;
  if (!EnterPlacedBox(parent, child, box, scratch, &again)) return false;
  if (again) return true;
  // Once EnterPlacedBox has let the box in, refusing it has to give its record back first; a plain
  // return of false would leave that out.
  auto skip = [&] {
    GiveBackRecord(box, scratch);
    return false;
  };
  MarkupNode* element = box->GetElement();
  // A box without an element of its own is still entered, since its contents may hold candidates.
  if (!element || !element->IsElement()) return true;
  const NavRect rect{x_, y_, x_ + box->GetWidth(), y_ + box->GetHeight()};
  if (Judging() && SearchSvg(element, rect)) return skip();
  // With no remembered container, a scrolling box is one candidate and its contents are not
  // walked. The root is exempt, or a scrolling page would be its own only candidate.
  if (box->HasScrollWidget() && element != root_) {
    if (!setup_.rememberedElement) {
      // Scored as a whole, whatever the filter says of it.
      if (!namedTarget) {
        ++judged;
        ScoreCandidate(element, rect, true);
      }
      return skip();
    }
    if (element == setup_.rememberedElement) {
      passedRemembered = true;
      return true;
    }
    // While a container is remembered, other scrolling boxes are entered only if they enclose it;
    // the rest are passed over with all they hold.
    if (!element->IsAncestorOf(setup_.rememberedElement)) return skip();
    return true;
  }
  if (Judging()) Judge(element, *child, rect);
  return true;
}

bool NavigationSearch::EnterInlineBox(CascadeNode* node, LayoutBox* box,
                                      const TraversalRect& fragment, const InlineFragment& data,
                                      TraversalScratch* scratch) noexcept {
  if (!RectTraversal::EnterInlineBox(node, box, fragment, data, scratch)) return false;
  MarkupNode* element = box->GetElement();
  if (!element || !element->IsElement() || !Judging()) return true;
  // Fragments come with inclusive edges.
  const NavRect rect{x_ + fragment.left, y_ + fragment.top, x_ + fragment.right + 1,
                     y_ + fragment.bottom + 1};
  // A fragment out of view is not judged, but its contents are still walked.
  if (!Overlaps(rect)) return true;
  if (SearchSvg(element, rect)) return false;
  Judge(element, node, rect);
  return true;
}

// Reads the start element's navigation property for this direction. The first term must be a hash
// with a text; an optional second term is either a string naming a frame or the root keyword.
// Anything else leaves the search to geometry.
void NavigationSearch::ResolveNavValue(CascadeNode* node) noexcept {
  const ComputedStyle* style = StyleAt(node);
  const StyleDecl* value = style ? NavValueOf(style, setup_.direction) : nullptr;
  const StyleArrayItem* items = value ? value->GetItems() : nullptr;
  const int32_t count = value ? value->GetCount() : 0;
  if (!items || count < 1 || items[0].type != CSS_VALUE_HASH || !items[0].text) return;
  // Set before the lookup, so a target that is not found is not looked up again when the walk
  // meets another box of the start element.
  hadNavValue = true;
  const uni_char* frame = count > 1 && items[1].type == CSS_VALUE_STRING ? items[1].text : nullptr;
  const bool root = count > 1 && items[1].type == CSS_VALUE_IDENT &&
                    static_cast<int32_t>(items[1].bits) == CSS_KEYWORD_ROOT;
  if (setup_.targets) {
    namedTarget = setup_.targets->FindTarget(items[0].text, frame, root, &namedDocument);
  } else {
    // Without a target finder only the start element's own tree is searched, and the frame terms
    // have no effect.
    namedTarget = FindNamed(setup_.startElement, items[0].text);
  }
}

// Answers 0 to ignore the element, 1 to score it against the others, and 2 to let it replace the
// best outright. The start element is always 0, but meeting it is what triggers the lookup of its
// navigation property.
int32_t NavigationSearch::Eligibility(MarkupNode* element, CascadeNode* node) noexcept {
  if (element == setup_.startElement) {
    if (!hadNavValue) ResolveNavValue(node);
    return 0;
  }
  const ComputedStyle* style = StyleAt(node);
  if (style && style->visibility != CSS_KW_VISIBLE) return 0;
  if (element->Origin() >= 3) return 0;
  // Frames, objects and images with a map go on to scoring without asking the filter, as they may
  // hold targets of their own.
  if (IsHtml(element, HTML_ELEMENT_IFRAME) || IsHtml(element, HTML_ELEMENT_OBJECT) ||
      UsemapOf(element)) {
    return 1;
  }
  if (!setup_.filter->Accept(element, setup_.facts)) return 0;
  MarkupNode* handler = HandlerElementOf(element);
  // Climbs through the element and its ancestors that have handlers. If the current best is one of
  // them, the element lies inside it, or is a later box of the best itself, and replaces it.
  for (; handler;
       handler = handler->ParentNode() ? HandlerElementOf(handler->ParentNode()) : nullptr) {
    if (bestCandidate && handler == bestCandidate) return 2;
  }
  return 1;
}

void NavigationSearch::Judge(MarkupNode* element, CascadeNode* node, const NavRect& rect) noexcept {
  // A target named by the style ends all judging; the geometry no longer matters.
  if (namedTarget) return;
  ++judged;
  switch (Eligibility(element, node)) {
    case 1:
      ScoreCandidate(element, rect, false);
      break;
    case 2:
      // The inner element wins without a comparison, even if it lies further away. Rescore then
      // makes later candidates compete with its distance, not with that of the outer element.
      bestCandidate = element;
      bestRect = rect;
      scorer.Rescore(rect);
      break;
    default:
      break;
  }
}

void NavigationSearch::ScoreCandidate(MarkupNode* element, const NavRect& rect,
                                      bool container) noexcept {
  // Neither the start nor the element whose handler covers it may win, or the move would seem to
  // stay in place.
  if (element == setup_.startElement || (startHandlerElement_ && element == startHandlerElement_)) {
    return;
  }
  if (UsemapOf(element)) {
    ScoreMapAreas(element, rect);
    // Eligibility let the image through unfiltered for the sake of its map, so the filter is asked
    // now, before the image itself may compete with its areas.
    if (!setup_.filter->Accept(element, setup_.facts)) return;
  }
  // Refuses rectangles with reversed edges and those outside the visible area; one of zero width
  // or height still passes.
  if (rect.right < rect.left || rect.bottom < rect.top || !Overlaps(rect)) return;
  switch (scorer.Consider(rect)) {
    case NAV_CONSIDER_BEST:
      bestCandidate = element;
      bestRect = rect;
      // A winning container becomes the one to remember; any other winner keeps the remembered
      // container of the setup.
      rememberResult = container ? element : setup_.rememberedElement;
      // A best with a handler on or above it may still give way to an element inside it through
      // case 2 of Judge, so the search area is not cut down for it.
      if (!HandlerElementOf(element)) Narrow();
      break;
    case NAV_CONSIDER_FALLBACK:
      fallbackCandidate = element;
      fallbackRect = rect;
      break;
    default:
      break;
  }
}

void NavigationSearch::ScoreMapAreas(MarkupNode* element, const NavRect& image_rect) noexcept {
  MarkupNode* map = FindMap(element, UsemapOf(element));
  if (!map) return;
  const TreeNode* end = map->NextAfterSubtree();
  bool first = true;
  for (TreeNode* at = map->Next(); at && at != end; at = at->Next()) {
    auto* area = static_cast<MarkupNode*>(at);
    if (!IsHtml(area, HTML_ELEMENT_AREA) && !IsHtml(area, HTML_ELEMENT_A)) continue;
    // The filter's answer for the first area stands for the whole map: a refusal drops all of
    // them, and later areas are not asked.
    if (first && !setup_.filter->Accept(area, setup_.facts)) return;
    first = false;
    NavRect rect;
    if (GetMapAreaRect(area, element, image_rect, &rect)) ScoreCandidate(area, rect, false);
  }
}

// Cuts the search area on the side the move goes to, as far as a better candidate could still lie,
// so that the walk has less to visit. Without a start element the area is left whole.
void NavigationSearch::Narrow() noexcept {
  if (!setup_.startElement || narrowOff) return;
  const int64_t score = scorer.GetBestScore();
  // Distance counts 10 per unit along the move and squares it, so a tenth of the root gives units
  // again: a score of 10100 gives a reach of 10, and a start ending at 50 puts the limit at 60.
  // The negative score of an inside candidate counts as 0.
  const auto reach =
      static_cast<int64_t>(0.1 * std::sqrt(static_cast<double>(score < 0 ? 0 : score)));
  const NavRect& s = setup_.startArea;
  // Held between the current edges, so repeated calls can only shrink the area and the moved edge
  // does not cross the opposite one.
  auto pull = [](int64_t edge, int32_t low, int32_t high) {
    return static_cast<int32_t>(edge < low ? low : edge > high ? high : edge);
  };
  switch (setup_.direction) {
    case NAV_DIRECTION_RIGHT:
      right = pull(s.right + reach, left, right);
      break;
    case NAV_DIRECTION_UP:
      top = pull(s.top - reach, top, bottom);
      break;
    case NAV_DIRECTION_LEFT:
      left = pull(s.left - reach, left, right);
      break;
    default:
      bottom = pull(s.bottom + reach, top, bottom);
      break;
  }
}
