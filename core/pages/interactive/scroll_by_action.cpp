/*
 * Turns a scrolling action into a new view position, and picks the text that stands for a node.
 * ScrollByAction reads the visible part and the extent once, works out the target in 64 bits,
 * clamps it and calls ScrollTo only when the position changes. GetElementText looks upwards for a
 * title first and falls back to the node's own text.
 */
#include "core/pages/interactive/scroll_by_action.h"

#include <algorithm>

#include "core/base/strings/uni_string.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Lines and pages keep this much of the old view in sight.
constexpr int64_t LINE_STEP = 40;
constexpr int64_t PAGE_OVERLAP = 20;

bool IsSpace(uni_char c) noexcept {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

int32_t Clamp(int64_t value, int64_t low, int64_t high) noexcept {
  // std::clamp needs low to be no greater than high, so high is raised to low when the range is
  // empty.
  return static_cast<int32_t>(std::clamp(value, low, std::max(low, high)));
}

}  // namespace

ScrollingView::~ScrollingView() = default;

int32_t ScrollByAction(ScrollingView* view, int32_t action, int32_t count) noexcept {
  int32_t x = 0, y = 0, width = 0, height = 0;
  view->GetVisibleRect(&x, &y, &width, &height);
  int32_t overflow = 0, doc_width = 0, doc_height = 0;
  view->GetDocumentExtent(&overflow, &doc_width, &doc_height);
  // Content that overflows to the left is reached at negative x: an overflow of 30 lets x go down
  // to -30.
  const int64_t left = -int64_t{overflow};
  const int64_t max_x = std::max<int64_t>(0, int64_t{doc_width} - width);
  const int64_t max_y = std::max<int64_t>(0, int64_t{doc_height} - height);
  const int64_t steps = int64_t{count} * LINE_STEP;
  int32_t new_x = x;
  int32_t new_y = y;
  bool animate = true;
  // Every position stays inside the document whichever way a count points.
  switch (action) {
    // The count is a distance in document units here, not a number of line steps.
    case ACTION_SCROLL: new_y = Clamp(int64_t{y} + count, 0, max_y); break;
    case ACTION_SCROLL_LEFT: new_x = Clamp(x - steps, left, max_x); break;
    case ACTION_SCROLL_RIGHT: new_x = Clamp(x + steps, left, max_x); break;
    case ACTION_SCROLL_UP: new_y = Clamp(y - steps, 0, max_y); break;
    case ACTION_SCROLL_DOWN: new_y = Clamp(y + steps, 0, max_y); break;
    case ACTION_GO_TO_START:
      new_y = 0;
      animate = false;
      break;
    case ACTION_GO_TO_END:
      new_y = Clamp(int64_t{doc_height} - height, 0, max_y);
      animate = false;
      break;
    // With y 1000 and height 600 the target is 420, so the top 20 units of the old view stay
    // visible.
    case ACTION_PAGE_UP: new_y = Clamp(int64_t{y} - height + PAGE_OVERLAP, 0, max_y); break;
    case ACTION_PAGE_DOWN: new_y = Clamp(int64_t{y} + height - PAGE_OVERLAP, 0, max_y); break;
    case ACTION_PAGE_LEFT: new_x = Clamp(int64_t{x} - width + PAGE_OVERLAP, left, max_x); break;
    case ACTION_PAGE_RIGHT: new_x = Clamp(int64_t{x} + width - PAGE_OVERLAP, left, max_x); break;
    default: return 0;
  }
  if (new_x == x && new_y == y) return 0;
  // Only a move that leaves x alone is animated.
  view->ScrollTo(new_x, new_y, animate && new_x == x && view->ScrollsSmoothly());
  return 1;
}

Status GetElementText(const MarkupNode* node, UniString* out) noexcept {
  RETURN_IF_ERROR(out->Set(u""));
  if (!node) return STATUS_OK;
  for (const MarkupNode* at = node; at; at = at->ParentNode()) {
    if (!at->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML)) continue;
    const uni_char* title =
        at->GetAttributeAsString(HTML_ATTRIBUTE_TITLE, at->NamespaceIndex(), false, false, nullptr);
    if (title) return out->Set(title);
    // The nearest a decides: when it has no title, outer ones are not looked at.
    break;
  }
  const uni_char* text = node->IsText() ? node->GetTextData() : nullptr;
  if (!text) return STATUS_OK;
  const uni_char* start = text;
  while (*start && IsSpace(*start)) ++start;
  // Stays at start for text that is all white space, which leaves the result empty.
  const uni_char* end = start;
  for (const uni_char* at = start; *at; ++at) {
    if (!IsSpace(*at)) end = at + 1;
  }
  for (const uni_char* at = start; at < end; ++at) {
    if (!IsSpace(*at)) {
      RETURN_IF_ERROR(out->AppendChar(*at));
      continue;
    }
    RETURN_IF_ERROR(out->AppendChar(*at == u'\r' || *at == u'\n' ? u' ' : *at));
    while (at + 1 < end && IsSpace(at[1])) ++at;
  }
  return STATUS_OK;
}
