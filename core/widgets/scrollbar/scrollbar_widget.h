// ScrollbarWidget: a horizontal or vertical scrollbar: an integer range with
// a visible amount and a value, an arrow at each end, a track and a
// proportional knob. Arrow and track presses repeat while held, the knob
// drags (snapping back when the pointer strays far), the wheel scrolls by
// lines, and user changes can animate when smooth scrolling is on. Every
// value change is told to the listener.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/widgets/base/ui_control.h"
#include "core/widgets/scrollbar/scroll_target.h"

// Eight colours (-1 for unset) and whether they apply.
struct WidgetColors {
  int32_t colors[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  bool any_set = false;
  bool use = true;
};

// The geometry of a scrollbar at its present size and value.
struct ScrollbarGeometry {
  int32_t start_arrow = 0;
  int32_t end_arrow = 0;
  int32_t knob_start = 0;
  int32_t knob_length = 0;
  bool knob_shown = false;
  PixelRect knob;
};

class ScrollbarWidget : public UiControl {
 public:
  // Part codes of the hit test.
  static constexpr int32_t PART_NONE = 0;
  static constexpr int32_t PART_START_ARROW = 1;
  static constexpr int32_t PART_TRACK_BEFORE = 4;
  static constexpr int32_t PART_KNOB = 8;
  static constexpr int32_t PART_TRACK_AFTER = 16;
  static constexpr int32_t PART_END_ARROW = 64;

  static constexpr int32_t FIRST_REPEAT_DELAY = 350;
  static constexpr int32_t PAGE_REPEAT_DELAY = 160;
  static constexpr int32_t LINE_REPEAT_DELAY = 80;
  static constexpr int32_t SNAP_BACK_DISTANCE = 100;
  static constexpr int32_t DEFAULT_KNOB_MIN_LENGTH = 8;

  explicit ScrollbarWidget(bool horizontal);
  // 0, or -2 when out of memory.
  [[nodiscard]] static Status Create(Own<ScrollbarWidget>* out, bool horizontal);

  int32_t GetKind() const override { return WIDGET_KIND_SCROLLBAR; }
  void OnPointerMove(WidgetPoint point) override;
  void OnPointerLeave() override;
  void OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) override;
  void OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) override;
  int32_t OnWheel(int32_t lines, int32_t extra) override;
  void OnUpdate(int32_t a, uint32_t flags) override;
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
  void OnTimer() override;
  void SetIntValue(int32_t value) override;
  int32_t GetIntValue() override { return value_; }

  void SetRange(int32_t minimum, int32_t maximum, int32_t visible_amount);
  void SetSteps(int32_t line_step, int32_t page_step) {
    line_step_ = line_step;
    page_step_ = page_step;
  }
  void SetColors(const WidgetColors& colors) { colors_ = colors; }
  const WidgetColors& GetColors() const { return colors_; }
  const WidgetColors* GetScrollbarColors() const override { return &colors_; }
  // The value is clamped to the range; with smooth scrolling on, a user's
  // notified change animates.
  void SetValue(int32_t value, bool by_user, bool notify, bool allow_smooth);
  bool ScrollBy(int32_t delta);
  bool CanScroll() const;
  // 0 and 2 towards the minimum, 1 and 3 towards the maximum.
  bool CanScrollTowards(int32_t direction) const;

  int32_t GetMinimum() const { return minimum_; }
  int32_t GetMaximum() const { return maximum_; }
  int32_t GetVisibleAmount() const { return visible_amount_; }
  int32_t GetLineStep() const { return line_step_; }
  int32_t GetPageStep() const { return page_step_; }
  bool IsHorizontal() const { return horizontal_; }
  bool IsDragging() const { return dragging_; }
  int32_t GetHotPart() const { return hot_part_; }
  const PixelRect& GetKnobRect() const { return knob_rect_; }

  void ComputeGeometry(ScrollbarGeometry* geometry);
  int32_t HitTest(WidgetPoint point);
  int32_t ScrollbarKnobMinLength();
  ScrollTarget* GetScrollTarget() { return &scroll_part_; }

 private:
  class ScrollPart : public ScrollTarget {
   public:
    explicit ScrollPart(ScrollbarWidget* owner) : owner_(owner) {}
    bool ScrollTo(int32_t value) override;

   private:
    ScrollbarWidget* owner_;
  };

  int32_t ArrowBreadth();
  int32_t Length() const { return horizontal_ ? GetWidth() : GetHeight(); }
  // Moves the value by delta within the range, telling the listener.
  void StepBy(int32_t delta);
  void StoreAndTell(int32_t value, bool by_user);

  ScrollPart scroll_part_{this};
  int32_t line_step_ = 10;
  int32_t page_step_ = 50;
  int32_t minimum_ = 0;
  int32_t maximum_ = 0;
  int32_t visible_amount_ = 0;
  int32_t value_ = 0;
  int32_t value_at_press_ = 0;
  bool horizontal_;
  int32_t direction_ = 0;
  bool page_repeat_ = false;
  PixelRect knob_rect_;
  bool dragging_ = false;
  int32_t drag_offset_ = 0;
  WidgetColors colors_;
  int32_t pressed_part_ = PART_NONE;
  int32_t hot_part_ = PART_NONE;
};
