// The outlines of the paint walk: an outlined element's boxes, and those of
// everything inside it, are handed to the view's current outline as they
// are entered; the view draws each outline round their union once the
// page is painted. Inline elements give one rectangle per line fragment.
#include <algorithm>

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

int32_t Clamp(int64_t v) noexcept {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

PixelRect Grown(const PixelRect& rect, int32_t by) noexcept {
  return PixelRect{Clamp(int64_t{rect.x} - by), Clamp(int64_t{rect.y} - by),
                   Clamp(std::max<int64_t>(int64_t{rect.width} + 2 * int64_t{by}, 0)),
                   Clamp(std::max<int64_t>(int64_t{rect.height} + 2 * int64_t{by}, 0))};
}

bool Overlaps(const PixelRect& a, const PixelRect& b) noexcept {
  return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 &&
         int64_t{a.x} < int64_t{b.x} + b.width && int64_t{b.x} < int64_t{a.x} + a.width &&
         int64_t{a.y} < int64_t{b.y} + b.height && int64_t{b.y} < int64_t{a.y} + a.height;
}

bool HasOutline(const ComputedStyle* style) noexcept {
  return style && style->outlineStyle != CSS_KW_NONE && style->visibility == CSS_KW_VISIBLE;
}

bool InsideOutline(const ComputedStyle* style) noexcept {
  return style && (style->styleFlags & ComputedStyle::STYLE_FLAG_OUTLINE) != 0;
}

}  // namespace

bool PaintTraversal::BeginOutline(const ComputedStyle* style, MarkupNode* element) noexcept {
  // Outlines nested deeper than the list holds are not drawn.
  if (outlineDepth >= MAX_OPEN_OUTLINES) return false;
  if (view->BeginOutline(style->outlineWidth, static_cast<uint32_t>(style->outlineColor),
                         style->outlineStyle, element) != STATUS_OK) {
    return false;
  }
  open_outlines_[outlineDepth] =
      OpenOutline{element, std::max<int32_t>(style->outlineWidth, 0), style->outlineOffset};
  ++outlineDepth;
  return true;
}

bool PaintTraversal::EndOutlineOf(MarkupNode* element) noexcept {
  if (outlineDepth == 0 || open_outlines_[outlineDepth - 1].element != element) return false;
  view->EndOutline();
  --outlineDepth;
  return true;
}

void PaintTraversal::EndOutlinesAbove(int32_t depth) noexcept {
  while (outlineDepth > depth) {
    --outlineDepth;
    NotePendingOutline(open_outlines_[outlineDepth].width);
    view->EndOutline();
  }
}

void PaintTraversal::NotePendingOutline(int32_t width) noexcept {
  outlinePending = 1;
  pending_outline_width_ = std::max(pending_outline_width_, width);
}

PixelRect PaintTraversal::ToViewRect(const PixelRect& rect) noexcept {
  int32_t tx = 0, ty = 0, vx = 0, vy = 0;
  view->GetTranslation(&tx, &ty);
  view->GetViewPosition(&vx, &vy);
  return PixelRect{Clamp(int64_t{rect.x} + tx - vx), Clamp(int64_t{rect.y} + ty - vy), rect.width,
                   rect.height};
}

void PaintTraversal::AddSpill(const PixelRect& rect) noexcept {
  const PixelRect area = ToViewRect(rect);
  if (area.width <= 0 || area.height <= 0) return;
  if (spillArea.width <= 0 || spillArea.height <= 0) {
    spillArea = area;
    return;
  }
  const int64_t left = std::min(spillArea.x, area.x);
  const int64_t top = std::min(spillArea.y, area.y);
  const int64_t right =
      std::max(int64_t{spillArea.x} + spillArea.width, int64_t{area.x} + area.width);
  const int64_t bottom =
      std::max(int64_t{spillArea.y} + spillArea.height, int64_t{area.y} + area.height);
  spillArea = PixelRect{Clamp(left), Clamp(top), Clamp(right - left), Clamp(bottom - top)};
}

void PaintTraversal::AddToOutline(const PixelRect& rect) noexcept {
  if (outlineDepth == 0) return;
  const OpenOutline& current = open_outlines_[outlineDepth - 1];
  const PixelRect offset = Grown(rect, current.offset);
  const PixelRect whole = Grown(offset, current.width);
  if (!Overlaps(whole, LocalPaintRect())) return;
  if (view->AddOutlineRect(offset) == STATUS_NO_MEMORY) failed = 1;
  AddSpill(whole);
}

void PaintTraversal::EnterBoxOutline(CascadeNode* node, LayoutBox* box, const ComputedStyle* style,
                                     TraversalScratch* scratch) noexcept {
  // The depth outside the box: what the box begins, and any inline outline
  // inside it whose last line the walk never reaches, ends with it.
  scratch->words[1] = outlineDepth;
  if (HasOutline(style)) {
    if (BeginOutline(style, box->GetElement())) scratch->words[0] |= PAINT_SCRATCH_OUTLINE;
  } else if (!target && InsideOutline(style) && node &&
             (outlineDepth == 0 || box->IsInlineBlock())) {
    // The walk began inside an outlined element (a partial repaint), or
    // the box stands on a line whose inline elements were left before
    // their inline blocks are walked: the enclosing outline is taken up,
    // so that what is painted here joins it.
    if (TakeUpEnclosingOutline(node)) scratch->words[0] |= PAINT_SCRATCH_OUTLINE;
  }
  if (!target && state == TRAVERSAL_FIRST_PASS && InsideOutline(style) &&
      style->visibility == CSS_KW_VISIBLE) {
    AddToOutline(PixelRect{0, 0, box->GetWidth(), box->GetHeight()});
  }
}

void PaintTraversal::LeaveBoxOutline(LayoutBox* box, TraversalScratch* scratch) noexcept {
  const bool own = (scratch->words[0] & PAINT_SCRATCH_OUTLINE) != 0;
  scratch->words[0] &= ~PAINT_SCRATCH_OUTLINE;
  EndOutlinesAbove(scratch->words[1] + (own ? 1 : 0));
  if (own && outlineDepth > scratch->words[1]) {
    view->EndOutline();
    --outlineDepth;
  }
  if (!outlinePending) return;
  // An inline outline inside ended without all its lines: the box is
  // painted again, outline and all.
  outlinePending = 0;
  AddSpill(Grown(PixelRect{0, 0, box->GetWidth(), box->GetHeight()}, pending_outline_width_));
  pending_outline_width_ = 0;
}

bool PaintTraversal::TakeUpEnclosingOutline(CascadeNode* node) noexcept {
  MarkupNode* current = outlineDepth > 0 && outlineDepth <= MAX_OPEN_OUTLINES
                            ? open_outlines_[outlineDepth - 1].element
                            : nullptr;
  for (CascadeNode* up = node->GetParentElementNode(); up; up = up->GetParentElementNode()) {
    MarkupNode* element = up->Element();
    if (element && element == current) return false;
    const ComputedStyle* above = StyleAt(up);
    if (!above) return false;
    if (above->outlineStyle != CSS_KW_NONE)
      return HasOutline(above) && BeginOutline(above, element);
    // A box entered as a box keeps the outline it lies in current, so
    // only the inline elements of the line are climbed; a walk begun
    // inside climbs to the outline, once.
    LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
    if (outlineDepth > 0 && !(box && box->HasPlainContent())) return false;
  }
  return false;
}

void PaintTraversal::JoinEnclosingOutline(CascadeNode* node, const ComputedStyle* style,
                                          const PixelRect& rect) noexcept {
  if (!InsideOutline(style) || style->visibility != CSS_KW_VISIBLE || !node) return;
  const int32_t depth = outlineDepth;
  const bool taken = TakeUpEnclosingOutline(node);
  if (outlineDepth > 0) AddToOutline(rect);
  if (taken && outlineDepth > depth) {
    view->EndOutline();
    --outlineDepth;
  }
}

void PaintTraversal::OutlineReplacedBox(const ComputedStyle* style, MarkupNode* element,
                                        int32_t width, int32_t height) noexcept {
  if (!HasOutline(style) || !BeginOutline(style, element)) return;
  AddToOutline(PixelRect{0, 0, width, height});
  EndOutlineOf(element);
}
