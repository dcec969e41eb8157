// The time field: masks by precision, values shown and completed from
// hidden parts, stepping by the caret's part or the step with limits and
// the midnight wrap, arrow enabling, the user's commit, and setting values
// without memory.
#include "core/widgets/dates/time_field_widget.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/spinner_widget.h"
#include "core/widgets/tests/dates/date_test_support.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

// Checks a time field through the text in its edit, its value, its arrow buttons and its change
// reports. The precision picks a mask, and the value is shown in it with zeros filled in or finer
// parts hidden. Hidden parts stay in the value until the user edits the text and focus leaves.
// Stepping starts from the caret's part, the step and the limits, so each test sets those before
// it sends a key.
std::u16string Shown(TimeFieldWidget* field) { return field->GetEdit()->Text(); }

class ChangeCount : public UiControlListener {
 public:
  void OnChange(UiControl*, int32_t) override { ++changes; }
  int changes = 0;
};

class TimeFieldWidgetTest : public WidgetFixture {
 protected:
  // Replaces the field of an earlier call, so each case in a loop starts fresh. The change count
  // is not reset and runs on.
  void Make(int32_t level) {
    ASSERT_EQ(TimeFieldWidget::Create(&field_), STATUS_OK);
    ASSERT_EQ(field_->SetPrecision(level), STATUS_OK);
    field_->SetListener(&log_, true);
  }
  // The spinner's buttons are read directly, as they are what the limits and the read-only state
  // switch.
  bool UpEnabled() { return field_->GetSpinner()->GetUpButton()->IsEnabled(); }
  bool DownEnabled() { return field_->GetSpinner()->GetDownButton()->IsEnabled(); }
  Own<TimeFieldWidget> field_;
  ChangeCount log_;
};

// The shown digits follow the precision, not the value's own text: 08:00 gains seconds at level 1,
// and a half second becomes .500000 at level 3. Level 0 hides 34:56.5's seconds but does not round
// the minutes.
TEST_F(TimeFieldWidgetTest, EachPrecisionHasItsMaskAndShowsItsParts) {
  struct Case {
    int32_t level;
    const char16_t* value;
    const char16_t* mask;
    const char16_t* shown;
  } cases[] = {
      {0, u"12:34:56.5", u"  :  ", u"12:34"},
      {1, u"08:00", u"  :  :  ", u"08:00:00"},
      {2, u"08:00", u"  :  :  .   ", u"08:00:00.000"},
      // Milliseconds are kept, not cut to hundredths.
      {2, u"12:00:00.789", u"  :  :  .   ", u"12:00:00.789"},
      {2, u"12:00:00.78", u"  :  :  .   ", u"12:00:00.780"},
      {3, u"12:00:00.5", u"  :  :  .      ", u"12:00:00.500000"},
      {4, u"12:00:00.123456789", u"  :  :  .         ", u"12:00:00.123456789"},
  };
  for (const Case& c : cases) {
    Make(c.level);
    EXPECT_EQ(std::u16string(TimeFieldWidget::MaskOf(c.level)), c.mask);
    // An empty field still shows its mask, so the edit's text is not empty and HasText has to tell
    // the two apart.
    EXPECT_EQ(Shown(field_.get()), c.mask);
    EXPECT_FALSE(field_->HasText());
    ASSERT_EQ(field_->SetValue(Time(c.value)), STATUS_OK);
    EXPECT_EQ(Shown(field_.get()), c.shown);
    EXPECT_TRUE(field_->HasText());
  }
}

TEST_F(TimeFieldWidgetTest, HiddenPartsOfTheValueSurviveUntilTheUserEdits) {
  Make(0);
  ASSERT_EQ(field_->SetValue(Time(u"12:34:56.5")), STATUS_OK);
  TimeValue t;
  ASSERT_TRUE(field_->GetTime(&t));
  // The fraction is written with at least two digits, so .5 comes back as .50 while .789 stays as
  // it is.
  EXPECT_EQ(TimeText(t), u"12:34:56.50");
  ASSERT_EQ(field_->SetValue(Time(u"12:34:56.789")), STATUS_OK);
  ASSERT_TRUE(field_->GetTime(&t));
  EXPECT_EQ(TimeText(t), u"12:34:56.789");
  UniString text;
  ASSERT_EQ(field_->GetText(&text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"12:34:56.789");
  // The user retypes the minutes and leaves: the result has no seconds.
  EditWidget* edit = field_->GetEdit();
  // In "12:34" position 3 is the first digit of the minutes, right after the colon.
  edit->SetCaretPosition(3);
  // Typed digits replace those under the caret, so 3 and 5 turn 34 into 35 and leave the hours
  // alone.
  for (char16_t digit : {u'3', u'5'}) {
    InputCommand typed(INPUT_ACTION_KEY_PRESSED, digit);
    ASSERT_TRUE(edit->HandleInputAction(&typed));
  }
  EXPECT_EQ(Shown(field_.get()), u"12:35");
  // Losing focus is what commits the typed text. The value is then read from the visible parts
  // alone, so the hidden 56.789 seconds are gone.
  edit->OnFocusChanged(false, INPUT_FOCUS_REASON_NAVIGATION);
  ASSERT_TRUE(field_->GetTime(&t));
  EXPECT_EQ(TimeText(t), u"12:35");
  EXPECT_GE(log_.changes, 1);
  // A half-typed mask is no time, and leaving replaces it by the mask.
  ASSERT_EQ(edit->ReplaceText(u"1 :3 ", true), STATUS_OK);
  EXPECT_FALSE(field_->GetTime(&t));
  InputCommand typed(INPUT_ACTION_KEY_PRESSED, '2');
  edit->SetCaretPosition(1);
  // The 2 makes "12:3 ", which still lacks a digit, but now the text was edited by the user, so
  // leaving has something to judge and falls back to the bare mask.
  ASSERT_TRUE(edit->HandleInputAction(&typed));
  edit->OnFocusChanged(false, INPUT_FOCUS_REASON_NAVIGATION);
  EXPECT_EQ(Shown(field_.get()), u"  :  ");
}

// The caret picks the part to change. A step smaller than that part is repeated until it fills it:
// 3600 s / 30 s = 120 steps on the hours and 2 on the minutes. A larger step is used once, so 15
// minutes stay 15 minutes even on the hours. In the fraction a key adds 10 ms without a step, so
// .789 becomes .799, and 1 ms with a step of 1. Without limits the result wraps at midnight; with
// them it is held.
TEST_F(TimeFieldWidgetTest, SteppingFollowsTheCaretTheStepTheLimitsAndMidnight) {
  struct Case {
    int32_t level;
    int32_t caret;
    double step;  // milliseconds, 0 for none
    const char16_t* minimum;
    const char16_t* maximum;
    const char16_t* start;  // null: an empty field
    int32_t direction;
    const char16_t* expected;
  } cases[] = {
      {0, 3, 0, nullptr, nullptr, u"12:34", 1, u"12:35"},
      {0, 0, 0, nullptr, nullptr, u"12:34", 1, u"13:34"},
      {0, 3, 0, nullptr, nullptr, u"23:59", 1, u"00:00"},       // the day wraps
      {0, 3, 0, nullptr, nullptr, u"00:00", -1, u"23:59"},
      {0, 0, 0, nullptr, nullptr, u"00:10", -1, u"23:10"},
      {0, 0, 900000, nullptr, nullptr, u"10:00", 1, u"10:15"},  // 15 minutes whatever the caret
      {0, 3, 900000, nullptr, nullptr, u"10:00", -1, u"09:45"},
      {1, 0, 30000, nullptr, nullptr, u"10:00:00", 1, u"11:00:00"},  // 120 steps of 30 s
      {1, 3, 30000, nullptr, nullptr, u"10:00:00", 1, u"10:01:00"},
      {1, 6, 30000, nullptr, nullptr, u"10:00:00", 1, u"10:00:30"},
      {1, 6, 0, nullptr, nullptr, u"10:00:59", 1, u"10:01:00"},
      {2, 9, 0, nullptr, nullptr, u"12:00:00.789", 1, u"12:00:00.799"},
      {2, 9, 1, nullptr, nullptr, u"12:00:00.789", 1, u"12:00:00.79"},
      {2, 6, 500, nullptr, nullptr, u"12:00:00.500", 1, u"12:00:01.50"},
      {2, 0, 500, nullptr, nullptr, u"12:00:00.500", -1, u"11:00:00.50"},
      {0, 3, 0, u"09:00", u"17:00", u"17:00", 1, u"17:00"},     // held at the maximum
      {0, 3, 0, u"09:00", u"17:00", u"16:59", 1, u"17:00"},
      {0, 3, 0, u"09:00", u"17:00", u"09:00", -1, u"09:00"},
      {0, 0, 0, nullptr, nullptr, nullptr, 1, u"00:00"},        // empty: midnight
      {0, 0, 0, nullptr, nullptr, nullptr, -1, u"00:00"},
      {0, 0, 0, u"09:30", nullptr, nullptr, -1, u"09:30"},      // empty, down: the minimum
      {0, 0, 0, u"09:30", nullptr, nullptr, 1, u"00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.caret << " " << c.step << " " << c.direction);
    Make(c.level);
    // Limits and step are set before the start value, so that the key press meets a field that is
    // fully set up.
    if (c.minimum != nullptr) field_->SetMinimum(true, Time(c.minimum));
    if (c.maximum != nullptr) field_->SetMaximum(true, Time(c.maximum));
    if (c.step != 0) field_->SetStep(true, TimeValue{}, c.step);
    if (c.start != nullptr) {
      ASSERT_EQ(field_->SetText(c.start), STATUS_OK);
    }
    // Placed right before the key, since this position selects the part: 0 for hours, 3 for
    // minutes, 6 for seconds and 9 for the fraction.
    field_->GetEdit()->SetCaretPosition(c.caret);
    InputCommand key(INPUT_ACTION_KEY_PRESSED, static_cast<int32_t>(c.direction > 0 ? INPUT_KEY_UP : INPUT_KEY_DOWN));
    // The key counts as used even when the time cannot move, as at the maximum.
    EXPECT_TRUE(field_->HandleInputAction(&key));
    UniString text;
    ASSERT_EQ(field_->GetText(&text), STATUS_OK);
    EXPECT_EQ(std::u16string(text.CStr() != nullptr ? text.CStr() : u""), c.expected);
  }
}

TEST_F(TimeFieldWidgetTest, ArrowsFollowTheLimitsAndTheStepGrid) {
  Make(0);
  field_->SetMinimum(true, Time(u"09:00"));
  field_->SetMaximum(true, Time(u"17:00"));
  ASSERT_EQ(field_->SetText(u"17:00"), STATUS_OK);
  // At the maximum only the way up is closed; the minimum below closes only the way down.
  EXPECT_FALSE(UpEnabled());
  EXPECT_TRUE(DownEnabled());
  ASSERT_EQ(field_->SetText(u"09:00"), STATUS_OK);
  EXPECT_TRUE(UpEnabled());
  EXPECT_FALSE(DownEnabled());
  // Crossed limits compare nothing.
  field_->SetMinimum(true, Time(u"18:00"));
  EXPECT_TRUE(UpEnabled());
  EXPECT_TRUE(DownEnabled());
  // Read-only overrides the limits and turns both arrows off.
  field_->SetReadOnly(true);
  EXPECT_FALSE(UpEnabled());
  EXPECT_FALSE(DownEnabled());
  // An equal limit changes nothing; a removed one is gone.
  TimeValue limit;
  // The flag alone removes the limit; the time passed with it does not matter.
  field_->SetMinimum(false, TimeValue{});
  EXPECT_FALSE(field_->GetMinimum(&limit));
  // An hour past 23 is refused with an error, while null is a valid way to empty the field.
  EXPECT_EQ(field_->SetText(u"25:00"), STATUS_ERROR);
  EXPECT_EQ(field_->SetText(nullptr), STATUS_OK);
  EXPECT_FALSE(field_->HasText());
}

TEST_F(TimeFieldWidgetTest, MakingAndSettingValuesWithoutMemoryAnswersMinus2) {
  const uint64_t made = SweepAllocationFailures([&] {
    Own<TimeFieldWidget> field;
    const Status status = TimeFieldWidget::Create(&field);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // The caller gets a field only together with STATUS_OK.
    EXPECT_EQ(field != nullptr, status == STATUS_OK);
  });
  EXPECT_GT(made, 0u);
  Make(2);
  field_->SetListener(nullptr, true);
  // Both values are parsed out here, so that the sweep meets only the allocations made by setting
  // them.
  const TimeValue first_value = Time(u"10:20:30.4");
  const TimeValue second_value = Time(u"11:00");
  const uint64_t set = SweepAllocationFailures([&] {
    // No standard strings in here: they would fail too.
    const std::u16string_view before(field_->GetEdit()->Text());
    // Switches between the two values from run to run, so that each successful call really has to
    // change the text.
    const bool first = before != u"10:20:30.400";
    const Status status = field_->SetValue(first ? first_value : second_value);
    const std::u16string_view after(field_->GetEdit()->Text());
    if (status.IsOk()) {
      EXPECT_TRUE(after == (first ? u"10:20:30.400" : u"11:00:00.000"));
    } else {
      // Running out of memory is the one failure allowed here, as both values are valid.
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_TRUE(after == before);
    }
  });
  // At least one allocation must have failed, or the error path was never taken.
  EXPECT_GT(set, 0u);
}

}  // namespace
}  // namespace widgets_test
