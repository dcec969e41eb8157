// List markers: a list item's bullet or number, painted on the item's
// first line beside it (or at its start when the marker sits inside),
// outer items' markers first where several items begin on one line.
#include <algorithm>

#include "core/base/status/status.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/markers/list_marker.h"
#include "core/layout/paint/box_paint_document.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/computed/list_marker.h"

namespace {

// Compared with listStylePosition alone: any other value there is laid out as an outside marker.
constexpr int16_t POSITION_INSIDE = 104;
constexpr int32_t LAST_NUMBERED_TYPE = 368;
constexpr int32_t MARKER_TEXT_CAPACITY = 100;

// Marker positions are summed in 64 bits and saturate here, so a far-off coordinate stays at the
// edge of the range instead of wrapping to the other side.
int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

const ComputedStyle* StyleOf(CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade && node ? cascade->GetStyle(node) : nullptr;
}

// The distance from the box's edge to its content on the side where text starts: the right side in
// right-to-left text, else the left. A negative border width counts as 0, while padding is added
// as it stands.
int32_t StartSide(const ComputedStyle* style) noexcept {
  const bool rtl = style->direction == CSS_KW_RTL;
  const int32_t border =
      std::max<int16_t>(rtl ? style->borderRightWidth : style->borderLeftWidth, 0);
  const int32_t padding = rtl ? style->paddingRight : style->paddingLeft;
  return border + padding;
}

}  // namespace

// The content edge is stored with the translation of this moment, because the marker is painted
// later, from the translation of the line. PaintListMarker subtracts the two to find how far apart
// they lie.
void PaintTraversal::NoteListMarker(CascadeNode* node, LayoutBox* /*box*/,
                                    const ComputedStyle* style) noexcept {
  if (pendingMarkers < MAX_PENDING_MARKERS) {
    pending_[pendingMarkers] = PendingMarker{node, GetTranslationX() + StartSide(style)};
  }
  // The count goes on past the 16 slots, so it can exceed what pending_ holds, and an index taken
  // from it must be limited first.
  ++pendingMarkers;
}

// Everything scales with the font size. With size 16 and baseline 14, side is 5 and top is 14 - 6
// = 8, so the bullet's middle lies about a quarter of the size above the baseline. A type that is
// not square, box or circle gets the filled ellipse.
void PaintTraversal::PaintMarkerBullet(const ComputedStyle* style, int32_t type, int32_t x,
                                       int32_t baseline, int32_t size) noexcept {
  const int32_t side = size / 3;
  // Font sizes below 3 divide to 0 and draw no bullet.
  if (side <= 0) return;
  const int32_t top = baseline - 5 * size / 12;
  SetViewColor(TextColorOf(style));
  if (type == LIST_MARKER_SQUARE) {
    view->FillRect(PixelRect{x, top, side, side});
  } else if (type == LIST_MARKER_BOX) {
    view->DrawBorderBox(x, top, side, side, CSS_KW_SOLID);
  } else if (type == LIST_MARKER_CIRCLE) {
    view->DrawEllipseValues(x, top, side, side);
  } else {
    view->FillEllipseValues(x, top, side, side);
  }
}

// True means the image has taken the marker's place and the caller draws no bullet or number;
// false sends it on to those.
bool PaintTraversal::PaintMarkerImage(MarkupNode* element, const ComputedStyle* style, bool rtl,
                                      int64_t e, int32_t shift) noexcept {
  if (style->listStyleImage == 0) return false;
  ImageHandle image = ListMarker::GetImage(document, style);
  if (image.IsEmpty()) return false;
  const int32_t width = image.Width();
  const int32_t height = image.Height();
  if (width <= 0 || height <= 0) return false;
  // In right-to-left text e names the marker's right edge, so adding the width turns it into the
  // left edge that drawing needs.
  if (rtl) e += width;
  // A picture lower than the text sits where a bullet's middle would.
  const int32_t size = style->fontSize;
  // An image 4 high in a font of 16 starts at 12 * 5 / 12 = 5; one as tall as the font or taller
  // starts at 0.
  const int32_t top = height < size ? (size - height) * 5 / 12 : 0;
  const PixelRect area{Clamp32(-e + shift), top, width, height};
  if (paint_document_ && element) {
    // Placed, the load decodes for what it shows, and paints it again as
    // more of it is decoded.
    paint_document_->NoteListMarkerImage(
        element, PixelRect{Clamp32(int64_t{area.x} + GetTranslationX()),
                           Clamp32(int64_t{area.y} + GetTranslationY()), width, height});
    // The handle was taken before the image was noted, so it is fetched anew. If it is empty by
    // then, this paint shows neither image nor bullet.
    if (!image.IsFullyDecoded()) image = ListMarker::GetImage(document, style);
    if (image.IsEmpty()) return true;
  }
  // Running out of memory is the one result that marks the walk as failed; after other results the
  // marker still counts as drawn.
  if (view->DrawBackgroundImage(element, area, image, area, 0, 0, 0, 100, 100) ==
      STATUS_NO_MEMORY.Value()) {
    failed = 1;
  }
  return true;
}

// Works by recursion: the given node is the innermost item, and its outer items come from
// pending_. At depth 3 the calls paint pending_[0], then pending_[1], then the node itself.
void PaintTraversal::PaintListMarker(int32_t depth, CascadeNode* node, LineItem* line,
                                     const ComputedStyle* item_style, int32_t x_offset) noexcept {
  if (!node || !line || depth <= 0) return;
  if (depth >= 2) {
    // The outer item's marker first; its content edge lies further left.
    const PendingMarker& outer = pending_[std::min(depth, MAX_PENDING_MARKERS) - 2];
    PaintListMarker(depth - 1, outer.node, line, item_style, GetTranslationX() - outer.content_x);
  }
  MarkupNode* element = node->Element();
  LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
  ListMarker* marker = box ? box->GetListMarker() : nullptr;
  const ComputedStyle* own = StyleOf(node);
  const ComputedStyle* style = node->MarkerStyle() ? node->MarkerStyle() : own;
  // Tested after the recursion, so an inner item that is hidden or has no marker does not keep the
  // outer ones from being painted.
  if (!marker || !style || style->visibility != CSS_KW_VISIBLE) return;
  // Direction and alignment come from item_style, which the outer markers share as they stand on
  // the same line; font, colour and type come from each marker's own style.
  if (!item_style) item_style = style;
  const bool rtl = item_style->direction == CSS_KW_RTL;
  const bool inside = style->listStylePosition == POSITION_INSIDE;
  // An inside marker's width is kept negative: the line already starts
  // after it.
  const int32_t m = marker->width;
  const int32_t padding = node->MarkerStyle() ? style->paddingLeft : 0;
  // How far left of the line's origin the marker starts.
  int64_t e = 0;
  if (!rtl) {
    // With width 20, offset 30 and padding 5, e is 55 and the marker starts at -55. An inside
    // marker of width -20 gives e = 20 and starts at -20.
    e = inside ? -int64_t{m} : int64_t{m} + x_offset + padding;
  } else {
    // Here -e is the marker's right edge. With 100 used on the line and no offset, an outside
    // width of 20 gives e = -120, so the marker ends at 120, just past the text.
    e = (inside ? int64_t{m} : -int64_t{x_offset} - m) - line->GetUsedWidth();
  }
  // The marker follows text that alignment moves: 200 wide with 120 used leaves 80, a shift of 40
  // when centred. An overfull line makes this negative, and the shift is then held at 0 below.
  const int32_t free = line->GetWidth() - line->GetUsedWidth();
  int32_t shift = 0;
  if (!rtl) {
    if (item_style->textAlign == CSS_KW_RIGHT) shift = free;
    if (item_style->textAlign == CSS_KW_CENTER) shift = free / 2;
  } else if (item_style->textAlign == CSS_KW_RIGHT || item_style->textAlign == CSS_KW_JUSTIFY) {
    shift = free;
  } else if (item_style->textAlign == CSS_KW_CENTER) {
    shift = free > 0 ? free / 2 : free;
  }
  shift = std::max(shift, 0);
  const int32_t baseline = line->GetBaselineOffset();
  const int32_t type = style->listStyleType;
  if (PaintMarkerImage(element, style, rtl, e, shift)) return;
  // Must come before the number's width is measured, since the view measures in its current font.
  style->ApplyFontToView(view);
  if (type >= LIST_MARKER_DISC && type <= LIST_MARKER_BOX) {
    const int32_t size = style->fontSize;
    int64_t x = -e + shift;
    // size / 3 is the bullet's side, so its right edge lands where the marker should end.
    if (rtl) x -= size / 3;
    PaintMarkerBullet(style, type,
                      static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), baseline,
                      size);
    return;
  }
  if (type < LIST_MARKER_DECIMAL || type > LAST_NUMBERED_TYPE) return;
  uni_char text[MARKER_TEXT_CAPACITY];
  const int32_t length =
      FormatListMarker(marker->GetOrdinal(), type, u".", text, MARKER_TEXT_CAPACITY, rtl);
  if (length <= 0) return;
  // Moves from the right edge to the left, as for images, but by the measured text: 18 wide and
  // ending at 120, it starts at 102.
  if (rtl) e += view->GetTextRunWidth(text, length, 0);
  SetViewColor(TextColorOf(style));
  const int64_t x = -e + shift;
  DrawWord(style, text, length, static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
           baseline, 0);
}
