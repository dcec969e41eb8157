// The slider: constraining and snapping, presses beside the thumb, drags
// with the 40-pixel zone, keys, texts, and the thumb and groove the
// classic painter leaves for the hit tests.
#include <gtest/gtest.h>

#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/widgets/fields/slider_widget.h"
#include "core/widgets/paint/classic_widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

// Checks how a slider turns presses, drags, keys and texts into its value. The classic painter
// leaves the thumb and groove that the hit tests read, so Make ends with a paint, and a test that
// sets a text before pressing paints again. A slider has a stored value and a shown one, which
// part while a drag runs. The log takes the shown value at each change notice, so its entries
// during a drag are provisional.
class ChangeLog : public UiControlListener {
 public:
  void OnChange(UiControl* widget, int32_t) override {
    // The cast is unchecked, so this listener may be attached to sliders only.
    values.push_back(static_cast<SliderWidget*>(widget)->GetShownValue());
  }
  std::vector<double> values;
};

class SliderWidgetTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    set_ = MakeOwn<WidgetPainterSet>(MakeOwn<ClassicWidgetPainter>(nullptr, nullptr));
    ASSERT_NE(set_, nullptr);
    set_->SetForceClassic(true);
  }
  void TearDown() override {
    slider_.reset();
    set_.reset();
    WidgetFixture::TearDown();
  }
  // Builds a new slider on each call, with a step of 0 for any value. The listener comes after the
  // limits and step, so setting those leaves the log empty.
  void Make(double minimum, double maximum, double step, double base, int32_t width = 200, int32_t height = 20) {
    ASSERT_EQ(SliderWidget::Create(&slider_), STATUS_OK);
    slider_->SetDocumentView(&view_);
    slider_->SetRect(PixelRect{0, 0, width, height}, false);
    slider_->SetMinimum(minimum);
    slider_->SetMaximum(maximum);
    slider_->SetStep(step);
    slider_->SetStepBase(base);
    log_.values.clear();
    slider_->SetListener(&log_, true);
    Paint();
  }
  // The painter leaves the thumb and groove the hit tests use.
  void Paint() {
    PixelRect bounds{0, 0, slider_->GetWidth(), slider_->GetHeight()};
    set_->BeginPaint(&view_, slider_.get());
    slider_->PaintContent(set_.get(), bounds);
  }
  // The groove's ends, found from the value the ends give.
  int32_t GrooveX(double fraction) {
    // The classic painter's groove: inset by width / 50 + 2 on each side.
    const int32_t inset = slider_->GetWidth() / 50 + 2;
    // For a width of 200 the inset is 200 / 50 + 2 = 6 and the groove 188 long, so fraction 0.5
    // gives 6 + 94 = 100.
    return inset + static_cast<int32_t>(fraction * (slider_->GetWidth() - 2 * inset));
  }
  bool Key(uint32_t key) {
    InputCommand press(INPUT_ACTION_KEY_PRESSED, static_cast<int32_t>(key));
    return slider_->HandleInputAction(&press);
  }
  Own<WidgetPainterSet> set_;
  Own<SliderWidget> slider_;
  ChangeLog log_;
};

// The order counts: 40 with limits 0 to 10 and step 3 is clamped to 10 and snaps to 9, while
// snapping first would give 39 and then 10, off the grid. The half takes the value's sign; adding
// +0.5 to -1.75 would cut to -1 and give -4, not -8.
TEST_F(SliderWidgetTest, ConstrainClampsThenSnapsHalfAwayFromZero) {
  struct Case {
    double minimum, maximum, step, base, in, out;
  } cases[] = {
      {0, 10, 3, 0, 5, 6},       // 5 / 3 = 1.67, +0.5, cut to 2
      {0, 10, 0, 0, 5, 5},       // "any": only clamped
      {0, 10, 4, 0, 10, 12},     // 2.5 + 0.5 cut to 3: beyond the maximum
      {0, 10, 3, 0, 40, 9},      // clamped to 10 first: 3.33 + 0.5 cut to 3
      {5, 2, 0, 0, 3, 5},        // the minimum wins over a lower maximum
      {-10, 10, 4, 0, -5, -4},   // -1.25 - 0.5 cut towards zero to -1
      {-10, 10, 4, 0, -7, -8},   // -1.75 - 0.5 cut to -2
      {0, 1e12, 1, 0, 1e10 + 0.25, 1e10},  // beyond 32 bits: still on the grid
  };
  for (const Case& c : cases) {
    Make(c.minimum, c.maximum, c.step, c.base);
    EXPECT_DOUBLE_EQ(slider_->Constrain(c.in), c.out) << c.in;
  }
}

TEST_F(SliderWidgetTest, APressBesideTheThumbMovesTheValueToThePoint) {
  Make(0, 10, 3, 0);
  ASSERT_EQ(slider_->SetText(u"0"), STATUS_OK);
  Paint();
  slider_->OnPointerDown(WidgetPoint{GrooveX(0.5), 10}, 0, 1);
  // The middle is 5; 5 / 3 + 0.5 is cut to 2 steps, which is 6. With step 0 further down the same
  // press gives 5.
  EXPECT_DOUBLE_EQ(slider_->GetValue(), 6);
  EXPECT_EQ(log_.values, (std::vector<double>{6}));
  Make(0, 10, 0, 0);
  ASSERT_EQ(slider_->SetText(u"0"), STATUS_OK);
  Paint();
  slider_->OnPointerDown(WidgetPoint{GrooveX(0.5), 10}, 0, 1);
  EXPECT_DOUBLE_EQ(slider_->GetValue(), 5);
  // Another button, or a read-only slider, moves nothing.
  slider_->OnPointerDown(WidgetPoint{GrooveX(0.9), 10}, 1, 1);
  slider_->SetReadOnly(true);
  slider_->OnPointerDown(WidgetPoint{GrooveX(0.9), 10}, 0, 1);
  EXPECT_DOUBLE_EQ(slider_->GetValue(), 5);
}

TEST_F(SliderWidgetTest, AVerticalSliderGrowsUpwards) {
  Make(0, 100, 0, 0, 20, 200);
  ASSERT_EQ(slider_->SetText(u"50"), STATUS_OK);
  Paint();
  const int32_t inset = 200 / 50 + 2;
  // A height above the width makes the slider vertical, with the minimum at the bottom. The groove
  // is 188 long, so y is 6 + 47 = 53, a quarter down from the top and three quarters up: 75.
  slider_->OnPointerDown(WidgetPoint{10, inset + (200 - 2 * inset) / 4}, 0, 1);
  EXPECT_NEAR(slider_->GetValue(), 75, 0.5);
  EXPECT_TRUE(Key(INPUT_KEY_UP));
  EXPECT_NEAR(slider_->GetValue(), 85, 0.5);
  EXPECT_FALSE(Key(INPUT_KEY_RIGHT));
}

TEST_F(SliderWidgetTest, DraggingShowsAProvisionalValueAndSnapsBackOutsideTheZone) {
  Make(0, 10, 4, 0);
  ASSERT_EQ(slider_->SetText(u"0"), STATUS_OK);
  Paint();
  const PixelRect thumb = slider_->GetThumb();
  const WidgetPoint start{thumb.x + thumb.width / 2, 10};
  // Moves read this flag; while it is false a move ends the drag, so it has to be set first.
  node_.button0_down = true;
  slider_->OnPointerDown(start, 0, 1);
  ASSERT_TRUE(slider_->IsDragging());
  // To the far end: 10 / 4 = 2.5, snapped to 3 steps, beyond the maximum.
  slider_->OnPointerMove(WidgetPoint{start.x + GrooveX(1) - GrooveX(0), 10});
  EXPECT_DOUBLE_EQ(slider_->GetShownValue(), 12);
  EXPECT_DOUBLE_EQ(slider_->GetValue(), 0);
  // 41 pixels below the slider: the stored value shows again.
  slider_->OnPointerMove(WidgetPoint{start.x + 40, 20 + 41});
  EXPECT_DOUBLE_EQ(slider_->GetShownValue(), 0);
  // Back inside, the drag resumes.
  slider_->OnPointerMove(WidgetPoint{start.x + (GrooveX(1) - GrooveX(0)) / 2, 20 + 39});
  // Half the groove is 5; 5 / 4 + 0.5 is cut to 1 step, which is 4.
  EXPECT_DOUBLE_EQ(slider_->GetShownValue(), 4);
  EXPECT_EQ(log_.values, (std::vector<double>{12, 0, 4}));
  UniString text;
  // During a drag the text is that of the shown value, although 0 is still stored.
  ASSERT_EQ(slider_->GetText(&text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"4");
  // The release stores the dragged value without telling again.
  slider_->OnPointerUp(WidgetPoint{start.x + (GrooveX(1) - GrooveX(0)) / 2, 10}, 0, 1);
  EXPECT_FALSE(slider_->IsDragging());
  EXPECT_DOUBLE_EQ(slider_->GetValue(), 4);
  EXPECT_EQ(log_.values.size(), 3u);
}

TEST_F(SliderWidgetTest, AReleaseOutsideTheZoneKeepsTheValueAndALostButtonEndsTheDrag) {
  Make(0, 100, 1, 0);
  ASSERT_EQ(slider_->SetText(u"50"), STATUS_OK);
  Paint();
  const PixelRect thumb = slider_->GetThumb();
  node_.button0_down = true;
  // One pixel into the thumb, so the press starts a drag instead of moving the value to the point.
  slider_->OnPointerDown(WidgetPoint{thumb.x + 1, 10}, 0, 1);
  slider_->OnPointerUp(WidgetPoint{thumb.x + 1, 100}, 0, 1);
  EXPECT_DOUBLE_EQ(slider_->GetValue(), 50);
  slider_->OnPointerDown(WidgetPoint{thumb.x + 1, 10}, 0, 1);
  ASSERT_TRUE(slider_->IsDragging());
  // The button is let go without a release reaching the slider; the next move notices and ends the
  // drag.
  node_.button0_down = false;
  slider_->OnPointerMove(WidgetPoint{thumb.x + 21, 10});
  EXPECT_FALSE(slider_->IsDragging());
  // Keys wait while dragging and work after.
  EXPECT_TRUE(Key(INPUT_KEY_RIGHT));
}

TEST_F(SliderWidgetTest, KeysMoveByTheStepOrATenthAndStopAtTheLimits) {
  Make(0, 200, 0, 0);
  ASSERT_EQ(slider_->SetText(u"100"), STATUS_OK);
  EXPECT_TRUE(Key(INPUT_KEY_RIGHT));
  EXPECT_DOUBLE_EQ(slider_->GetValue(), 120);
  ASSERT_EQ(slider_->SetText(u"195"), STATUS_OK);
  EXPECT_TRUE(Key(INPUT_KEY_RIGHT));
  // 195 + 20 would pass 200, so the value stays where it is and isn't moved to the limit. The key
  // is consumed all the same.
  EXPECT_DOUBLE_EQ(slider_->GetValue(), 195);
  EXPECT_TRUE(Key(INPUT_KEY_LEFT));
  EXPECT_DOUBLE_EQ(slider_->GetValue(), 175);
  EXPECT_FALSE(Key(INPUT_KEY_UP));
  Make(0, 10, 3, 0);
  ASSERT_EQ(slider_->SetText(u"1"), STATUS_OK);
  EXPECT_TRUE(Key(INPUT_KEY_RIGHT));
  EXPECT_DOUBLE_EQ(slider_->GetValue(), 4);  // not snapped
  EXPECT_EQ(log_.values, (std::vector<double>{4}));
  slider_->SetReadOnly(true);
  // A read-only slider refuses the key, where one at its limit consumes it.
  EXPECT_FALSE(Key(INPUT_KEY_RIGHT));
}

TEST_F(SliderWidgetTest, TextsAreStoredAsGivenAndTheThumbStaysInsideTheDrawing) {
  Make(0, 100, 1, 0);
  struct Case {
    const char16_t* text;
    Status status;
    double value;
  } cases[] = {
      {u"500", STATUS_OK, 500}, {u"", STATUS_OK, 500},         {u"12abc", STATUS_ERROR, 500},
      {u"NaN", STATUS_ERROR, 500}, {u"Infinity", STATUS_ERROR, 500}, {u"2.5", STATUS_OK, 2.5},
  };
  // The refused rows rely on the 500 stored by the first row, so the order matters. Texts aren't
  // clamped to 0 to 100, and an empty one succeeds but keeps the value.
  for (const Case& c : cases) {
    EXPECT_EQ(slider_->SetText(c.text), c.status);
    EXPECT_DOUBLE_EQ(slider_->GetValue(), c.value);
  }
  // The loop ended on 2.5, so the value beyond the maximum has to be set again before the paint.
  ASSERT_EQ(slider_->SetText(u"500"), STATUS_OK);
  Paint();
  const PixelRect thumb = slider_->GetThumb();
  EXPECT_LE(thumb.x + thumb.width, 200);
  EXPECT_GT(thumb.x, 150);
  int32_t width = 0, height = 0;
  slider_->GetPreferredSize(&width, &height, 3, 3);
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 20);
}

// The body accepts success and lack of memory alike but ties the owner to the status; a count of 0
// would mean that no failure was tried.
TEST_F(SliderWidgetTest, CreationWithoutMemoryAnswersMinus2) {
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<SliderWidget> slider;
    const Status status = SliderWidget::Create(&slider);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_EQ(slider != nullptr, status == STATUS_OK);
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
}  // namespace widgets_test
