// Drop-downs: pop-up geometry at several scales and screen heights, opening
// and the host messages, rows chosen in the pop-up with the deferred close,
// tracking from the press, keys and typeahead while closed, Enter on an
// open list, the editable field, deletion with the pop-up open, and out of
// memory in Create, Open and MakeEditable.
#include "core/widgets/dropdown/dropdown_widget.h"

#include <gtest/gtest.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/port/port_screen_info.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/tests/skin_fixture.h"
#include "core/prefs/input/input_command.h"
#include "core/widgets/dropdown/dropdown_edit_widget.h"
#include "core/widgets/dropdown/dropdown_popup.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/testing/widget_text_doubles.h"
#include "core/widgets/tests/list_fixture.h"

namespace widgets_test {
namespace {

using namespace list_action;
using namespace dropdown_action;

// Pointer positions and expected pop-up heights below are worked out from this figure, so the
// first test asserts that the model's item height equals it.
constexpr int32_t DROP_ROW = 16;  // with the fixture's text at line height 14

// A screen 240 pixels wide whose height the tests can change. The window and the screen report the
// same rectangle, so a lower height shortens both together.
class ScreenDouble : public PortScreenInfo {
 public:
  int32_t GetWidth(PortWindow*) override { return 240; }
  int32_t GetHeight(PortWindow*) override { return height; }
  void GetScreenRect(PixelRect* out) override { *out = PixelRect{0, 0, 240, height}; }
  int32_t GetColorDepth() override { return 16; }
  int32_t Reserved() override { return 1; }
  void GetDpi(int32_t* dpi) override { *dpi = 96; }
  void GetLogicalDpi(int32_t* x, int32_t* y) override { *x = *y = 96; }
  int32_t GetBitmapSize(int32_t w, int32_t h) override { return w * h * 2; }
  void GetWindowRect(PixelRect* out, PortWindow*) override { *out = PixelRect{0, 0, 240, height}; }
  void GetWindowRectAgain(PixelRect* out, PortWindow* w) override { GetWindowRect(out, w); }
  int32_t height = 640;
};

// Placement double for the pop-up window. While has_viewport is false, GetHostViewportRect returns
// false and leaves its out rectangle unwritten, which leaves the 480 by 640 work area as the
// bounds on offer.
class Work : public FormPopupPlacement {
 public:
  bool GetHostViewportRect(PortWindow*, PixelRect* out) override {
    if (!has_viewport) return false;
    *out = viewport;
    return true;
  }
  void GetScreenWorkArea(PixelRect* out, int32_t, int32_t) override { *out = area; }
  PixelRect area{0, 0, 480, 640};
  bool has_viewport = false;
  PixelRect viewport{0, 0, 240, 320};
};

// Fixture that hands its own members (screen, placement, host) to the widget code by plain pointer
// through static setters. They are shared by whatever pop-up is made next, so TearDown has to
// clear them before the members die.
class DropdownTest : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    // The 14 is the line height that DROP_ROW counts on. It has to be in place before Make builds
    // rows.
    text_source_.text_view.metrics = TextFontMetrics{11, 3, 14, 7};
    DropdownPopup::SetWindowFactory(&MakePlacedWindow);
    DropdownPopup::SetScreenInfo(&screen_);
    FormPopupWindow::SetPlacement(&work_);
    widgets_.SetHostCallback(&host_);
    // The router in force is remembered here so that TearDown can put back that one rather than
    // null.
    previous_router_ = InputRouter::Current();
    InputRouter::SetCurrent(&router_);
  }
  void TearDown() override {
    // The drop-down goes first, while the host, the screen, the placement and the router are still
    // installed. RunDue then delivers what is still queued, such as a deferred close, before any
    // of those is taken away.
    dropdown_.reset();
    RunDue();
    InputRouter::SetCurrent(previous_router_);
    widgets_.SetHostCallback(nullptr);
    FormPopupWindow::SetPlacement(nullptr);
    DropdownPopup::SetScreenInfo(nullptr);
    DropdownPopup::SetWindowFactory(nullptr);
    ListFixture::TearDown();
  }
  // Builds a field 100 by 20 at document position 10, 20, which is why an open pop-up is expected
  // at x 10, y 40. With items added, option 0 starts out selected. A failing ASSERT leaves only
  // this helper, not the test that called it.
  void Make(std::initializer_list<const char16_t*> texts, bool editable = false) {
    ASSERT_EQ(DropdownWidget::Create(&dropdown_, editable), STATUS_OK);
    dropdown_->SetDocumentView(&view_);
    dropdown_->SetDocumentPosition(10, 20);
    dropdown_->SetListenerDeep(&log_);
    dropdown_->SetFont(&face_, 12, false, 4, 0, 0);
    dropdown_->SetRect(PixelRect{0, 0, 100, 20}, false);
    for (const char16_t* text : texts) ASSERT_EQ(dropdown_->AddItem(text), STATUS_OK);
  }
  // Hands the action straight to the drop-down, past the router. The result tells whether the
  // drop-down used it, and the action itself ends with this call.
  bool Act(int32_t id, int32_t data = 0, int32_t modifiers = 0) {
    InputCommand action(id, data, modifiers);
    return dropdown_->HandleInputAction(&action);
  }
  // Enter reaches the drop-down as a key press carried inside a PRE_DISPATCH action, not as a
  // KEY_PRESSED of its own as the typeahead test sends.
  bool Enter() {
    InputCommand key(KEY_PRESSED, KEY_ENTER);
    InputCommand notice(PRE_DISPATCH, 0);
    notice.SetCarried(&key, 0);
    return dropdown_->HandleInputAction(&notice);
  }
  // Null while nothing is open. The list belongs to the pop-up, so a pointer taken here is good
  // only until that pop-up closes; fetch it again after the next opening.
  ListWidget* PopupList() { return dropdown_->GetPopup() != nullptr ? dropdown_->GetPopup()->GetList() : nullptr; }
  // A press and release on an option row of the open pop-up list.
  void ChooseRow(int32_t row) {
    ListWidget* list = PopupList();
    ASSERT_NE(list, nullptr);
    // Aims at the middle of the row: row 2 unscrolled gives 2 x 16 + 8 = 40. The scroll value
    // comes off because the point is in the list's visible area. Rows include group headers,
    // unlike option indexes.
    const WidgetPoint at{10, row * DROP_ROW + DROP_ROW / 2 - list->GetScrollValue()};
    list->OnPointerDown(at, 0, 1);
    list->OnPointerUp(at, 0, 1);
  }
  // The rows all carry the same text, so the count changes the pop-up's height but not its width,
  // and equal texts have to be accepted as separate rows.
  void AddRows(int32_t count) {
    for (int32_t i = 0; i < count; ++i) ASSERT_EQ(dropdown_->AddItem(u"row"), STATUS_OK);
  }

  FontInfo face_;
  ScreenDouble screen_;
  Work work_;
  RecordingHost host_;
  InputRouter* previous_router_ = nullptr;
  Own<DropdownWidget> dropdown_;
  ListLog log_;
};

// Height is whole rows plus a frame. For 40 rows, 300 / 16 gives 18 rows, so 18 x 16 + 2 = 290. On
// the 240 screen 15 rows fill it exactly, and the frame added after the cut makes 242.
TEST_F(DropdownTest, PopupHeightFollowsRowsScaleAndScreen) {
  struct Case {
    int32_t rows, scale, screen_height, height;
  } cases[] = {
      {3, 100, 640, 50},    // 48 + 2
      {3, 150, 640, 77},    // ((48 + 3) x 150 + 50) / 100
      {40, 100, 640, 290},  // 300 cut to 18 rows of 16, + 2
      {40, 150, 640, 291},  // the maximum is in rows, + 2 + 1
      {40, 100, 240, 242},  // a short screen: 15 rows
      {1, 100, 8, 2},       // a screen shorter than a row: only the frame
      {2, 0, 640, 34},      // a view that answers no scale counts as 100
  };
  for (const Case& c : cases) {
    view_.scale_percent = c.scale;
    screen_.height = c.screen_height;
    Make({});
    AddRows(c.rows);
    // The expected heights are multiples of this row height, so a wrong one stops the test here
    // instead of failing in every case.
    ASSERT_EQ(dropdown_->GetModel()->GetItemHeight(), DROP_ROW);
    // This pop-up is made beside the drop-down, without opening it, so ComputeRect can be checked
    // with no action or pointer event involved.
    Own<DropdownPopup> popup;
    ASSERT_EQ(DropdownPopup::Create(&popup, dropdown_.get()), STATUS_OK);
    PixelRect rect;
    popup->ComputeRect(&rect);
    EXPECT_EQ(rect.height, c.height) << c.rows << " rows at " << c.scale << " on " << c.screen_height;
    // The pop-up was given a plain pointer to the drop-down, so it has to go first.
    popup.reset();
    dropdown_.reset();
  }
}

TEST_F(DropdownTest, PopupWidthIsTheFieldsOrTheWidestRowWithTheButton) {
  Make({u"a"});
  Own<DropdownPopup> popup;
  ASSERT_EQ(DropdownPopup::Create(&popup, dropdown_.get()), STATUS_OK);
  PixelRect rect;
  popup->ComputeRect(&rect);
  // The row "a" is narrower than the field, so the field's own width of 100 wins.
  EXPECT_EQ(rect.width, 100);
  ASSERT_EQ(dropdown_->AddItem(u"a rather long option text"), STATUS_OK);
  // The new text went into the drop-down's model; Update has the pop-up take it in before its
  // rectangle is computed again.
  popup->Update();
  popup->ComputeRect(&rect);
  // The 16 is the button's width, the same amount the editable field gives up beside its edit.
  EXPECT_EQ(rect.width, dropdown_->GetModel()->MaxWidth() + 16);
  // Below the field: the field's document position plus its height.
  EXPECT_EQ(rect.x, 10);
  EXPECT_EQ(rect.y, 40);
}

TEST_F(DropdownTest, ATinyPopupWindowGivesTheListNoSizeRatherThanAHugeOne) {
  Make({u"a", u"b"});
  ASSERT_TRUE(Act(SHOW_DROPDOWN));
  ListWidget* list = PopupList();
  ASSERT_NE(list, nullptr);
  // The list gets the window's size divided by the scale, less 2 for the frame, and at least 0. At
  // 150 percent, 150 by 60 becomes 100 by 40 and then 98 by 38. A width of 1 would give -1, so it
  // is held at 0.
  const struct {
    int32_t scale, width, height, list_width, list_height;
  } cases[] = {{100, 1, 0, 0, 0}, {100, 50, 40, 48, 38}, {150, 1, 2, 0, 0}, {150, 150, 60, 98, 38}};
  for (const auto& c : cases) {
    view_.scale_percent = c.scale;
    // Makes the pop-up pick up the new scale. The list pointer fetched before the loop is read in
    // each case, so Update has to keep that list rather than build another.
    dropdown_->GetPopup()->Update();
    g_last_window->SetSize(c.width, c.height);
    EXPECT_EQ(list->GetWidth(), c.list_width) << c.width;
    EXPECT_EQ(list->GetHeight(), c.list_height) << c.height;
  }
}

TEST_F(DropdownTest, WithoutItemsNothingOpensButTheListenerHearsAndTheActionIsUsed) {
  Make({});
  EXPECT_TRUE(Act(SHOW_DROPDOWN));
  EXPECT_EQ(dropdown_->GetPopup(), nullptr);
  // The listener is told of an opening although GetPopup stays null, and no "popup 0" follows. A
  // listener therefore can't take "popup 1" as proof that a list is showing.
  EXPECT_EQ(log_.Joined(), "popup 1");
  EXPECT_EQ(host_.calls, 0);
}

TEST_F(DropdownTest, OpeningTellsTheHostThePopupRectangleAndBlurTellsItToo) {
  Make({u"a", u"b", u"c"});
  dropdown_->GetInputTarget()->TakeFocus(0);
  ASSERT_TRUE(Act(SHOW_DROPDOWN));
  ASSERT_NE(dropdown_->GetPopup(), nullptr);
  EXPECT_EQ(host_.last_message, HOST_MESSAGE_DROPDOWN_POPUP_RECT);
  // The four words are x, y, width and height in that order: 10, 20 + 20 = 40, 100, and 3 x 16 + 2
  // = 50.
  EXPECT_EQ(host_.words[0], 10);
  EXPECT_EQ(host_.words[1], 40);
  EXPECT_EQ(host_.words[2], 100);
  EXPECT_EQ(host_.words[3], 3 * DROP_ROW + 2);
  EXPECT_TRUE(g_last_window->shown);
  EXPECT_EQ(dropdown_->GetIndexAtOpen(), 0);
  dropdown_->OnFocusChanged(false, 0);
  EXPECT_EQ(host_.last_message, HOST_MESSAGE_DROPDOWN_BLUR);
  // The close waits for message 6.
  EXPECT_NE(dropdown_->GetPopup(), nullptr);
  // Losing focus hides the window at once, while the pop-up object lives on until RunDue delivers
  // the queued close.
  EXPECT_FALSE(g_last_window->shown);
  RunDue();
  EXPECT_EQ(dropdown_->GetPopup(), nullptr);
  EXPECT_EQ(log_.Joined(), "popup 1, popup 0");
}

TEST_F(DropdownTest, ChoosingARowSelectsItAndClosesAfterTheListsOwnHandling) {
  Make({u"a", u"b", u"c"});
  ASSERT_TRUE(Act(SHOW_DROPDOWN));
  log_.log.clear();
  ChooseRow(2);
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 2);
  // The choice is made inside the list's own OnPointerUp, so the pop-up has to survive that call.
  // Deleting it there would destroy the list while its handler is still running.
  EXPECT_NE(dropdown_->GetPopup(), nullptr);
  RunDue();
  EXPECT_EQ(dropdown_->GetPopup(), nullptr);
  // "up 2" after "change" shows the list finishing its handling before the pop-up goes.
  EXPECT_EQ(log_.Joined(), "down 2, change, up 2, popup 0");
}

TEST_F(DropdownTest, APressDraggedIntoTheListPicksTheRowUnderTheRelease) {
  Make({u"a", u"b", u"c"});
  // The press alone opens the pop-up; the release is still to come, so the same gesture can go on
  // into the list.
  dropdown_->OnPointerDown(WidgetPoint{50, 10}, 0, 1);
  ASSERT_NE(dropdown_->GetPopup(), nullptr);
  // The factory's latest view is the one made for the pop-up. The test places the pointer in it by
  // hand, in the pop-up's coordinates.
  RecordingWidgetView* popup_view = factory_.last_view;
  ASSERT_NE(popup_view, nullptr);
  // Within 4 pixels of the press nothing follows.
  popup_view->pointer_x = 50 - 10 + 1;
  popup_view->pointer_y = 10 - 40 + 3;
  // This point is 23 pixels below the press, yet tracking must not start. The distance is judged
  // by the pointer of the pop-up's view, which stands only 1 and 3 pixels from the press.
  dropdown_->OnPointerMove(WidgetPoint{50, 13 + 20});
  EXPECT_FALSE(dropdown_->GetPopup()->IsTracking());
  // Over row 2 of the list (which stands at 1, 1 in the pop-up).
  popup_view->pointer_x = 11;
  // 1 + 32 + 8 = 41 in the pop-up is 40 in the list, the middle of row 2.
  popup_view->pointer_y = 1 + 2 * DROP_ROW + 8;
  dropdown_->OnPointerMove(WidgetPoint{50, 60});
  EXPECT_TRUE(dropdown_->GetPopup()->IsTracking());
  // A second move follows before the current row is read. It differs by one pixel from the last;
  // the row comes from the pop-up view's pointer, not from this point.
  dropdown_->OnPointerMove(WidgetPoint{50, 61});
  EXPECT_EQ(PopupList()->GetModel()->GetCurrent(), 2);
  log_.log.clear();
  dropdown_->OnPointerUp(WidgetPoint{50, 61}, 0, 1);
  RunDue();
  EXPECT_EQ(dropdown_->GetPopup(), nullptr);
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 2);
  // The field's release gives "up -1", with no row. The list then goes through a whole press and
  // release on row 2, so the listener hears the same sequence as for a click there.
  EXPECT_EQ(log_.Joined(), "up -1, down 2, change, up 2, popup 0");
}

TEST_F(DropdownTest, ReleasingOutsideThePopupListClosesItUnchanged) {
  Make({u"a", u"b", u"c"});
  ASSERT_TRUE(Act(SHOW_DROPDOWN));
  ListWidget* list = PopupList();
  // y is 19, inside row 1, so the press does land on a row that could be chosen. The release at
  // -30 lies above the list, and neither "up" nor "change" is logged for it.
  list->OnPointerDown(WidgetPoint{10, DROP_ROW + 3}, 0, 1);
  log_.log.clear();
  list->OnPointerUp(WidgetPoint{10, -30}, 0, 1);
  RunDue();
  EXPECT_EQ(dropdown_->GetPopup(), nullptr);
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 0);
  EXPECT_EQ(log_.Joined(), "popup 0");
}

TEST_F(DropdownTest, ReleasingOverAHeaderOrADisabledRowChangesNothing) {
  Make({});
  ASSERT_EQ(dropdown_->AddItem(u"a"), STATUS_OK);
  ASSERT_EQ(dropdown_->BeginGroup(u"group"), STATUS_OK);
  ASSERT_EQ(dropdown_->AddItem(u"b"), STATUS_OK);
  ASSERT_EQ(dropdown_->EndGroup(), STATUS_OK);
  ASSERT_EQ(dropdown_->AddItem(u"c"), STATUS_OK);
  // Option indexes skip the header while ChooseRow's rows count it: the rows are a, group, b, c,
  // so option 2 is c in row 3.
  dropdown_->SetItemEnabled(2, false);
  // The drop-down opens afresh in each round, which works only because RunDue has finished the
  // previous close.
  for (int32_t row : {1, 3}) {
    ASSERT_TRUE(Act(SHOW_DROPDOWN));
    log_.log.clear();
    ChooseRow(row);
    RunDue();
    EXPECT_EQ(dropdown_->GetPopup(), nullptr) << row;
    EXPECT_EQ(dropdown_->GetSelectedIndex(), 0) << row;
    // Only "change" is ruled out; the press and release may still be logged.
    EXPECT_EQ(log_.log.end(), std::find(log_.log.begin(), log_.log.end(), "change")) << row;
  }
}

TEST_F(DropdownTest, ARowTrackedButNotChosenGivesBackTheSelectionOfOpening) {
  Make({u"a", u"b", u"c"});
  // Starts from option 1 rather than the default 0, so a restored selection can be told from a
  // reset one.
  dropdown_->SelectItem(1, true);
  ASSERT_TRUE(Act(SHOW_DROPDOWN));
  ListWidget* list = PopupList();
  // Moving with no button pressed selects the row under the pointer, here y 35 in row 2. The next
  // line sees that in the drop-down's own model, so closing without a choice has to undo it.
  list->OnPointerMove(WidgetPoint{10, 2 * DROP_ROW + 3});
  EXPECT_TRUE(dropdown_->GetModel()->GetOption(2)->IsSelected());
  ASSERT_TRUE(Act(CLOSE_DROPDOWN));
  RunDue();
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 1);
  EXPECT_FALSE(dropdown_->GetModel()->GetOption(2)->IsSelected());
}

TEST_F(DropdownTest, KeysWhileClosedStepThroughEnabledOptions) {
  Make({u"a", u"b", u"c"});
  dropdown_->SetSelection(-1, false);
  dropdown_->SetItemEnabled(0, false);
  // Nothing selected: option 0, disabled or not.
  EXPECT_TRUE(Act(NEXT_ITEM));
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 0);
  // With c disabled as well, b is the only enabled option. The step from 0 lands on it and the
  // next step has nowhere to go.
  dropdown_->SetItemEnabled(2, false);
  EXPECT_TRUE(Act(NEXT_ITEM));
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 1);
  log_.log.clear();
  // The key is used even though the selection can't move, and without always-notify no change is
  // told.
  EXPECT_TRUE(Act(NEXT_ITEM));
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 1);
  EXPECT_EQ(log_.Joined(), "");
  // From here a key that leaves the selection where it was still reports a change.
  dropdown_->SetAlwaysNotify(true);
  EXPECT_TRUE(Act(NEXT_ITEM));
  EXPECT_EQ(log_.Joined(), "change");
  EXPECT_TRUE(Act(GO_TO_START));
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 1);  // a is disabled
}

TEST_F(DropdownTest, TypingWhileClosedSelectsTheFirstMatchUnlessAModifierIsHeld) {
  Make({u"apple", u"Banana", u"berry"});
  // A key held with a modifier is refused, not swallowed, and leaves the selection alone.
  EXPECT_FALSE(Act(KEY_PRESSED, u'b', 1));
  EXPECT_FALSE(Act(KEY_PRESSED, u'b', 4));
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 0);
  // Case is ignored, and the search takes the first match in order: Banana, not berry.
  EXPECT_TRUE(Act(KEY_PRESSED, u'b'));
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 1);
  // A letter with no match is still used up, and the selection stays.
  EXPECT_TRUE(Act(KEY_PRESSED, u'z'));
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 1);
}

TEST_F(DropdownTest, EnterOnTheRowOfOpeningClosesWithoutAChange) {
  Make({u"a", u"b", u"c"});
  ASSERT_TRUE(Act(SHOW_DROPDOWN));
  log_.log.clear();
  EXPECT_TRUE(Enter());
  RunDue();
  EXPECT_EQ(dropdown_->GetPopup(), nullptr);
  EXPECT_EQ(log_.Joined(), "popup 0");
  // Moved in the open list first: Enter takes that row.
  ASSERT_TRUE(Act(SHOW_DROPDOWN));
  // While the list is open this moves the row inside it. The log is cleared afterwards, so the
  // "change" checked below is the one that Enter brings.
  EXPECT_TRUE(Act(NEXT_ITEM));
  log_.log.clear();
  EXPECT_TRUE(Enter());
  RunDue();
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 1);
  EXPECT_EQ(log_.Joined(), "change, popup 0");
  // With the list closed the drop-down leaves Enter unused, so something else can act on it.
  EXPECT_FALSE(Enter());
}

TEST_F(DropdownTest, TheFieldShowsTheSelectedItemAndTheArrow) {
  Make({u"apple", u"Banana"});
  dropdown_->SelectItem(1, true);
  RecordingTextView& text = text_source_.text_view;
  text.log.Clear();
  dropdown_->Paint(PixelRect{0, 0, 100, 20}, 0);
  const ViewCall* drawn = text.log.Last("DrawString");
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->e, u'B');
  // A single string is drawn: the selected item. The other option and the arrow add none.
  EXPECT_EQ(text.log.CountOf("DrawString"), 1);
}

// The shown choice is a selected item, but a closed field paints it in
// the selection's skin row only while it has focus.
TEST_F(DropdownTest, TheChoiceTakesTheSelectedRowOnlyWhileTheFieldHasFocus) {
  // The bitmap maker is shared state, so the test's last line removes it again.
  MemoryBitmap::Install();
  skin_test::FixedUiDefaults ui;
  PngSkinImageDecoder decoder;
  SkinRegistry registry(&decoder, &ui);
  ASSERT_TRUE(registry
                  .Load(SkinPreferences(),
                        skin_test::PlainStorage({{"skin.ini", "[Listitem Skin]\nColor = #00ff00\n"
                                                              "[Listitem Skin.selected]\nColor = #ff00ff\n"}}),
                        nullptr)
                  .IsOk());
  WidgetPainterSet painters(MakeOwn<ClassicWidgetPainter>(&registry, &ui));
  // This painter set is a local and points to the local registry and defaults. The fixture's own
  // set has to be put back before the test returns.
  widgets_.SetPainterSet(&painters);
  for (const bool focused : {false, true}) {
    Make({u"apple", u"Banana"});
    dropdown_->SelectItem(1, true);
    if (focused) dropdown_->GetInputTarget()->TakeFocus(0);
    view_.log.Clear();
    dropdown_->Paint(PixelRect{0, 0, 100, 20}, 0);
    // Green is the plain row's colour and magenta the selected one's. The log is cleared just
    // before Paint, so a magenta SetColor can come only from this painting.
    EXPECT_EQ(view_.log.Has("SetColor", 0xFF00FF), focused);
    dropdown_.reset();
  }
  widgets_.SetPainterSet(painters_.get());
  PortBitmap::SetMaker(nullptr);
}

TEST_F(DropdownTest, AnEditableDropdownOpensOnlyFromItsButton) {
  Make({u"a", u"b"}, true);
  ASSERT_NE(dropdown_->GetEdit(), nullptr);
  // The 16 is the button and the 4 leaves 2 pixels on either side of the edit, so it is 80 wide.
  EXPECT_EQ(dropdown_->GetEdit()->GetWidth(), 100 - 4 - 16);
  dropdown_->OnPointerDown(WidgetPoint{20, 10}, 0, 1);
  EXPECT_EQ(dropdown_->GetPopup(), nullptr);
  // x 92 is within the last 16 pixels, over the button, while 20 was over the edit.
  dropdown_->OnPointerDown(WidgetPoint{92, 10}, 0, 1);
  EXPECT_NE(dropdown_->GetPopup(), nullptr);
  // Text set from outside picks the matching option silently.
  log_.log.clear();
  ASSERT_TRUE(Act(CLOSE_DROPDOWN));
  RunDue();
  // "B" picks option "b" whatever the case, but the field goes on showing the text as it was
  // given. No "change" is logged, only the close.
  ASSERT_EQ(dropdown_->SetText(u"B"), STATUS_OK);
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 1);
  UniString shown;
  ASSERT_EQ(dropdown_->GetText(&shown), STATUS_OK);
  EXPECT_EQ(std::u16string(shown.CStr()), u"B");
  EXPECT_EQ(log_.Joined(), "popup 0");
}

// An icon on the field pushes the edit right by its width fitted into the
// field, and 4 more.
TEST_F(DropdownTest, AnEditableDropdownsIconKeepsTheEditClearOfIt) {
  skin_test::FixedUiDefaults ui;
  PngSkinImageDecoder decoder;
  SkinRegistry registry(&decoder, &ui);
  ASSERT_TRUE(registry
                  .Load(SkinPreferences(),
                        skin_test::PlainStorage({{"skin.ini",
                                                  "[Small]\nWidth = 10\nHeight = 8\n"
                                                  "[Tall]\nWidth = 30\nHeight = 40\n"}}),
                        nullptr)
                  .IsOk());
  struct Case {
    const char* icon;
    int32_t room;
  } cases[] = {{"Small", 10 + 4}, {"Tall", 30 * 20 / 40 + 4}};
  // Small is lower than the field and keeps its width: 10 + 4 = 14, so the edit starts at 16 and
  // is 66 wide. Tall is cut from 40 to 20 high, so its width halves to 15, giving 19, 21 and 61.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    Make({u"a"}, true);
    dropdown_->SetSkinRegistry(&registry);
    ASSERT_TRUE(dropdown_->GetForegroundImage()->SetSkin(c.icon, 0, 0, nullptr).IsOk());
    // The edit is laid out again when the field's size changes.
    dropdown_->SetRect(PixelRect{0, 0, 50, 20}, false);
    // Make already gave the field this size, so it has to be narrowed first for this call to count
    // as a change.
    dropdown_->SetRect(PixelRect{0, 0, 100, 20}, false);
    PixelRect edit;
    dropdown_->GetEdit()->GetRect(&edit);
    EXPECT_EQ(edit.x, c.room + 2);
    EXPECT_EQ(edit.width, 100 - c.room - 4 - 16);
    // The drop-down points to the registry, so it is dropped inside the loop, while the registry
    // still stands.
    dropdown_.reset();
    RunDue();
  }
}

TEST_F(DropdownTest, ItemsHandedOverFromAModelBelongToTheDropdown) {
  Make({u"old"});
  {
    ListModel options;
    ASSERT_EQ(options.AddItem(u"one", nullptr, -1), STATUS_OK);
    ASSERT_EQ(options.AddGroupEntry(true, u"group"), STATUS_OK);
    ASSERT_EQ(options.AddItem(u"two", nullptr, -1), STATUS_OK);
    ASSERT_EQ(options.AddGroupEntry(false, nullptr), STATUS_OK);
    // Index 1 counts options, so this is "two" and not the header. The selection has to travel
    // with the items.
    options.Select(1, true);
    ASSERT_EQ(dropdown_->SetItemsFrom(&options), STATUS_OK);
    // Once the items are handed over, the giver must not delete them when it goes at the closing
    // brace.
    EXPECT_FALSE(options.OwnsItems());
  }
  // The giver is gone; its items live on here (the sanitizer sees a use after free).
  ListModel* model = dropdown_->GetModel();
  EXPECT_TRUE(model->OwnsItems());
  ASSERT_EQ(model->OptionCount(), 2);
  EXPECT_EQ(dropdown_->GetSelectedIndex(), 1);
  // Items made under another model still end up with the row height of this drop-down's font.
  EXPECT_EQ(model->GetItemHeight(), DROP_ROW);
  ASSERT_TRUE(Act(SHOW_DROPDOWN));
  // One, the header and two make three rows; the entry that ends the group adds none.
  EXPECT_EQ(PopupList()->GetModel()->RowCount(), 3);
}

TEST_F(DropdownTest, DeletingWithThePopupOpenClosesItFirst) {
  Make({u"a", u"b"});
  ASSERT_TRUE(Act(SHOW_DROPDOWN));
  log_.log.clear();
  ListWidget* list = PopupList();
  ASSERT_NE(list, nullptr);
  list->OnPointerDown(WidgetPoint{10, 3}, 0, 1);
  // Mid-press, the drop-down goes; a later message 6 finds nothing.
  dropdown_.reset();
  // "popup 0" is logged before RunDue, so deletion closes the pop-up on the spot instead of
  // queuing the close. The list pointer above is dead from here on.
  EXPECT_EQ(log_.Joined(), "down 0, popup 0");
  RunDue();
}

TEST_F(DropdownTest, CreateOpenAndMakeEditableWithoutMemoryLeaveNothingHalfMade) {
  for (bool editable : {false, true}) {
    // The body runs under the sweep with allocations failing, so it has to accept both outcomes:
    // an error with nothing handed out, or a complete widget.
    const uint64_t runs = SweepAllocationFailures([&] {
      Own<DropdownWidget> made;
      const Status status = DropdownWidget::Create(&made, editable);
      if (status.IsError()) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        EXPECT_EQ(made, nullptr);
      } else {
        EXPECT_EQ(made->GetEdit() != nullptr, editable);
      }
    });
    // A count of zero would mean that the sweep exercised nothing and the checks inside it proved
    // nothing.
    EXPECT_GT(runs, 0u) << editable;
  }
  Make({u"a", u"b", u"c"});
  // The test's log allocates; it listens to no sweep.
  dropdown_->SetListenerDeep(nullptr);
  const uint64_t open_runs = SweepAllocationFailures([&] {
    dropdown_->Open();
    // Open's outcome is read from GetPopup: either no pop-up at all or one holding all three
    // options. Close(true) finishes at once, since the pop-up must be gone below without RunDue.
    if (dropdown_->GetPopup() != nullptr) {
      EXPECT_EQ(PopupList()->GetModel()->OptionCount(), 3);
      (void)dropdown_->Close(true);
    }
    EXPECT_EQ(dropdown_->GetPopup(), nullptr);
    EXPECT_EQ(dropdown_->GetModel()->OptionCount(), 3);
  });
  EXPECT_GT(open_runs, 0u);
  const uint64_t edit_runs = SweepAllocationFailures([&] {
    Own<DropdownWidget> made;
    // Create can fail in this sweep too. That case is covered above, so the round just ends.
    if (DropdownWidget::Create(&made, false).IsError()) return;
    // Turning editable moves the focus from the drop-down to its edit. A failed MakeEditable must
    // leave this flag as it found it, or the field could no longer be reached.
    const bool focusable = made->IsFocusable();
    const Status status = made->MakeEditable(true);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(made->GetEdit(), nullptr);
      EXPECT_EQ(made->IsFocusable(), focusable);
    } else {
      EXPECT_FALSE(made->IsFocusable());
    }
  });
  EXPECT_GT(edit_runs, 0u);
}

}  // namespace
}  // namespace widgets_test
