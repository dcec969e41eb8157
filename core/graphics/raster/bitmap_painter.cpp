/*
 * Draws shapes, text and bitmaps into the attached pixel buffer. Lines, ellipses, frames and
 * polygons are broken down into rectangles, and SpanRect cuts each to the buffer's clip and fills
 * or inverts it row by row. Inverting a pixel twice restores it, which matters wherever parts of a
 * shape meet. Bitmap calls choose a transfer mode, store it in the source's buffer and let the
 * target pull the pixels. PushClip and PopClip keep the buffer's clip equal to the top of the
 * stack.
 */
#include "core/graphics/raster/bitmap_painter.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/memory/core_alloc.h"
#include "core/port/port_bitmap.h"
#include "core/port/port_font_engine.h"

namespace {

// The screen's resolution in dots per inch on this platform.
constexpr int32_t SCREEN_DPI = 96;

}  // namespace

BitmapPainter::~BitmapPainter() {
  while (clipTop) {
    ClipNode* next = clipTop->next;
    CoreFree(clipTop);
    clipTop = next;
  }
}

void BitmapPainter::GetResolution(int32_t* x, int32_t* y) {
  *x = SCREEN_DPI;
  *y = SCREEN_DPI;
}

Status BitmapPainter::PushClip(const PixelRect& rect) {
  auto* node = static_cast<ClipNode*>(CoreAlloc(sizeof(ClipNode)));
  // A failed push leaves the stack as it was, so the caller must not pop for it: that would remove
  // the enclosing clip.
  if (!node) return STATUS_NO_MEMORY;
  // The first clip is held to the buffer too, so GetClip never reports
  // more than can be drawn.
  PixelRect::Intersection(&node->clip, rect, clipTop ? clipTop->clip : target->bounds);
  node->next = clipTop;
  clipTop = node;
  target->SetClip(node->clip);
  return STATUS_OK;
}

void BitmapPainter::PopClip() {
  if (!clipTop) return;
  ClipNode* top = clipTop;
  clipTop = top->next;
  CoreFree(top);
  target->SetClip(clipTop ? clipTop->clip : target->bounds);
}

void BitmapPainter::GetClip(PixelRect* out) { *out = clipTop ? clipTop->clip : target->bounds; }

// The shapes all end here, so this is where they are held to the clip; callers may pass rectangles
// that lie partly or wholly outside it.
void BitmapPainter::SpanRect(const PixelRect& rect, Span span) {
  PixelRect area;
  PixelRect::Intersection(&area, rect, target->clip);
  if (area.IsEmpty()) return;
  LineFillFn fill = span == Span::FILL ? PixelFormat::GetFillFn(target) : nullptr;
  LineInvertFn invert = span == Span::INVERT ? PixelFormat::GetInvertFn(target) : nullptr;
  int32_t stride;
  uint8_t* row = target->PixelAddress(area.x, area.y, &stride);
  for (int32_t y = area.y; y < area.Bottom(); ++y, row += stride) {
    if (fill) {
      fill(row, area.width, target->fillColor);
    } else {
      invert(row, area.width);
    }
  }
}

void BitmapPainter::Point(int32_t x, int32_t y, int32_t pen, Span span) {
  if (pen >= 2) {
    // Centres the square on the point, with an even pen leaning up and left: pen 3 at x 10 covers
    // 9 to 11, pen 4 covers 8 to 11.
    SpanRect(PixelRect{x - pen / 2, y - pen / 2, pen, pen}, span);
    return;
  }
  SpanRect(PixelRect{x, y, 1, 1}, span);
}

void BitmapPainter::Line(PainterPoint from, PainterPoint to, int32_t pen, Span span,
                         bool end_point) {
  const int64_t dx = std::llabs(int64_t{to.x} - from.x), dy = std::llabs(int64_t{to.y} - from.y);
  const int64_t reach = pen >= 2 ? pen : 1;
  const PixelRect box{std::min(from.x, to.x), std::min(from.y, to.y), int32_t(std::min<int64_t>(dx + 1, INT32_MAX)),
                      int32_t(std::min<int64_t>(dy + 1, INT32_MAX))};
  PixelRect grown{target->clip.x - int32_t(reach), target->clip.y - int32_t(reach),
                  target->clip.width + 2 * int32_t(reach), target->clip.height + 2 * int32_t(reach)};
  // A wide pen reaches into the clip from a line just outside it.
  if (!PixelRect::Intersects(box, grown)) return;
  // The loop below stops one step short of the end, so the end is drawn here or, for joined lines,
  // left to the next one. A line of length 0 is this point alone.
  if (end_point) Point(to.x, to.y, pen, span);
  const bool x_major = !(dy > dx);
  const int64_t n = x_major ? dx : dy, m = x_major ? dy : dx;
  if (n == 0) return;
  const int64_t major_step = (x_major ? to.x > from.x : to.y > from.y) ? 1 : -1;
  const int64_t minor_step = (x_major ? to.y > from.y : to.x > from.x) ? 1 : -1;
  const int64_t major0 = x_major ? from.x : from.y, minor0 = x_major ? from.y : from.x;
  // Only the steps whose major coordinate can reach the clip are taken;
  // point i has the minor offset floor((2 m i + n) / 2 n) of the stepping.
  const int64_t low = x_major ? grown.x : grown.y, high = (x_major ? grown.Right() : grown.Bottom()) - 1;
  // Counts the steps from the start to each side of the grown clip. For x from 100 down to 0 and a
  // grown clip of 39 to 60, only steps 40 to 61 run.
  int64_t first = major_step > 0 ? low - major0 : major0 - high;
  int64_t last = major_step > 0 ? high - major0 : major0 - low;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, n - 1);
  for (int64_t i = first; i <= last; ++i) {
    const int64_t major = major0 + major_step * i;
    // Computed from i alone, not accumulated, so a line cut by the clip hits the same pixels as
    // the whole line. For n 4 and m 2 the offsets are 0, 1, 1, 2.
    const int64_t minor = minor0 + minor_step * ((2 * m * i + n) / (2 * n));
    const int64_t x = x_major ? major : minor, y = x_major ? minor : major;
    if (y < grown.y || y >= grown.Bottom() || x < grown.x || x >= grown.Right()) continue;
    Point(int32_t(x), int32_t(y), pen, span);
  }
}

void BitmapPainter::Ellipse(const PixelRect& rect, bool filled, int32_t pen, Span span) {
  // Too small for a curve, so the whole rectangle is drawn, even for an outline.
  if (rect.width <= 2 || rect.height <= 2) {
    SpanRect(rect, span);
    return;
  }
  const int64_t a = rect.width >> 1, b = rect.height >> 1;
  // An even size has no centre pixel, so the right and bottom sides are pulled in by one. From x
  // 0, width 10 gives a 5 and cx 5, and dx 5 spans 0 to 9; width 11 spans 0 to 10.
  const int64_t even_w = (rect.width & 1) == 0, even_h_init = (rect.height & 1) == 0;
  const int64_t cx = int64_t{rect.x} + a, cy = int64_t{rect.y} + b;
  const PixelRect& clip = target->clip;
  auto plot = [&](int64_t dx, int64_t dy, int64_t even_h) {
    const int64_t left = cx - dx, right = cx + dx - even_w, top = cy - dy, bottom = cy + dy - even_h;
    if (filled) {
      // Cut in 64 bits before narrowing, so far-off coordinates cannot wrap into view.
      const int64_t from = std::max<int64_t>(left, clip.x), to = std::min<int64_t>(right + 1, clip.Right());
      if (from >= to) return;
      auto row = [&](int64_t y) {
        if (y < clip.y || y >= clip.Bottom()) return;
        SpanRect(PixelRect{int32_t(from), int32_t(y), int32_t(to - from), 1}, span);
      };
      row(top);
      // Where both halves meet on one row it is drawn once, since a second inversion would undo
      // the first.
      if (bottom != top) row(bottom);
      return;
    }
    auto point = [&](int64_t x, int64_t y) { Point(int32_t(x), int32_t(y), pen, span); };
    point(left, top);
    if (left == right) {
      point(left, bottom);
    } else if (top == bottom) {
      point(right, top);
    } else {
      point(left, bottom);
      point(right, bottom);
      point(right, top);
    }
  };
  // Walks a quarter of the outline from the side, (a, 0), to the top, where px is 0; plot mirrors
  // each point into the other quarters. The signs of u and v pick each step, using integers only.
  int64_t px = a, py = 0;
  const int64_t a2 = 2 * a * a, b2 = 2 * b * b;
  int64_t u = a * a - (2 * a - 1) * b2;
  int64_t v = (1 - 2 * a) * b * b + a2;
  int64_t r = 3 * a2;
  int64_t t = (2 * a - 3) * b2;
  int64_t prev_y = -1;
  while (px > 0) {
    // Below 0 the walk goes up one row at the same px; otherwise px shrinks, and the row moves as
    // well when u is below 0.
    if (v < 0) {
      u += 2 * a2 * (py + 1);
      v += r;
      r += 2 * a2;
      py += 1;
    } else {
      px -= 1;
      if (u < 0) {
        v += r - 2 * b2 * px;
        u += 2 * a2 * (py + 1) - t;
        r += 2 * a2;
        t -= 2 * b2;
        py += 1;
      } else {
        u -= t;
        v -= 2 * b2 * px;
        t -= 2 * b2;
      }
    }
    // px never grows, so the first point on a row is its widest and a filled row needs no other.
    if (!(filled && py == prev_y)) plot(px, py, even_h_init);
    prev_y = py;
  }
  // An odd height has a middle row of its own, drawn at the full half width; at dy 0 without the
  // even correction, top and bottom are both cy.
  if (rect.height & 1) plot(a, 0, 0);
}

// Edges at the ends of the coordinate range are summed in 64 bits and each
// bar is cut to the frame and the clip before it becomes a rectangle again,
// so a thickness beyond the frame stays inside it.
void BitmapPainter::Bars(const PixelRect& r, int32_t t, Span span) {
  const int64_t x = r.x, y = r.y, w = r.width, h = r.height, th = t;
  const PixelRect& clip = target->clip;
  auto bar = [&](int64_t left, int64_t top, int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return;
    const int64_t l = std::max({left, x, int64_t{clip.x}});
    const int64_t tp = std::max({top, y, int64_t{clip.y}});
    const int64_t rt = std::min({left + width, x + w, clip.Right()});
    const int64_t bt = std::min({top + height, y + h, clip.Bottom()});
    if (rt <= l || bt <= tp) return;
    SpanRect(PixelRect{int32_t(l), int32_t(tp), int32_t(rt - l), int32_t(bt - tp)}, span);
  };
  // Top and bottom take the full width and the sides fit between them, so no pixel is drawn twice
  // while double the thickness fits the frame. A 10 x 8 frame of thickness 2 gets two 10 x 2 bars
  // and two 2 x 4 sides.
  bar(x, y, w, th);
  bar(x + w - th, y + th, th, h - 2 * th);
  bar(x, y + h - th, w, th);
  bar(x, y + th, th, h - 2 * th);
}

void BitmapPainter::Polygon(const PainterPoint* points, int32_t count, int32_t pen, Span span) {
  if (count < 1) return;
  // Inverted twice a corner would not show: each line leaves its end to
  // the next.
  const bool ends = span != Span::INVERT;
  // With the ends left out a single point would draw nothing, so it is drawn directly.
  if (!ends && count == 1) {
    Point(points[0].x, points[0].y, pen, span);
    return;
  }
  Line(points[count - 1], points[0], pen, span, ends);
  for (int32_t i = 0; i + 1 < count; ++i) Line(points[i], points[i + 1], pen, span, ends);
}

void BitmapPainter::DrawRect(const PixelRect& rect, int32_t thickness) { Bars(rect, thickness, Span::FILL); }
void BitmapPainter::FillRect(const PixelRect& rect) { SpanRect(rect, Span::FILL); }
void BitmapPainter::DrawEllipse(const PixelRect& rect, int32_t pen) { Ellipse(rect, false, pen, Span::FILL); }
void BitmapPainter::FillEllipse(const PixelRect& rect) { Ellipse(rect, true, 1, Span::FILL); }
void BitmapPainter::DrawPolygon(const PainterPoint* points, int32_t count, int32_t pen) {
  Polygon(points, count, pen, Span::FILL);
}
void BitmapPainter::DrawLine(PainterPoint from, PainterPoint to, int32_t pen) { Line(from, to, pen, Span::FILL); }

void BitmapPainter::FillBar(PainterPoint at, int32_t length, bool horizontal, int32_t thickness) {
  FillRect(horizontal ? PixelRect{at.x, at.y, length, thickness} : PixelRect{at.x, at.y, thickness, length});
}

void BitmapPainter::DrawText(PainterPoint at, const uni_char* text, int32_t length, int32_t spacing) {
  if (!font || !fontEngine_) return;
  (void)fontEngine_->DrawString(font, text, length, at.x, at.y, spacing, target);
}

void BitmapPainter::InvertRect(const PixelRect& rect) { SpanRect(rect, Span::INVERT); }
void BitmapPainter::InvertFrame(const PixelRect& rect, int32_t thickness) { Bars(rect, thickness, Span::INVERT); }

void BitmapPainter::InvertEllipseRing(const PixelRect& rect, int32_t t) {
  Ellipse(rect, true, 1, Span::INVERT);
  // The second inversion restores the inside and leaves a ring t wide: a 20 x 20 rectangle with t
  // 3 has its inner 14 x 14 ellipse turned back.
  Ellipse(PixelRect{rect.x + t, rect.y + t, rect.width - 2 * t, rect.height - 2 * t}, true, 1, Span::INVERT);
}

void BitmapPainter::InvertPolygon(const PainterPoint* points, int32_t count) {
  Polygon(points, count, 1, Span::INVERT);
}

void BitmapPainter::Blit(PortBitmap* bitmap, const PixelRect& source, int32_t x, int32_t y, uint32_t mode, bool key) {
  PixelBuffer* store = bitmap->GetPixelStore();
  if (!store) return;
  // The transfer settings live in the source's buffer and stay there after the call, so each call
  // sets its mode anew.
  store->blitMode = mode;
  if (key) store->colorKey = bitmap->GetTransparentColor();
  target->BlitFrom(*store, PixelRect{x, y, source.width, source.height}, source.x, source.y);
}

void BitmapPainter::Stretch(PortBitmap* bitmap, const PixelRect& source, const PixelRect& destination,
                            uint32_t mode, bool key) {
  PixelBuffer* store = bitmap->GetPixelStore();
  if (!store || !PixelRect::Intersects(destination, target->clip)) return;
  store->blitMode = mode;
  if (key) store->colorKey = bitmap->GetTransparentColor();
  target->StretchBlitFrom(*store, destination, source);
}

namespace {

// DrawBitmap uses the colour key only for a format 9 bitmap that also says it is transparent;
// others are plainly copied.
bool Keyed(PortBitmap* bitmap) {
  const PixelBuffer* store = bitmap->GetPixelStore();
  return store && store->format == 9 && bitmap->IsTransparent();
}

bool Indexed(PortBitmap* bitmap) {
  const PixelBuffer* store = bitmap->GetPixelStore();
  return store && store->format == 9;
}

}  // namespace

void BitmapPainter::DrawBitmap(PortBitmap* bitmap, const PixelRect& source, int32_t x, int32_t y) {
  const bool key = Keyed(bitmap);
  Blit(bitmap, source, x, y, key ? BLIT_COLOR_KEY : BLIT_COPY, key);
}

void BitmapPainter::DrawBitmapTransparent(PortBitmap* bitmap, const PixelRect& source, int32_t x, int32_t y) {
  // Unlike DrawBitmap, this keys every format 9 bitmap without asking whether it is transparent.
  const bool indexed = Indexed(bitmap);
  Blit(bitmap, source, x, y, indexed ? BLIT_COLOR_KEY : BLIT_ALPHA, indexed);
}

void BitmapPainter::DrawBitmapAlpha(PortBitmap* bitmap, const PixelRect& source, int32_t x, int32_t y) {
  Blit(bitmap, source, x, y, BLIT_ALPHA, false);
}

int32_t BitmapPainter::DrawBitmapWithOpacity(PortBitmap* bitmap, const PixelRect& source, int32_t x, int32_t y,
                                             uint8_t opacity) {
  PixelBuffer* store = bitmap->GetPixelStore();
  // Returns 0 with nothing drawn or changed when this pair of formats cannot be blended, so the
  // caller can tell.
  if (!store || !PixelFormat::IsBlendSupported(BLIT_SCALED_ALPHA, store->format, target->format)) return 0;
  // The opacity travels in the top byte of the source's fill colour; the lower 24 bits are kept.
  store->fillColor = (store->fillColor & 0x00FFFFFFu) | uint32_t(opacity) << 24;
  Blit(bitmap, source, x, y, BLIT_SCALED_ALPHA, false);
  return 1;
}

void BitmapPainter::StretchBitmap(PortBitmap* bitmap, const PixelRect& source, const PixelRect& destination) {
  Stretch(bitmap, source, destination, BLIT_COPY, Indexed(bitmap));
}

void BitmapPainter::StretchBitmapTransparent(PortBitmap* bitmap, const PixelRect& source,
                                             const PixelRect& destination) {
  const bool indexed = Indexed(bitmap);
  Stretch(bitmap, source, destination, indexed ? BLIT_COLOR_KEY : BLIT_ALPHA, indexed);
}

void BitmapPainter::StretchBitmapAlpha(PortBitmap* bitmap, const PixelRect& source, const PixelRect& destination) {
  Stretch(bitmap, source, destination, BLIT_ALPHA, false);
}

PortBitmap* BitmapPainter::CopyToBitmap(const PixelRect& rect) {
  PortBitmap* bitmap = nullptr;
  if (PortBitmap::Create(&bitmap, rect.width, rect.height, true, false, 0, false, false).IsError() || !bitmap) {
    return nullptr;
  }
  PixelBuffer* store = bitmap->GetPixelStore();
  const uint32_t mode = target->blitMode;
  // Here target is the source of the transfer, so its own mode is set to copy for the moment and
  // put back afterwards.
  target->blitMode = BLIT_COPY;
  store->BlitFrom(*target, PixelRect{0, 0, rect.width, rect.height}, rect.x, rect.y);
  target->blitMode = mode;
  store->blitMode = mode;
  return bitmap;
}

// Swaps red and blue of the stored colour: 0xFF102030 comes back as 0xFF302010.
uint32_t BitmapPainter::GetColor() {
  const uint32_t c = target->fillColor;
  return (c & 0xFF00FF00u) | (c >> 16 & 0xFF) | (c & 0xFF) << 16;
}
