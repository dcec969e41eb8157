// Hit testing: every box the walk enters at the point may take the hit,
// and the walk's painting order lets the box painted last win.
#include "core/layout/traversal/point_hit_traversal.h"

#include <algorithm>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/text/layout_view.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Null comes back when no cascade is current or the node is null, so callers treat a missing style
// as a normal case.
const ComputedStyle* StyleAt(CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade && node ? cascade->GetStyle(node) : nullptr;
}

// A negative width counts as no border, so it can't shift the content area outwards.
int32_t Border(int16_t width) noexcept { return std::max<int16_t>(width, 0); }

// Distance from the box's left edge to its content: a border of 2 and a padding of 10 give 12.
// Without a style it is 0.
int32_t ContentLeft(const ComputedStyle* style) noexcept {
  return style ? Border(style->borderLeftWidth) + std::max<int16_t>(style->paddingLeft, 0) : 0;
}

int32_t ContentTop(const ComputedStyle* style) noexcept {
  return style ? Border(style->borderTopWidth) + std::max<int16_t>(style->paddingTop, 0) : 0;
}

// Ancestors count as well as the element itself, so a handler on an outer element makes a box
// nested in it eligible.
bool HasPointerHandler(const MarkupNode* element) noexcept {
  for (const MarkupNode* at = element; at; at = at->ParentNode()) {
    for (int32_t type = HIT_EVENT_FIRST; type <= HIT_EVENT_LAST; ++type) {
      if (at->HasAttributeEventHandler(type)) return true;
    }
    if (at->HasAttributeEventHandler(HIT_EVENT_DOUBLE_CLICK)) return true;
  }
  return false;
}

bool IsWidgetBox(LayoutNode* box) noexcept {
  return box->IsFormControlContent() || box->HasScrollWidget();
}

// The CSS clip of a positioned box, with auto edges at the box's own.
bool InsideCssClip(const ComputedStyle* style, int32_t x, int32_t y, int32_t width,
                   int32_t height) noexcept {
  // Edges count from the box's own top left corner. Left and top are inside, right and bottom are
  // not: with an auto right edge on a box 100 wide, x = 99 passes and x = 100 fails.
  const int32_t left = style->clipLeft == ComputedStyle::CLIP_AUTO_16 ? 0 : style->clipLeft;
  const int32_t right = style->clipRight == ComputedStyle::CLIP_AUTO_16 ? width : style->clipRight;
  const int32_t top = style->clipTop == ComputedStyle::CLIP_AUTO_32 ? 0 : style->clipTop;
  const int32_t bottom =
      style->clipBottom == ComputedStyle::CLIP_AUTO_32 ? height : style->clipBottom;
  return x >= left && x < right && y >= top && y < bottom;
}

// The left edge alone tells whether a clip is set, and it counts only on absolute and fixed boxes.
bool HasCssClip(const ComputedStyle* style) noexcept {
  return style->clipLeft != ComputedStyle::CLIP_NONE_16 &&
         (style->position == CSS_KW_ABSOLUTE || style->position == CSS_KW_FIXED);
}

}  // namespace

// The rectangle is the single point, and since Translate moves opposite edges by the same amount
// it stays one.
PointHitTraversal::PointHitTraversal(LayoutPageDocument* document, int32_t x, int32_t y,
                                     bool want_words) noexcept
    : RectTraversal(document, TraversalRect{x, y, x, y}),
      pointX(x),
      pointY(y),
      wantWords(want_words ? 1 : 0) {}

// Moving into a child at x = 40 takes a point at 150 to left = 110. GetTranslationX then gets the
// 40 back as pointX - left, so no separate translation is stored.
void PointHitTraversal::Translate(int32_t dx, int32_t dy) noexcept {
  left -= dx;
  right -= dx;
  top -= dy;
  bottom -= dy;
}

bool PointHitTraversal::IsHitTarget(int32_t x, int32_t y, CascadeNode* child, LayoutBox* box,
                                    bool record) noexcept {
  // Nothing is accepted while the walk is still heading for a target, or in a later pass.
  if (target || state != TRAVERSAL_FIRST_PASS) return false;
  if (x < 0 || x >= box->GetWidth() || y < 0 || y >= box->GetHeight()) return false;
  const ComputedStyle* style = StyleAt(child);
  MarkupNode* element = box->GetElement();
  if (style && style->visibility != CSS_KW_VISIBLE) {
    // Hidden text of a visible link still follows the link.
    MarkupNode* link = element ? element->FindAnchorAncestor() : nullptr;
    // A hidden box goes on only if a different element above it is the link; a hidden link can't
    // vouch for itself.
    if (!link || link == element) return false;
    const ComputedStyle* link_style = nullptr;
    // The link's style is looked up through the earlier cascade nodes. If the link isn't among
    // them, link_style stays null and the box isn't refused.
    for (CascadeNode* at = child; at; at = at->Previous()) {
      if (at->Element() == link) {
        link_style = StyleAt(at);
        break;
      }
    }
    if (link_style && link_style->visibility == CSS_KW_HIDDEN) return false;
  }
  // With no hit so far, a box needs no further merit, which gives the search something to fall
  // back on.
  bool candidate = !foundBox;
  if (IsWidgetBox(box)) {
    widgetHit = 1;
    candidate = true;
  }
  const bool background = style && style->backgroundColor != ComputedStyle::NO_COLOR;
  if (!candidate && style) {
    // Right and bottom borders are measured back from the far edge: with a width of 100 and a
    // right border of 3, x from 97 to 99 lies on it.
    const bool on_border = x < Border(style->borderLeftWidth) ||
                           x >= box->GetWidth() - Border(style->borderRightWidth) ||
                           y < Border(style->borderTopWidth) ||
                           y >= box->GetHeight() - Border(style->borderBottomWidth);
    // Until a widget or word is hit, later boxes win simply by containing the point. After that, a
    // box needs a background, a border under the point or a pointer handler, so an empty box laid
    // over text doesn't steal its hit.
    candidate = background || on_border || !widgetHit || HasPointerHandler(element);
  } else if (!candidate) {
    candidate = !widgetHit || HasPointerHandler(element);
  }
  // Being clipped away costs a box the hit only when an earlier hit remains to keep and the box
  // has no background.
  if (candidate && foundBox && style && box->IsPositioned() && !background && HasCssClip(style) &&
      !InsideCssClip(style, x, y, box->GetWidth(), box->GetHeight())) {
    candidate = false;
  }
  if (!candidate) return false;
  if (record) {
    boxOriginX = GetTranslationX();
    boxOriginY = GetTranslationY();
    boxWidth = box->GetWidth();
    boxHeight = box->GetHeight();
    // A block hit has no line, so the size left by an earlier inline or word hit is cleared.
    lineWidth = 0;
    lineHeight = 0;
  }
  return true;
}

bool PointHitTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                                 TraversalScratch* scratch) noexcept {
  // Read before the base call, which sets the flag itself. A box entered again is let through
  // without being tested a second time.
  const bool entered_before = scratch->entered != 0;
  if (!RectTraversal::EnterBox(parent, child, box, scratch)) return false;
  if (entered_before) return true;
  const ComputedStyle* style = StyleAt(*child);
  const int32_t x = left;
  const int32_t y = top;
  // Negative while the point is on the border or padding: x = 5 with a content edge at 12 gives
  // -7.
  const int32_t content_x = x - ContentLeft(style);
  const int32_t content_y = y - ContentTop(style);
  if (IsHitTarget(x, y, *child, box, true)) {
    foundBox = box;
    foundX = static_cast<int16_t>(content_x);
    foundY = content_y;
    foundTextBox = nullptr;
    // A button takes the hit itself.
    if (box->GetButtonContent()) return false;
  }
  // The inner box follows the point even when IsHitTarget turned the box down, so it can differ
  // from foundBox.
  if (x >= 0 && x < box->GetWidth() && y >= 0 && y < box->GetHeight()) {
    innerBox = box;
    innerX = static_cast<int16_t>(content_x);
    innerY = content_y;
  }
  if (style && !target) {
    // Both axes must hide overflow before the content is cut off at the inner edge of the border.
    // The box may already have taken the hit above; only its content is skipped here.
    const bool hides_overflow =
        style->overflowX != CSS_KW_VISIBLE && style->overflowY != CSS_KW_VISIBLE;
    if (hides_overflow) {
      const int32_t padding_left = Border(style->borderLeftWidth);
      const int32_t padding_top = Border(style->borderTopWidth);
      const int32_t padding_right = box->GetWidth() - Border(style->borderRightWidth);
      const int32_t padding_bottom = box->GetHeight() - Border(style->borderBottomWidth);
      if (x < padding_left || x >= padding_right || y < padding_top || y >= padding_bottom) {
        return false;
      }
    }
    if (HasCssClip(style) && !InsideCssClip(style, x, y, box->GetWidth(), box->GetHeight())) {
      return false;
    }
  }
  return true;
}

void PointHitTraversal::LeaveBox(CascadeNode* child, LayoutBox* box,
                                 TraversalScratch* scratch) noexcept {
  // After an inline or word hit, the first box left supplies the box geometry. Clearing the flag
  // keeps the boxes around it from overwriting that.
  if (geometryPending) {
    geometryPending = 0;
    boxOriginX = GetTranslationX();
    boxOriginY = GetTranslationY();
    boxWidth = box->GetWidth();
    boxHeight = box->GetHeight();
  }
  RectTraversal::LeaveBox(child, box, scratch);
}

bool PointHitTraversal::EnterInlineBox(CascadeNode* node, LayoutBox* box,
                                       const TraversalRect& fragment, const InlineFragment& data,
                                       TraversalScratch* scratch) noexcept {
  if (!RectTraversal::EnterInlineBox(node, box, fragment, data, scratch)) return false;
  const ComputedStyle* style = StyleAt(node);
  // A box that isn't visible is passed over but still entered, since its descendants may be
  // visible.
  if (target || (style && style->visibility != CSS_KW_VISIBLE)) return true;
  const int32_t x = left;
  const int32_t y = top;
  // Fragment edges are inclusive, unlike box widths: a fragment from 10 to 19 takes x = 19. A miss
  // still returns true, because content may reach beyond the fragment.
  if (x < fragment.left || x > fragment.right || y < fragment.top || y > fragment.bottom) {
    return true;
  }
  if (IsWidgetBox(box)) widgetHit = 1;
  const int32_t content_x = x - fragment.left - ContentLeft(style);
  const int32_t content_y = y - fragment.top - ContentTop(style);
  foundBox = box;
  innerBox = box;
  foundX = innerX = static_cast<int16_t>(content_x);
  foundY = innerY = content_y;
  foundTextBox = nullptr;
  geometryPending = 1;
  // As with block buttons, staying out leaves the hit on the button and not on its label.
  if (box->GetButtonContent()) return false;
  MarkupNode* element = box->GetElement();
  if (element && element->IsType(HTML_ELEMENT_BUTTON, XML_NS_TYPE_HTML)) return false;
  return true;
}

void PointHitTraversal::LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                                  TraversalScratch* scratch) noexcept {
  // The flag is only read here; LeaveBox still needs it to note the box.
  if (geometryPending) {
    lineOriginX = GetTranslationX();
    lineOriginY = GetTranslationY();
    lineWidth = line->GetWidth();
    lineHeight = line->GetHeight();
  }
  RectTraversal::LeaveLine(node, line, element, scratch);
}

bool PointHitTraversal::EnterScrollArea(const ComputedStyle* style, ScrollableContent* /*content*/,
                                        int32_t visible_width, int32_t visible_height,
                                        TraversalScratch* /*scratch*/) noexcept {
  if (!style || target) return true;
  // The scroll bars lie outside the scrolled viewport: a point on one
  // never reaches the content below.
  const int32_t x0 = Border(style->borderLeftWidth);
  const int32_t y0 = Border(style->borderTopWidth);
  // With a left border of 2 and a visible width of 100, x from 2 to 101 reaches the content.
  return left >= x0 && left < x0 + visible_width && top >= y0 && top < y0 + visible_height;
}

void PointHitTraversal::VisitWord(const TraversalWordVisit& word) noexcept {
  if (!wantWords) return;
  LayoutView* view = GetView();
  const ComputedStyle* style = StyleAt(word.node);
  if (!view || !style) return;
  // Must come before the ascent and descent are read, as they belong to the font set in the view.
  style->ApplyFontToView(view);
  const int32_t ascent = view->GetFontAscent();
  const int32_t descent = view->GetFontDescent();
  // The space after a word belongs to it.
  const int64_t end = int64_t{word.x} + word.width + word.space_width + word.justification;
  // A word at x = 20, 30 wide, with a space of 4 and a justification of 1, takes x from 20 to 54.
  // The sum is made in 64 bits so it can't overflow.
  if (left < word.x || left >= end) return;
  // The height comes from the font, not the line: baseline 50, ascent 12 and descent 4 cover y
  // from 38 to 53.
  if (top < word.baseline - ascent || top >= word.baseline + descent) return;
  MarkupNode* text = word.node ? word.node->Element() : nullptr;
  LayoutNode* text_box = text ? text->GetLayoutBox() : nullptr;
  // Null when the text element has no box; foundTextBox and the word are still set.
  foundBox = text_box;
  innerBox = text_box;
  foundTextBox = word.box;
  foundX = innerX = static_cast<int16_t>(left - word.x);
  foundY = innerY = top - (word.baseline - ascent);
  // Only the pointer is kept, so it is good only as long as the walked text lives.
  wordChars = word.text;
  wordCount = word.count;
  geometryPending = 1;
  // Text is protected like a widget from plain boxes painted later.
  widgetHit = 1;
  if (word.line) {
    lineOriginX = GetTranslationX();
    lineOriginY = GetTranslationY();
    lineWidth = word.line->GetWidth();
    lineHeight = word.line_height;
  }
}

LayoutNode* HitTestAtPoint(MarkupNode* root, int32_t x, int32_t y,
                           LayoutPageDocument* document) noexcept {
  if (!root || !root->GetLayoutBox()) return nullptr;
  PointHitTraversal hit(document, x, y, true);
  // A nonzero result from the walk discards whatever was found up to then.
  if (hit.TraverseDocument(root, nullptr, true) != 0) return nullptr;
  return hit.GetFoundBox();
}
