// The date, week and month field: texts by kind, limits kept as days,
// steps, opening and closing its calendar pop-up by pointer, Enter and
// Stop, the choice written back, and opening without memory.
#include "core/widgets/dates/date_field_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/prefs/input/input_router.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/dates/calendar_widget.h"
#include "core/widgets/dates/date_popup_window.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/tests/dates/date_test_support.h"
#include "core/widgets/tests/widget_fixture.h"
#include "core/widgets/text/text_drawing_view.h"

namespace widgets_test {
namespace {

// Runs a date field and its calendar pop-up inside a control host, with the platform window
// replaced by a double that records whether it is shown. The host's tree owns the fields, and the
// tests reach them through raw pointers. Presses, keys and focus changes go in; the field's text,
// the listener's log and the counts of pop-ups made and destroyed are compared. Closing is often
// finished by a queued message, so RunDue has to stand between such a close and the check that the
// pop-up is gone.
class PopupWindowDouble : public PortWindow {
 public:
  Status Init(int32_t, int32_t, PortWindow*, PortWindow*, CompositorView*) override { return STATUS_OK; }
  void SetListener(PortWindowListener* listener) override { listener_ = listener; }
  void Show(int32_t) override { shown = true; }
  void Hide(int32_t) override { shown = false; }
  void SetPosition(int32_t, int32_t) override {}
  void SetSize(int32_t width, int32_t height) override {
    // Reports the size back within the call, as no platform is here to send it later. A size set
    // before there is a listener is dropped.
    if (listener_ != nullptr) listener_->OnResized(width, height);
  }
  bool shown = false;

 private:
  PortWindowListener* listener_ = nullptr;
};

// Counted by the pop-up's constructor and destructor and reset in SetUp, so a difference after the
// last message has run is a pop-up leaked or freed twice.
int g_popups_made = 0;
int g_popups_gone = 0;

// Swaps only the platform window; opening, closing and layout stay those of DatePopupWindow.
class TestDatePopup : public DatePopupWindow {
 public:
  explicit TestDatePopup(DateFieldWidget* owner) : DatePopupWindow(owner) { ++g_popups_made; }
  ~TestDatePopup() override { ++g_popups_gone; }

 protected:
  Status CreatePlatformWindow(Own<PortWindow>* out) override {
    *out = MakeOwn<PopupWindowDouble>();
    // A failed allocation has to come back as a status, since the memory sweep below makes this
    // very line fail.
    return *out != nullptr ? STATUS_OK : STATUS_NO_MEMORY;
  }
};

// The field makes its pop-up through this one virtual call, which is where the counted pop-up gets
// in.
class TestDateField : public DateFieldWidget {
 protected:
  Status MakePopup(Own<DatePopupWindow>* out) override {
    Own<TestDatePopup> popup = MakeOwn<TestDatePopup>(this);
    if (popup == nullptr) return STATUS_NO_MEMORY;
    *out = std::move(popup);
    return STATUS_OK;
  }
};

// Keeps the events in one list, not in separate counters, so that their order can be checked too:
// a choice must log "change" before "closed".
class PopupLog : public UiControlListener {
 public:
  void OnPopup(UiControl*, bool open) override { log.push_back(open ? "open" : "closed"); }
  void OnChange(UiControl*, int32_t) override { log.push_back("change"); }
  std::vector<std::string> log;
};

class DateFieldWidgetTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    TextViewSource::Install(&text_view_);
    // Saved so that TearDown can put it back; the router set here is a fixture member and must not
    // stay current after the test.
    previous_router_ = InputRouter::Current();
    InputRouter::SetCurrent(&router_);
    g_popups_made = g_popups_gone = 0;
    host_ = MakeOwn<ControlHost>();
    ASSERT_EQ(host_->Init(PixelRect{0, 0, 240, 320}, &window_, nullptr), STATUS_OK);
    field_ = Make();
  }
  // The order matters: the host goes first and takes the fields in its tree along, then the queued
  // messages run, and only then can the two counts be compared. The router and the text view stay
  // installed until the widgets are gone.
  void TearDown() override {
    host_.reset();
    RunDue();
    EXPECT_EQ(g_popups_made, g_popups_gone);
    InputRouter::SetCurrent(previous_router_);
    TextViewSource::Install(nullptr);
    WidgetFixture::TearDown();
  }
  // Adds another field to the host and gives up ownership to the tree, so the returned pointer
  // must not be deleted while the field is still a child. Fields made here share one log.
  TestDateField* Make() {
    Own<TestDateField> field = MakeOwn<TestDateField>();
    EXPECT_NE(field, nullptr);
    EXPECT_EQ(field->GetConstructionStatus(), STATUS_OK);
    TestDateField* raw = field.release();
    host_->GetRoot()->AddChild(raw);
    raw->SetFont(nullptr, 12, false, 4, 0, 0);
    raw->SetRect(PixelRect{10, 10, 120, 20});
    // The drag test counts on this (10, 10) when it turns calendar points into field points.
    raw->SetDocumentPosition(10, 10);
    raw->SetListener(&log_, true);
    return raw;
  }
  // Answers whether the field used the action; false means it may travel on to others.
  bool Act(int32_t id, int32_t data = 0) {
    InputCommand action(id, data);
    return field_->HandleInputAction(&action);
  }
  bool Enter() { return Act(INPUT_ACTION_KEY_PRESSED, static_cast<int32_t>(INPUT_KEY_ENTER)); }

  OneTextView text_view_;
  InputRouter* previous_router_ = nullptr;
  Own<ControlHost> host_;
  TestDateField* field_ = nullptr;
  PopupLog log_;
};

// Every case starts from a known text of its own kind, so a refused text is seen to leave the old
// value: 2009-02-30 fails and 2000-01-01 stays. 2009-W53 is valid because 2009 began on a Thursday
// and so has 53 ISO weeks.
TEST_F(DateFieldWidgetTest, TextsFollowTheKind) {
  struct Case {
    int32_t kind;
    const char16_t* text;
    Status status;
    const char16_t* written;
  } cases[] = {
      {DateFieldWidget::KIND_DATE, u"2009-06-15", STATUS_OK, u"2009-06-15"},
      {DateFieldWidget::KIND_DATE, u"2009-02-30", STATUS_ERROR, u"2000-01-01"},
      {DateFieldWidget::KIND_WEEK, u"2009-W53", STATUS_OK, u"2009-W53"},
      {DateFieldWidget::KIND_WEEK, u"2009-06-15", STATUS_ERROR, u"2000-W01"},
      {DateFieldWidget::KIND_MONTH, u"2004-02", STATUS_OK, u"2004-02"},
      {DateFieldWidget::KIND_MONTH, u"2004-13", STATUS_ERROR, u"2000-01"},
  };
  for (const Case& c : cases) {
    field_->SetKind(c.kind);
    // The starting text has to fit the kind just set, as a text in another kind's form is refused.
    ASSERT_EQ(field_->SetText(c.kind == DateFieldWidget::KIND_DATE    ? u"2000-01-01"
                              : c.kind == DateFieldWidget::KIND_WEEK ? u"2000-W01"
                                                                     : u"2000-01"),
              STATUS_OK);
    EXPECT_EQ(field_->SetText(c.text), c.status);
    EXPECT_EQ(TextOf(field_), c.written);
  }
  // Empty clears, and then the string is left as it was.
  EXPECT_EQ(field_->SetText(u""), STATUS_OK);
  EXPECT_FALSE(field_->HasValue());
  UniString kept;
  // Filled beforehand, so that a string left alone can be told from one set to empty.
  ASSERT_EQ(kept.Set(u"kept"), STATUS_OK);
  ASSERT_EQ(field_->GetText(&kept), STATUS_OK);
  EXPECT_EQ(std::u16string(kept.CStr()), u"kept");
}

TEST_F(DateFieldWidgetTest, LimitsAreKeptAsDaysAndRepeatsAreNoChange) {
  EXPECT_TRUE(field_->SetMinWeek(IsoWeek{2009, 1}));
  DateValue limit;
  ASSERT_TRUE(field_->GetMinDate(&limit));
  // ISO week 1 of 2009 holds Thursday 1 January, so its Monday, the earliest day allowed, is 29
  // December 2008.
  EXPECT_EQ(limit.ToWord(), Day(2008, 12, 29).ToWord());
  EXPECT_FALSE(field_->SetMinWeek(IsoWeek{2009, 1}));
  // Months count from 0 here, so 1 is February, and a maximum month reaches to its last day, the
  // 28th in 2009.
  EXPECT_TRUE(field_->SetMaxMonth(MonthValue{2009, 1}));
  ASSERT_TRUE(field_->GetMaxDate(&limit));
  EXPECT_EQ(limit.ToWord(), Day(2009, 2, 28).ToWord());
  // The same day given as a date, not as a month, is still no change, since only the day is
  // compared.
  EXPECT_FALSE(field_->SetMaxDate(Day(2009, 2, 28)));
  // A step of 0 is ignored without a step and removes one that is set.
  field_->SetStep(0, 0);
  EXPECT_FALSE(field_->HasStep());
  field_->SetStep(1, 7);
  EXPECT_TRUE(field_->HasStep());
  field_->SetStep(1, 0);
  EXPECT_FALSE(field_->HasStep());
}

TEST_F(DateFieldWidgetTest, EnterOpensAndClosesAndStopTravelsOnWhenClosed) {
  // With no pop-up open the field has no use for Stop and must leave it to others.
  EXPECT_FALSE(Act(INPUT_ACTION_STOP));
  EXPECT_TRUE(Enter());
  ASSERT_NE(field_->GetPopup(), nullptr);
  EXPECT_EQ(log_.log, (std::vector<std::string>{"open"}));
  EXPECT_TRUE(Enter());
  // Hidden at once, destroyed from message 6.
  EXPECT_EQ(g_popups_gone, 0);
  RunDue();
  EXPECT_EQ(field_->GetPopup(), nullptr);
  EXPECT_EQ(g_popups_gone, 1);
  EXPECT_EQ(log_.log, (std::vector<std::string>{"open", "closed"}));
  EXPECT_TRUE(Enter());
  // Now there is a pop-up to close, so the field uses up the same action it passed on before.
  EXPECT_TRUE(Act(INPUT_ACTION_STOP));
  RunDue();
  EXPECT_EQ(field_->GetPopup(), nullptr);
}

// The expected months, counted from 0, agree with (week - 1) / 4.375 cut to a whole number: week
// 27 gives 26 / 4.375 = 5.9, so 5, and week 53 gives 52 / 4.375 = 11.9, so 11.
TEST_F(DateFieldWidgetTest, OpeningShowsTheValuesMonthAndTheLimits) {
  field_->SetKind(DateFieldWidget::KIND_WEEK);
  // 4.375 weeks a month: week 1 shows January, 27 June, 50 and 53 December.
  struct Case {
    const char16_t* text;
    int month;
  } cases[] = {{u"2009-W01", 0}, {u"2009-W27", 5}, {u"2009-W50", 11}, {u"2009-W53", 11}};
  for (const Case& c : cases) {
    ASSERT_EQ(field_->SetText(c.text), STATUS_OK);
    field_->ToggleDropdown();
    CalendarWidget* calendar = field_->GetCalendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->GetMode(), CalendarWidget::MODE_WEEK);
    EXPECT_EQ(calendar->GetShownMonth().year, 2009);
    EXPECT_EQ(calendar->GetShownMonth().month, c.month);
    EXPECT_EQ(calendar->owner, field_);
    // With true the pop-up is gone on return, without RunDue. The next round needs that, as
    // toggling an open pop-up would close it.
    field_->ClosePopup(true);
  }
  // The field still holds week 53, so December is shown. The minimum lies inside that month, which
  // leaves no allowed day in November and nothing for the previous button to reach.
  ASSERT_TRUE(field_->SetMinDate(Day(2009, 12, 9)));
  field_->ToggleDropdown();
  ASSERT_NE(field_->GetCalendar(), nullptr);
  EXPECT_FALSE(field_->GetCalendar()->GetPreviousButton()->IsEnabled());
}

TEST_F(DateFieldWidgetTest, AChoiceInTheCalendarSetsTheFieldAndClosesThePopup) {
  field_->SetKind(DateFieldWidget::KIND_MONTH);
  ASSERT_EQ(field_->SetText(u"2004-02"), STATUS_OK);
  field_->OnPointerDown(WidgetPoint{5, 5}, 0, 1);
  CalendarWidget* calendar = field_->GetCalendar();
  ASSERT_NE(calendar, nullptr);
  // Gives the calendar a size by hand before a cell is looked up, so the press below has a real
  // rectangle to hit.
  calendar->SetRect(PixelRect{1, 1, 230, 250});
  EXPECT_EQ(calendar->GetMode(), CalendarWidget::MODE_MONTH);
  const PixelRect& cell = calendar->GetDayCell(2, 3).rect;
  calendar->OnPointerDown(WidgetPoint{cell.x + 2, cell.y + 2}, 0, 1);
  // The calendar is still alive for the rest of its own call.
  EXPECT_EQ(g_popups_gone, 0);
  RunDue();
  EXPECT_EQ(field_->GetPopup(), nullptr);
  // The pressed day lies in February 2004, the month already set, so the text stays the same
  // although a change is logged.
  EXPECT_EQ(TextOf(field_), u"2004-02");
  EXPECT_EQ(field_->GetMonth().month, 1);
  // Days count from 1, so 0 shows that a month field keeps no day, whichever cell was pressed.
  EXPECT_EQ(field_->GetDate().day, 0);
  EXPECT_EQ(log_.log, (std::vector<std::string>{"open", "change", "closed"}));
  // Clear empties it.
  field_->ToggleDropdown();
  field_->GetCalendar()->GetClearButton()->Click(false);
  RunDue();
  EXPECT_FALSE(field_->HasValue());
  // So does the "Clear" action.
  ASSERT_EQ(field_->SetText(u"2004-03"), STATUS_OK);
  EXPECT_TRUE(Act(34));
  EXPECT_FALSE(field_->HasValue());
}

// Covers a close that is still queued when its field dies. The destructor must free the pop-up at
// once, and the message left behind must not free it again, so the count stays at 1 after RunDue.
TEST_F(DateFieldWidgetTest, AFieldDeletedWithItsPopupOpenClosesItFirst) {
  field_->ToggleDropdown();
  ASSERT_NE(field_->GetPopup(), nullptr);
  field_->ClosePopup(false);  // a message is on its way
  // Taken out of the tree first, or the host would later delete the same field again.
  field_->RemoveFromParent();
  delete field_;  // owned here since it left the tree
  field_ = nullptr;
  EXPECT_EQ(g_popups_gone, 1);
  RunDue();
  EXPECT_EQ(g_popups_gone, 1);
  field_ = Make();
}

// The window may vanish without the field asking. The field drops its pointer and logs the close
// within the call, but the pop-up is freed from a message, because its own method is still
// running.
TEST_F(DateFieldWidgetTest, APopupWhoseWindowGoesIsForgottenAndFreed) {
  field_->ToggleDropdown();
  DatePopupWindow* popup = field_->GetPopup();
  ASSERT_NE(popup, nullptr);
  popup->OnWindowGone();
  EXPECT_EQ(field_->GetPopup(), nullptr);
  EXPECT_EQ(log_.log, (std::vector<std::string>{"open", "closed"}));
  EXPECT_EQ(g_popups_gone, 0);
  RunDue();
  EXPECT_EQ(g_popups_gone, 1);
  // The next press opens a new one.
  field_->ToggleDropdown();
  EXPECT_NE(field_->GetPopup(), nullptr);
}

TEST_F(DateFieldWidgetTest, FocusLeavingTheCalendarClosesThePopup) {
  field_->ToggleDropdown();
  CalendarWidget* calendar = field_->GetCalendar();
  ASSERT_NE(calendar, nullptr);
  calendar->SetRect(PixelRect{1, 1, 230, 250});
  ASSERT_EQ(calendar->ShowMonth(Day(2009, 2, 1)), STATUS_OK);
  const PixelRect& cell = calendar->GetDayCell(2, 2).rect;
  // Picks a day, which closes the first pop-up and leaves the field with a value for the second
  // opening.
  calendar->OnPointerDown(WidgetPoint{cell.x + 2, cell.y + 2}, 0, 1);
  RunDue();
  // The choice closed it; open again and move focus inside, then away.
  field_->ToggleDropdown();
  calendar = field_->GetCalendar();
  ASSERT_NE(calendar, nullptr);
  calendar->FocusLast();
  ASSERT_TRUE(calendar->GetInputTarget()->IsFocused());
  EXPECT_NE(field_->GetPopup(), nullptr);
  // A second field in the same host gives the focus somewhere to go outside the pop-up.
  TestDateField* other = Make();
  other->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
  ASSERT_TRUE(other->GetInputTarget()->IsFocused());
  RunDue();
  EXPECT_EQ(field_->GetPopup(), nullptr);
}

TEST_F(DateFieldWidgetTest, APressDraggedFromTheFieldIntoTheCalendarActsThere) {
  field_->OnPointerDown(WidgetPoint{5, 5}, 0, 1);
  DatePopupWindow* popup = field_->GetPopup();
  ASSERT_NE(popup, nullptr);
  CalendarWidget* calendar = field_->GetCalendar();
  calendar->SetRect(PixelRect{1, 1, 230, 250});
  ASSERT_EQ(calendar->ShowMonth(Day(2009, 2, 1)), STATUS_OK);
  // From the field's corner through the screen into the pop-up, one pixel
  // inside its window: the field stands at (10, 10), the pop-up below it.
  const PixelRect& cell = calendar->GetDayCell(2, 2).rect;  // 11 February
  // Calendar point to field point: add the calendar's offset of 1 in the window and the window's
  // place on screen, then take off the field's 10. With a pop-up at (10, 30), dx is 1 and dy is
  // 21, so calendar point (70, 80) is field point (71, 101).
  const int32_t dx = popup->shown_at.x - 10 + 1, dy = popup->shown_at.y - 10 + 1;
  // Inside the field nothing is passed on.
  field_->OnPointerMove(WidgetPoint{3, 3});
  EXPECT_EQ(log_.log, (std::vector<std::string>{"open"}));
  // One move is enough: the calendar gets it as a press and picks the day, with no second pointer
  // down.
  field_->OnPointerMove(WidgetPoint{cell.x + 2 + dx, cell.y + 2 + dy});
  EXPECT_TRUE(popup->pressed_passed);
  RunDue();
  EXPECT_EQ(field_->GetPopup(), nullptr);
  EXPECT_EQ(TextOf(field_), u"2009-02-11");
}

TEST_F(DateFieldWidgetTest, ATinyPopupGivesTheCalendarNoNegativeSize) {
  field_->ToggleDropdown();
  DatePopupWindow* popup = field_->GetPopup();
  ASSERT_NE(popup, nullptr);
  popup->SetScale(150);
  // At 150 percent one pixel becomes 1 * 100 / 150 = 0, and taking off the 2 pixels of edge would
  // give -2, so the size has to be held at 0.
  popup->OnResized(1, 1);
  PixelRect rect;
  field_->GetCalendar()->GetRect(&rect);
  EXPECT_EQ(rect.width, 0);
  EXPECT_EQ(rect.height, 0);
  popup->OnResized(302, 152);
  field_->GetCalendar()->GetRect(&rect);
  // 302 * 100 / 150 is 201 in whole numbers, less 2 is 199; the height comes to 101 - 2 = 99.
  EXPECT_EQ(rect.width, 302 * 100 / 150 - 2);
  EXPECT_EQ(rect.height, 152 * 100 / 150 - 2);
  // The scale is a divisor in the layout, so 0 is replaced by 100.
  popup->SetScale(0);
  EXPECT_EQ(popup->GetScale(), 100);
}

// An opening either succeeds with a calendar inside or leaves no pop-up at all; a pop-up without
// its calendar would fail here.
TEST_F(DateFieldWidgetTest, OpeningWithoutMemoryOpensNothingAndLeaksNothing) {
  // The log's own vector would fail too.
  field_->SetListener(nullptr, true);
  const uint64_t failures = SweepAllocationFailures([&] {
    field_->ToggleDropdown();
    if (field_->GetPopup() != nullptr) {
      EXPECT_NE(field_->GetCalendar(), nullptr);
      // Closed at once, so that the next run of the sweep starts from a closed field again.
      field_->ClosePopup(true);
    }
    EXPECT_EQ(field_->GetPopup(), nullptr);
  });
  // Zero failures would mean that the sweep never hit an allocation and proved nothing.
  EXPECT_GT(failures, 0u);
  // Compared without RunDue, so no pop-up may be left waiting for a message.
  EXPECT_EQ(g_popups_made, g_popups_gone);
  const uint64_t made = SweepAllocationFailures([&] {
    Own<DateFieldWidget> field;
    const Status status = DateFieldWidget::Create(&field);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_EQ(field != nullptr, status == STATUS_OK);
  });
  EXPECT_GT(made, 0u);
}

}  // namespace
}  // namespace widgets_test
