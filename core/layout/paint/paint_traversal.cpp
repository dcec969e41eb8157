// The box-level painting of the paint walk: backgrounds and borders,
// opacity layers, the CSS clip and the overflow clip, fixed areas, scroll
// areas, and the repaint of what spilled out of the rectangle.
#include "core/layout/paint/paint_traversal.h"

#include <algorithm>

#include "core/doctree/names/colors.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/container_content.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/paint/box_paint_document.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/paint/box_painter.h"
#include "core/layout/replaced/form_control_content.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/widgets/host/widget_view.h"

namespace {

// A box's widgets (a button's face, scroll bars) paint through the
// form-control view of the paint, moved to where the walk stands.
template <class Paint>
void PaintBoxWidgets(BoxTraversal* walk, Paint paint) noexcept {
  // Without a form-control host, or while it has no widget view to paint through, paint is never
  // called and the widgets are left out without an error.
  FormControlHost* host = FormControlHost::Current();
  WidgetView* view = host ? host->GetPaintingWidgetView() : nullptr;
  if (!view) return;
  const int32_t x = walk->GetTranslationX();
  const int32_t y = walk->GetTranslationY();
  // The offsets are kept in locals, so the view is moved back by the amount it was moved even if
  // paint changes where the walk stands.
  view->Translate(x, y);
  paint(view);
  view->Translate(-x, -y);
}

// Red is the lowest byte and bits above the third byte are ignored. The weights add up to 1000, so
// the result stays in 0 to 255: pure red, 0x0000FF, gives 299 * 255 / 1000 = 76.
int32_t Luminance(uint32_t color) noexcept {
  const int32_t red = static_cast<int32_t>(color & 0xFF);
  const int32_t green = static_cast<int32_t>((color >> 8) & 0xFF);
  const int32_t blue = static_cast<int32_t>((color >> 16) & 0xFF);
  return (299 * red + 587 * green + 114 * blue) / 1000;
}

// A null style counts as not visible, so the result of StyleAt can be passed straight in. Every
// visibility value other than visible fails too.
bool IsVisible(const ComputedStyle* style) noexcept {
  return style && style->visibility == CSS_KW_VISIBLE;
}

// Both axes must differ from visible; one alone does not clip here. The style must not be null.
bool ClipsOverflow(const ComputedStyle* style) noexcept {
  return style->overflowX != CSS_KW_VISIBLE && style->overflowY != CSS_KW_VISIBLE;
}

// The left edge alone tells whether there is a clip at all; an auto left edge is a different value
// and still counts as one. Boxes that are neither absolute nor fixed have no CSS clip, whatever
// their edges say.
bool HasCssClip(const ComputedStyle* style) noexcept {
  return style->clipLeft != ComputedStyle::CLIP_NONE_16 &&
         (style->position == CSS_KW_ABSOLUTE || style->position == CSS_KW_FIXED);
}

// Saturates instead of wrapping. The rectangle helpers add position and size in 64 bits, where the
// sum cannot overflow, and narrow the result here.
int32_t Clamp(int64_t v) noexcept {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// The union of two rectangles, an empty one adding nothing.
void Unite(PixelRect* into, const PixelRect& rect) noexcept {
  if (rect.width <= 0 || rect.height <= 0) return;
  // An empty target is replaced, not merged, or its meaningless origin would stretch the union.
  if (into->width <= 0 || into->height <= 0) {
    *into = rect;
    return;
  }
  // For example, {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}; the gap between them is
  // included.
  const int64_t left = std::min(into->x, rect.x);
  const int64_t top = std::min(into->y, rect.y);
  const int64_t right = std::max(int64_t{into->x} + into->width, int64_t{rect.x} + rect.width);
  const int64_t bottom = std::max(int64_t{into->y} + into->height, int64_t{rect.y} + rect.height);
  *into = PixelRect{Clamp(left), Clamp(top), Clamp(right - left), Clamp(bottom - top)};
}

// Right and bottom edges are exclusive, so rectangles that only touch give an empty result: x 0
// width 10 against x 10 width 5 has left 10 and right 10.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) noexcept {
  const int64_t left = std::max(a.x, b.x);
  const int64_t top = std::max(a.y, b.y);
  const int64_t right = std::min(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom = std::min(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  if (right <= left || bottom <= top) return PixelRect{};
  return PixelRect{Clamp(left), Clamp(top), Clamp(right - left), Clamp(bottom - top)};
}

// Shared edges count as contained, so a rectangle contains itself.
bool Contains(const PixelRect& outer, const PixelRect& inner) noexcept {
  return inner.x >= outer.x && inner.y >= outer.y &&
         int64_t{inner.x} + inner.width <= int64_t{outer.x} + outer.width &&
         int64_t{inner.y} + inner.height <= int64_t{outer.y} + outer.height;
}

// The CSS clip rectangle of a box of the size; an auto edge is the box's
// own edge.
PixelRect CssClipRect(const ComputedStyle* style, int32_t width, int32_t height) noexcept {
  // All four edges are measured from the box's top left corner, right and bottom included. In a
  // box 100 wide, left 10 with right auto gives x 10 and width 90.
  const int64_t left = style->clipLeft == ComputedStyle::CLIP_AUTO_16 ? 0 : style->clipLeft;
  const int64_t right = style->clipRight == ComputedStyle::CLIP_AUTO_16 ? width : style->clipRight;
  const int64_t top = style->clipTop == ComputedStyle::CLIP_AUTO_32 ? 0 : style->clipTop;
  const int64_t bottom =
      style->clipBottom == ComputedStyle::CLIP_AUTO_32 ? height : style->clipBottom;
  // Edges that cross give a size of 0, which clips everything away, and never a negative one.
  return PixelRect{Clamp(left), Clamp(top), Clamp(std::max<int64_t>(right - left, 0)),
                   Clamp(std::max<int64_t>(bottom - top, 0))};
}

// The padding area of a box of the size: inside its borders.
PixelRect PaddingRect(const ComputedStyle* style, int32_t width, int32_t height) noexcept {
  // Negative border widths count as 0. A box of 100 by 50 with borders of 2 on each side gives {2,
  // 2, 96, 46}, and borders wider than the box leave a size of 0.
  const int32_t left = std::max<int16_t>(style->borderLeftWidth, 0);
  const int32_t top = std::max<int16_t>(style->borderTopWidth, 0);
  const int32_t right = std::max<int16_t>(style->borderRightWidth, 0);
  const int32_t bottom = std::max<int16_t>(style->borderBottomWidth, 0);
  return PixelRect{left, top, std::max(width - left - right, 0),
                   std::max(height - top - bottom, 0)};
}

}  // namespace

PaintTraversal::PaintTraversal(LayoutPageDocument* document, BoxPaintView* view,
                               BoxPaintDocument* paint_document, const TraversalRect& rect,
                               SelectionRange* selection, int32_t min_contrast, int32_t light_color,
                               int32_t dark_color) noexcept
    : ViewRectTraversal(document, view, rect),
      selection(selection),
      minContrast(min_contrast),
      lightColor(light_color),
      darkColor(dark_color),
      paint_document_(paint_document) {
  // Invisible text reaches VisitWord, which decides.
  walkHiddenText = 1;
  if (paint_document_) highlighted_ = paint_document_->GetHighlightedElement();
}

// The list owns its painters: those still in it when the walk is destroyed go with it.
PaintTraversal::~PaintTraversal() { borderPainters.DeleteAll(); }

// Null when there is no current cascade or no node, so callers have to test the result before
// reading it.
const ComputedStyle* PaintTraversal::StyleAt(CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade && node ? cascade->GetStyle(node) : nullptr;
}

int32_t PaintTraversal::ContrastColor(int32_t color, int32_t background,
                                      int32_t min_contrast) const noexcept {
  const int32_t text = Luminance(ResolveColorValue(static_cast<uint32_t>(color)));
  const int32_t behind = Luminance(ResolveColorValue(static_cast<uint32_t>(background)));
  // The colour comes back as it was passed, not resolved. With text at 100, background at 120 and
  // a minimum of 50, the difference of 20 is too small, and since 120 is below 125 the light
  // colour is taken.
  if (std::abs(text - behind) >= min_contrast) return color;
  return behind < 125 ? lightColor : darkColor;
}

void PaintTraversal::SetViewColor(int32_t color) noexcept {
  const uint32_t resolved = ResolveColorValue(static_cast<uint32_t>(color));
  // The view holds resolved colours, so the comparison has to be made after resolving.
  if (view->GetColor() != resolved) view->SetColor(resolved);
}

void PaintTraversal::BeginClip(const PixelRect& rect, TraversalScratch* scratch) noexcept {
  // A clip that could not begin is still ended: the view pairs them.
  (void)view->BeginClipping(rect);
  // One bit stands for one clip. A second clip on the same scratch must wait for EndClip, or only
  // one of the two would be ended.
  scratch->words[0] |= PAINT_SCRATCH_CLIP;
}

void PaintTraversal::EndClip(TraversalScratch* scratch) noexcept {
  // Callers need not know whether a clip was begun: without the bit nothing happens, and clearing
  // it below makes a second call harmless.
  if (!(scratch->words[0] & PAINT_SCRATCH_CLIP)) return;
  view->EndClipping(0);
  scratch->words[0] &= ~PAINT_SCRATCH_CLIP;
}

void PaintTraversal::PassBoundary(CascadeNode* node, LayoutBox* box) noexcept {
  // Limited to the first pass, the one in which EnterBox paints block backgrounds.
  if (state == TRAVERSAL_FIRST_PASS && IsVisible(StyleAt(node))) {
    view->FlushElementBackgrounds(box->GetElement());
  }
}

bool PaintTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                              TraversalScratch* scratch) noexcept {
  // Read before the base class gets the same scratch and may mark it as entered.
  const bool entered_before = scratch->entered != 0;
  if (!RectTraversal::EnterBox(parent, child, box, scratch)) {
    // Markers waiting for a line are dropped with a refused box, so that they do not turn up on a
    // line of some later box.
    pendingMarkers = 0;
    return false;
  }
  // A box entered again already has its layer, clip and outline; beginning them twice would break
  // their pairing with LeaveBox.
  if (entered_before) return true;
  const ComputedStyle* style = StyleAt(*child);
  if (!style) return true;
  BoxRect visual;
  GetVisualRect(box, &visual);
  const PixelRect visual_rect{visual.x, visual.y, visual.width, visual.height};
  if (box->IsFixedPositioned()) {
    view->RegisterFixedArea(visual_rect);
    if (paint_document_) paint_document_->SetFixedContent();
  }
  if (box->GetListMarker() && !target) NoteListMarker(*child, box, style);
  // 255 is fully opaque and needs no layer. The bit is set only when the layer really began,
  // unlike the clip's, so LeaveBox ends no layer that failed.
  if (style->opacity < 255 && visual.width > 0 && visual.height > 0) {
    if (view->BeginOpacityLayer(visual_rect, style->opacity) == 0) {
      scratch->words[0] |= PAINT_SCRATCH_LAYER;
    }
  }
  // Begun inside the layer, and LeaveBox undoes them in reverse: the clip first, then the layer.
  // It also comes before the background, which the CSS clip therefore cuts as well.
  if (HasCssClip(style)) {
    BeginClip(CssClipRect(style, box->GetWidth(), box->GetHeight()), scratch);
  }
  EnterBoxOutline(*child, box, style, scratch);
  const bool table = box->GetTableContent() != nullptr;
  // Tables get neither a background here nor the overflow clip further down.
  if (!target && state == TRAVERSAL_FIRST_PASS && IsVisible(style) && !table) {
    if (auto* block = dynamic_cast<BlockLevelBox*>(box)) {
      (void)block->PaintBackground(*child, paint_document_, view, 0);
    } else if (box->IsInlineBlock()) {
      // Walked whole from its line: one fragment, both ends.
      const PixelRect whole{0, 0, box->GetWidth(), box->GetHeight()};
      (void)static_cast<InlineBox*>(box)->PaintFragmentBackground(paint_document_, *child, view,
                                                                  whole, 0, true, true, 0);
    }
    // The face is painted after the box's own background and so lies over it.
    if (ButtonContent* button = box->GetButtonContent()) {
      PaintBoxWidgets(this, [button, style](WidgetView*) { button->PaintFace(style); });
    }
  }
  // The overflow clip begins only after background and borders are painted, since it covers just
  // the padding area and would cut the borders off.
  if (!table && ClipsOverflow(style)) {
    // The overflow clip takes the place of a CSS clip begun above.
    EndClip(scratch);
    BeginClip(PaddingRect(style, box->GetWidth(), box->GetHeight()), scratch);
  }
  return true;
}

void PaintTraversal::LeaveBox(CascadeNode* child, LayoutBox* box,
                              TraversalScratch* scratch) noexcept {
  RectTraversal::LeaveBox(child, box, scratch);
  EndClip(scratch);
  if (scratch->words[0] & PAINT_SCRATCH_LAYER) {
    view->EndLayer();
    scratch->words[0] &= ~PAINT_SCRATCH_LAYER;
  }
  // Called once the box's clip and layer are ended, so neither affects what is drawn for the
  // outline.
  LeaveBoxOutline(box, scratch);
  if (state == TRAVERSAL_FIRST_PASS && IsVisible(StyleAt(child))) {
    view->FlushElementBackgrounds(box->GetElement());
  }
  // A marker that found no line before a box ends is given up.
  pendingMarkers = 0;
}

bool PaintTraversal::EnterInlineBox(CascadeNode* node, LayoutBox* box,
                                    const TraversalRect& fragment, const InlineFragment& data,
                                    TraversalScratch* scratch) noexcept {
  lastSpacing = 0;
  if (!RectTraversal::EnterInlineBox(node, box, fragment, data, scratch)) return false;
  if (highlighted_ && box->GetElement() == highlighted_) {
    // Cleared for each fragment, so that LeaveInlineBox can tell whether this one showed text.
    paintedText = 0;
    inHighlighted = 1;
  } else if (inHighlighted) {
    // Boxes inside the highlighted element would not be covered by its
    // fragments: it keeps none.
    focusRectCount = 0;
    inHighlighted = 0;
  }
  const ComputedStyle* style = StyleAt(node);
  // The outline begins with the element's first fragment and is ended by LeaveInlineBox at the
  // last, so one outline can span several lines.
  if (data.first && style && style->outlineStyle != CSS_KW_NONE && IsVisible(style)) {
    (void)BeginOutline(style, box->GetElement());
  }
  // The box is still walked, only without a layer, background or clip of its own.
  if (target || !style || !IsVisible(style) || (node && node->IsNoPaint())) return true;
  // The fragment's right and bottom are inclusive: left 10 and right 19 make a width of 10.
  const int32_t width = fragment.right - fragment.left + 1;
  const int32_t height = fragment.bottom - fragment.top + 1;
  if (style->opacity < 255) {
    PixelRect area;
    if (box->GetContent() && box->GetContent()->IsInline()) {
      int32_t tx = 0, ty = 0, vx = 0, vy = 0;
      // EnterLine stored the line's top as its translation minus the view position; adding the
      // position and subtracting the present translation reverses that. With vy 100 and a line at
      // 150 the stored top is 50, and at ty 160 the result is 50 + 100 - 160 = -10, the line's top
      // as seen from here.
      view->GetTranslation(&tx, &ty);
      view->GetViewPosition(&vx, &vy);
      // The current line's extent, back in the box's coordinates.
      area = PixelRect{fragment.left, Clamp(int64_t{lineRectY} + vy - ty), width, lineRectHeight};
    } else {
      BoxRect visual;
      GetVisualRect(box, &visual);
      area =
          PixelRect{fragment.left + visual.x, fragment.top + visual.y, visual.width, visual.height};
    }
    if (area.width > 0 && area.height > 0 && view->BeginOpacityLayer(area, style->opacity) == 0) {
      scratch->words[0] |= PAINT_SCRATCH_LAYER;
    }
  }
  if (!box->GetTableContent() && width > 0) {
    if (auto* inline_box = dynamic_cast<InlineBox*>(box)) {
      const PixelRect rect{fragment.left, fragment.top, width, height};
      (void)inline_box->PaintFragmentBackground(paint_document_, node, view, rect, 0, data.first,
                                                data.last, 0);
    }
    view->FlushElementBackgrounds(box->GetElement());
    if (style->styleFlags & ComputedStyle::STYLE_FLAG_OUTLINE) {
      AddToOutline(PixelRect{fragment.left, fragment.top, width, height});
    }
  }
  BoxContent* content = box->GetContent();
  // Unlike EnterBox, this looks at the horizontal overflow alone, and only for content that is not
  // inline.
  if (style->overflowX != CSS_KW_VISIBLE && content && !content->IsInline() && !data.object) {
    PixelRect padding = PaddingRect(style, box->GetWidth(), box->GetHeight());
    // The walk's translation does not include the fragment's position, so the padding area is
    // moved there by hand.
    padding.x += fragment.left;
    padding.y += fragment.top;
    BeginClip(padding, scratch);
  }
  return true;
}

void PaintTraversal::LeaveInlineBox(CascadeNode* node, LayoutBox* box,
                                    const TraversalRect& fragment, bool last,
                                    TraversalScratch* scratch) noexcept {
  RectTraversal::LeaveInlineBox(node, box, fragment, last, scratch);
  // With a target set, EnterInlineBox returns before it begins a layer or clip, so there is none
  // to end.
  if (!target) {
    EndClip(scratch);
    if (scratch->words[0] & PAINT_SCRATCH_LAYER) {
      view->EndLayer();
      scratch->words[0] &= ~PAINT_SCRATCH_LAYER;
    }
    if (state == TRAVERSAL_FIRST_PASS && IsVisible(StyleAt(node))) {
      view->FlushElementBackgrounds(box->GetElement());
    }
  }
  const ComputedStyle* style = StyleAt(node);
  if (last && style && style->outlineStyle != CSS_KW_NONE && IsVisible(style) &&
      !EndOutlineOf(box->GetElement())) {
    // Its first line was not walked: the block around it paints again.
    NotePendingOutline(std::max<int32_t>(style->outlineWidth, 0));
  }
  // Only fragments that showed text are kept.
  if (inHighlighted && paintedText && focusRectCount < MAX_FOCUS_RECTS) {
    // Rectangles beyond MAX_FOCUS_RECTS are dropped, which keeps the index inside the array. They
    // are stored in view coordinates because the translation changes as the walk goes on.
    focusRects[focusRectCount++] = ToViewRect(
        PixelRect{fragment.left, fragment.top, Clamp(int64_t{fragment.right} - fragment.left + 1),
                  Clamp(int64_t{fragment.bottom} - fragment.top + 1)});
  }
  if (highlighted_ && box->GetElement() == highlighted_) inHighlighted = 0;
  lastSpacing = -1;
}

void PaintTraversal::PaintLineBackground(CascadeNode* node, LineItem* line) noexcept {
  const ComputedStyle* style = StyleAt(node);
  if (!style || style->backgroundColor == ComputedStyle::NO_COLOR) return;
  const int32_t available = line->GetWidth();
  // Whitespace at the line's end gets no background. With 200 available and 120 used, 20 of it
  // trailing, used is 100 and free is 100: centred text shifts by 50, right-aligned text by 100.
  const int32_t used = std::max(line->GetUsedWidth() - line->GetTrailingWhitespace(), 0);
  const int32_t free = std::max(available - used, 0);
  int32_t shift = 0;
  int32_t width = used;
  if (style->textAlign == CSS_KW_RIGHT) {
    shift = free;
  } else if (style->textAlign == CSS_KW_CENTER) {
    shift = free / 2;
  } else if (style->textAlign == CSS_KW_JUSTIFY) {
    // A justified line fills the whole width only if it does not end its paragraph, has more than
    // one opportunity and does not preserve whitespace. Otherwise it keeps its used width and, in
    // right-to-left text, moves to the right end.
    const bool stretched = !line->EndsParagraph() && line->GetOpportunities() > 1 &&
                           style->whiteSpace != CSS_KW_PRE && style->whiteSpace != CSS_KW_PRE_WRAP;
    if (stretched) {
      width = available;
    } else if (style->direction == CSS_KW_RTL) {
      shift = used > available ? 0 : free;
    }
  }
  BackgroundPaintRequest request;
  request.color = style->backgroundColor;
  request.image = style->backgroundImage;
  request.background = style;
  request.width = width;
  request.height = line->GetHeight();
  request.area_width = width;
  request.area_height = line->GetHeight();
  const BorderRecord borders = BorderRecord::FromStyle(*style);
  // The request only points at the record, which must therefore live until the painting call
  // returns.
  request.borders = &borders;
  MarkupNode* element = node->Element();
  Translate(shift, 0);
  (void)BoxPainter::PaintBackgroundAndBorders(paint_document_, view, element, node, request);
  Translate(-shift, 0);
  view->FlushElementBackgrounds(element);
}

bool PaintTraversal::GetItemBand(int64_t* from, int64_t* to) noexcept {
  // Bands are given only while no marker waits; EnterLine sets the count back to 0 when a line
  // takes the markers.
  return pendingMarkers == 0 && ViewRectTraversal::GetItemBand(from, to);
}

bool PaintTraversal::EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                               TraversalScratch* scratch) noexcept {
  if (!RectTraversal::EnterLine(node, line, element, scratch)) return false;
  // Painted before the marker, so that the marker lies on top of the line's background.
  if (!target && node && node->PaintsBackgroundPerLine()) PaintLineBackground(node, line);
  if (pendingMarkers > 0 && !target) {
    // The count may run past the array's size, so it is capped before it is used as an index.
    const int32_t depth = std::min(pendingMarkers, MAX_PENDING_MARKERS);
    const PendingMarker& innermost = pending_[depth - 1];
    // How far the line starts to the right of the marker's content edge: a line at 65 with
    // content_x 40 gives 25.
    const int32_t x_offset = GetTranslationX() - innermost.content_x;
    PaintListMarker(depth, innermost.node, line, StyleAt(node), x_offset);
  }
  pendingMarkers = 0;
  lastSpacing = 0;
  ellipsisDone = 0;
  // The line rectangle of the enclosing line comes back when this one is
  // left.
  scratch->words[0] = lineRectX;
  scratch->words[1] = lineRectY;
  scratch->words[2] = lineRectHeight;
  // A line's scratch is full: the words hold the outer rectangle, not the flag bits of a box, and
  // entered holds its width. BeginClip on this scratch would damage the saved x.
  scratch->entered = lineRectWidth;
  int32_t tx = 0, ty = 0, vx = 0, vy = 0;
  view->GetTranslation(&tx, &ty);
  view->GetViewPosition(&vx, &vy);
  lineRectX = static_cast<int16_t>(tx - vx);
  lineRectY = ty - vy;
  lineRectWidth = line->GetWidth();
  lineRectHeight = line->GetHeight();
  return true;
}

void PaintTraversal::LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                               TraversalScratch* scratch) noexcept {
  // Done before the outer rectangle comes back; lines inside the inline blocks save this line's
  // rectangle and restore it in turn.
  if (!target) WalkInlineBlocks(node, line);
  RectTraversal::LeaveLine(node, line, element, scratch);
  lineRectX = static_cast<int16_t>(scratch->words[0]);
  lineRectY = scratch->words[1];
  lineRectHeight = scratch->words[2];
  lineRectWidth = scratch->entered;
  ellipsisDone = 0;
}

bool PaintTraversal::EnterScrollArea(const ComputedStyle* style, ScrollableContent* content,
                                     int32_t visible_width, int32_t visible_height,
                                     TraversalScratch* scratch) noexcept {
  if (!style) return true;
  const int32_t left = std::max<int16_t>(style->borderLeftWidth, 0);
  const int32_t top = std::max<int16_t>(style->borderTopWidth, 0);
  // The scroll bars are painted before the clip begins, since the clip leaves only the visible
  // content area inside the borders.
  if (content && !target && state == TRAVERSAL_FIRST_PASS && IsVisible(style)) {
    PaintBoxWidgets(this, [content](WidgetView* widgets) { content->PaintScrollbars(widgets); });
  }
  BeginClip(PixelRect{left, top, visible_width, visible_height}, scratch);
  return true;
}

void PaintTraversal::LeaveScrollArea(TraversalScratch* scratch) noexcept { EndClip(scratch); }

void PaintTraversal::EndWalk() noexcept {
  if (spillArea.width <= 0 || spillArea.height <= 0) return;
  int32_t vx = 0, vy = 0;
  view->GetViewPosition(&vx, &vy);
  // The walk's rectangle has inclusive edges in document coordinates. Taking off the view position
  // and adding 1 to the sizes gives a view rectangle: top 250 at vy 200 becomes 50, and left 0 to
  // right 99 becomes a width of 100.
  const PixelRect painted{Clamp(int64_t{left} - vx), Clamp(int64_t{top} - vy),
                          Clamp(int64_t{right} - left + 1), Clamp(int64_t{bottom} - top + 1)};
  const PixelRect visible{0, 0, view->GetVisibleWidth(), view->GetVisibleHeight()};
  const PixelRect spilled = Intersect(spillArea, visible);
  // A spill outside the visible area, or already inside what was painted, needs no repaint. This
  // also ends the cycle: the repaint covers the union, so the same spill is contained the next
  // time.
  if (spilled.width <= 0 || spilled.height <= 0 || Contains(painted, spilled)) return;
  PixelRect both = painted;
  Unite(&both, spilled);
  view->InvalidateDuringPaint(both);
}

void PaintTraversal::VisitReplacedContent(CascadeNode* node, ReplacedContent* content,
                                          LineItem* line) noexcept {
  // Nothing is painted in the other passes, so content that is visited in several of them is still
  // drawn once.
  if (state != TRAVERSAL_SECOND_PASS || !content) return;
  const ComputedStyle* style = StyleAt(node);
  // A missing style does not hide the content here, in contrast to IsVisible; it only goes without
  // background and outline.
  if (style && style->visibility != CSS_KW_VISIBLE) return;
  // Lines are walked in this pass only, and a box on a line is never
  // entered as a box: its background and borders go under its content here,
  // in the border box the walk stands at. Form controls draw their own.
  auto* box =
      line && !content->IsFormControl() ? dynamic_cast<InlineBox*>(content->GetBox()) : nullptr;
  if (box && style && !target && !(node && node->IsNoPaint())) {
    const PixelRect whole{0, 0, box->GetWidth(), box->GetHeight()};
    // Running out of memory is recorded in failed, but the content is still painted; other results
    // are ignored.
    if (box->PaintFragmentBackground(paint_document_, node, view, whole, 0, true, true, 0) ==
        STATUS_NO_MEMORY.Value()) {
      failed = 1;
    }
  }
  if (content->IsImage()) view->NoteOutlineContent(1);
  if (content->Paint(this, node) == STATUS_NO_MEMORY.Value()) failed = 1;
  LayoutBox* replaced = content->GetBox();
  if (line && replaced && style && !target) {
    const PixelRect whole{0, 0, replaced->GetWidth(), replaced->GetHeight()};
    // Its own outline is drawn whole; an element's around it takes its box.
    if (style->outlineStyle == CSS_KW_NONE) JoinEnclosingOutline(node, style, whole);
    OutlineReplacedBox(style, replaced->GetElement(), whole.width, whole.height);
  }
}
