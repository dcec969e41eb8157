// The document view's geometric drawing: clipping, rectangles, ellipses,
// lines, inversion, border edges in the eight styles, the replacement box of
// an image and the hatched rectangle. Loops over dashes, lines and hatches
// step only over what lies inside the painter's clip, so a huge edge costs
// what is visible.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/display/view/background_deferral.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_text_drawing.h"
#include "core/doctree/names/colors.h"
#include "core/graphics/raster/port_painter.h"
#include "core/port/port_ui_defaults.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// Floor division for a positive divisor.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The result lies in 0..b-1 even for a negative a, which the % operator would not give: Mod(-3, 5)
// is -3 + 5 = 2. EdgeDashes needs this for a start before its anchor.
int64_t Mod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

constexpr int32_t UI_COLOR_HATCH = 6;

// An empty rectangle has no outline; one reaching past the 32-bit range
// ends where no pixel can be, so that the painter's edge sums hold.
bool FitOutline(PixelRect* r) {
  if (r->IsEmpty()) return false;
  // For a negative x the limit is above INT32_MAX, so the width stays as it is and the cast cannot
  // overflow. An x of INT32_MAX leaves a width of 0, hence the second test for emptiness.
  r->width = int32_t(std::min<int64_t>(r->width, int64_t{INT32_MAX} - r->x));
  r->height = int32_t(std::min<int64_t>(r->height, int64_t{INT32_MAX} - r->y));
  return !r->IsEmpty();
}

}  // namespace

// Takes untranslated document coordinates and pushes the same area on two stacks, the deferral's
// and the painter's, which must stay equally deep. Each call needs its EndClipping, even when it
// fails, as DrawHatchedRect shows.
Status DocumentView::BeginClipping(const PixelRect& rect) {
  int64_t x = int64_t{rect.x} + translationX, y = int64_t{rect.y} + translationY;
  int64_t width = rect.width, height = rect.height;
  // A negative size covers the area on the other side of the origin.
  if (height < 0) {
    // With y = 10 and height = -4 the clip becomes y = 6 and height = 4, covering 6 to 9.
    y += height;
    height = -height;
  }
  if (width < 0) {
    x += width;
    width = -width;
  }
  const PixelRect r{ClampToInt32(x), ClampToInt32(y), ClampToInt32(width), ClampToInt32(height)};
  if (failedClips > 0) {
    ++failedClips;
    return STATUS_NO_MEMORY;
  }
  // The flush comes before either push, while the outer clip is still the one in force.
  if (backgroundDeferral) backgroundDeferral->FlushUnder(r);
  Status status = backgroundDeferral ? backgroundDeferral->PushClip(r) : STATUS_OK;
  if (status == STATUS_OK) {
    status = painter->PushClip(MapTranslated(r.x, r.y, r.width, r.height));
    // The painter refused, so the deferral's clip is taken back to keep both stacks at the same
    // depth.
    if (status != STATUS_OK && backgroundDeferral) backgroundDeferral->PopClip();
  }
  if (status == STATUS_OK) return STATUS_OK;
  // Until this clip ends, inner clips are refused too, so that each end
  // still pairs with its own begin.
  failedClips = 1;
  RecordOutOfMemory();
  return STATUS_NO_MEMORY;
}

// Failed clips are always the innermost open ones, so the counter is used up before any real clip
// is popped. If A succeeds, B fails and C is refused, the count is 2; the first two ends bring it
// to 0 and the third pops A. A nonzero skip leaves everything untouched.
void DocumentView::EndClipping(int32_t skip) {
  if (skip) return;
  if (failedClips > 0) {
    --failedClips;
    return;
  }
  painter->PopClip();
  if (backgroundDeferral) backgroundDeferral->PopClip();
}

void DocumentView::GetClipRect(PixelRect* out) {
  PixelRect clip;
  painter->GetClip(&clip);
  clip.x = ClampToInt32(int64_t{clip.x} - viewOriginX);
  clip.y = ClampToInt32(int64_t{clip.y} - viewOriginY);
  ScaleRectToDoc(out, clip);
}

// Adds the translation itself, so callers pass untranslated coordinates. The parameters are 64
// bits wide so that a caller can widen a box by its pen without overflow; clamping happens only
// here.
void DocumentView::PrepareToDrawOverBox(int64_t x, int64_t y, int64_t width, int64_t height) {
  if (!backgroundDeferral || !backgroundDeferral->HasPending()) return;
  // Drawn at once, so what is queued under it goes first.
  PrepareToDrawOver(PixelRect{ClampToInt32(x + translationX), ClampToInt32(y + translationY),
                              ClampToInt32(width < 0 ? 0 : width), ClampToInt32(height < 0 ? 0 : height)});
}

void DocumentView::FillRect(const PixelRect& rect) {
  PrepareToDrawOverBox(rect.x, rect.y, rect.width, rect.height);
  painter->FillRect(MapRect(rect));
}

void DocumentView::DrawRect(const PixelRect& rect) {
  PrepareToDrawOverBox(rect.x, rect.y, rect.width, rect.height);
  // Up to 100 % the outline is one painter pixel, whatever the zoom, and is fitted first because
  // the painter adds up its edges.
  if (scaleNumerator <= scaleDenominator) {
    PixelRect r = MapRect(rect);
    if (FitOutline(&r)) painter->DrawRect(r, 1);
    return;
  }
  // Above 100 % the outline grows with the zoom.
  const int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  // These are the last column and row inside the rectangle: x = 10 and w = 5 give right = 14.
  const int32_t right = ClampToInt32(int64_t{x} + w - 1), bottom = ClampToInt32(int64_t{y} + h - 1);
  // The top and left strips stop one unit short, since the right and bottom strips fill those
  // corners. With x = 10 and w = 5 the top covers 10 to 13 and the right strip covers 14.
  FillRect(PixelRect{x, y, ClampToInt32(int64_t{w} - 1), 1});
  FillRect(PixelRect{x, y, 1, ClampToInt32(int64_t{h} - 1)});
  FillRect(PixelRect{x, bottom, w, 1});
  FillRect(PixelRect{right, y, 1, h});
}

void DocumentView::InvertRect(const PixelRect& rect) {
  PrepareToDrawOverBox(rect.x, rect.y, rect.width, rect.height);
  painter->InvertRect(MapRect(rect));
}

// The rectangle is scaled first and then moved by the view origin into painter coordinates. The
// frame width is handed over unscaled, unlike the pen width in DrawLine.
void DocumentView::InvertBorder(const PixelRect& rect, int32_t width) {
  PixelRect r;
  ScaleRectToScreen(&r, rect.x, rect.y, rect.width, rect.height);
  r.x = ClampToInt32(int64_t{r.x} + viewOriginX);
  r.y = ClampToInt32(int64_t{r.y} + viewOriginY);
  if (FitOutline(&r)) painter->InvertFrame(r, width);
}

void DocumentView::FillEllipse(const PixelRect& rect) {
  PrepareToDrawOverBox(rect.x, rect.y, rect.width, rect.height);
  painter->FillEllipse(MapRect(rect));
}

// The flush gets the raw coordinates because it adds the translation itself, while MapValues must
// be given translated ones. Adding it in both places would flush the wrong area.
void DocumentView::FillEllipseValues(int32_t x, int32_t y, int32_t width, int32_t height) {
  PrepareToDrawOverBox(x, y, width, height);
  painter->FillEllipse(
      MapValues(int64_t{x} + translationX, int64_t{y} + translationY, width, height));
}

void DocumentView::DrawEllipseValues(int32_t x, int32_t y, int32_t width, int32_t height) {
  PrepareToDrawOverBox(x, y, width, height);
  painter->DrawEllipse(
      MapValues(int64_t{x} + translationX, int64_t{y} + translationY, width, height), 1);
}

void DocumentView::DrawLine(ViewPoint from, ViewPoint to, int32_t width) {
  const int64_t pen = width < 1 ? 1 : width;
  // The box reaches a full pen width beyond both end points, whichever way the line runs. From x =
  // 10 to x = 30 with width 2 it starts at 8 and is 20 + 4 + 1 = 25 wide, so it covers 8 to 32.
  PrepareToDrawOverBox(std::min(from.x, to.x) - pen, std::min(from.y, to.y) - pen,
                       std::abs(int64_t{to.x} - from.x) + 2 * pen + 1,
                       std::abs(int64_t{to.y} - from.y) + 2 * pen + 1);
  const ViewPoint a = MapPoint(from), b = MapPoint(to);
  painter->DrawLine(PainterPoint{a.x, a.y}, PainterPoint{b.x, b.y}, ScaleLineWidth(width));
}

void DocumentView::DrawAxisLine(ViewPoint start, int32_t length, bool horizontal, int32_t width) {
  // A negative length counts as 0 for the flushed box only; FillBar still gets the scaled original
  // length.
  const int64_t pen = width < 1 ? 1 : width, along = length < 0 ? 0 : length;
  PrepareToDrawOverBox(int64_t{start.x} - pen, int64_t{start.y} - pen,
                       (horizontal ? along : 0) + 2 * pen + 1,
                       (horizontal ? 0 : along) + 2 * pen + 1);
  const ViewPoint a = MapPoint(start);
  painter->FillBar(PainterPoint{a.x, a.y}, ScaleToScreen(length), horizontal,
                   ScaleLineWidth(width));
}

void DocumentView::FillRectColored(int32_t x, int32_t y, int32_t width, int32_t height,
                                   uint32_t color) {
  if (color == VIEW_COLOR_NONE) return;
  PrepareToDrawOverBox(x, y, width, height);
  const bool invert = color == VIEW_COLOR_INVERT;
  // Inversion needs no pen colour, so ResolveColorValue never sees the invert marker.
  if (!invert)
    SetPainterColor(color == VIEW_COLOR_CURRENT ? currentColor : ResolveColorValue(color));
  const PixelRect r =
      MapValues(int64_t{x} + translationX, int64_t{y} + translationY, width, height);
  if (invert) {
    painter->InvertRect(r);
  } else {
    painter->FillRect(r);
  }
  RestorePainterColor();
}

PixelRect DocumentView::PainterVisibleArea() const {
  PixelRect clip;
  painter->GetClip(&clip);
  // A view without a size sets no limit, and the painter's clip is then used alone.
  if (viewWidth > 0 && viewHeight > 0) {
    PixelRect::Intersection(&clip, clip,
                            PixelRect{viewOriginX, viewOriginY, viewWidth, viewHeight});
  }
  return clip;
}

// Turns the visible painter pixels into document units that include the translation, so callers
// may compare them directly with the coordinates they pass to FillTranslated.
PixelRect DocumentView::VisibleTranslatedArea() const {
  const PixelRect clip = PainterVisibleArea();
  // Back into scaled document space, where the translation is already added.
  PixelRect screen{ClampToInt32(int64_t{clip.x} - viewOriginX + scaledViewX),
                   ClampToInt32(int64_t{clip.y} - viewOriginY + scaledViewY), clip.width, clip.height};
  PixelRect area;
  GetEnclosingDocRect(&area, screen);
  // A pixel or more all round, so that what is cut off maps wholly outside.
  const int64_t margin = int64_t{ScaleToDoc(2)} + 1;
  return PixelRect{ClampToInt32(area.x - margin), ClampToInt32(area.y - margin), ClampToInt32(area.width + 2 * margin),
                   ClampToInt32(area.height + 2 * margin)};
}

// The coordinates must already include the translation. The caller flushes the deferred
// backgrounds and sets the colour beforehand.
void DocumentView::FillTranslated(int64_t x, int64_t y, int64_t width, int64_t height,
                                  bool invert) {
  const PixelRect r = MapTranslated(x, y, width, height);
  if (invert) {
    painter->InvertRect(r);
  } else {
    painter->FillRect(r);
  }
}

// Draws one line of a dashed or dotted edge, one unit thick. The anchor is the edge's start before
// any mitre, the same for all its lines, so the dashes line up across the width however far each
// line is cut back.
void DocumentView::EdgeDashes(int64_t start, int64_t end, int64_t across, bool horizontal,
                              int64_t dash, int64_t gap, int64_t excess, int64_t anchor,
                              const PixelRect& visible, bool invert) {
  const int64_t period = gap + dash;
  const int64_t phase = Mod(start - anchor, period);
  // Goes back to the start of the period that holds start. With dash 6, gap 2 and anchor 0, a
  // start of 3 gives at = 0 and a first dash cut to 3..6; a start of 7 lies in the gap, so at
  // moves on to 8.
  int64_t at = start - phase;
  if (phase >= dash) at += period;
  // Dashes ending before the visible area are skipped whole; the pattern is
  // regular until the last dash, which only stretches.
  const int64_t low = horizontal ? visible.x : visible.y;
  const int64_t high = horizontal ? visible.Right() : visible.Bottom();
  if (at + dash <= low) {
    // The smallest number of periods after which a dash ends beyond low. With at = 0, dash 6,
    // period 8 and low = 100 it is 94 / 8 + 1 = 12, giving the dash 96..102. The jump also stops
    // at the dash that reaches end - excess, because that one may be stretched into view.
    const int64_t to_visible = FloorDiv(low - at - dash, period) + 1;
    const int64_t to_last = std::max<int64_t>(0, -FloorDiv(-(end - excess - at - dash), period));
    at += std::min(to_visible, to_last) * period;
  }
  const int64_t stop = std::min(end, high);
  while (at < stop) {
    int64_t dash_end = at + dash;
    // The last dash takes up the excess, or is cut short if it would pass the end.
    if (dash_end >= end - excess) dash_end = end;
    const int64_t from = std::max(at, start);
    if (from < dash_end) {
      if (horizontal) {
        FillTranslated(from, across, dash_end - from, 1, invert);
      } else {
        FillTranslated(across, from, 1, dash_end - from, invert);
      }
    }
    at = dash_end + gap;
  }
}

// Builds the edge from width lines, each one unit thick, with i = 0 on the given coordinate. A
// first edge (top or left) grows towards larger coordinates, the others towards smaller ones. The
// mitres shorten the lines as i grows, so that neighbouring edges meet on a slant.
void DocumentView::DrawBorderEdge(int32_t x, int32_t y, int32_t length, int32_t width,
                                  int32_t style, uint32_t color, bool horizontal,
                                  bool is_first_edge, int32_t start_mitre, int32_t end_mitre) {
  if (color == VIEW_COLOR_NONE || width <= 0 || length <= 0) return;
  // The edge grows either way from its line; the band on both sides is
  // flushed.
  if (horizontal) {
    PrepareToDrawOverBox(int64_t{x} - width, int64_t{y} - width,
                         int64_t{length} + 2 * int64_t{width}, 2 * int64_t{width} + 1);
  } else {
    PrepareToDrawOverBox(int64_t{x} - width, int64_t{y} - width, 2 * int64_t{width} + 1,
                         int64_t{length} + 2 * int64_t{width});
  }
  const bool invert = color == VIEW_COLOR_INVERT;
  const int64_t X = int64_t{x} + translationX, Y = int64_t{y} + translationY;
  // The gap is at least 2, so a dotted edge of width 1 has one unit on and two off.
  int64_t gap = std::max(width, 2);
  int64_t dash = 0;
  const bool default_bevel = color == VIEW_COLOR_DEFAULT_BEVEL;
  uint32_t c = color == VIEW_COLOR_CURRENT || invert || default_bevel ? currentColor
                                                                      : ResolveColorValue(color);
  uint32_t second = c;
  int64_t split = -1;
  switch (style) {
    case CSS_KW_DOTTED:
      dash = width;
      break;
    case CSS_KW_DASHED:
      dash = int64_t{3} * width;
      break;
    case CSS_KW_SOLID:
    case CSS_KW_DOUBLE:
      break;
    case CSS_KW_GROOVE:
    case CSS_KW_RIDGE:
    case CSS_KW_INSET:
    case CSS_KW_OUTSET: {
      // Inversion has no shades, so a bevelled style becomes a plain inverted band.
      if (invert) break;
      uint32_t shadow, highlight;
      if (default_bevel) {
        // The shades a page without border colours was made to show.
        shadow = 0x9A9A9A;
        highlight = 0xEEEEEE;
      } else {
        GetBevelColors(c, &shadow, &highlight);
      }
      const bool shadow_first = style == CSS_KW_INSET || style == CSS_KW_GROOVE;
      // Inset and groove start with the shadow on top and left and the highlight on bottom and
      // right; outset and ridge do the reverse.
      c = shadow_first == is_first_edge ? shadow : highlight;
      if (style == CSS_KW_GROOVE || style == CSS_KW_RIDGE) {
        second = c == highlight ? shadow : highlight;
        // The halves are counted from i = 0 on each edge. At width 5 a first edge changes colour
        // after 2 lines, an opposite edge after 3.
        split = is_first_edge ? width / 2 : (width + 1) / 2;
      }
      break;
    }
    default:
      return;
  }
  if (!invert) SetPainterColor(c);

  int64_t excess = 0;
  if (dash > 0) {
    const int64_t remainder = length % (gap + dash);
    // The edge ends on a whole dash when the remainder equals dash; otherwise nearby gaps are
    // tried. With dash 6, gap 2 and length 24 the remainder is 0, but a gap of 3 gives 24 % 9 = 6,
    // and the dashes are 0..6, 9..15 and 18..24.
    if (remainder != dash) {
      int64_t best_gap = gap, best = remainder, best_distance = std::llabs(remainder - dash);
      const int64_t steps[4] = {1, -1, 2, -2};
      for (int64_t step : steps) {
        const int64_t g = gap + step;
        if (step < 0 && g < 2) continue;
        const int64_t r = length % (g + dash);
        // Only a strictly better fit replaces the current one, so on a tie the earlier, smaller
        // change wins.
        if (std::llabs(r - dash) < best_distance) {
          best_gap = g;
          best = r;
          best_distance = std::llabs(r - dash);
        }
      }
      gap = best_gap;
      // What no gap could absorb goes to the last dash. For length 23 with dash 6 the gap stays 2
      // and the remainder is 7, so the excess is 1 and the last dash runs 16..23 instead of
      // 16..22.
      if (best > dash) excess = best - dash;
    }
  }

  // Only the lines and dashes inside the clip are drawn.
  const PixelRect visible = VisibleTranslatedArea();
  const int64_t across_low = horizontal ? visible.y : visible.x;
  const int64_t across_high = horizontal ? visible.Bottom() : visible.Right();
  const int64_t along = horizontal ? X : Y;
  const int64_t across_base = horizontal ? Y : X;
  int64_t first_line = 0, last_line = int64_t{width} - 1;
  if (is_first_edge) {
    first_line = std::max(first_line, across_low - across_base);
    last_line = std::min(last_line, across_high - 1 - across_base);
  } else {
    first_line = std::max(first_line, across_base - (across_high - 1));
    last_line = std::min(last_line, across_base - across_low);
  }
  const int64_t double_gap = width >= 3 ? width / 3 + (width % 3) / 2 : -1;
  bool switched = false;
  for (int64_t i = first_line; i <= last_line; ++i) {
    if (style == CSS_KW_DOUBLE && double_gap >= 0 && i >= double_gap &&
        i <= width - double_gap - 1) {
      i = width - double_gap - 1;
      continue;
    }
    const int64_t across = is_first_edge ? across_base + i : across_base - i;
    // The cut grows evenly with i. A mitre of 4 on width 4 cuts 0, 1, 2 and 3 units; a mitre of 2
    // cuts 0, 0, 1 and 1.
    const int64_t s = start_mitre > 0 ? (int64_t{start_mitre} * i + start_mitre - 1) / width : 0;
    const int64_t e = end_mitre > 0 ? (int64_t{end_mitre} * i + end_mitre - 1) / width : 0;
    const int64_t start = along + s, end = along + length - e;
    if (dash > 0) {
      EdgeDashes(start, end, across, horizontal, dash, gap, excess, along, visible, invert);
      continue;
    }
    // Tests for >= rather than equality because clipping can make the first drawn line lie beyond
    // the split.
    if (split >= 0 && !switched && i >= split) {
      SetPainterColor(second);
      switched = true;
    }
    if (start >= end) continue;
    const int64_t low = horizontal ? visible.x : visible.y;
    const int64_t high = horizontal ? visible.Right() : visible.Bottom();
    const int64_t from = std::max(start, low), to = std::min(end, high);
    if (from >= to) continue;
    if (horizontal) {
      FillTranslated(from, across, to - from, 1, invert);
    } else {
      FillTranslated(across, from, 1, to - from, invert);
    }
  }
  RestorePainterColor();
}

void DocumentView::DrawBorderBox(int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t style) {
  const int32_t right = ClampToInt32(int64_t{x} + width - 1), bottom = ClampToInt32(int64_t{y} + height - 1);
  // A mitre of 1 on width 1 cuts (0 + 0) / 1 = 0 units, so all four edges keep their full length
  // and overlap in the corners.
  DrawBorderEdge(x, y, width, 1, style, VIEW_COLOR_CURRENT, true, true, 1, 1);
  DrawBorderEdge(x, y, height, 1, style, VIEW_COLOR_CURRENT, false, true, 1, 1);
  DrawBorderEdge(x, bottom, width, 1, style, VIEW_COLOR_CURRENT, true, false, 1, 1);
  DrawBorderEdge(right, y, height, 1, style, VIEW_COLOR_CURRENT, false, false, 1, 1);
}

void DocumentView::DrawAltTextBox(int32_t x, int32_t y, int32_t width, int32_t height,
                                  const uni_char* text, int32_t length) {
  if (width <= 1 || height <= 1) return;
  if (text && length > 0) {
    // Clips the painter directly, without the failedClips count. A refused clip therefore leaves
    // nothing to pop, and the method returns before drawing text or frame.
    const Status status = painter->PushClip(
        MapTranslated(int64_t{x} + translationX, int64_t{y} + translationY, width, height));
    if (status != STATUS_OK) {
      RecordOutOfMemory();
      return;
    }
    if (textDrawing) {
      // This path takes untranslated coordinates, whereas the view's own method below is given
      // translated ones.
      textDrawing->DrawTextWithFallback(this, ClampToInt32(int64_t{x} + 1), y, text, length);
    } else {
      DrawTextWithFallback(ClampToInt32(int64_t{x} + 1 + translationX), ClampToInt32(int64_t{y} + translationY),
                           text, length);
    }
    painter->PopClip();
  }
  const int32_t right = ClampToInt32(int64_t{x} + width - 1), bottom = ClampToInt32(int64_t{y} + height - 1);
  // The frame comes after the clip is popped, so it lies over any text that reaches the edge.
  DrawBorderEdge(x, y, width, 1, CSS_KW_INSET, backgroundColor, true, true, 0, 0);
  DrawBorderEdge(x, y, height, 1, CSS_KW_INSET, backgroundColor, false, true, 0, 0);
  DrawBorderEdge(right, y, height, 1, CSS_KW_INSET, backgroundColor, false, false, 0, 0);
  DrawBorderEdge(x, bottom, width, 1, CSS_KW_INSET, backgroundColor, true, false, 0, 0);
}

void DocumentView::DrawHatchedRect(const PixelRect& rect) {
  if (BeginClipping(rect) != STATUS_OK) {
    // The failed begin was counted, so its end must still be called to take the count back.
    EndClipping(0);
    return;
  }
  SetPainterColor(uiDefaults ? uiDefaults->GetUiColor(UI_COLOR_HATCH) : 0);
  const PixelRect s = MapRect(rect);
  const PixelRect clip = PainterVisibleArea();
  const int64_t sx = s.x, sy = s.y, sw = s.width, sh = s.height;
  int64_t first = sx - sh;
  if (sx % 2 == 0 && sy % 2 != 0) ++first;
  int64_t stop = sx + sw + sh;
  // A line from (i + sh, sy) to (i, sy + sh) meets the clip only for i in
  // this range; the parity of the pattern is kept.
  const int64_t low = int64_t{clip.x} - sh + (int64_t{clip.y} - sy) - 1;
  const int64_t high = clip.Right() - sh + (clip.Bottom() - sy) + 1;
  // Moves on by an even amount: from first = 100 and low = 107 it goes to 106, so the same hatch
  // lines appear whatever part is visible.
  if (low > first) first += (low - first) / 2 * 2;
  stop = std::min(stop, high);
  for (int64_t i = first; i < stop; i += 2) {
    painter->DrawLine(PainterPoint{ClampToInt32(i + sh), s.y}, PainterPoint{ClampToInt32(i), ClampToInt32(sy + sh)}, 1);
  }
  EndClipping(0);
  RestorePainterColor();
}
