/*
 * Keeps the rectangle of the document that is shown on screen, and moves and zooms it without
 * waiting for the core to lay out or paint again. That rectangle is in document units; scale_
 * (16.16 fixed point) follows from its width, and the offsets are its distance from the core's own
 * scroll position. Zooms and scrolls set a target through AnimateTo, and repeated Tick calls carry
 * the shown rectangle there. Align and ZoomCore ask the core to follow, and its answer comes back
 * through SetLayout, which works out the offsets again. Shared state is guarded by the host's
 * lock, counted so that methods can nest.
 */
#include "platforms/winmob/port/views/win_port_view.h"

#include <wince/kernel.h>

#include <algorithm>
#include <climits>

#include "core/graphics/raster/painter_view.h"
#include "core/port/compositor_view.h"
#include "core/port/port_window.h"

namespace {

// The value 1.0 in 16.16 fixed point: a scale of 32768 shows the document at 50 percent, 131072 at
// 200.
constexpr int32_t ONE = 65536;
// An alignment mode that leaves its axis alone.
constexpr int32_t ALIGN_NONE = 6;

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Products of shifted coordinates and scales exceed 64 bits at the extremes.
int32_t Saturate128(__int128 v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

int32_t FixedMul16(int64_t a, int64_t b) {
  return Saturate128((static_cast<__int128>(a) * b) >> 16);
}

// (a × 65536) / b toward zero; 0 for a of 0 and, refused, for b of 0.
int32_t FixedDiv16(int64_t a, int64_t b) {
  if (a == 0 || b == 0) return 0;
  return Saturate128(static_cast<__int128>(a) * ONE / b);
}

// Multiplies instead of shifting left, so negative coordinates are well defined too.
int64_t Shift(int64_t v) { return v * ONE; }

// The added 1 makes up for the truncation in ToScale. 110 percent becomes 72089, and 72090 * 100
// >> 16 gives 110 again, where 72089 would give 109.
int32_t Pct(int32_t scale) { return Saturate(((int64_t{scale} + 1) * 100) >> 16); }

int32_t ToScale(int64_t percent) { return Saturate(percent * ONE / 100); }

// The value at time e of d on the way from a to b. Adding d / 2 rounds rising values to the
// nearest: from 0 to 100 at 200 of 300 gives 67, not 66. d must not be 0; Tick gets here only
// while elapsed is below the duration, so d is at least 1.
int32_t Interpolate(int64_t a, int64_t b, int64_t e, int64_t d) {
  return Saturate(a + ((b - a) * e + d / 2) / d);
}

}  // namespace

// out is null after every failure, as it is filled only once Init has succeeded. An installed host
// is a precondition.
Status PortView::Create(Own<PortView>* out, PortWindow* window) {
  *out = nullptr;
  PortViewHost* host = PortViewHost::Installed();
  if (host == nullptr) return STATUS_ERROR;
  Own<WinPortView> view = MakeOwn<WinPortView>(host);
  if (view == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(view->Init(window));
  *out = std::move(view);
  return STATUS_OK;
}

// Only the outermost Locked takes the host's lock; nested ones just count. Public methods can
// therefore call each other with the lock held, as ZoomToggle does with ZoomOut.
WinPortView::Locked::Locked(WinPortView* view) : view_(view) {
  if (view_->lock_depth_++ == 0) view_->host_->Lock();
}

WinPortView::Locked::~Locked() {
  if (--view_->lock_depth_ == 0) view_->host_->Unlock();
}

Status WinPortView::Init(PortWindow* window) {
  if (window == nullptr) return STATUS_ERROR;
  window_ = window;
  offset_x_ = offset_y_ = 0;
  document_width_ = document_height_ = 0;
  core_scroll_x_ = core_scroll_y_ = 0;
  // 0 means that no minimum was set, and EffectiveMin then falls back to the screen's.
  min_scale_ = 0;
  core_percent_ = Saturate((int64_t{Screen().minScale} * 100) >> 16);
  max_scale_ = Screen().maxScale;
  scale_ = 100;
  if (PainterView* view = window->GetView()) {
    CompositorView::SetRect(view, PixelRect{0, 0, Screen().bufferWidth, Screen().bufferHeight},
                            true);
  }
  changed_ = true;
  return STATUS_OK;
}

int32_t WinPortView::EffectiveMin() const {
  return min_scale_ != 0 ? min_scale_ : Screen().minScale;
}
int32_t WinPortView::EffectiveMax() const {
  return max_scale_ != 0 ? max_scale_ : Screen().maxScale;
}

// The part of the core's bitmap to show, in core pixels: document units times core_percent_ / 100,
// measured from the core's scroll position.
int32_t WinPortView::GetSourceRect(PixelRect* out) {
  Locked lock(this);
  const int64_t p = core_percent_;
  const PixelRect& d = Screen().display;
  const int32_t x = Saturate(p * offset_x_ / 100);
  const int32_t y = Saturate(p * offset_y_ / 100);
  // The core has painted at the very zoom that is shown, so the size is exactly the display's.
  // Deriving it through the divisions below could lose a pixel to rounding and force a needless
  // stretch.
  if (mode_ < 3 && p == Pct(scale_)) {
    *out = PixelRect{x, y, d.width, d.height};
    return 0;
  }
  // The document width that the display covers at scale_: 240 pixels at 32768 give 480. With the
  // core at 100 percent, 480 core pixels are then shrunk onto 240.
  const int64_t w = FixedDiv16(Shift(d.width), scale_) >> 16;
  const int64_t h = FixedDiv16(Shift(d.height), scale_) >> 16;
  *out = PixelRect{x, y, Saturate(p * w / 100), Saturate(p * h / 100)};
  return 0;
}

// As GetSourceRect, but relative to the window's position. On -1 out still holds the rectangle
// without that shift.
int32_t WinPortView::GetSourceRectInWindow(PixelRect* out) {
  GetSourceRect(out);
  int32_t wx, wy;
  if (!host_->GetWindowPosition(window_, &wx, &wy)) return -1;
  out->x = Saturate(int64_t{out->x} - wx);
  out->y = Saturate(int64_t{out->y} - wy);
  return 0;
}

int32_t WinPortView::GetSourceRectZeroed(PixelRect* out) {
  *out = PixelRect{};
  return GetSourceRect(out);
}

int32_t WinPortView::GetSourceRectInWindowZeroed(PixelRect* out) {
  *out = PixelRect{};
  return GetSourceRectInWindow(out);
}

// Derives the size from scale_ in every case, without the shortcut GetSourceRect takes when the
// core's zoom matches.
void WinPortView::GetSourceRectScaled(PixelRect* out) {
  const int64_t p = core_percent_;
  const PixelRect& d = Screen().display;
  const int64_t w = FixedDiv16(Shift(d.width), scale_) >> 16;
  const int64_t h = FixedDiv16(Shift(d.height), scale_) >> 16;
  *out = PixelRect{Saturate(p * offset_x_ / 100), Saturate(p * offset_y_ / 100),
                   Saturate(p * w / 100), Saturate(p * h / 100)};
}

void WinPortView::GetVisibleOrigin(int32_t* x, int32_t* y) {
  *x = visible_.x;
  *y = visible_.y;
}

// The scale at which width document units fill the display: 480 units on 240 pixels give 32768.
// The lower limit holds in both modes, the upper one only with clamp_upwards. A width of 0 or less
// keeps the current scale.
int32_t WinPortView::ScaleForWidth(int32_t width, bool clamp_upwards) {
  if (width <= 0) return scale_;
  int32_t lower = EffectiveMin();
  int32_t upper = EffectiveMax();
  if (clamp_upwards) {
    lower = std::max(lower, Screen().zoomOutScale);
    // A scale already beyond the limit raises it, so fitting a narrow rectangle doesn't pull the
    // view back below what is shown now.
    upper = std::max(upper, scale_);
  }
  int32_t s = FixedDiv16(Shift(Screen().display.width), Shift(width));
  if (clamp_upwards && s >= upper && upper >= lower) s = upper;
  return std::max(s, lower);
}

// The limit at 0 is applied last, so a rectangle larger than the document starts at 0. With a
// document 800 wide, a width of 240 at 700 moves to 560; with one 200 wide it would be -40 and
// becomes 0.
void WinPortView::MoveInsideDocument(PixelRect* r) const {
  r->x =
      Saturate(std::max<int64_t>(std::min<int64_t>(r->x, int64_t{document_width_} - r->width), 0));
  r->y = Saturate(
      std::max<int64_t>(std::min<int64_t>(r->y, int64_t{document_height_} - r->height), 0));
}

// Resizes r about its centre to what the display shows at scale. For x 100 and width 100 with 240
// shown, x moves back by 70 to 30.
PixelRect WinPortView::CenterAtScale(PixelRect r, int32_t scale, bool keep_focus_top) {
  if (scale <= 0) return r;
  const int64_t w = FixedDiv16(Shift(Screen().display.width), scale) >> 16;
  const int64_t h = FixedDiv16(Shift(Screen().display.height), scale) >> 16;
  r.x = Saturate(r.x - ((w - r.width + 1) >> 1));
  r.y = Saturate(r.y - ((h - r.height + 1) >> 1));
  r.width = Saturate(w);
  r.height = Saturate(h);
  MoveInsideDocument(&r);
  // A focus taller than the screen would have its start cut off by centring, so its top is shown
  // instead. This has to follow the clamping, which could move y again.
  if (keep_focus_top && h < focus_.height) r.y = focus_.y;
  return r;
}

// The one place where visible_, scale_ and the offsets change together after Init. Callers hold
// the lock, so that a reader under it can't see a new scale with old offsets. Only the width sets
// the scale; the height is taken as given.
int32_t WinPortView::SetVisibleRect(const PixelRect& rect) {
  if (rect.width <= 0) return scale_;
  scale_ = FixedDiv16(Shift(Screen().display.width), Shift(rect.width));
  PixelRect r = rect;
  // In higher modes the rectangle may pass the document's edges. Elsewhere the start edge is
  // tested last and wins when the document is smaller than the rectangle.
  if (mode_ <= 3) {
    if (r.Right() > document_width_) r.x = Saturate(int64_t{document_width_} - r.width);
    if (r.x < 0) r.x = 0;
    if (r.Bottom() > document_height_) r.y = Saturate(int64_t{document_height_} - r.height);
    if (r.y < 0) r.y = 0;
  }
  visible_ = r;
  offset_x_ = Saturate(int64_t{r.x} - core_scroll_x_);
  offset_y_ = Saturate(int64_t{r.y} - core_scroll_y_);
  return scale_;
}

void WinPortView::FitWidth() {
  // Aligns the core for the scale being fitted, not for the zoom it has now, hence Pct(s) below.
  const int32_t s = ScaleForWidth(Screen().layoutWidth, false);
  const PixelRect r = CenterAtScale(PixelRect{}, s, true);
  Align(r, 2, 4, Pct(s), false);
  Locked lock(this);
  SetVisibleRect(r);
}

// Starts a move from what is shown now to rect. Nothing is shown at the target yet, even for a
// duration of 0: the next Tick finds the time used up and ends the animation. target_ and
// target_scale_ stay set afterwards, and later zooms and scrolls build on them.
int32_t WinPortView::AnimateTo(const PixelRect& rect, int32_t duration_ms) {
  if (rect.width < 1) return 0;
  start_ = visible_;
  target_ = rect;
  target_scale_ = FixedDiv16(Shift(Screen().display.width), Shift(rect.width));
  host_->GetTickTime(&start_seconds_, &start_milliseconds_);
  duration_ = std::max(duration_ms, 0);
  animating_ = true;
  BeginAnimation();
  return duration_ms;
}

// The second call acts on whichever thread runs this method, so the start and end of an animation
// need to run on the same thread for its priority to be put back.
void WinPortView::SetPriorities(int32_t core, int32_t caller) {
  if (void* thread = host_->GetCoreThread()) wince::SetThreadPriority(thread, core);
  wince::SetThreadPriority(wince::GetCurrentThread(), caller);
}

void WinPortView::BeginAnimation() {
  if (target_.width == 0) return;
  const int32_t previous = mode_;
  // A narrower rectangle means a larger scale. Equal widths, as in a plain scroll, count as
  // zooming in.
  mode_ = start_.width >= target_.width ? MODE_ZOOMING_IN : MODE_ZOOMING_OUT;
  // Starting again from a mode above 3 doesn't repeat the freeze and the priority change.
  if (previous <= 3) {
    window_->NotifyNativeFreeze(1);
    SetPriorities(4, 3);
  }
  // An immediate zoom tells the core its final zoom and position now, so its layout can proceed
  // during the animation. Otherwise EndAnimation does it.
  if (immediate_) {
    const int32_t p = Pct(target_scale_);
    ZoomCore(p);
    Align(target_, 0, 0, p, false);
  }
}

void WinPortView::EndAnimation(const PixelRect& rect) {
  if (rect.width < 1) return;
  {
    Locked lock(this);
    // The resting mode comes from the scale reached, compared with the screen's limits and not
    // with those set for the page.
    if (target_scale_ >= Screen().maxScale) {
      mode_ = MODE_MAXIMUM;
    } else {
      mode_ = target_scale_ > Screen().minScale ? MODE_BETWEEN : MODE_MINIMUM;
    }
    if (!immediate_) {
      const int32_t p = Pct(target_scale_);
      ZoomCore(p);
      Align(rect, 0, 0, p, false);
    }
    // An immediate zoom waits for the core's layout to show the target;
    // until then what is shown is at least kept inside the document.
    SetVisibleRect(duration_ == 0 && apply_target_ ? visible_ : rect);
  }
  SetPriorities(3, 2);
  window_->NotifyNativeFreeze(0);
}

// Advances a running animation and tells whether anything changed since the last call. Reading the
// flag clears it, so a second caller would miss changes.
bool WinPortView::Tick() {
  if (animating_) {
    changed_ = true;
    uint32_t seconds, milliseconds;
    host_->GetTickTime(&seconds, &milliseconds);
    // Unsigned arithmetic lets the milliseconds go below the start's: from 10 s 900 to 11 s 100 is
    // 1000 + 100 - 900 = 200.
    const uint32_t elapsed =
        (seconds - start_seconds_) * 1000u + milliseconds - start_milliseconds_;
    if (elapsed >= static_cast<uint32_t>(duration_)) {
      animating_ = false;
      start_seconds_ = start_milliseconds_ = 0;
      EndAnimation(target_);
    } else {
      const int64_t e = elapsed, d = duration_;
      // The centre and the size are interpolated separately, and the corner is derived from them,
      // so the view grows or shrinks around a centre that moves evenly. SetVisibleRect takes the
      // scale from the width.
      const int32_t cx = Interpolate(int64_t{start_.x} + start_.width / 2,
                                     int64_t{target_.x} + target_.width / 2, e, d);
      const int32_t cy = Interpolate(int64_t{start_.y} + start_.height / 2,
                                     int64_t{target_.y} + target_.height / 2, e, d);
      const int32_t w = Interpolate(start_.width, target_.width, e, d);
      const int32_t h = Interpolate(start_.height, target_.height, e, d);
      Locked lock(this);
      SetVisibleRect(PixelRect{Saturate(int64_t{cx} - w / 2), Saturate(int64_t{cy} - h / 2), w, h});
    }
  }
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

void WinPortView::BeginPan() {
  window_->NotifyNativeFreeze(1);
  pan_active_ = true;
  remainder_x_ = remainder_y_ = 0;
  last_dx_ = last_dy_ = 0;
}

void WinPortView::EndPan() {
  if (!pan_active_) return;
  pan_active_ = false;
  // With a core request still unanswered, the core's position is about to change, so no further
  // one is sent.
  if (!user_scrolled_) {
    int32_t vertical = 0;
    // A positive dy moves the view towards the document's top. Mode 3 lines up the bottom edges,
    // which puts the core's spare area above, where the next pan is likely to go; mode 2 does the
    // reverse.
    if (last_dy_ >= 1) {
      vertical = 3;
    } else if (last_dy_ < 0) {
      vertical = 2;
    } else if (last_dx_ == 0) {
      vertical = ALIGN_NONE;
    }
    Align(visible_, vertical, 0, core_percent_, false);
  }
  window_->NotifyNativeFreeze(0);
}

// Moves the view against the drag, given in screen pixels. Returns 1 if it moved and 0 if it
// didn't, for instance at the document's edge.
int32_t WinPortView::PanBy(int32_t dx, int32_t dy) {
  if (scale_ <= 0) return 0;
  if (!pan_active_) BeginPan();
  last_dx_ = dx;
  last_dy_ = dy;
  // The whole part rounds toward minus infinity; the remainder stays 0 to 65535.
  const int64_t ux = int64_t{FixedDiv16(Shift(dx), scale_)} + remainder_x_;
  const int64_t uy = int64_t{FixedDiv16(Shift(dy), scale_)} + remainder_y_;
  // Carries the fraction so that slow pans lose nothing. At 200 percent a drag of 3 is 1.5 units:
  // 1 is applied and 32768 kept, and the next drag of 3 then gives 2.
  remainder_x_ = static_cast<int32_t>(ux & 0xFFFF);
  remainder_y_ = static_cast<int32_t>(uy & 0xFFFF);
  const int64_t wx = ux >> 16, wy = uy >> 16;
  PixelRect before, visible, core;
  {
    Locked lock(this);
    before = visible_;
    SetVisibleRect(PixelRect{Saturate(visible_.x - wx), Saturate(visible_.y - wy), visible_.width,
                             visible_.height});
    // The animation ends at target_, so the pan has to move that as well or it would be undone
    // there.
    if (mode_ == MODE_ZOOMING_IN || mode_ == MODE_ZOOMING_OUT) {
      target_.x = Saturate(target_.x - wx);
      target_.y = Saturate(target_.y - wy);
    }
    visible = visible_;
    GetCoreRect(&core);
  }
  moved_ = visible.x != before.x || visible.y != before.y;
  if (!moved_) return 0;
  changed_ = true;
  if (!user_scrolled_) ScrollCoreAtEdges(visible, core, false, false);
  return 1;
}

// Places the core's rectangle, sized for percent, against t and scrolls the core there. Mode 0
// centres it, 1 moves it just far enough to cover t, 2 and 4 line up the starts, 3 and 5 the ends,
// and others leave the axis alone.
void WinPortView::Align(const PixelRect& t, int32_t vertical, int32_t horizontal, int32_t percent,
                        bool no_clamp) {
  PixelRect v;
  GetCoreRectAtPercent(&v, percent);
  // Centring is meant for both axes at once. When only one asks for it, that axis gets the
  // smallest move instead, so a vertical scroll doesn't shift the core sideways without need.
  if ((vertical == 0) != (horizontal == 0)) {
    if (vertical == 0) vertical = 1;
    if (horizontal == 0) horizontal = 1;
  }
  last_vertical_ = vertical;
  last_horizontal_ = horizontal;
  auto place = [](int32_t mode, int64_t pos, int64_t len, int64_t start, int64_t tlen) {
    switch (mode) {
      case 0:
        // A core 480 long around 240 shown units at 500 starts at 500 - 120 = 380, with 120 spare
        // on each side.
        return start + ((tlen - len) >> 1);
      case 1:
        if (pos + len < start + tlen) pos = start + tlen - len;
        // Tested second, so the start of t stays covered even if the core's rectangle is shorter
        // than t.
        if (pos > start) pos = start;
        return pos;
      case 2:
      case 4:
        return start;
      case 3:
      case 5:
        return start + tlen - len;
      default:
        return pos;
    }
  };
  v.y = Saturate(place(vertical, v.y, v.height, t.y, t.height));
  v.x = Saturate(place(horizontal, v.x, v.width, t.x, t.width));
  if (!no_clamp) MoveInsideDocument(&v);
  // Spares the core a request for the position it already has.
  if (v.x < 0 || v.x != core_scroll_x_ || v.y < 0 || v.y != core_scroll_y_) ScrollCore(v.x, v.y);
}

// Decides from the last pan direction whether the core's spare area lies behind the movement, and
// if so moves it ahead. a is the shown rectangle, c the core's, both in document units.
void WinPortView::ScrollCoreAtEdges(const PixelRect& a, const PixelRect& c, bool no_clamp,
                                    bool force) {
  // 100 screen pixels in document units, 200 at half scale; the horizontal margin is half that.
  const int64_t mv = FixedDiv16(Shift(100), scale_) >> 16;
  const int64_t mh = FixedDiv16(Shift(50), scale_) >> 16;
  auto mode = [](int64_t a_pos, int64_t a_len, int64_t c_pos, int64_t c_len, int64_t margin,
                 int64_t last, int64_t extent, int32_t to_end, int32_t to_start) {
    // Panning towards the start while the core reaches past the shown end: that surplus is of no
    // use there. Nothing is done near the document's start when the core is already at it.
    if (a_pos + a_len < c_pos + c_len && !(margin >= a_pos && c_pos < 1) && last >= 1)
      return to_end;
    if (c_pos < a_pos && (a_pos + a_len - margin < extent || c_pos + c_len < extent) && last < 0)
      return to_start;
    return 0;
  };
  const int32_t vertical = mode(a.y, a.height, c.y, c.height, mv, last_dy_, document_height_, 3, 2);
  const int32_t horizontal = mode(a.x, a.width, c.x, c.width, mh, last_dx_, document_width_, 5, 4);
  if (!force && vertical == 0 && horizontal == 0) return;
  Align(a, vertical, horizontal, core_percent_, no_clamp);
  Locked lock(this);
  SetVisibleRect(a);
}

void WinPortView::SetFocusRects(const PixelRect& rect, const PixelRect& full_rect) {
  const int32_t readable = Screen().fitToScreen ? GetReadableWidth(0) : 0;
  Locked lock(this);
  // focus_ takes full_rect when that has a width, and full_focus_ keeps rect, which ZoomIn falls
  // back on when fitting focus_ would give too small a scale.
  focus_ = full_rect.width != 0 ? full_rect : rect;
  full_focus_ = rect;
  if (Screen().fitToScreen) {
    focus_.width = std::min(focus_.width, readable);
    full_focus_.width = std::min(full_focus_.width, readable);
  }
}

void WinPortView::ResetZoomLimits() {
  Locked lock(this);
  user_zoom_allowed_ = true;
  viewport_locked_ = false;
  viewport_ready_ = false;
  document_ready_ = false;
}

// Decides whose zoom settings count. A locked viewport takes only those with from_host 0, a ready
// document only the host's, and before either of these both are accepted.
bool WinPortView::Gate(int32_t from_host) const {
  if (viewport_locked_) return from_host == 0;
  if (document_ready_) return from_host != 0;
  return true;
}

void WinPortView::SetUserZoomable(int32_t value, int32_t from_host) {
  if (Gate(from_host)) user_zoom_allowed_ = value != 0;
}

// The default zoom needs both the document and the viewport. Whichever of the two calls comes
// second starts it, so their order doesn't matter.
void WinPortView::SetDocumentReady() {
  document_ready_ = true;
  if (viewport_ready_ && !viewport_locked_) ZoomToPercent(0, 0);
}

void WinPortView::SetViewportReady() {
  viewport_ready_ = true;
  if (document_ready_ && !viewport_locked_) ZoomToPercent(0, 0);
}

// rect is in core pixels from the core's scroll position. At 50 percent with the core at 300, an x
// of 120 is document position 120 * 100 / 50 + 300 = 540.
void WinPortView::ScrollIntoView(const PixelRect& rect) {
  const int64_t p = core_percent_;
  const int32_t shown_percent = Pct(scale_);
  const PixelRect& d = Screen().display;
  if (p <= 0 || shown_percent <= 0 || d.width <= 0) return;
  PixelRect r;
  {
    Locked lock(this);
    const int64_t x = int64_t{rect.x} * 100 / p + core_scroll_x_;
    const int64_t y = int64_t{rect.y} * 100 / p + core_scroll_y_;
    const int64_t w = int64_t{rect.width} * 100 / p;
    const int64_t h = int64_t{rect.height} * 100 / p;
    const int64_t t = static_cast<int64_t>(static_cast<float>(d.width) /
                                           (static_cast<float>(shown_percent) * 0.01f));
    const int64_t th = int64_t{d.height} * t / d.width;
    r = PixelRect{visible_.x, visible_.y, Saturate(t), Saturate(th)};
    if (!apply_target_ && mode_ < 3) {
      target_.width = r.width;
      target_.height = r.height;
    }
    auto reveal = [](int32_t* pos, int64_t len, int64_t start, int64_t size) {
      if (size == 0) return;
      // The end is brought in first and the start second, so a rectangle too large for the view
      // shows its start. An axis of size 0 is left alone.
      if (start + size > *pos + len) *pos = Saturate(start + size - len);
      if (start < *pos) *pos = Saturate(start);
    };
    reveal(&r.x, r.width, x, w);
    reveal(&r.y, r.height, y, h);
    SetVisibleRect(r);
  }
  // Done after the lock's scope has closed; r is a local copy.
  Align(r, 0, 0, core_percent_, false);
}

// Reports where a running zoom is heading, not the scale of the moment.
int32_t WinPortView::GetZoomPercent() {
  return Saturate((int64_t{target_scale_ != 0 ? target_scale_ : scale_} * 100) >> 16);
}

int32_t WinPortView::GetMinZoomPercent() { return Saturate((int64_t{EffectiveMin()} * 100) >> 16); }

void WinPortView::ScreenToCorePoint(int32_t* x, int32_t* y) {
  if (scale_ <= 0) return;
  const int64_t p = core_percent_;
  *x = Saturate(p * (int64_t{offset_x_} + (FixedDiv16(Shift(*x), scale_) >> 16)) / 100);
  *y = Saturate(p * (int64_t{offset_y_} + (FixedDiv16(Shift(*y), scale_) >> 16)) / 100);
}

void WinPortView::ScreenToDocumentPoint(int32_t* x, int32_t* y) {
  if (scale_ <= 0) return;
  Locked lock(this);
  *x = Saturate(int64_t{visible_.x} + (FixedDiv16(Shift(*x), scale_) >> 16));
  *y = Saturate(int64_t{visible_.y} + (FixedDiv16(Shift(*y), scale_) >> 16));
}

// With step 0 zooms to the focus rectangle around anchor_y, otherwise by a tenth about the centre
// of the view. Returns 1 without a focus width to work with, 0 once the animation is set up.
int32_t WinPortView::ZoomIn(int32_t, int32_t anchor_y, int32_t step, bool animate) {
  Locked lock(this);
  const PixelRect& d = Screen().display;
  immediate_ = step == 0;
  if (step != 0) {
    // Steps build on the target, so quick repeated calls add up instead of starting from a
    // half-finished animation.
    const int64_t s = target_scale_ != 0 ? target_scale_ : scale_;
    const int64_t grown = static_cast<int64_t>(static_cast<double>(s) * 1.1);
    const int32_t w = Saturate(FixedDiv16(Shift(d.width), grown) >> 16);
    focus_.width = w;
    focus_.x = Saturate(visible_.x + ((int64_t{visible_.width} - w) >> 1));
    focus_.y = Saturate(visible_.y + ((int64_t{visible_.height} - focus_.height) >> 1));
  } else {
    const int32_t fit = focus_.width > 0 ? FixedDiv16(Shift(d.width), Shift(focus_.width)) : 0;
    if (fit < Screen().zoomOutScale && full_focus_.width != 0) focus_ = full_focus_;
    focus_.y = Saturate(int64_t{anchor_y} - focus_.height / 2);
  }
  if (focus_.width == 0) return 1;
  // Fitting the focus leaves a margin: a width of 100 is fitted as 105.
  const int32_t w = Saturate(static_cast<int64_t>(focus_.width / (step != 0 ? 1.0 : 0.95)));
  const int32_t s = ScaleForWidth(w, step == 0);
  AnimateTo(CenterAtScale(focus_, s, true), animate ? 300 : 0);
  return 0;
}

int32_t WinPortView::ZoomOut(int32_t step, bool animate) {
  Locked lock(this);
  immediate_ = step == 0;
  if (focus_.width == 0) return 1;
  const PixelRect& d = Screen().display;
  int32_t width = Screen().layoutWidth;
  if (step != 0) {
    const int64_t s = target_scale_ != 0 ? target_scale_ : scale_;
    const int64_t h = static_cast<int64_t>(static_cast<double>(s) * 0.9);
    // From scale 65536 the step gives 58982, at which a 240 pixel display shows 266 units.
    width = h < 1 ? 1 : Saturate(FixedDiv16(Shift(d.width), h) >> 16);
  }
  const int32_t e = ScaleForWidth(width, false);
  if (e <= 0) return 1;
  PixelRect r{visible_.x, visible_.y, Saturate(FixedDiv16(Shift(d.width), e) >> 16),
              Saturate(FixedDiv16(Shift(d.height), e) >> 16)};
  // Only a real zoom out is centred on the present view; if the limits leave no smaller scale, the
  // corner stays where it is.
  if (e < scale_) {
    r.x = Saturate(r.x - ((int64_t{r.width} - visible_.width + 1) >> 1));
    r.y = Saturate(r.y - ((int64_t{r.height} - visible_.height + 1) >> 1));
  }
  MoveInsideDocument(&r);
  AnimateTo(r, animate ? 300 : 0);
  return 0;
}

void WinPortView::ZoomToggle(int32_t ignored, int32_t anchor_y, bool animate) {
  Locked lock(this);
  const bool wide = scale_ >= Screen().zoomOutScale && scale_ >= min_scale_;
  if (wide && (mode_ == 1 || mode_ == 2 || mode_ == 4)) {
    ZoomOut(0, animate);
  } else {
    ZoomIn(ignored, anchor_y, 0, animate);
  }
}

int32_t WinPortView::GetVisibleOriginIfIdle(int32_t* x, int32_t* y) {
  // busy_ is set while a request to the core is under way. The outputs are then left untouched.
  if (busy_) return 0;
  Locked lock(this);
  GetVisibleOrigin(x, y);
  return 1;
}

int32_t WinPortView::ScrollTo(int32_t x, int32_t y, int32_t duration_ms) {
  if (busy_) return 0;
  Locked lock(this);
  // Keeps the size of the last target, so scrolling during a zoom doesn't stop it at a size in
  // between.
  PixelRect r = target_.width != 0 && target_.height != 0 ? target_ : visible_;
  r.x = x;
  r.y = y;
  AnimateTo(r, duration_ms);
  return 1;
}

// A percent of 0 selects the default scale. The result is raised to both minimums, while no
// maximum is applied here.
int32_t WinPortView::ZoomToPercent(int32_t percent, int32_t duration_ms) {
  Locked lock(this);
  int32_t s = percent != 0 ? ToScale(percent) : default_scale_;
  s = std::max(s, Screen().minScale);
  s = std::max(s, min_scale_);
  // Without an animation, the target is shown only when SetLayout brings the core's new layout;
  // until then EndAnimation keeps the old view.
  apply_target_ = duration_ms == 0;
  const bool use_target = target_.width != 0 && (apply_target_ || mode_ >= 3);
  AnimateTo(CenterAtScale(use_target ? target_ : visible_, s, false), duration_ms);
  return 1;
}

int32_t WinPortView::ScrollCore(int32_t x, int32_t y) {
  const bool was_busy = busy_;
  busy_ = true;
  // Stays set after this call until SetLayout reports back, and holds off further scrolling from
  // pans.
  user_scrolled_ = true;
  // The embedding layer posts to the core thread; the lock is not held over it.
  const int32_t depth = lock_depth_;
  // One Unlock is enough at any depth, because nested Locked objects never took the lock again.
  if (depth > 0) host_->Unlock();
  const int32_t result = host_->ScrollCore(window_, x, y);
  if (depth > 0) host_->Lock();
  busy_ = was_busy;
  return result;
}

// Follows the same pattern as ScrollCore: the previous busy_ is restored, so a nested request
// doesn't clear the outer one's.
int32_t WinPortView::ZoomCore(int32_t percent) {
  const bool was_busy = busy_;
  busy_ = true;
  user_scrolled_ = true;
  const int32_t depth = lock_depth_;
  if (depth > 0) host_->Unlock();
  const int32_t result = host_->ZoomCore(window_, percent);
  if (depth > 0) host_->Lock();
  busy_ = was_busy;
  return result;
}

// Takes in the core's report of its position, zoom and document size. The result also covers
// changes made earlier that Tick hasn't reported yet.
bool WinPortView::SetLayout(int32_t scroll_x, int32_t scroll_y, int32_t zoom_percent,
                            int32_t document_width, int32_t document_height) {
  user_scrolled_ = false;
  bool changed = false;
  PixelRect r;
  {
    Locked lock(this);
    if (scroll_x != core_scroll_x_ || scroll_y != core_scroll_y_ || zoom_percent != core_percent_ ||
        document_width != document_width_ || document_height != document_height_) {
      // A target never set (an immediate zoom that could not start) leaves
      // the shown rectangle to be clamped to the new document.
      r = apply_target_ && target_.width > 0 ? target_ : visible_;
      apply_target_ = false;
      core_scroll_x_ = scroll_x;
      core_scroll_y_ = scroll_y;
      core_percent_ = zoom_percent;
      document_width_ = document_width;
      document_height_ = document_height;
      // Recomputes the offsets against the new scroll position, so the picture stays put: with 500
      // shown and the core moving from 300 to 400, the offset goes from 200 to 100.
      SetVisibleRect(r);
      r = visible_;
      changed_ = true;
      changed = true;
    }
  }
  if (changed) {
    PixelRect core;
    GetCoreRectAtPercent(&core, zoom_percent);
    // The core may still be badly placed for the last pan; this can send it a new request, now
    // that the previous one is answered.
    ScrollCoreAtEdges(r, core, false, false);
  }
  return changed_;
}

// Core scroll plus offset is the shown origin, so a point 100 units to its right lands at pixel 50
// at half scale.
PixelRect WinPortView::ToScreen(const PixelRect& r) const {
  return PixelRect{FixedMul16(Shift(int64_t{r.x} - core_scroll_x_ - offset_x_), scale_) >> 16,
                   FixedMul16(Shift(int64_t{r.y} - core_scroll_y_ - offset_y_), scale_) >> 16,
                   FixedMul16(Shift(r.width), scale_) >> 16,
                   FixedMul16(Shift(r.height), scale_) >> 16};
}

void WinPortView::GetFocusRectsOnScreen(PixelRect* focus, PixelRect* fitted) {
  Locked lock(this);
  *focus = ToScreen(focus_);
  PixelRect inside;
  PixelRect::Intersection(&inside, focus_, visible_);
  *fitted = ToScreen(CenterAtScale(inside, ScaleForWidth(focus_.width, false), true));
}

void WinPortView::SetMinZoom(int32_t percent, int32_t from_host) {
  if (!Gate(from_host)) return;
  int64_t v = percent;
  // With user zoom off and no minimum given, 1000 percent stands in and is then cut to the
  // screen's largest scale.
  if (!user_zoom_allowed_ && v == 0) v = 1000;
  // Rounds down to whole tens, 75 to 70. A 0 stays 0 and brings back the screen's minimum.
  v = v / 10 * 10;
  min_scale_ = ToScale(v);
  if (v > 999 && min_scale_ > Screen().maxScale) min_scale_ = Screen().maxScale;
}

void WinPortView::SetMaxZoom(int32_t value, int32_t from_host) {
  if (!Gate(from_host)) return;
  const int64_t v = value != 0 ? 500 : Pct(Screen().maxScale);
  max_scale_ = ToScale(v);
  if (v > 999 && max_scale_ < Screen().minScale) max_scale_ = Screen().minScale;
}

void WinPortView::SetDefaultZoom(int32_t percent) { default_scale_ = ToScale(percent); }

// The result is a width in document units, not a percentage: 240 pixels at a scale of 32768 give
// 480. A minimum that was set takes precedence over the layout width; -1 means there is no usable
// scale.
int32_t WinPortView::GetFitZoom() {
  Locked lock(this);
  const PixelRect& d = Screen().display;
  const int32_t s =
      Screen().layoutWidth != 0 ? FixedDiv16(Shift(d.width), Shift(Screen().layoutWidth)) : 0;
  const int32_t v = min_scale_ != 0 ? min_scale_ : s;
  if (v <= 0) return -1;
  return static_cast<int16_t>(FixedDiv16(Shift(d.width), v) >> 16);
}

// 95 percent of the display's width at the largest scale, in document units: 240 pixels at 200
// percent give 240 * 95 / 200 = 114. The argument is ignored.
int32_t WinPortView::GetReadableWidth(int32_t) {
  const int64_t at_max = FixedMul16(Shift(100), Screen().maxScale) >> 16;
  if (at_max <= 0) return 0;
  return static_cast<int16_t>(int64_t{Screen().display.width} * 95 / at_max);
}

// The effective limits: the page's where it set them, else the device's.
void WinPortView::CanZoom(bool* zoom_in, bool* zoom_out) {
  *zoom_in = *zoom_out = user_zoom_allowed_;
  const int32_t shown = target_scale_ != 0 ? target_scale_ : scale_;
  // Standing exactly at a limit counts as having reached it.
  if (shown >= EffectiveMax()) *zoom_in = false;
  if (EffectiveMin() >= shown) *zoom_out = false;
}

// The document area the core covers at percent, from its present scroll position: 240 pixels at 50
// percent are 480 units. Passing a zoom not yet applied gives the size the core will have after
// it. A percent of 0 or less leaves the size empty.
PixelRect* WinPortView::GetCoreRectAtPercent(PixelRect* out, int32_t percent) {
  Locked lock(this);
  const PixelRect& d = Screen().display;
  *out = PixelRect{core_scroll_x_, core_scroll_y_, 0, 0};
  if (percent > 0) {
    out->width = Saturate(int64_t{d.width} * 100 / percent);
    out->height = Saturate(int64_t{d.height} * 100 / percent);
  }
  return out;
}
