// The document view's scale: document units to screen pixels and back. The
// scale is numerator / denominator; products are formed in 64 bits and
// clamped back to 32 so that no coordinate wraps at any scale.
#include <cstdint>

#include "core/display/view/background_deferral.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/document_view.h"

namespace {

// Far beyond any 32-bit coordinate, and far from the 64-bit limits.
int64_t Saturate(__int128 v) {
  // Leaves room to add a 32-bit view origin and subtract a scaled position, as MapTranslated does,
  // without overflowing 64 bits.
  constexpr int64_t LIMIT = int64_t{1} << 62;
  return v > LIMIT ? LIMIT : v < -LIMIT ? -LIMIT : static_cast<int64_t>(v);
}

struct Fraction {
  int64_t numerator;
  int64_t denominator;

  bool IsOne() const { return numerator == denominator; }
  // Truncates toward zero.
  int64_t ToScreen(int64_t v) const {
    // At 3/2, 5 becomes 7 and -5 becomes -7.
    return IsOne() ? v : Saturate(static_cast<__int128>(v) * numerator / denominator);
  }
  // Rounds a non-negative value up.
  int64_t ToDoc(int64_t v) const {
    // At 3/2, 7 becomes (14 + 2) / 3 = 5, which scales back to 7. For -7 the result is -4, which
    // scales to -6 and so lies to the right; GetEnclosingDocRect corrects for this.
    return IsOne() ? v
                   : Saturate((static_cast<__int128>(v) * denominator + numerator - 1) / numerator);
  }
  // Edges are scaled, so touching rectangles touch on screen; a non-empty
  // extent never scales to 0.
  void Extent(int64_t from, int64_t size, int64_t* out_from, int64_t* out_size) const {
    *out_from = ToScreen(from);
    *out_size = ToScreen(from + size) - *out_from;
    // At 1/4, a start of 1 and a size of 2 put both edges at 0, and the size becomes 1.
    if (size != 0 && *out_size == 0) *out_size = 1;
  }
};

}  // namespace

// Euclid's method: 100 and 150 give 50, from which SetScalePercent makes 3/2. Positive arguments
// give a positive result.
int32_t GreatestCommonDivisor(int32_t a, int32_t b) {
  while (b != 0) {
    // INT32_MIN % -1 traps; its remainder is 0.
    const int32_t r = b == -1 ? 0 : a % b;
    a = b;
    b = r;
  }
  return a;
}

// Gives back exactly the percentage passed to SetScalePercent, since that stores it as a reduced
// fraction of 100.
int32_t DocumentView::GetScalePercent() const {
  return ClampToInt32(int64_t{scaleNumerator} * 100 / scaleDenominator);
}

int32_t DocumentView::ScaleToScreen(int32_t v) const {
  return ClampToInt32(Fraction{scaleNumerator, scaleDenominator}.ToScreen(v));
}

int32_t DocumentView::ScaleToDoc(int32_t v) const {
  return ClampToInt32(Fraction{scaleNumerator, scaleDenominator}.ToDoc(v));
}

void DocumentView::ScalePointToScreen(ViewPoint* out, int32_t x, int32_t y) const {
  *out = ViewPoint{ScaleToScreen(x), ScaleToScreen(y)};
}

// The coordinates come by reference and may be fields of *out itself, so *out is written only
// after all four have been read.
void DocumentView::ScaleRectToScreen(PixelRect* out, const int32_t& x, const int32_t& y,
                                     const int32_t& width, const int32_t& height) const {
  const Fraction scale{scaleNumerator, scaleDenominator};
  int64_t sx, sy, sw, sh;
  scale.Extent(x, width, &sx, &sw);
  scale.Extent(y, height, &sy, &sh);
  *out = PixelRect{ClampToInt32(sx), ClampToInt32(sy), ClampToInt32(sw), ClampToInt32(sh)};
}

// Scales width and height on their own, so the size does not depend on the position: at 3/2 a
// width of 1 is always 1, where ScaleRectToScreen gives 1 or 2. A negative height that scales to 0
// stays 0, but a negative width becomes 1.
void DocumentView::ScaleRectValuesToScreen(PixelRect* out, int32_t x, int32_t y, int32_t width,
                                           int32_t height) const {
  PixelRect r{ScaleToScreen(x), ScaleToScreen(y), ScaleToScreen(width), ScaleToScreen(height)};
  if (width != 0 && r.width == 0) r.width = 1;
  if (height > 0 && r.height == 0) r.height = 1;
  *out = r;
}

// Rounds each value up separately, so the result need not cover rect: at 3/2 a screen x of 2 gives
// 2, which is drawn at 3. GetEnclosingDocRect gives a covering area.
void DocumentView::ScaleRectToDoc(PixelRect* out, const PixelRect& rect) const {
  *out = PixelRect{ScaleToDoc(rect.x), ScaleToDoc(rect.y), ScaleToDoc(rect.width),
                   ScaleToDoc(rect.height)};
}

// At any scale but 1 the result is at least 1, even for a width of 0; at scale 1 the width is
// returned unchanged.
int32_t DocumentView::ScaleLineWidth(int32_t w) const {
  if (scaleNumerator == scaleDenominator) return w;
  const int32_t s = ScaleToScreen(w);
  return s <= 0 ? 1 : s;
}

// The search runs in 64 bits, where rounding up leaves each edge at most a
// few units short at any scale, so each loop ends within a few steps.
void DocumentView::GetEnclosingDocRect(PixelRect* out, const PixelRect& screen_rect) const {
  const Fraction scale{scaleNumerator, scaleDenominator};
  if (scale.IsOne()) {
    *out = screen_rect;
    return;
  }
  // Rounding up may start too far right, so the edge steps back until it is drawn at or before the
  // screen edge. At 3/2 a screen x of 2 starts at 2, drawn at 3, and steps to 1, drawn at 1.
  int64_t dx = scale.ToDoc(screen_rect.x);
  while (scale.ToScreen(dx) > screen_rect.x) --dx;
  int64_t dy = scale.ToDoc(screen_rect.y);
  while (scale.ToScreen(dy) > screen_rect.y) --dy;
  int64_t dw = scale.ToDoc(screen_rect.width);
  int64_t dh = scale.ToDoc(screen_rect.height);
  const int64_t right = screen_rect.Right(), bottom = screen_rect.Bottom();
  // Widens until the far edges are covered. Continuing at 3/2 with x 2 and width 3, the right edge
  // is 5; document x 1 with width 2 ends at 4, so the width grows to 3 and ends at 6.
  for (;;) {
    int64_t sx, sy, sw, sh;
    scale.Extent(dx, dw, &sx, &sw);
    scale.Extent(dy, dh, &sy, &sh);
    bool grew = false;
    if (sx + sw < right) {
      ++dw;
      grew = true;
    }
    if (sy + sh < bottom) {
      ++dh;
      grew = true;
    }
    if (!grew) break;
  }
  *out = PixelRect{ClampToInt32(dx), ClampToInt32(dy), ClampToInt32(dw), ClampToInt32(dh)};
}

// Returns the previous percentage so that a caller can restore it. Zero and negative values change
// nothing, which keeps both parts of the fraction positive.
int32_t DocumentView::SetScalePercent(int32_t percent) {
  const int32_t previous = GetScalePercent();
  if (percent <= 0) return previous;
  // Backgrounds queued at the old scale are painted at it.
  if (backgroundDeferral) backgroundDeferral->FlushAll();
  const int32_t g = GreatestCommonDivisor(100, percent);
  // Fonts are made for one scale.
  if (scaleNumerator != percent / g || scaleDenominator != 100 / g) fontSpec.changed = 1;
  scaleNumerator = percent / g;
  scaleDenominator = 100 / g;
  // The cached scaled position depends on the scale, and the mapping methods subtract it.
  UpdateScaledViewPosition();
  return previous;
}

void DocumentView::UpdateScaledViewPosition() {
  auto scaled = [this](int32_t position) {
    const double v = double(scaleNumerator) * position / double(scaleDenominator);
    // Clamped before the cast, because converting an out-of-range double to an integer is
    // undefined. The cast truncates toward zero: 5 at 3/2 gives 7.
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
  };
  scaledViewX = scaled(viewX);
  scaledViewY = scaled(viewY);
}

// Sets the position and its scaled copy together; changing viewX or viewY alone would leave the
// mapping methods on the old scroll position.
void DocumentView::SetViewPosition(int32_t x, int32_t y) {
  viewX = x;
  viewY = y;
  UpdateScaledViewPosition();
}

void DocumentView::GetViewPosition(int32_t* x, int32_t* y) const {
  *x = viewX;
  *y = viewY;
}

void DocumentView::Translate(int32_t dx, int32_t dy) {
  translationX = ClampToInt32(int64_t{translationX} + dx);
  translationY = ClampToInt32(int64_t{translationY} + dy);
}

// Turns rect into view pixels at the current scale, then sets scale 100 with no translation or
// scroll, so that state->rect maps to the same pixels as before. At 200 percent, x 10 with
// translation 2 and a scaled position of 4 gives 24 - 4 = 20. EndUnscaledPaint must follow with
// the same state.
void DocumentView::BeginUnscaledPaint(UnscaledPaintState* state, const PixelRect& rect) {
  const int32_t x = ClampToInt32(int64_t{rect.x} + translationX);
  const int32_t y = ClampToInt32(int64_t{rect.y} + translationY);
  PixelRect target;
  ScaleRectToScreen(&target, x, y, rect.width, rect.height);
  target.x = ClampToInt32(int64_t{target.x} - scaledViewX);
  target.y = ClampToInt32(int64_t{target.y} - scaledViewY);
  state->rect = target;
  state->scale = GetScalePercent();
  state->view_x = viewX;
  state->view_y = viewY;
  state->translation_x = translationX;
  state->translation_y = translationY;
  (void)SetScalePercent(100);
  // Zeroed only after SetScalePercent, which flushes queued backgrounds while the old translation
  // and position still hold.
  translationX = translationY = 0;
  viewX = viewY = 0;
  scaledViewX = scaledViewY = 0;
}

void DocumentView::EndUnscaledPaint(const UnscaledPaintState& state) {
  (void)SetScalePercent(state.scale);
  // The saved values are added to the current ones, so any translation or scroll made during the
  // unscaled paint is carried over, in document units.
  Translate(state.translation_x, state.translation_y);
  viewX = ClampToInt32(int64_t{viewX} + state.view_x);
  viewY = ClampToInt32(int64_t{viewY} + state.view_y);
  UpdateScaledViewPosition();
}

// Takes coordinates with the translation already added. At 200 percent, x 10 and width 5 with a
// view origin of 30 and viewX 4 give x 20 + 30 - 8 = 42 and width 10.
PixelRect DocumentView::MapTranslated(int64_t x, int64_t y, int64_t width, int64_t height) const {
  const Fraction scale{scaleNumerator, scaleDenominator};
  int64_t sx, sy, sw, sh;
  scale.Extent(ClampToInt32(x), ClampToInt32(width), &sx, &sw);
  scale.Extent(ClampToInt32(y), ClampToInt32(height), &sy, &sh);
  return PixelRect{ClampToInt32(sx + viewOriginX - scaledViewX), ClampToInt32(sy + viewOriginY - scaledViewY),
                   ClampToInt32(sw), ClampToInt32(sh)};
}

PixelRect DocumentView::MapRect(const PixelRect& rect) const {
  return MapTranslated(int64_t{rect.x} + translationX, int64_t{rect.y} + translationY, rect.width,
                       rect.height);
}

// Adds no translation, and scales the size apart from the position, so equal sizes stay equal on
// screen wherever they lie, unlike in MapRect.
PixelRect DocumentView::MapValues(int64_t x, int64_t y, int32_t width, int32_t height) const {
  PixelRect r;
  ScaleRectValuesToScreen(&r, ClampToInt32(x), ClampToInt32(y), width, height);
  r.x = ClampToInt32(int64_t{r.x} + viewOriginX - scaledViewX);
  r.y = ClampToInt32(int64_t{r.y} + viewOriginY - scaledViewY);
  return r;
}

// Uses the same steps as MapRect, so a point at a rectangle's top left lands on the mapped
// rectangle's top left.
ViewPoint DocumentView::MapPoint(ViewPoint point) const {
  ViewPoint s;
  ScalePointToScreen(&s, ClampToInt32(int64_t{point.x} + translationX),
                     ClampToInt32(int64_t{point.y} + translationY));
  return ViewPoint{ClampToInt32(int64_t{s.x} + viewOriginX - scaledViewX),
                   ClampToInt32(int64_t{s.y} + viewOriginY - scaledViewY)};
}
