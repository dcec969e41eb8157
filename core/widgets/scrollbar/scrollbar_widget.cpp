/*
 * Turns pointer, wheel, timer and program input into changes of one value kept within a range, and
 * draws arrows, track and knob from it. ComputeGeometry derives the pixel layout afresh from size,
 * range and value; hit testing and painting both go through it, so they agree on where the knob
 * is, and it leaves that place in knob_rect_ for dragging to read. A press records the part and
 * direction that OnTimer then repeats until release. When the listener is told of a change, value_
 * already holds the new value. An animated change runs to its end inside the call that asked for
 * it.
 */
#include "core/widgets/scrollbar/scrollbar_widget.h"

#include <algorithm>
#include <cmath>

#include "core/base/time/core_clock.h"
#include "core/port/port_ui_defaults.h"
#include "core/widgets/base/widget_prefs.h"
#include "core/widgets/base/control_painter_set.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/host/widget_view.h"

namespace {
// Null when there is no view, window side or current document; both preference reads below pass
// the result on as it is.
const uni_char* HostOf(WidgetView* view) {
  if (view == nullptr || view->GetWindowSide() == nullptr || !view->GetWindowSide()->HasCurrentDocument()) {
    return nullptr;
  }
  return view->GetWindowSide()->GetCurrentHostName();
}
}  // namespace

ScrollbarWidget::ScrollbarWidget(bool horizontal) : horizontal_(horizontal) {
  SetImageFlag(true);
  if (GetSkinImage()
          ->SetSkin(horizontal ? "Scrollbar Horizontal Skin" : "Scrollbar Vertical Skin", 0, 0,
                    nullptr)
          .IsError()) {
    // A constructor has no return value, so a failed skin is kept as a status in the object.
    construction_status_ = STATUS_NO_MEMORY;
  }
}

Status ScrollbarWidget::Create(Own<ScrollbarWidget>* out, bool horizontal) {
  return CreateWidget(out, horizontal);
}

// ---- values ----

void ScrollbarWidget::StoreAndTell(int32_t value, bool by_user) {
  // The old value has to be taken before the store, and the store comes before the call so that a
  // listener reading the bar back sees the new value.
  const int32_t old = value_;
  value_ = value;
  if (GetListener() != nullptr) GetListener()->OnScroll(this, old, value, by_user);
  InvalidateAll();
}

void ScrollbarWidget::SetValue(int32_t value, bool by_user, bool notify, bool allow_smooth) {
  value = std::clamp(value, minimum_, maximum_);
  if (value == value_) return;
  // Only a change that is by the user, notified and heard by a listener animates. ScrollTo stores,
  // tells and repaints at each step, so nothing is left to do once SmoothScroll returns.
  if (allow_smooth && by_user && notify && GetListener() != nullptr &&
      ReadDisplayPref(DISPLAY_PREF_SMOOTH_SCROLLING, 0, HostOf(GetView())) != 0) {
    SmoothScroll(&scroll_part_, value_, value);
    return;
  }
  const int32_t old = value_;
  value_ = value;
  if (notify && GetListener() != nullptr) GetListener()->OnScroll(this, old, value, by_user);
  InvalidateAll();
}

bool ScrollbarWidget::ScrollBy(int32_t delta) {
  const int32_t old = value_;
  // The sum is made in 64 bits and cut to the 32-bit limits, so a value near INT32_MAX plus 100
  // stops there instead of overflowing. SetValue then clamps it to the range.
  SetValue(static_cast<int32_t>(std::clamp<int64_t>(int64_t{value_} + delta, INT32_MIN, INT32_MAX)), true, true,
           true);
  // Comparing afterwards works for animated changes too, because the animation has finished by
  // now.
  return value_ != old;
}

bool ScrollbarWidget::CanScroll() const {
  // The difference of two 32-bit ends may need more than 32 bits, as with -2000000000 and
  // 2000000000.
  const int64_t range = int64_t{maximum_} - minimum_;
  return range > 0 && visible_amount_ + range > 0 && IsEnabled();
}

bool ScrollbarWidget::CanScrollTowards(int32_t direction) const {
  // Only the value's place in the range counts here; CanScroll is what looks at whether the bar is
  // enabled. Directions outside 0 to 3 give true.
  if (direction == 0 || direction == 2) return value_ != minimum_;
  if (direction == 1 || direction == 3) return value_ != maximum_;
  return true;
}

void ScrollbarWidget::SetIntValue(int32_t value) {
  value = std::clamp(value, minimum_, maximum_);
  if (value == value_) return;
  StoreAndTell(value, false);
}

void ScrollbarWidget::SetRange(int32_t minimum, int32_t maximum, int32_t visible_amount) {
  // A maximum below the minimum is raised to it, because std::clamp, used on these two throughout,
  // is undefined when its bounds are reversed.
  maximum = std::max(maximum, minimum);
  if (minimum != minimum_ || maximum != maximum_ || visible_amount != visible_amount_) InvalidateAll();
  minimum_ = minimum;
  maximum_ = maximum;
  visible_amount_ = visible_amount;
  // The new range is already stored when the listener hears of a corrected value. With value 80, a
  // change from 0..100 to 0..50 is told as 80 to 50, not by the user.
  if (value_ < minimum_) {
    StoreAndTell(minimum_, false);
  } else if (value_ > maximum_) {
    StoreAndTell(maximum_, false);
  }
}

void ScrollbarWidget::StepBy(int32_t delta) {
  // At an end of the range the clamped sum equals value_, so a held arrow goes quiet there and the
  // listener is not called.
  const int32_t value =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{value_} + delta, minimum_, maximum_));
  if (value != value_) StoreAndTell(value, true);
}

bool ScrollbarWidget::ScrollPart::ScrollTo(int32_t value) {
  const int32_t old = owner_->value_;
  // The value is stored unclamped: SetValue clamps the target before animating, and SmoothScroll
  // stays between its two ends.
  owner_->value_ = value;
  if (owner_->GetListener() != nullptr) owner_->GetListener()->OnScroll(owner_, old, value, true);
  owner_->UpdateScreenNow();
  owner_->InvalidateAll();
  owner_->UpdateScreenNow();
  // value_ is read again after the listener has run. A listener that puts the old value back makes
  // this false, which ends the animation.
  return owner_->value_ != old;
}

// ---- geometry ----

int32_t ScrollbarWidget::ArrowBreadth() {
  // This one number is both the thickness across the bar and the length of each arrow along it.
  // With neither painters nor defaults it is 0, and the bar has no arrows.
  if (GetPainterSet() != nullptr) return GetPainterSet()->GetScrollbarWidth(this);
  WidgetsModule* module = WidgetsModule::Current();
  if (module != nullptr && module->GetUiDefaults() != nullptr) return module->GetUiDefaults()->GetScrollbarWidth();
  return 0;
}

int32_t ScrollbarWidget::ScrollbarKnobMinLength() {
  const int32_t skin = GetPainterSet() != nullptr ? GetPainterSet()->GetScrollbarKnobMinSize(this, horizontal_) : 0;
  return skin > 0 ? skin : DEFAULT_KNOB_MIN_LENGTH;
}

void ScrollbarWidget::ComputeGeometry(ScrollbarGeometry* g) {
  const int32_t length = Length();
  const int32_t breadth = ArrowBreadth();
  g->start_arrow = g->end_arrow = breadth;
  // A bar too short for both arrows splits its length between them: 21 pixels give two arrows of
  // 10.
  if (length < g->start_arrow + g->end_arrow) g->start_arrow = g->end_arrow = length / 2;
  // Example: length 200, arrows 15, range 0..300, visible 100, value 150. The track plus one is
  // 171, the knob 100 / 400 * 171 = 42.75, the offset 64, so the knob starts at 79 and is 42 long.
  // The extra pixel makes up for the cut fractions: at value 300 the knob starts at 143 and ends
  // at 185, right at the end arrow.
  const double track_plus_one = static_cast<double>(length) - g->start_arrow - g->end_arrow + 1;
  const double range = static_cast<double>(maximum_) - minimum_;
  const double total = static_cast<double>(visible_amount_) + range;
  double knob = total <= 0 ? track_plus_one : visible_amount_ / total * track_plus_one;
  knob = std::max<double>(knob, ScrollbarKnobMinLength());
  double offset = 0;
  // With nothing to scroll the knob fills the track, whatever the minimum length says; this also
  // keeps the division below from having a zero range.
  if (range <= 0) {
    knob = track_plus_one - 1;
  } else {
    offset = std::trunc((track_plus_one - knob) / range * (static_cast<double>(value_) - minimum_));
  }
  g->knob_length = static_cast<int32_t>(knob);
  g->knob_start = g->start_arrow + static_cast<int32_t>(offset);
  // The minimum length can exceed a short track: with 5 pixels of track and a minimum of 8 the
  // knob is not shown.
  g->knob_shown = knob <= track_plus_one;
  const int32_t height = GetPainterSet() != nullptr ? GetPainterSet()->GetScrollbarHeight(this) : breadth;
  // A bar narrower than the painters' breadth keeps its knob inside it.
  g->knob = horizontal_
                ? PixelRect{g->knob_start, 0, g->knob_length, std::min(height, GetHeight())}
                : PixelRect{0, g->knob_start, std::min(breadth, GetWidth()), g->knob_length};
  knob_rect_ = g->knob;
}

int32_t ScrollbarWidget::HitTest(WidgetPoint point) {
  if (!PixelRect::ContainsPoint(PixelRect{0, 0, GetWidth(), GetHeight()}, point.x, point.y)) return PART_NONE;
  ScrollbarGeometry g;
  ComputeGeometry(&g);
  const int32_t along = horizontal_ ? point.x : point.y;
  if (along < g.start_arrow) return PART_START_ARROW;
  if (along <= Length() - g.end_arrow) {
    // The coordinate across the bar is replaced by 1, so a press beside a knob thinner than the
    // bar still counts as on the knob.
    const WidgetPoint probe = horizontal_ ? WidgetPoint{point.x, 1} : WidgetPoint{1, point.y};
    if (PixelRect::ContainsPoint(knob_rect_, probe.x, probe.y)) return PART_KNOB;
    // The knob is ruled out by now, so comparing with its start is enough to tell the two track
    // sides apart.
    return g.knob_start < along ? PART_TRACK_AFTER : PART_TRACK_BEFORE;
  }
  return PART_END_ARROW;
}

// ---- painting ----

void ScrollbarWidget::OnUpdate(int32_t /*a*/, uint32_t /*flags*/) {
  colors_.use = ReadDisplayPref(DISPLAY_PREF_SCROLLBAR_COLORS, 0, HostOf(GetView())) != 0;
}

void ScrollbarWidget::PaintContent(ControlPainterSet* painters, const PixelRect& /*rect*/) {
  if (painters == nullptr || painters->QueryHook(this) != 0) return;
  ScrollbarGeometry g;
  ComputeGeometry(&g);
  // direction_ is shared with track presses, so page_repeat_ must be checked too, or paging would
  // draw an arrow as pressed.
  const bool repeating_lines = GetTimerPeriod() > 0 && !page_repeat_ && CanScroll();
  // The arrows are no broader than the bar itself.
  const int32_t bar_width = std::min(painters->GetScrollbarWidth(this), GetWidth());
  const int32_t bar_height = std::min(painters->GetScrollbarHeight(this), GetHeight());
  const int32_t length = Length();
  if (g.start_arrow > 0) {
    painters->DrawScrollbarArrow(
        this, horizontal_ ? PixelRect{0, 0, g.start_arrow, bar_height} : PixelRect{0, 0, bar_width, g.start_arrow},
        horizontal_ ? ControlPainterSet::ARROW_LEFT : ControlPainterSet::ARROW_UP, repeating_lines && direction_ == 0,
        hot_part_ == PART_START_ARROW);
  }
  if (g.knob_shown) {
    painters->DrawScrollbarTrack(this, horizontal_
                                           ? PixelRect{g.start_arrow, 0, g.knob_start - g.start_arrow, GetHeight()}
                                           : PixelRect{0, g.start_arrow, GetWidth(), g.knob_start - g.start_arrow});
    painters->DrawScrollbarKnob(this, knob_rect_, pressed_part_ == PART_KNOB, hot_part_ == PART_KNOB);
  }
  const PixelRect& k = knob_rect_;
  // The rest of the track runs from the knob's end to the end arrow; in the example at
  // ComputeGeometry that is 200 - 42 - 79 - 15 = 64 pixels from 121.
  painters->DrawScrollbarTrack(
      this, horizontal_ ? PixelRect{k.x + k.width, 0, GetWidth() - k.width - k.x - g.end_arrow, GetHeight()}
                        : PixelRect{0, k.y + k.height, GetWidth(), GetHeight() - k.height - k.y - g.end_arrow});
  if (g.end_arrow > 0) {
    painters->DrawScrollbarArrow(
        this,
        horizontal_ ? PixelRect{length - g.end_arrow, 0, g.end_arrow, bar_height}
                    : PixelRect{0, length - g.end_arrow, bar_width, g.end_arrow},
        horizontal_ ? ControlPainterSet::ARROW_RIGHT : ControlPainterSet::ARROW_DOWN,
        repeating_lines && direction_ == 1, hot_part_ == PART_END_ARROW);
  }
}

// ---- input ----

void ScrollbarWidget::OnPointerDown(WidgetPoint point, int32_t button, int32_t /*click_count*/) {
  if (button != 0) return;
  pressed_part_ = HitTest(point);
  if (pressed_part_ == PART_NONE) return;
  // Taken before any step or drag, as the value a drag snaps back to.
  value_at_press_ = value_;
  switch (pressed_part_) {
    case PART_START_ARROW:
    case PART_END_ARROW:
      direction_ = pressed_part_ == PART_END_ARROW ? 1 : 0;
      StepBy(direction_ == 1 ? line_step_ : -line_step_);
      // Repaints even when StepBy changed nothing, since the arrow's pressed look changes also at
      // the end of the range.
      InvalidateAll();
      page_repeat_ = false;
      // Without a timer the press has still moved the value once.
      (void)StartTimer(FIRST_REPEAT_DELAY);
      break;
    case PART_TRACK_BEFORE:
    case PART_TRACK_AFTER:
      direction_ = pressed_part_ == PART_TRACK_AFTER ? 1 : 0;
      StepBy(direction_ == 1 ? page_step_ : -page_step_);
      page_repeat_ = true;
      (void)StartTimer(FIRST_REPEAT_DELAY);
      break;
    case PART_KNOB: {
      ScrollbarGeometry g;
      ComputeGeometry(&g);
      dragging_ = true;
      // Zero or negative: how far the knob's start lies before the pointer. Adding it to later
      // pointer positions keeps the grabbed spot under the pointer.
      drag_offset_ = g.knob_start - (horizontal_ ? point.x : point.y);
      InvalidateAll();
      break;
    }
    default:
      break;
  }
}

void ScrollbarWidget::OnTimer() {
  // The period itself marks the first tick, after which the timer is restarted with the shorter
  // delay. The repeat delays must therefore differ from FIRST_REPEAT_DELAY.
  if (GetTimerPeriod() == FIRST_REPEAT_DELAY) {
    (void)StartTimer(page_repeat_ ? PAGE_REPEAT_DELAY : LINE_REPEAT_DELAY);
  }
  WidgetPoint pointer;
  GetPointerPosition(&pointer);
  // The repeat pauses while the pointer is off the pressed part and resumes on return, as the
  // timer keeps running. It also stops paging once the knob arrives under the pointer.
  if (HitTest(pointer) != pressed_part_) return;
  const int32_t step = page_repeat_ ? page_step_ : line_step_;
  StepBy(direction_ == 1 ? step : -step);
}

void ScrollbarWidget::OnPointerMove(WidgetPoint point) {
  const int32_t hot = HitTest(point);
  if (hot != hot_part_) {
    hot_part_ = hot;
    InvalidateAll();
  }
  WidgetView* view = GetView();
  // Ends a drag whose release never reached OnPointerUp.
  if (dragging_ && view != nullptr && view->GetViewNode() != nullptr &&
      !view->GetViewNode()->IsPointerButtonDown(0)) {
    dragging_ = false;
  }
  if (!dragging_) return;

  // Distance past the nearer edge; inside the bar it is zero or less. On a bar 15 wide, x = 120
  // gives 105, which is beyond 100 and snaps back.
  const int32_t outside_x = point.x < 0 ? -point.x : point.x - GetWidth();
  const int32_t outside_y = point.y < 0 ? -point.y : point.y - GetHeight();
  if (outside_x > SNAP_BACK_DISTANCE || outside_y > SNAP_BACK_DISTANCE) {
    // The range may have changed since the press, hence the clamp. dragging_ stays set, so moving
    // back near the bar resumes the drag.
    const int32_t value = std::clamp(value_at_press_, minimum_, maximum_);
    if (value != value_) StoreAndTell(value, true);
    return;
  }
  const int32_t length = Length();
  int32_t start_arrow = ArrowBreadth();
  int32_t end_arrow = start_arrow;
  // Must match the arrow shrinking in ComputeGeometry, or the knob would jump when a drag starts.
  if (start_arrow + end_arrow > length) start_arrow = end_arrow = length / 2;
  const int64_t track = int64_t{length} - start_arrow - end_arrow;
  const int64_t knob = horizontal_ ? knob_rect_.width : knob_rect_.height;
  // A knob that fills the track has nowhere to go.
  if (track - knob <= 0) return;
  const int64_t along = horizontal_ ? point.x : point.y;
  const int64_t range = int64_t{maximum_} - minimum_;
  // The inverse of the knob offset, in 64 bits because the product can be large. Knob at 79
  // grabbed at 90 gives drag_offset_ -11; with the pointer at 100 this is (-11 + 100 - 15) * 300 /
  // (170 - 42) = 173.
  const int64_t moved = (drag_offset_ + along - start_arrow) * range / (track - knob);
  const int32_t value = static_cast<int32_t>(std::clamp<int64_t>(minimum_ + moved, minimum_, maximum_));
  if (value != value_) StoreAndTell(value, true);
}

void ScrollbarWidget::OnPointerUp(WidgetPoint /*point*/, int32_t /*button*/, int32_t /*click_count*/) {
  // Clears drag and repeat alike, whichever the press had started.
  dragging_ = false;
  pressed_part_ = PART_NONE;
  StopTimer();
  InvalidateAll();
}

void ScrollbarWidget::OnPointerLeave() {
  // Only the hover look ends here; a drag goes on outside the bar.
  if (hot_part_ == PART_NONE) return;
  hot_part_ = PART_NONE;
  InvalidateAll();
}

int32_t ScrollbarWidget::OnWheel(int32_t lines, int32_t /*extra*/) {
  // Returns 1 only if the value moved, so a bar already at its end answers 0.
  return ScrollBy(static_cast<int32_t>(std::clamp<int64_t>(int64_t{lines} * line_step_, INT32_MIN, INT32_MAX))) ? 1
                                                                                                                 : 0;
}

// ---- smooth scrolling ----

void SmoothScroll(ScrollTarget* target, int32_t from, int32_t to) {
  constexpr int32_t MAX_WAIT_READS = 100000;
  CoreClock* clock = CurrentCoreClock();
  // A distance of 300 gives steps of 30 and 1000 is held to 60. A distance of 5 divides to 0 and
  // is raised to 1, without which the loop would never advance.
  int64_t step = std::clamp<int64_t>((from > to ? int64_t{from} - to : int64_t{to} - from) / 10, 1, 60);
  int64_t position = from;
  while (position != to) {
    // The last step is cut short to land exactly on the target: from 290 with step 30 towards 300
    // it goes to 300.
    position = position < to ? std::min<int64_t>(position + step, to) : std::max<int64_t>(position - step, to);
    const double begin = clock->TickMs();
    if (!target->ScrollTo(static_cast<int32_t>(position))) return;
    const double end = clock->TickMs();
    const double took = end - begin;
    // Quick steps wait until 5 ms past their end, except the last; steps of 10 to 20 ms neither
    // wait nor grow.
    if (position != to && took < 10) {
      // A clock that stands still must not hold the thread for ever.
      for (int32_t reads = 0; reads < MAX_WAIT_READS && clock->TickMs() < end + 5; ++reads) {
      }
    } else if (took >= 20) {
      // Doubling may go past the starting limit of 60, so slow repaints lead to fewer, larger
      // steps.
      step *= 2;
    }
  }
}
