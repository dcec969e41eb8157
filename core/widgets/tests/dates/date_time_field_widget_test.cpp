// The date-time field: the time part's limits and step grid for the day
// (against python3's datetime), noon for a new day and a default day for
// a typed time, texts with and without the zone, and making it without
// memory.
#include "core/widgets/dates/date_time_field_widget.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/widgets/dates/date_field_widget.h"
#include "core/widgets/dates/time_field_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/tests/dates/date_test_support.h"
#include "core/widgets/tests/widget_fixture.h"
#include "testing/one_shot_oracle.h"

namespace widgets_test {
namespace {

// Checks how a date-time field keeps its date part and its time part in step. Limits and steps set
// on the whole field are turned into limits and a step grid for the time part, and these depend on
// the chosen day. A change in one part fills in or clears the other. The tests change a part and
// then call its listener by hand, which is the path a user's change takes into the field. The grid
// is compared with the output of a Python script, and the other expectations are written out as
// texts.
DateTimeValue At(const char16_t* text) {
  DateTimeValue value;
  EXPECT_TRUE(DateTimeValue::Parse(text, true, &value));
  return value;
}

// Counts only what the whole field reports; the parts have the field itself as their listener.
class ChangeCount : public UiControlListener {
 public:
  void OnChange(UiControl*, int32_t) override { ++changes; }
  int changes = 0;
};

class DateTimeFieldWidgetTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    ASSERT_EQ(DateTimeFieldWidget::Create(&field_), STATUS_OK);
    field_->SetListener(&log_, true);
  }
  void TearDown() override {
    // The field goes before the queued messages run, so a message that outlives it must cope with
    // that.
    field_.reset();
    RunDue();
    WidgetFixture::TearDown();
  }
  // The part belongs to the field, so the pointer is good only as long as field_ is.
  DateFieldWidget* DatePart() { return field_->GetDatePart(); }
  TimeFieldWidget* TimePart() { return field_->GetTimePart(); }
  // The parts tell the field as the user's changes do.
  void DateChanged() { DatePart()->GetListener()->OnChange(DatePart(), 0); }
  // Setting a part from code is not taken as a user's change, so the tests make this call after
  // it.
  void TimeChanged() { TimePart()->GetListener()->OnChange(TimePart(), 0); }
  // Gives "none" for a missing limit, which keeps it apart from a limit at 00:00.
  std::u16string TimeMinimum() {
    TimeValue t;
    return TimePart()->GetMinimum(&t) ? TimeText(t) : u"none";
  }
  std::u16string TimeMaximum() {
    TimeValue t;
    return TimePart()->GetMaximum(&t) ? TimeText(t) : u"none";
  }
  Own<DateTimeFieldWidget> field_;
  ChangeCount log_;
};

// Each line of the script's output holds a number, a day, a step base, a step and the first grid
// time expected on that day, or "none" when the day has no grid time.
TEST_F(DateTimeFieldWidgetTest, EachDaysTimeGridAgreesWithPython) {
  nimbo_testing::OneShotOracle oracle;
  const std::string script = ReadDataFile("datetime_grid_oracle.py");
  ASSERT_FALSE(script.empty());
  ASSERT_TRUE(oracle.RunPython(script, {}, {}, 60000)) << oracle.Error();
  std::istringstream lines(oracle.Output());
  int index = 0, failures = 0, days = 0, none = 0;
  std::string day, shown;
  double base = 0, step = 0;
  // Stops at the first line that does not parse; the count of days below notices output that ended
  // early.
  while (lines >> index >> day >> base >> step >> shown) {
    ++days;
    Own<DateTimeFieldWidget> field;
    ASSERT_EQ(DateTimeFieldWidget::Create(&field), STATUS_OK);
    field->SetStep(base, step);
    // Widening char by char is enough, since a date's text is plain ASCII.
    const std::u16string day_text(day.begin(), day.end());
    DateValue date;
    ASSERT_TRUE(DateValue::Parse(day_text, &date));
    ASSERT_EQ(field->SetValue(date, Time(u"12:00")), STATUS_OK);
    TimeFieldWidget* time = field->GetTimePart();
    std::string got = "none";
    if (time->HasStep()) {
      // Whole seconds are split by hand: 45296 gives 45296 / 3600 = 12, 45296 / 60 % 60 = 34 and
      // 45296 % 60 = 56, so 12:34:56.
      const int32_t seconds = static_cast<int32_t>(time->GetStepBase().ToSeconds());
      char buffer[16];
      snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
      got = buffer;
      // Every mismatch is counted, but only the first ten are printed. The count is shared with
      // the check of the shown time below.
      if (time->GetStep() != step && ++failures <= 10) ADD_FAILURE() << day << " step " << time->GetStep();
    } else {
      ++none;
    }
    if (got != shown && ++failures <= 10) ADD_FAILURE() << index << " " << day << ": " << got << " python " << shown;
  }
  EXPECT_EQ(days, 3 * 61);
  // Makes sure that days without a grid time really came up, not only days with one.
  EXPECT_GT(none, 10);
  EXPECT_EQ(failures, 0);
}

// A limit binds the time only on its own day. On 15 June the time starts at 10:30 and runs to the
// day's end, on 16 June it is free, and on 20 June it ends at 18:00.
TEST_F(DateTimeFieldWidgetTest, TheDaysLimitsGoToTheTimePart) {
  field_->SetMinimum(At(u"2009-06-15T10:30Z"));
  field_->SetMaximum(At(u"2009-06-20T18:00Z"));
  struct Case {
    DateValue day;
    const char16_t* minimum;
    const char16_t* maximum;
  } cases[] = {
      {Day(2009, 6, 15), u"10:30", u"23:59:59.999"},
      {Day(2009, 6, 16), u"00:00", u"23:59:59.999"},
      {Day(2009, 6, 20), u"00:00", u"18:00"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(field_->SetValue(c.day, Time(u"12:00")), STATUS_OK);
    EXPECT_EQ(TimeMinimum(), c.minimum);
    EXPECT_EQ(TimeMaximum(), c.maximum);
  }
  DateValue limit;
  // The date part gets the day of the limit without its time, so 15 June itself can still be
  // chosen.
  ASSERT_TRUE(DatePart()->GetMinDate(&limit));
  EXPECT_EQ(limit.ToWord(), Day(2009, 6, 15).ToWord());
  // Without a day but with both limits on one day, their times.
  Own<DateTimeFieldWidget> one_day;
  ASSERT_EQ(DateTimeFieldWidget::Create(&one_day), STATUS_OK);
  one_day->SetMinimum(At(u"2009-06-15T08:00Z"));
  one_day->SetMaximum(At(u"2009-06-15T09:00Z"));
  TimeValue t;
  // No value was set, yet the day can only be 15 June, so its times already apply.
  ASSERT_TRUE(one_day->GetTimePart()->GetMinimum(&t));
  EXPECT_EQ(TimeText(t), u"08:00");
}

// Noon is moved to the nearest allowed time: with a minimum of 14:30 on 15 June the new day gets
// 14:30, while 16 June is free and gets 12:00.
TEST_F(DateTimeFieldWidgetTest, ANewDayGetsNoonWithinTheLimits) {
  field_->SetMinimum(At(u"2009-06-15T14:30Z"));
  DatePart()->SetDate(Day(2009, 6, 15));
  DateChanged();
  EXPECT_EQ(TextOf(field_.get()), u"2009-06-15T14:30");
  // The field fills in the time itself, and that must not count as a second change.
  EXPECT_EQ(log_.changes, 1);
  // A cleared day empties the time; an emptied time clears the day.
  DatePart()->ClearValue();
  DateChanged();
  EXPECT_FALSE(TimePart()->HasText());
  EXPECT_FALSE(field_->HasValue());
  DatePart()->SetDate(Day(2009, 6, 16));
  DateChanged();
  EXPECT_EQ(TextOf(field_.get()), u"2009-06-16T12:00");
  TimePart()->Clear();
  TimeChanged();
  EXPECT_FALSE(DatePart()->HasValue());
}

// Without limits the day is 2020-02-02; otherwise it comes from the limit. If the time does not
// fit on that day, the next day inwards is tried: 11:00 is past a maximum of 10:00 on 1 January
// 2010, so 31 December 2009 is taken. Where no day fits, the typed time is dropped.
TEST_F(DateTimeFieldWidgetTest, ATypedTimeGetsADefaultDayWithinTheLimits) {
  struct Case {
    const char16_t* minimum;  // null: none
    const char16_t* maximum;
    const char16_t* time;
    const char16_t* expected;  // empty: the time is emptied
  } cases[] = {
      {nullptr, nullptr, u"09:15", u"2020-02-02T09:15"},
      {nullptr, u"2010-01-01T10:00Z", u"11:00", u"2009-12-31T11:00"},
      {nullptr, u"2010-01-01T10:00Z", u"09:00", u"2010-01-01T09:00"},
      {nullptr, u"2010-01-01T10:00Z", u"10:00", u"2010-01-01T10:00"},  // the limit itself
      {u"2030-03-03T12:00Z", nullptr, u"11:00", u"2030-03-04T11:00"},
      {u"2030-03-03T12:00Z", nullptr, u"13:00", u"2030-03-03T13:00"},
      {u"2009-06-15T12:00Z", u"2009-06-15T13:00Z", u"14:00", u""},
      {nullptr, u"1960-01-01T10:00Z", u"09:00", u"1960-01-01T09:00"},
  };
  for (const Case& c : cases) {
    Own<DateTimeFieldWidget> field;
    ASSERT_EQ(DateTimeFieldWidget::Create(&field), STATUS_OK);
    if (c.minimum != nullptr) field->SetMinimum(At(c.minimum));
    // Limits go in before the time, since the day is picked when the change is reported.
    if (c.maximum != nullptr) field->SetMaximum(At(c.maximum));
    TimeFieldWidget* time = field->GetTimePart();
    ASSERT_EQ(time->SetText(c.time), STATUS_OK);
    time->GetListener()->OnChange(time, 0);
    EXPECT_EQ(TextOf(field.get()), c.expected);
  }
}

// The text form must match what is shown: a "Z" is refused while the zone is hidden, and its
// absence is refused while it is shown. Turning the zone on changes only how the stored value is
// written.
TEST_F(DateTimeFieldWidgetTest, TheZoneIsWrittenAndNeededOnlyWhenShown) {
  ASSERT_EQ(field_->SetText(u"2009-06-15T10:30"), STATUS_OK);
  EXPECT_EQ(TextOf(field_.get()), u"2009-06-15T10:30");
  EXPECT_EQ(field_->SetText(u"2009-06-15T10:30Z"), STATUS_ERROR);
  EXPECT_EQ(field_->SetText(nullptr), STATUS_ERROR);
  ASSERT_EQ(field_->SetShowZone(true), STATUS_OK);
  EXPECT_NE(field_->GetZoneLabel(), nullptr);
  EXPECT_EQ(TextOf(field_.get()), u"2009-06-15T10:30Z");
  EXPECT_EQ(field_->SetText(u"2009-06-15T11:00"), STATUS_ERROR);
  ASSERT_EQ(field_->SetText(u"2009-06-15T11:00:05.25Z"), STATUS_OK);
  DateTimeValue value;
  ASSERT_TRUE(field_->GetValue(&value));
  EXPECT_EQ(TimeText(value.time), u"11:00:05.25");
  ASSERT_EQ(field_->SetShowZone(false), STATUS_OK);
  EXPECT_EQ(field_->GetZoneLabel(), nullptr);
}

TEST_F(DateTimeFieldWidgetTest, LayoutSharesTheWidthAndNeverGoesNegative) {
  ASSERT_EQ(field_->SetShowZone(true), STATUS_OK);
  for (int32_t width : {300, 40, 0}) {
    field_->SetRect(PixelRect{0, 0, width, 20});
    PixelRect date, time, zone;
    DatePart()->GetRect(&date);
    TimePart()->GetRect(&time);
    field_->GetZoneLabel()->GetRect(&zone);
    EXPECT_GE(date.width, 0);
    EXPECT_GE(time.width, 0);
    EXPECT_GE(zone.width, 0);
    // The time part takes at most three fifths of the width: 180 of 300, 24 of 40 and 0 of 0.
    EXPECT_LE(time.width, width * 3 / 5);
    // A date part with any width is followed by a gap of 2 pixels. With none left, time.x is
    // compared with itself, so its place is left open.
    EXPECT_EQ(time.x, date.width + 2 > 2 ? date.width + 2 : time.x);
  }
}

TEST_F(DateTimeFieldWidgetTest, MakingWithoutMemoryAnswersMinus2) {
  field_->SetListener(nullptr, true);
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<DateTimeFieldWidget> field;
    const Status status = DateTimeFieldWidget::Create(&field);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // A field is handed out exactly when the status is OK, so a half-built one never reaches the
    // caller.
    EXPECT_EQ(field != nullptr, status == STATUS_OK);
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
}  // namespace widgets_test
