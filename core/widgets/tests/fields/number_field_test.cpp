// The spinner's arrows, the number field's limits, stepping from an empty
// or unreadable text, arrow enabling, keys and texts, and creation without
// memory.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/number_widget.h"
#include "core/widgets/fields/spinner_widget.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

// Drives spinners and number fields with made-up clicks, keys and texts, then checks the edit's
// text, the arrows and the notices sent to a listener. The log keeps callbacks as strings in one
// vector, so a comparison covers their order as well as their kind. Make attaches the log before a
// test sets limits or texts, so tests that set a text and then compare the log empty it in
// between.
class FieldLog : public UiControlListener {
 public:
  void OnClick(UiControl*, int32_t datum) override { log.push_back("click " + std::to_string(datum)); }
  void OnChange(UiControl*, int32_t) override { log.push_back("change"); }
  void OnChangeCommitted(UiControl*) override { log.push_back("committed"); }
  std::vector<std::string> log;
};

std::u16string TextOf(UiControl* widget) {
  UniString text;
  EXPECT_EQ(widget->GetText(&text), STATUS_OK);
  return text.CStr() != nullptr ? std::u16string(text.CStr()) : std::u16string();
}

// Reads the child edit's raw text, whereas TextOf asks the widget, which writes its number anew:
// after setting 1.50 this gives 1.50 and TextOf gives 1.5.
std::u16string EditText(NumberWidget* widget) {
  const uni_char* text = widget->GetEdit()->Text();
  return text != nullptr ? std::u16string(text) : std::u16string();
}

// The point is in the button's own coordinates, so the same one hits either arrow wherever the
// spinner has placed it.
void ClickButton(ButtonWidget* button) {
  button->OnPointerDown(WidgetPoint{2, 2}, 0, 1);
  button->OnPointerUp(WidgetPoint{2, 2}, 0, 1);
}

// The number field steps on a key notice that carries the press, not on a bare press. The notice
// is given the address of a local, so both commands must live until the call returns.
bool PressKey(UiControl* widget, uint32_t key) {
  InputCommand press(INPUT_ACTION_KEY_PRESSED, static_cast<int32_t>(key));
  InputCommand notice(INPUT_ACTION_KEY_NOTICE, 0);
  notice.SetCarried(&press, 0);
  return widget->HandleInputAction(&notice);
}

using SpinnerTest = WidgetFixture;

// 21 / 2 is cut to 10 for the up arrow; the down arrow starts there and takes the other 11 rows,
// leaving no gap or overlap.
TEST_F(SpinnerTest, AnOddHeightGivesTheDownArrowTheExtraPixel) {
  Own<SpinnerWidget> spinner;
  ASSERT_EQ(SpinnerWidget::Create(&spinner), STATUS_OK);
  spinner->SetRect(PixelRect{0, 0, 12, 21});
  PixelRect up, down;
  spinner->GetUpButton()->GetRect(&up);
  spinner->GetDownButton()->GetRect(&down);
  EXPECT_EQ(up.y, 0);
  EXPECT_EQ(up.height, 10);
  EXPECT_EQ(down.y, 10);
  EXPECT_EQ(down.height, 11);
  EXPECT_EQ(down.width, 12);
  // The arrows never take focus from the field.
  EXPECT_FALSE(spinner->GetUpButton()->IsFocusable());
  EXPECT_FALSE(spinner->GetDownButton()->IsFocusable());
}

TEST_F(SpinnerTest, TheArrowsReportUpAsZeroAndDownAsOne) {
  Own<SpinnerWidget> spinner;
  ASSERT_EQ(SpinnerWidget::Create(&spinner), STATUS_OK);
  FieldLog log;
  spinner->SetListener(&log, true);
  spinner->SetRect(PixelRect{0, 0, 12, 20});
  ClickButton(spinner->GetDownButton());
  ClickButton(spinner->GetUpButton());
  EXPECT_EQ(log.log, (std::vector<std::string>{"click 1", "click 0"}));
}

TEST_F(SpinnerTest, PaintingTakesPageColoursOffTheArrows) {
  Own<SpinnerWidget> spinner;
  ASSERT_EQ(SpinnerWidget::Create(&spinner), STATUS_OK);
  ButtonWidget* up = spinner->GetUpButton();
  up->SetTextColour(0xFF00FF00);
  ASSERT_TRUE(up->SetBackgroundColour(0xFF112233));
  spinner->PaintContent(nullptr, PixelRect{});
  // The getters hand back their first argument when the button has no colour of its own, so 7 and
  // 1 show that both were removed.
  EXPECT_EQ(up->GetTextColour(7, 0), 7u);
  EXPECT_FALSE(up->HasOwnBackground());
  EXPECT_EQ(up->GetBackgroundColour(1), 1u);
}

class NumberWidgetTest : public WidgetFixture {
 protected:
  // A second call replaces the widget but leaves the log as it was.
  void Make() {
    ASSERT_EQ(NumberWidget::Create(&number_), STATUS_OK);
    number_->SetListener(&log_, true);
    number_->SetRect(PixelRect{0, 0, 80, 20});
  }
  bool UpEnabled() { return number_->GetSpinner()->GetUpButton()->IsEnabled(); }
  bool DownEnabled() { return number_->GetSpinner()->GetDownButton()->IsEnabled(); }
  Own<NumberWidget> number_;
  FieldLog log_;
};

// With no value to step from, the click writes a starting value and adds no step: a minimum of 5
// gives 5, not 6. One limit serves both arrows; with two, up takes the minimum and down the
// maximum. Limits that cross give nothing.
TEST_F(NumberWidgetTest, ArrowsOnAnEmptyFieldStartFromTheLimits) {
  constexpr double NONE_MIN = FORM_NUMBER_NO_MINIMUM;
  constexpr double NONE_MAX = FORM_NUMBER_NO_MAXIMUM;
  struct Case {
    double minimum, maximum;
    bool down;
    const char16_t* expected;  // null: nothing happens
  } cases[] = {
      {NONE_MIN, NONE_MAX, false, u"0"}, {NONE_MIN, NONE_MAX, true, u"0"},
      {5, NONE_MAX, false, u"5"},        {5, NONE_MAX, true, u"5"},
      {NONE_MIN, -3, false, u"-3"},      {NONE_MIN, -3, true, u"-3"},
      {2, 9, true, u"9"},                {-8, -2, false, u"-8"},
      {10, 5, false, nullptr},           {10, 5, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minimum);
    Make();
    number_->SetMinimum(c.minimum);
    number_->SetMaximum(c.maximum);
    ClickButton(c.down ? number_->GetSpinner()->GetDownButton() : number_->GetSpinner()->GetUpButton());
    if (c.expected == nullptr) {
      EXPECT_EQ(EditText(number_.get()), u"");
      EXPECT_TRUE(log_.log.empty());
    } else {
      EXPECT_EQ(EditText(number_.get()), c.expected);
      ASSERT_FALSE(log_.log.empty());
      EXPECT_EQ(log_.log.back(), "committed");
    }
    // Make doesn't empty the log, and the rows with crossed limits expect it empty.
    log_.log.clear();
  }
}

// The grid is the base plus multiples of the step: 1, 4, 7, 10 for base 1 and step 3, although the
// minimum is 0.
TEST_F(NumberWidgetTest, StepsFollowTheGridAndTheArrowsFollowTheLimits) {
  Make();
  number_->SetMinimum(0);
  number_->SetMaximum(10);
  number_->SetStepBase(1);
  number_->SetStep(3);
  ASSERT_EQ(number_->SetText(u"4"), STATUS_OK);
  EXPECT_TRUE(UpEnabled());
  EXPECT_TRUE(DownEnabled());
  number_->Step(1);
  EXPECT_EQ(EditText(number_.get()), u"7");
  number_->Step(1);
  EXPECT_EQ(EditText(number_.get()), u"10");
  // At the maximum the up arrow is off; a step that fails keeps the value
  // and is still reported.
  EXPECT_FALSE(UpEnabled());
  EXPECT_TRUE(DownEnabled());
  log_.log.clear();
  number_->Step(1);
  EXPECT_EQ(EditText(number_.get()), u"10");
  EXPECT_EQ(log_.log, (std::vector<std::string>{"committed"}));
  // An off-grid value steps onto the grid.
  ASSERT_EQ(number_->SetText(u"5.5"), STATUS_OK);
  // Down from 5.5 lands on 4, the nearest grid value below, not on 5.5 - 3 = 2.5.
  number_->Step(-1);
  EXPECT_EQ(EditText(number_.get()), u"4");
  number_->Step(-1);
  // The step before this reached 1; this one would give -2, below the minimum, so the text stays
  // 1.
  number_->Step(-1);
  EXPECT_EQ(EditText(number_.get()), u"1");
  // Down is off while the value is still above the minimum of 0, because no whole step fits below
  // 1.
  EXPECT_FALSE(DownEnabled());
}

// A step of 0 stands for any value, so there is no amount to move by. The key is still consumed,
// and unlike a step refused at a limit nothing is reported.
TEST_F(NumberWidgetTest, StepAnyLeavesArrowsAndKeysIdle) {
  Make();
  number_->SetStep(0);
  ASSERT_EQ(number_->SetText(u"3"), STATUS_OK);
  log_.log.clear();
  ClickButton(number_->GetSpinner()->GetUpButton());
  EXPECT_TRUE(PressKey(number_.get(), INPUT_KEY_DOWN));
  EXPECT_EQ(EditText(number_.get()), u"3");
  EXPECT_TRUE(log_.log.empty());
}

// No step is set here, so the default of 1 applies: 3 goes to 4, then twice down to 2.
TEST_F(NumberWidgetTest, UpAndDownKeysStepAndOtherKeysPass) {
  Make();
  ASSERT_EQ(number_->SetText(u"3"), STATUS_OK);
  EXPECT_TRUE(PressKey(number_.get(), INPUT_KEY_UP));
  EXPECT_EQ(EditText(number_.get()), u"4");
  EXPECT_TRUE(PressKey(number_.get(), INPUT_KEY_DOWN));
  EXPECT_TRUE(PressKey(number_.get(), INPUT_KEY_DOWN));
  EXPECT_EQ(EditText(number_.get()), u"2");
  EXPECT_FALSE(PressKey(number_.get(), INPUT_KEY_LEFT));
  InputCommand plain(INPUT_ACTION_KEY_PRESSED, static_cast<int32_t>(INPUT_KEY_UP));
  EXPECT_FALSE(number_->HandleInputAction(&plain));
}

TEST_F(NumberWidgetTest, TextsMustBeWholeFiniteNumbers) {
  Make();
  struct Case {
    const char16_t* text;
    Status status;
  } cases[] = {
      {u"12abc", STATUS_ERROR}, {u"Infinity", STATUS_ERROR}, {u"-Infinity", STATUS_ERROR},
      {u"NaN", STATUS_ERROR},   {u"1.50", STATUS_OK},        {u"-2e3", STATUS_OK},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(number_->SetText(u"7"), STATUS_OK);
    EXPECT_EQ(number_->SetText(c.text), c.status);
    if (c.status == STATUS_ERROR) {
      EXPECT_EQ(EditText(number_.get()), u"7");
    }
  }
  // The text is kept as given; reading it back writes the number.
  ASSERT_EQ(number_->SetText(u"1.50"), STATUS_OK);
  EXPECT_EQ(EditText(number_.get()), u"1.50");
  EXPECT_EQ(TextOf(number_.get()), u"1.5");
  // Empty text is accepted and clears the field, unlike text that is no number, which leaves the
  // old one standing.
  EXPECT_EQ(number_->SetText(u""), STATUS_OK);
  EXPECT_EQ(EditText(number_.get()), u"");
  // No number: the string is left as it was.
  UniString kept;
  ASSERT_EQ(kept.Set(u"before"), STATUS_OK);
  EXPECT_EQ(number_->GetText(&kept), STATUS_OK);
  EXPECT_EQ(std::u16string(kept.CStr()), u"before");
}

TEST_F(NumberWidgetTest, ReadOnlyDisablesBothArrowsAndEditableEnablesThem) {
  Make();
  number_->SetMaximum(5);
  ASSERT_EQ(number_->SetText(u"5"), STATUS_OK);
  EXPECT_FALSE(UpEnabled());
  number_->SetReadOnly(true);
  EXPECT_FALSE(UpEnabled());
  EXPECT_FALSE(DownEnabled());
  number_->SetReadOnly(false);
  // Ending read-only turns on both arrows without looking at the value, so up is on although 5 is
  // the maximum.
  EXPECT_TRUE(UpEnabled());
  EXPECT_TRUE(DownEnabled());
  // The next update decides by the value again.
  ASSERT_EQ(number_->SetText(u"5.0"), STATUS_OK);
  EXPECT_FALSE(UpEnabled());
}

TEST_F(NumberWidgetTest, EditChangesArePassedOnAndUpdateTheArrows) {
  Make();
  number_->SetMaximum(3);
  ASSERT_EQ(number_->SetText(u"1"), STATUS_OK);
  log_.log.clear();
  InputCommand typed(INPUT_ACTION_KEY_PRESSED, '3');
  // The selection covers the single digit, so the typed 3 replaces the 1; without it the text
  // would hold two digits and pass the maximum of 3.
  number_->GetEdit()->SetSelection(0, 1);
  EXPECT_TRUE(number_->GetEdit()->HandleInputAction(&typed));
  EXPECT_EQ(EditText(number_.get()), u"3");
  // Typing sends only a change; the committed notice that steps send is absent.
  EXPECT_EQ(log_.log, (std::vector<std::string>{"change"}));
  EXPECT_FALSE(UpEnabled());
}

TEST_F(NumberWidgetTest, LayoutPutsTheSpinnerRightAndSurvivesAZeroHeight) {
  Make();
  number_->SetRect(PixelRect{0, 0, 100, 0});
  PixelRect spinner, edit;
  number_->GetSpinner()->GetRect(&spinner);
  number_->GetEdit()->GetRect(&edit);
  EXPECT_EQ(spinner.x + spinner.width, 100);
  EXPECT_EQ(edit.width, 100 - spinner.width - 1);
  EXPECT_GE(number_->GetExtraWidth(0), 1);
}

// The body must hold whether or not an allocation fails: the owner is filled exactly when the
// status is OK, for the field and for a spinner on its own.
TEST_F(NumberWidgetTest, CreationWithoutMemoryAnswersMinus2AndLeavesNothing) {
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<NumberWidget> number;
    const Status status = NumberWidget::Create(&number);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_EQ(number != nullptr, status == STATUS_OK);
    Own<SpinnerWidget> spinner;
    const Status spinner_status = SpinnerWidget::Create(&spinner);
    EXPECT_TRUE(spinner_status == STATUS_OK || spinner_status == STATUS_NO_MEMORY);
    EXPECT_EQ(spinner != nullptr, spinner_status == STATUS_OK);
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
}  // namespace widgets_test
