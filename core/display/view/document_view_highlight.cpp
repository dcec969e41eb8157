// The highlight of the element keypad navigation has reached, drawn with
// skin elements around it, and the edges of a frame set's active frame.
// Rectangles come relative to the visible area, in document units.
#include <algorithm>
#include <cstdint>

#include "core/display/view/document_view.h"
#include "core/display/view/image_map_areas.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/view_hosts.h"
#include "core/graphics/raster/port_painter.h"
#include "core/widgets/base/widget_prefs.h"
#include "core/widgets/skin/painter_skin_canvas.h"
#include "core/widgets/skin/skin_part.h"
#include "core/widgets/skin/skin_registry.h"

ViewSkin::~ViewSkin() = default;

SkinPart* SkinRegistryViewSkin::FindElement(const char* name) {
  return registry_ ? registry_->FindElement(name, 0, 0) : nullptr;
}

namespace {

constexpr const char* INSIDE = "Active Element Inside";
// The widest area ring drawn, in screen pixels.
constexpr int32_t MAX_RING = 32767;
constexpr const char* OUTSIDE = "Active Element Outside";
constexpr const char* INSIDE_IMAGE = "Active Element Inside Image";
constexpr const char* OUTSIDE_IMAGE = "Active Element Outside Image";

// The rectangle grown by the given amounts on each side, in 64 bits.
PixelRect Grown(const PixelRect& r, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return PixelRect{ClampToInt32(r.x - left), ClampToInt32(r.y - top),
                   ClampToInt32(r.width + left + right), ClampToInt32(r.height + top + bottom)};
}

struct Padding {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

Padding PaddingOf(SkinPart* part) {
  Padding p;
  if (part && part->GetPadding(&p.left, &p.top, &p.right, &p.bottom, 0) != 0) p = Padding{};
  return p;
}

}  // namespace

int32_t DocumentView::HighlightMargin() const {
  const int32_t m = ScaleToDoc(3);
  return m > 0 ? m : 1;
}

bool DocumentView::IsHighlightSwitchOn() const {
  ViewWindow* window = GetWindow();
  return !window || window->IsHighlightShown();
}

void DocumentView::DrawSkinPart(SkinPart* part, const PixelRect& document_rect) {
  const PixelRect on_painter = MapRect(document_rect);
  PainterSkinCanvas canvas(painter);
  (void)part->Draw(&canvas, on_painter.x, on_painter.y, on_painter.width, on_painter.height, 0, 0,
                   nullptr);
}

void DocumentView::DrawActiveHighlight(int32_t x, int32_t y, int32_t width, int32_t height,
                                       bool is_image) {
  if (!painter || !IsHighlightSwitchOn()) return;
  const int32_t m = HighlightMargin();
  PixelRect rect = Grown(PixelRect{x, y, width, height}, m, m, m, m);

  SkinPart* inside = skin ? skin->FindElement(INSIDE) : nullptr;
  SkinPart* outside = skin ? skin->FindElement(OUTSIDE) : nullptr;
  if (is_image && skin) {
    SkinPart* inside_image = skin->FindElement(INSIDE_IMAGE);
    SkinPart* outside_image = skin->FindElement(OUTSIDE_IMAGE);
    if (inside_image && outside_image) {
      inside = inside_image;
      outside = outside_image;
    }
  }
  if (!inside) {
    InvertBorder(rect, 2);
    return;
  }

  // The visible size in document units, so that the test holds at any
  // scale.
  const int64_t doc_width = GetVisibleWidth(), doc_height = GetVisibleHeight();
  const bool at_edge = rect.x < 0 || rect.y < 0 || int64_t{rect.x} + rect.width >= doc_width ||
                       int64_t{rect.y} + rect.height >= doc_height;
  const Padding in = PaddingOf(inside);
  rect = Grown(rect, in.left, in.top, in.right, in.bottom);
  const Padding out = at_edge ? PaddingOf(outside) : Padding{};

  const int32_t w = GetVisibleScreenWidth(), h = GetVisibleScreenHeight();
  PixelRect on_screen, met;
  ScaleRectToScreen(&on_screen, rect.x, rect.y, rect.width, rect.height);
  PixelRect::Intersection(&met, on_screen, PixelRect{0, 0, w, h});
  if (met.IsEmpty()) return;

  // At its document position, as the element's drawing adds the
  // translation again.
  const PixelRect at_document{ClampToInt32(int64_t{rect.x} + viewX - translationX),
                              ClampToInt32(int64_t{rect.y} + viewY - translationY), rect.width,
                              rect.height};
  const auto clipped_draw = [&](SkinPart* part, int64_t cx, int64_t cy, int64_t cw, int64_t ch) {
    if (cw <= 0 || ch <= 0) return;
    const PixelRect clip{ClampToInt32(cx + viewOriginX), ClampToInt32(cy + viewOriginY),
                         ClampToInt32(cw), ClampToInt32(ch)};
    if (painter->PushClip(clip) != STATUS_OK) return;
    DrawSkinPart(part, at_document);
    painter->PopClip();
  };
  clipped_draw(inside, out.left, out.top, int64_t{w} - out.left - out.right,
               int64_t{h} - out.top - out.bottom);
  if (!at_edge || !outside) return;
  const int64_t middle = int64_t{w} - out.left - out.right;
  clipped_draw(outside, 0, 0, out.left, h);
  clipped_draw(outside, int64_t{w} - out.right, 0, out.right, h);
  clipped_draw(outside, out.left, 0, middle, out.top);
  clipped_draw(outside, out.left, int64_t{h} - out.bottom, middle, out.bottom);
}

int32_t DocumentView::DrawActiveHighlightRects(const PixelRect* rects, int32_t count) {
  if (!IsHighlightSwitchOn() || count <= 0) return 0;
  // Rectangles this close would make one highlight run into the next.
  for (int32_t i = 0; i < count; ++i) {
    const PixelRect a = Grown(rects[i], 4, 4, 4, 4);
    for (int32_t j = i + 1; j < count; ++j) {
      if (PixelRect::Intersects(a, Grown(rects[j], 4, 4, 4, 4))) return 0;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    DrawActiveHighlight(rects[i].x, rects[i].y, rects[i].width, rects[i].height, false);
  }
  return 1;
}

void DocumentView::DrawAreaOutline(const AreaOutlineShape& area, const PixelRect& image) {
  if (!painter || !IsHighlightSwitchOn()) return;
  PixelRect bounds;
  const int32_t kind = GetAreaOutline(area, image, &bounds);
  if (kind == AREA_OUTLINE_NONE) return;
  const auto on_screen = [&](int32_t x, int32_t y) {
    ViewPoint point;
    ScalePointToScreen(&point, x, y);
    return PainterPoint{ClampToInt32(int64_t{point.x} + viewOriginX),
                        ClampToInt32(int64_t{point.y} + viewOriginY)};
  };
  if (kind != AREA_OUTLINE_POLYGON) {
    PixelRect r;
    ScaleRectToScreen(&r, bounds.x, bounds.y, bounds.width, bounds.height);
    r.x = ClampToInt32(int64_t{r.x} + viewOriginX);
    r.y = ClampToInt32(int64_t{r.y} + viewOriginY);
    if (!PixelRect::Intersects(r, PainterVisibleArea())) return;
    if (kind == AREA_OUTLINE_RECT) {
      r.width = ClampToInt32(std::min<int64_t>(r.width, int64_t{INT32_MAX} - r.x));
      r.height = ClampToInt32(std::min<int64_t>(r.height, int64_t{INT32_MAX} - r.y));
      painter->InvertFrame(r, 1);
    } else if (r.width <= MAX_RING && r.height <= MAX_RING) {
      // The ring is traced row by row; a page's giant circle is not drawn.
      painter->InvertEllipseRing(r, 1);
    }
    return;
  }
  const int32_t count = area.count / 2;
  Own<PainterPoint[]> points = MakeOwnArray<PainterPoint>(size_t(count));
  // Without room for the points nothing is drawn.
  if (!points) return;
  for (int32_t i = 0; i < count; ++i) {
    int32_t x = 0, y = 0;
    GetAreaOutlinePoint(area, image, i, &x, &y);
    points[size_t(i)] = on_screen(x, y);
  }
  painter->InvertPolygon(points.get(), count);
}

void DocumentView::InvalidateActiveHighlight(int32_t x, int32_t y, int32_t width, int32_t height) {
  const int32_t f = HighlightMargin();
  PixelRect rect = Grown(PixelRect{x, y, width, height}, f, f, f, f);
  if (SkinPart* inside = skin ? skin->FindElement(INSIDE) : nullptr) {
    const Padding p = PaddingOf(inside);
    rect = Grown(rect, p.left, p.top, p.right, p.bottom);
  }
  // Invalidate takes document positions.
  Invalidate(ClampToInt32(int64_t{rect.x} + viewX), ClampToInt32(int64_t{rect.y} + viewY),
             rect.width, rect.height, false);
}

bool DocumentView::FramesShowActiveHere() {
  ViewPageDocument* document = navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  if (!document) return false;
  const bool on = settings ? settings->FramesShowActive()
                           : ReadDisplayPref(DISPLAY_PREF_FRAMES_SHOW_ACTIVE, 0) != 0;
  return on && document->IsActiveFrameOfTop();
}

void DocumentView::InvalidateActiveFrameEdges(bool left, bool top, bool right, bool bottom) {
  ViewPageDocument* document = navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  if (!document) return;
  bool active = FramesShowActiveHere();
  int32_t b = 1;
  SkinPart* outside = skin ? skin->FindElement(OUTSIDE) : nullptr;
  if (document->HasActiveElement() && outside) {
    // Every padding value is read into the one width: the bottom one counts.
    int32_t l = 0, t = 0, r = 0, bt = 0;
    if (outside->GetPadding(&l, &t, &r, &bt, 0) == 0) b = bt;
    left = top = right = bottom = true;
    active = true;
  }
  if (!active || !viewNode || b <= 0) return;
  const int64_t w = GetVisibleScreenWidth(), h = GetVisibleScreenHeight();
  const auto strip = [&](bool flag, int64_t x, int64_t y, int64_t sw, int64_t sh) {
    if (!flag || sw <= 0 || sh <= 0) return;
    viewNode->Invalidate(
        PixelRect{ClampToInt32(x), ClampToInt32(y), ClampToInt32(sw), ClampToInt32(sh)});
  };
  strip(right, w - b, b, b, h - 2 * int64_t{b});
  strip(left, 0, b, b, h - 2 * int64_t{b});
  strip(bottom, b, h - b, w - 2 * int64_t{b}, b);
  strip(top, b, 0, w - 2 * int64_t{b}, b);
}

void DocumentView::DrawActiveFrameBorder() {
  if (!painter || !navigationManager || navigationManager->GetFrameId() < 0) return;
  const PixelRect border{viewOriginX, viewOriginY, GetVisibleScreenWidth(),
                         GetVisibleScreenHeight()};
  if (!border.IsEmpty()) painter->InvertFrame(border, 1);
}
