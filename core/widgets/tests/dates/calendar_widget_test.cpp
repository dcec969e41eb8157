// The month calendar: its grid and week column against python3's calendar
// for every month from 1583 to 2100, limits and step greying, choosing by
// pointer, buttons and keys, read-only, layout, and making and showing a
// month without memory.
#include "core/widgets/dates/calendar_widget.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/prefs/input/input_router.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/number_widget.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/tests/dates/date_test_support.h"
#include "core/widgets/tests/widget_fixture.h"
#include "core/widgets/text/text_drawing_view.h"
#include "testing/one_shot_oracle.h"

namespace widgets_test {
namespace {

// Drives one CalendarWidget inside a ControlHost and checks its cells, shown month, focus and
// choice after each action. A test usually brings up a month with Show, presses at a point from
// CentreOf or sends a key with Key, and then asks the calendar what was chosen. ChoiceLog counts
// the clicks the calendar reports, which come from choosing a date, a week or Clear and not from
// merely changing the month. The text view source and the current router are global state, so
// SetUp installs them before the calendar exists and TearDown puts them back after the host is
// gone. The comparison with Python and the step cases use calendars of their own that have no
// host.
class ChoiceLog : public UiControlListener {
 public:
  void OnClick(UiControl*, int32_t) override { ++clicks; }
  int clicks = 0;
};

class CalendarWidgetTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    TextViewSource::Install(&text_view_);
    // The current router is shared by the whole process, so the earlier one is kept for TearDown
    // to restore.
    previous_router_ = InputRouter::Current();
    InputRouter::SetCurrent(&router_);
    host_ = MakeOwn<ControlHost>();
    ASSERT_EQ(host_->Init(PixelRect{0, 0, 240, 320}, &window_, nullptr), STATUS_OK);
    Own<CalendarWidget> calendar;
    ASSERT_EQ(CalendarWidget::Create(&calendar), STATUS_OK);
    // The root owns the calendar from here on, and the plain pointer stays valid only as long as
    // the host's tree does.
    calendar_ = calendar.release();
    host_->GetRoot()->AddChild(calendar_);
    calendar_->SetListener(&log_, true);
    calendar_->SetFont(nullptr, 12, false, 4, 0, 0);
    // Cell rectangles come from the layout, so the calendar needs a size before CentreOf can give
    // useful points.
    calendar_->SetRect(PixelRect{0, 0, 230, 250});
  }
  void TearDown() override {
    // The host is destroyed while the text view source and the router it was set up with are still
    // in place.
    host_.reset();
    TextViewSource::Install(nullptr);
    InputRouter::SetCurrent(previous_router_);
    WidgetFixture::TearDown();
  }
  // Day counts months from 1, but the month held in a DateValue counts from 0, so Show(2009, 3)
  // leaves GetShownMonth().month at 2. A failed assertion here ends only this helper, and the test
  // carries on.
  void Show(int year, int month) { ASSERT_EQ(calendar_->ShowMonth(Day(year, month, 1)), STATUS_OK); }
  // A negative column stands for the week cell of the row. The rectangle is read at the time of
  // the call, so points must be fetched again after a change of size.
  WidgetPoint CentreOf(int32_t row, int32_t column) {
    const PixelRect& r = column < 0 ? calendar_->GetWeekCell(row).rect : calendar_->GetDayCell(row, column).rect;
    return WidgetPoint{r.x + r.width / 2, r.y + r.height / 2};
  }
  // The key goes straight to the calendar without passing through the router. The answer says
  // whether it was handled, which can be true even if the focus stays where it was.
  bool Key(uint32_t key) {
    InputCommand press(INPUT_ACTION_KEY_PRESSED, static_cast<int32_t>(key));
    return calendar_->HandleInputAction(&press);
  }
  bool Focused(UiControl* widget) {
    InputTarget* target = widget->GetInputTarget();
    return target->IsFocused() || target->IsFocused(true);
  }
  OneTextView text_view_;
  InputRouter* previous_router_ = nullptr;
  Own<ControlHost> host_;
  CalendarWidget* calendar_ = nullptr;
  ChoiceLog log_;
};

TEST_F(CalendarWidgetTest, GridWeekColumnAndGreyingAgreeWithPython) {
  nimbo_testing::OneShotOracle oracle;
  const std::string script = ReadDataFile("calendar_grid_oracle.py");
  ASSERT_FALSE(script.empty());
  ASSERT_TRUE(oracle.RunPython(script, {}, {}, 120000)) << oracle.Error();

  Own<CalendarWidget> limited;
  ASSERT_EQ(CalendarWidget::Create(&limited), STATUS_OK);
  // Both limits fall inside a month, so the first and last months are only partly active. These
  // limits and steps have to match the ones the script uses.
  ASSERT_EQ(limited->SetMinimum(Day(1700, 3, 15)), STATUS_OK);
  ASSERT_EQ(limited->SetMaximum(Day(2050, 10, 20)), STATUS_OK);
  // Steps count from 1 January 1970, which is day 0, so a step of 3 allows 1, 4 and 7 January 1970
  // and so on in both directions.
  ASSERT_EQ(limited->SetStep(0, 3), STATUS_OK);
  Own<CalendarWidget> weekly;
  ASSERT_EQ(CalendarWidget::Create(&weekly), STATUS_OK);
  ASSERT_EQ(weekly->SetWeekMode(), STATUS_OK);
  ASSERT_EQ(weekly->SetMinimum(Day(1700, 3, 15)), STATUS_OK);
  ASSERT_EQ(weekly->SetMaximum(Day(2050, 10, 20)), STATUS_OK);
  // In week mode the step counts weeks from 1970-W01, so every second week is allowed.
  ASSERT_EQ(weekly->SetStep(0, 2), STATUS_OK);

  std::istringstream lines(oracle.Output());
  std::string kind;
  int failures = 0, months = 0, limited_months = 0;
  // An "M" record holds the year, the month, 6 week numbers and 42 day numbers. Any other kind
  // holds the year, the month, and two strings of 0 and 1, with 42 characters for the days and 6
  // for the week rows.
  while (lines >> kind) {
    int year = 0, month = 0;
    lines >> year >> month;
    const DateValue first = Day(year, month, 1);
    if (kind == "M") {
      ++months;
      ASSERT_EQ(calendar_->ShowMonth(first), STATUS_OK);
      for (int r = 0; r < 6; ++r) {
        int week = 0;
        lines >> week;
        // The increment runs only on a mismatch. Every mismatch is counted for the final check,
        // but only the first ten are printed.
        if (calendar_->GetWeekCell(r).week != week && ++failures <= 10) {
          ADD_FAILURE() << year << "-" << month << " row " << r << " week " << calendar_->GetWeekCell(r).week
                        << " python " << week;
        }
      }
      for (int k = 0; k < 42; ++k) {
        int day = 0;
        lines >> day;
        // Cells are numbered row by row, seven to a row: cell 20 is row 2, column 6.
        if (calendar_->GetDayCell(k / 7, k % 7).day != day && ++failures <= 10) {
          ADD_FAILURE() << year << "-" << month << " cell " << k << " day "
                        << calendar_->GetDayCell(k / 7, k % 7).day << " python " << day;
        }
      }
      continue;
    }
    ++limited_months;
    std::string days, rows;
    lines >> days >> rows;
    ASSERT_EQ(limited->ShowMonth(first), STATUS_OK);
    ASSERT_EQ(weekly->ShowMonth(first), STATUS_OK);
    for (int k = 0; k < 42; ++k) {
      // The date calendar is checked cell by cell, and the weekly one below only by its week
      // cells.
      const bool active = limited->GetDayCell(k / 7, k % 7).active;
      if (active != (days[k] == '1') && ++failures <= 10) {
        ADD_FAILURE() << year << "-" << month << " cell " << k << " active " << active;
      }
    }
    for (int r = 0; r < 6; ++r) {
      const bool active = weekly->GetWeekCell(r).active;
      if (active != (rows[r] == '1') && ++failures <= 10) {
        ADD_FAILURE() << year << "-" << month << " week row " << r << " active " << active;
      }
    }
  }
  // That is 518 years or 6216 months. Output that was empty or cut short would otherwise pass,
  // because the loop would simply have less to compare.
  EXPECT_EQ(months, (2100 - 1583 + 1) * 12);
  // March 1700 to October 2050 is 4208 months, so this floor demands nearly the whole limited
  // range.
  EXPECT_GT(limited_months, 4000);
  EXPECT_EQ(failures, 0);
}

TEST_F(CalendarWidgetTest, TheEdgeCasesOfTheMonthGrid) {
  // February 2009 starts on a Sunday.
  Show(2009, 2);
  // Weeks begin on Monday, so a month starting on Sunday puts only its first day in row 0. Columns
  // 0 to 5 hold 26 to 31 January, grey.
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(calendar_->GetDayCell(0, c).day, 26 + c);
    EXPECT_FALSE(calendar_->GetDayCell(0, c).active);
  }
  EXPECT_EQ(calendar_->GetDayCell(0, 6).day, 1);
  EXPECT_TRUE(calendar_->GetDayCell(0, 6).sunday);
  EXPECT_TRUE(calendar_->GetDayCell(0, 6).active);
  EXPECT_EQ(TextOf(calendar_->GetMonthLabel()), u"February");
  EXPECT_EQ(TextOf(calendar_->GetYearField()), u"2009");
  // Any month of 1500 shows January 1582.
  ASSERT_EQ(calendar_->ShowMonth(Day(1500, 7, 1)), STATUS_OK);
  // The early year is accepted with STATUS_OK but moved up, and the year field shows the month
  // actually reached, not the one asked for.
  EXPECT_EQ(calendar_->GetShownMonth().year, 1582);
  EXPECT_EQ(calendar_->GetShownMonth().month, 0);
  EXPECT_EQ(TextOf(calendar_->GetYearField()), u"1582");
  // A year outside 0 to 9999 is refused and changes nothing.
  EXPECT_EQ(calendar_->ShowMonth(DateValue{10000, 0, 1}), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(calendar_->ShowMonth(DateValue{-1, 0, 1}), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(calendar_->GetShownMonth().year, 1582);
  // So is a limit in such a year, which would drag the shown month along.
  EXPECT_EQ(calendar_->SetMinimum(DateValue{10010, 0, 1}), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(calendar_->SetMaximum(DateValue{-5, 0, 1}), STATUS_OUT_OF_RANGE);
  Show(2000, 1);
  // Reaching 2000 freely shows that the two refused limits were not stored.
  EXPECT_EQ(calendar_->GetShownMonth().year, 2000);
  // December 9999 still shows, with its next-month days.
  Show(9999, 12);
  EXPECT_EQ(calendar_->GetShownMonth().year, 9999);
  // 1 December 9999 is a Wednesday, in column 2. The last cell is therefore 39 days later, which
  // is 9 January of year 10000, a year that ShowMonth itself refuses.
  EXPECT_EQ(calendar_->GetDayCell(5, 6).day, 9);
}

TEST_F(CalendarWidgetTest, AMinimumHoldsTheShownMonthAndGreysTheDaysBefore) {
  ASSERT_EQ(calendar_->SetMinimum(Day(2009, 3, 15)), STATUS_OK);
  Show(2008, 11);
  // November 2008 lies before the minimum, so the month of the minimum is shown instead, and the
  // call still succeeds.
  EXPECT_EQ(calendar_->GetShownMonth().year, 2009);
  EXPECT_EQ(calendar_->GetShownMonth().month, 2);
  EXPECT_FALSE(calendar_->GetPreviousButton()->IsEnabled());
  EXPECT_TRUE(calendar_->GetNextButton()->IsEnabled());
  // March 2009 begins on a Sunday: 14 March is cell 19, 15 March cell 20.
  EXPECT_EQ(calendar_->GetDayCell(2, 5).day, 14);
  EXPECT_FALSE(calendar_->GetDayCell(2, 5).active);
  EXPECT_TRUE(calendar_->GetDayCell(2, 6).active);
  // The limit is passed on to the year field as well.
  EXPECT_EQ(calendar_->GetYearField()->GetMinimum(), 2009);
  Show(2009, 4);
  // From April one step back reaches March, which still has active days.
  EXPECT_TRUE(calendar_->GetPreviousButton()->IsEnabled());
  // A maximum holds it from above, unless it lies before the minimum.
  ASSERT_EQ(calendar_->SetMaximum(Day(2009, 5, 31)), STATUS_OK);
  Show(2012, 1);
  // January 2012 is pulled back to May 2009, which is month 4 counted from 0.
  EXPECT_EQ(calendar_->GetShownMonth().month, 4);
  EXPECT_FALSE(calendar_->GetNextButton()->IsEnabled());
  ASSERT_EQ(calendar_->SetMaximum(Day(2009, 1, 31)), STATUS_OK);
  Show(2012, 1);
  // January 2009 lies before the minimum of March 2009, so this maximum holds nothing back.
  EXPECT_EQ(calendar_->GetShownMonth().year, 2012);
}

TEST_F(CalendarWidgetTest, StepsGreyDaysOffTheGrid) {
  struct Case {
    int32_t mode;
    // The unit of both numbers follows the mode: days from 1 January 1970, months from January
    // 1970, or weeks from 1970-W01. With base 2 and step 7, 3 January is day 2 and fits, while 4
    // January is day 3 and does not. With step 3 in month mode, April is month 3 and fits on any
    // day, while May is month 4 and does not.
    double base, step;
    DateValue date;
    bool selectable;
  } cases[] = {
      {CalendarWidget::MODE_DATE, 0, 1, Day(1970, 1, 3), true},     // a day or less restricts nothing
      {CalendarWidget::MODE_DATE, 0, 0.5, Day(1970, 1, 3), true},
      {CalendarWidget::MODE_DATE, 0, 1.5, Day(1970, 1, 2), true},   // 1.5 falls inside the day
      {CalendarWidget::MODE_DATE, 0, 1.5, Day(1970, 1, 3), false},  // 3 is its start, 1.5 and 4.5 miss
      {CalendarWidget::MODE_DATE, 0, 1.5, Day(1970, 1, 4), true},   // 3 is its start
      {CalendarWidget::MODE_DATE, 2, 7, Day(1970, 1, 3), true},
      {CalendarWidget::MODE_DATE, 2, 7, Day(1970, 1, 4), false},
      {CalendarWidget::MODE_MONTH, 0, 3, Day(1970, 4, 9), true},
      {CalendarWidget::MODE_MONTH, 0, 3, Day(1970, 5, 9), false},
      {CalendarWidget::MODE_WEEK, 0, 2, Day(1970, 1, 1), true},     // 1970-W01
      {CalendarWidget::MODE_WEEK, 0, 2, Day(1970, 1, 5), false},    // 1970-W02
      {CalendarWidget::MODE_WEEK, 0, 2, Day(1970, 1, 12), true},
  };
  for (const Case& c : cases) {
    Own<CalendarWidget> calendar;
    ASSERT_EQ(CalendarWidget::Create(&calendar), STATUS_OK);
    // A new calendar is in date mode, so only the other two modes need a call. Each case makes its
    // own calendar, so no step carries over.
    if (c.mode == CalendarWidget::MODE_WEEK) {
      ASSERT_EQ(calendar->SetWeekMode(), STATUS_OK);
    }
    if (c.mode == CalendarWidget::MODE_MONTH) {
      ASSERT_EQ(calendar->SetMonthMode(), STATUS_OK);
    }
    ASSERT_EQ(calendar->SetStep(c.base, c.step), STATUS_OK);
    EXPECT_EQ(calendar->IsDateSelectable(c.date), c.selectable)
        << c.mode << " " << c.step << " " << int{c.date.month} << "-" << int{c.date.day};
  }
}

TEST_F(CalendarWidgetTest, ChoosingADayTellsTheListenerAndGreyDaysShowTheirMonth) {
  Show(2009, 2);
  calendar_->OnPointerDown(CentreOf(1, 2), 0, 1);  // 4 February
  DateValue chosen;
  ASSERT_TRUE(calendar_->GetChosenDate(&chosen));
  EXPECT_EQ(chosen.ToWord(), Day(2009, 2, 4).ToWord());
  IsoWeek week;
  // In date mode a chosen day also answers with its ISO week.
  ASSERT_TRUE(calendar_->GetChosenWeek(&week));
  EXPECT_EQ(week.week, 6);
  EXPECT_EQ(log_.clicks, 1);
  // A grey day of January shows January and chooses nothing.
  calendar_->OnPointerDown(CentreOf(0, 0), 0, 1);
  // The cell at row 0, column 0 is 26 January. Pressing it changes the shown month without
  // counting as a choice.
  EXPECT_EQ(calendar_->GetShownMonth().month, 0);
  EXPECT_EQ(log_.clicks, 1);
  // A greyed day of the shown month chooses nothing either.
  ASSERT_EQ(calendar_->SetMinimum(Day(2009, 1, 20)), STATUS_OK);
  Show(2009, 1);
  calendar_->OnPointerDown(CentreOf(2, 0), 0, 1);  // 12 January
  // Here the day belongs to the shown month but lies below the minimum of 20 January, so the press
  // does nothing.
  EXPECT_EQ(log_.clicks, 1);
  // Nothing outside the cells.
  calendar_->OnPointerDown(WidgetPoint{1, 1}, 0, 1);
  EXPECT_EQ(log_.clicks, 1);
}

TEST_F(CalendarWidgetTest, WeekCellsChooseTheirRowsWeekInWeekMode) {
  ASSERT_EQ(calendar_->SetWeekMode(), STATUS_OK);
  // One pixel wider than in SetUp, so this is not a repeat of the same rectangle.
  calendar_->SetRect(PixelRect{0, 0, 231, 250});
  Show(2009, 3);  // begins on a Sunday: row 0 is 2009-W09
  calendar_->OnPointerDown(CentreOf(0, -1), 0, 1);
  IsoWeek week;
  ASSERT_TRUE(calendar_->GetChosenWeek(&week));
  // Row 0 runs from Monday 23 February to Sunday 1 March, which is week 9.
  EXPECT_EQ(week.year, 2009);
  EXPECT_EQ(week.week, 9);
  DateValue date;
  // In week mode the choice is a week alone, with no date to give.
  EXPECT_FALSE(calendar_->GetChosenDate(&date));
}

TEST_F(CalendarWidgetTest, ButtonsChooseTodayClearAndMoveTheMonth) {
  Show(2009, 12);
  calendar_->GetNextButton()->Click(false);
  // Next from December carries into January of the following year.
  EXPECT_EQ(calendar_->GetShownMonth().year, 2010);
  EXPECT_EQ(calendar_->GetShownMonth().month, 0);
  calendar_->GetPreviousButton()->Click(false);
  calendar_->GetPreviousButton()->Click(false);
  // Two steps back from January 2010 lead to November 2009, which is month 10.
  EXPECT_EQ(calendar_->GetShownMonth().month, 10);
  EXPECT_EQ(log_.clicks, 0);
  calendar_->GetTodayButton()->Click(false);
  DateValue today;
  ASSERT_TRUE(calendar_->GetChosenDate(&today));
  // The manual clock stands at 1.6e12 ms: 13 September 2020.
  EXPECT_EQ(today.ToWord(), Day(2020, 9, 13).ToWord());
  EXPECT_FALSE(calendar_->clear_chosen);
  calendar_->GetClearButton()->Click(false);
  EXPECT_TRUE(calendar_->clear_chosen);
  // The two clicks are Today and Clear; the three month moves added none.
  EXPECT_EQ(log_.clicks, 2);
  // The year field shows the year typed; one beyond 9999 is refused.
  ASSERT_EQ(calendar_->GetYearField()->SetText(u"1999"), STATUS_OK);
  EXPECT_EQ(calendar_->GetShownMonth().year, 1999);
  // Still November: choosing today in September 2020 did not move the shown month, and typing a
  // year replaces the year alone.
  EXPECT_EQ(calendar_->GetShownMonth().month, 10);
  ASSERT_EQ(calendar_->GetYearField()->SetText(u"12000"), STATUS_OK);
  // The field itself accepts the text with STATUS_OK, and it is the calendar that ignores the
  // year.
  EXPECT_EQ(calendar_->GetShownMonth().year, 1999);
}

TEST_F(CalendarWidgetTest, ArrowKeysMoveTheFocusedCellWithinActiveCells) {
  ASSERT_EQ(calendar_->SetMinimum(Day(2009, 2, 2)), STATUS_OK);
  Show(2009, 2);
  calendar_->OnPointerDown(CentreOf(1, 3), 0, 1);  // 5 February
  int32_t row = 0, column = 0;
  // Pressing a day also makes it the focused cell, from which the arrow keys start.
  calendar_->GetFocusedCell(&row, &column);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 3);
  EXPECT_TRUE(Key(INPUT_KEY_LEFT));
  EXPECT_TRUE(Key(INPUT_KEY_LEFT));
  EXPECT_TRUE(Key(INPUT_KEY_LEFT));
  calendar_->GetFocusedCell(&row, &column);
  EXPECT_EQ(column, 0);  // 2 February
  // Left of the first column only an active week cell takes the focus, and
  // 1 February lies below the minimum.
  EXPECT_TRUE(Key(INPUT_KEY_LEFT));
  // Above 2 February is 26 January, a grey cell. The key still counts as handled, but the focus
  // stays.
  EXPECT_TRUE(Key(INPUT_KEY_UP));
  calendar_->GetFocusedCell(&row, &column);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 0);
  EXPECT_TRUE(Key(INPUT_KEY_DOWN));
  EXPECT_TRUE(Key(INPUT_KEY_RIGHT));
  calendar_->GetFocusedCell(&row, &column);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 1);
  EXPECT_TRUE(Key(INPUT_KEY_ENTER));
  DateValue chosen;
  ASSERT_TRUE(calendar_->GetChosenDate(&chosen));
  // Down from 2 February gives the 9th and Right gives the 10th. Enter chooses the focused cell as
  // a press would.
  EXPECT_EQ(chosen.ToWord(), Day(2009, 2, 10).ToWord());
  // Up from the first row of days goes to the clear button.
  Show(2009, 3);
  calendar_->OnPointerDown(CentreOf(0, 6), 0, 1);  // 1 March
  EXPECT_TRUE(Key(INPUT_KEY_UP));
  EXPECT_TRUE(Focused(calendar_->GetClearButton()));
  calendar_->GetFocusedCell(&row, &column);
  // A row of -1 means that no cell has the focus, because one of the controls has it.
  EXPECT_EQ(row, -1);
  // Among the controls Right walks clear, previous, month, next, year;
  // Down goes back to the first active day.
  EXPECT_TRUE(Key(INPUT_KEY_RIGHT));
  EXPECT_TRUE(Focused(calendar_->GetPreviousButton()));
  EXPECT_TRUE(Key(INPUT_KEY_RIGHT));
  EXPECT_TRUE(Focused(calendar_->GetMonthLabel()));
  EXPECT_TRUE(Key(INPUT_KEY_UP));
  // There is nothing above the controls, so Up is handled and changes nothing.
  EXPECT_TRUE(Focused(calendar_->GetMonthLabel()));
  EXPECT_TRUE(Key(INPUT_KEY_DOWN));
  calendar_->GetFocusedCell(&row, &column);
  // The first active day is 1 March in column 6, as the six cells before it belong to February.
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 6);
  EXPECT_FALSE(Key('x'));
}

TEST_F(CalendarWidgetTest, ReadOnlyKeepsDaysFromBeingChosen) {
  Show(2009, 2);
  calendar_->SetReadOnly(true);
  // Two separate states: active decides whether a cell is grey, selectable whether it can be
  // chosen. Read-only takes away only the second.
  EXPECT_FALSE(calendar_->GetDayCell(1, 0).selectable);
  EXPECT_TRUE(calendar_->GetDayCell(1, 0).active);
  EXPECT_FALSE(calendar_->GetClearButton()->IsEnabled());
  EXPECT_FALSE(calendar_->GetTodayButton()->IsEnabled());
  calendar_->OnPointerDown(CentreOf(1, 0), 0, 1);
  EXPECT_EQ(log_.clicks, 0);
  calendar_->SetReadOnly(false);
  // Disabled, every cell is grey; the widget's own flag stays.
  EXPECT_FALSE(calendar_->SetEnabled(false));
  EXPECT_TRUE(calendar_->IsEnabled());
  // Unlike read-only, disabling also clears active.
  EXPECT_FALSE(calendar_->GetDayCell(1, 0).active);
  calendar_->OnPointerDown(CentreOf(1, 0), 0, 1);
  EXPECT_EQ(log_.clicks, 0);
  (void)calendar_->SetEnabled(true);
  calendar_->OnPointerDown(CentreOf(1, 0), 0, 1);
  // The same press at the same cell now counts, so the refusals before it came from the two states
  // and not from the position.
  EXPECT_EQ(log_.clicks, 1);
}

TEST_F(CalendarWidgetTest, LayoutFollowsTheSizeAndSurvivesATinyOne) {
  calendar_->SetRect(PixelRect{0, 0, 184, 214});
  // Held by reference, so the values are compared before the next SetRect lays the calendar out
  // again.
  const PixelRect& grid = calendar_->GetGridRect();
  PixelRect previous, today, clear;
  calendar_->GetPreviousButton()->GetRect(&previous);
  calendar_->GetTodayButton()->GetRect(&today);
  calendar_->GetClearButton()->GetRect(&clear);
  EXPECT_EQ(previous.x, 2);
  EXPECT_EQ(grid.x, 2);
  EXPECT_EQ(grid.y, previous.height + 7);
  // A margin of 2 on either side leaves 180 of the 184 pixels.
  EXPECT_EQ(grid.width, 180);
  EXPECT_EQ(today.width, 90);
  // The two lower buttons split the width: 2 + 90 = 92.
  EXPECT_EQ(clear.x, 92);
  // The width is divided into nine parts of 20 pixels and the height into seven rows, one of them
  // above the six weeks. The first day cell therefore starts at 2 + 40 - 2 = 40, the second at 60,
  // and the week cell at 2 + 5 = 7.
  const int32_t cw = 180 / 9, rh = grid.height / 7;
  EXPECT_EQ(calendar_->GetDayCell(0, 0).rect.x, 2 + 2 * cw - 2);
  EXPECT_EQ(calendar_->GetDayCell(0, 1).rect.x, 2 + 3 * cw - 2);
  EXPECT_EQ(calendar_->GetDayCell(0, 0).rect.y, grid.y + rh);
  EXPECT_EQ(calendar_->GetWeekCell(0).rect.x, 2 + cw / 4);
  // Three pixels are fewer than the two margins together, and the grid must not come out with a
  // negative size.
  calendar_->SetRect(PixelRect{0, 0, 3, 3});
  EXPECT_GE(calendar_->GetGridRect().width, 0);
  EXPECT_GE(calendar_->GetGridRect().height, 0);
  int32_t width = 0, height = 0;
  calendar_->GetPreferredSize(&width, &height);
  // The preferred size stays usable even while the widget itself is only 3 pixels wide.
  EXPECT_GT(width, 4);
  EXPECT_GT(height, 0);
}

TEST_F(CalendarWidgetTest, MakingAndShowingWithoutMemoryAnswersMinus2) {
  const uint64_t made = SweepAllocationFailures([&] {
    Own<CalendarWidget> calendar;
    const Status status = CalendarWidget::Create(&calendar);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    // The holder is filled only on success, so a failed Create leaves nothing for the caller to
    // release.
    EXPECT_EQ(calendar != nullptr, status == STATUS_OK);
  });
  EXPECT_GT(made, 0u);
  Show(2009, 2);
  const uint64_t shown = SweepAllocationFailures([&] {
    const int32_t before = calendar_->GetShownMonth().year;
    // Switching between two years makes sure that each pass asks for a month other than the one
    // shown, whether or not the pass before succeeded.
    const int32_t target = before == 2009 ? 2011 : 2009;
    const Status status = calendar_->ShowMonth(Day(target, 7, 1));
    if (status.IsOk()) {
      EXPECT_EQ(calendar_->GetShownMonth().year, target);
      // 1 July 2011 is a Friday, so column 4 holds the 1st. 1 July 2009 is a Wednesday, so the
      // same column holds the 3rd.
      EXPECT_EQ(calendar_->GetDayCell(0, 4).day, target == 2011 ? 1 : 3);
    } else {
      // Nothing half shown: the grid is still the month before.
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(calendar_->GetShownMonth().year, before);
    }
  });
  // At least one pass has to fail, or the branch that checks for an unchanged month would not have
  // run.
  EXPECT_GT(shown, 0u);
}

}  // namespace
}  // namespace widgets_test
