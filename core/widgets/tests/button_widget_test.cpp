// Buttons, check boxes and radio buttons: the style table, menu modes from
// the action chain, pointer and keyboard activation, the check rules,
// default-button tracking in a host, painting and creation without memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/paint/classic_widget_painter.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter.h"
#include "core/widgets/paint/skin_widget_painter.h"
#include "core/widgets/paint/widget_image.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/skin/skin_image_decoder.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/tests/skin_fixture.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

using namespace button_action;

// Drives buttons by calling their pointer and action handlers directly and watches them from two
// sides: ActionSink, the parent of the button's input target, collects the actions that reach it,
// and ButtonLog collects the listener calls in order. Make replaces the button but keeps both
// records, so tests with several phases clear them in between. The painting tests use other
// doubles: RecordingPainter notes which part a button asks for, and ContentDouble notes where a
// real painter puts the label, while the place of an image is read from the view's fill calls.
constexpr int32_t ACTION_GO = 28;

// Puts the different calls into one list, so a test can compare their order as well as their
// number, as in "down up click".
class ButtonLog : public UiControlListener {
 public:
  void OnClick(UiControl*, int32_t) override { log.push_back("click"); }
  void OnKeyActivate(UiControl*, int32_t) override { log.push_back("key"); }
  void OnChange(UiControl*, int32_t) override { log.push_back("change"); }
  void OnMouse(UiControl*, int32_t, int32_t, int32_t, int32_t, int32_t down, int32_t) override {
    log.push_back(down != 0 ? "down" : "up");
  }
  std::string Joined() const {
    std::string out;
    for (const std::string& s : log) out += (out.empty() ? "" : " ") + s;
    return out;
  }
  std::vector<std::string> log;
};

// The button's parent: hears every action the button dispatches.
class ActionSink : public InputTarget {
 public:
  bool HandleInputAction(InputCommand* action) override {
    const int32_t id = action->ActionId();
    // Only the actions the buttons carry; the router's own queries pass by.
    if (id == 28 || id == button_action::ACTION_SHOW_POPUP_MENU || id == button_action::ACTION_SHOW_HIDDEN_POPUP_MENU) {
      ids.push_back(id);
      // Kept in step with ids, so markers[i] belongs to ids[i].
      markers.push_back(action->Marker());
      return true;
    }
    // False leaves an action unhandled, so what the sink does not collect passes it as if it were
    // not there.
    return false;
  }
  std::vector<int32_t> ids;
  std::vector<int32_t> markers;
};

// Builds a chain from (id, joiner to the next) pairs.
InputCommand* Chain(std::initializer_list<std::pair<int32_t, int32_t>> parts) {
  // The head stays on the first command while the tail moves on, so the commands keep the order of
  // the pairs. The joiner sits on the earlier of two commands: {28, PLUS}, {104, 0} reads as 28 +
  // 104. An empty list gives null.
  InputCommand* head = nullptr;
  InputCommand* tail = nullptr;
  for (const auto& [id, joiner] : parts) {
    // A 0 marks the last pair and is turned into INPUT_JOINER_NONE here, which keeps the tables
    // below short.
    InputCommand* a =
        InputCommand::Create(id, 0, nullptr, nullptr, nullptr, 0, nullptr, joiner == 0 ? INPUT_JOINER_NONE : joiner);
    if (head == nullptr) {
      head = a;
    } else {
      tail->SetNext(a);
    }
    tail = a;
  }
  return head;
}

class ButtonWidgetTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    // The current router is global state, so the old one is remembered and put back in TearDown
    // for whatever runs next.
    previous_router_ = InputRouter::Current();
    InputRouter::SetCurrent(&router_);
  }
  void TearDown() override {
    // The button goes first because it refers to log_ and sink_. Both are declared after button_
    // and would therefore be destroyed before it if this were left to the fixture's members.
    button_.reset();
    InputRouter::SetCurrent(previous_router_);
    WidgetFixture::TearDown();
  }
  // Puts a new 60 x 20 button in place of the last one and connects it to log_ and sink_ without
  // clearing them. The appearance is a request: the style may replace it, as the style table test
  // shows for push buttons.
  void Make(int32_t style, int32_t appearance = 3) {
    ASSERT_EQ(ButtonWidget::Create(&button_, style, appearance), STATUS_OK);
    button_->SetDocumentView(&view_);
    button_->SetRect(PixelRect{0, 0, 60, 20}, false);
    button_->SetListener(&log_, true);
    button_->GetInputTarget()->SetParentTarget(&sink_);
  }
  // The default point lies well inside the 60 x 20 rectangle from Make. The 0 after the point is
  // the first pointer button; a test below passes 1 to show that another button does not press.
  void Press(int32_t x = 10, int32_t y = 10) { button_->OnPointerDown(WidgetPoint{x, y}, 0, 1); }
  void Release(int32_t x = 10, int32_t y = 10) { button_->OnPointerUp(WidgetPoint{x, y}, 0, 1); }
  // Answers whether the button handled the action, which for the check actions also tells whether
  // there was anything to change.
  bool Act(int32_t id) {
    InputCommand action(id, 0);
    return button_->HandleInputAction(&action);
  }
  void Tick(double ms) {
    // The clock has to move before the due work is run, or a timer that ends within this step
    // would wait for the next one.
    clock_.Advance(ms);
    RunDue();
  }
  // Switches the preference that decides whether a toolbar button fades on hover and whether a
  // long press is noticed in mode 2. The tests set it before Make, so the new button starts under
  // it.
  void SetSpecialEffects(bool on) {
    PrefGroup* core = CurrentPrefGroup(PREF_GROUP_CORE);
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(core->WriteInt(18, on ? 1 : 0), STATUS_OK);
  }
  InputRouter* previous_router_ = nullptr;
  Own<ButtonWidget> button_;
  ButtonLog log_;
  ActionSink sink_;
};

TEST_F(ButtonWidgetTest, TheStyleChoosesSkinKindSectionFocusAndLook) {
  struct Case {
    int32_t style;
    const char* skin;
    const char* fallback;
    int32_t kind;
    const char* section;
    bool tab_stop;
    // Styles 0, 1, 10 and 11 replace the requested 3 by 1 and also align their label with 1; the
    // other styles in the table keep the 3 and align with 0.
    int32_t appearance;  // created with 3
    int32_t alignment;
  };
  const Case cases[] = {
      {0, "Push Button Skin", nullptr, 13, "Button Widget", true, 1, 1},
      {1, "Push Default Button Skin", nullptr, 13, "Button Widget", true, 1, 1},
      {2, "Toolbar Button Skin", nullptr, 13, "Button Widget", false, 3, 0},
      {4, "Link Button Skin", nullptr, 13, "Button Widget", false, 3, 0},
      {8, "Menu Button Skin", nullptr, 13, "Button Widget", false, 3, 0},
      {9, "Start Button Skin", "Push Button Skin", 13, "Button Widget", true, 3, 0},
      {10, nullptr, nullptr, 14, "Radiobutton Widget", true, 1, 1},
      {11, nullptr, nullptr, 15, "Checkbox Widget", true, 1, 1},
      {12, nullptr, nullptr, 13, "Button Widget", false, 3, 0},
      {40, nullptr, nullptr, 13, "Button Widget", false, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Make(c.style);
    const ButtonStyleInfo& info = GetButtonStyleInfo(c.style);
    // EXPECT_STREQ takes two null pointers as equal and a null and a string as different, so the
    // rows without a skin or fallback need no case of their own.
    EXPECT_STREQ(info.skin, c.skin);
    EXPECT_STREQ(info.fallback, c.fallback);
    EXPECT_EQ(button_->GetKind(), c.kind);
    EXPECT_STREQ(button_->GetShortcutSectionName(), c.section);
    EXPECT_EQ(button_->IsFocusable(), c.tab_stop);
    EXPECT_EQ(button_->GetAppearance(), c.appearance);
    EXPECT_EQ(button_->GetAlignment(), c.alignment);
  }
  // The caller may keep its own look on a push button.
  Make(BUTTON_STYLE_PUSH);
  ASSERT_EQ(button_->SetStyle(BUTTON_STYLE_PUSH, 4, true), STATUS_OK);
  EXPECT_EQ(button_->GetAppearance(), 4);
  // The alignment goes with the look that was kept: 0 here, although the same style gave 1 in the
  // table, where it chose its own look.
  EXPECT_EQ(button_->GetAlignment(), 0);
}

TEST_F(ButtonWidgetTest, TheChainGivesTheMenuModeAndTheIndicator) {
  struct Case {
    std::initializer_list<std::pair<int32_t, int32_t>> chain;
    int32_t mode;
    // Not the same as having a mode: two plain actions joined by "+" give BUTTON_MENU_SECONDARY,
    // yet there is no menu to show an indicator for.
    bool has_menu;
  };
  const Case cases[] = {
      {{{ACTION_GO, 0}}, BUTTON_MENU_NONE, false},
      {{{ACTION_SHOW_POPUP_MENU, 0}}, BUTTON_MENU_PRIMARY, true},
      {{{ACTION_GO, INPUT_JOINER_ALTERNATIVE}, {ACTION_SHOW_POPUP_MENU, 0}}, BUTTON_MENU_PRIMARY, true},
      {{{ACTION_GO, INPUT_JOINER_PLUS}, {ACTION_GO, 0}}, BUTTON_MENU_SECONDARY, false},
      {{{ACTION_GO, INPUT_JOINER_PLUS}, {ACTION_SHOW_POPUP_MENU, 0}}, BUTTON_MENU_SECONDARY_MENU, true},
      {{{ACTION_GO, INPUT_JOINER_PLUS}, {ACTION_SHOW_HIDDEN_POPUP_MENU, 0}}, BUTTON_MENU_SECONDARY_HIDDEN_MENU, true},
      // The last of 104 and 105 after the "+" wins.
      {{{ACTION_GO, INPUT_JOINER_PLUS}, {ACTION_SHOW_HIDDEN_POPUP_MENU, INPUT_JOINER_ALTERNATIVE}, {ACTION_SHOW_POPUP_MENU, 0}},
       BUTTON_MENU_SECONDARY_MENU, true},
      // Before any "+", 105 means nothing.
      {{{ACTION_SHOW_HIDDEN_POPUP_MENU, 0}}, BUTTON_MENU_NONE, false},
  };
  for (const Case& c : cases) {
    Make(BUTTON_STYLE_TOOLBAR);
    button_->SetAction(Chain(c.chain));
    EXPECT_EQ(button_->GetMenuMode(), c.mode);
    EXPECT_EQ(button_->HasMenu(), c.has_menu);
  }
  Make(BUTTON_STYLE_LINK);
  button_->SetAction(Chain({{ACTION_SHOW_POPUP_MENU, 0}}));
  EXPECT_EQ(button_->GetMenuMode(), BUTTON_MENU_PRIMARY);
  // The mode is worked out anew from each chain, so taking the action away also takes back the
  // menu mode that the chain before had set.
  button_->SetAction(nullptr);
  EXPECT_EQ(button_->GetMenuMode(), BUTTON_MENU_NONE);
}

TEST_F(ButtonWidgetTest, TheActionCarriesTheButtonsScreenRectangle) {
  Make(BUTTON_STYLE_TOOLBAR);
  button_->SetRect(PixelRect{10, 4, 60, 20}, false);
  button_->SetAction(Chain({{ACTION_GO, INPUT_JOINER_PLUS}, {ACTION_SHOW_POPUP_MENU, 0}}));
  // Scale and origin change after SetAction, so the right numbers can come out just when GetAction
  // works out the rectangle at the time it is asked. A rectangle stored with the action would
  // still show the old place.
  view_.scale_percent = 200;
  node_.origin_x = 100;
  node_.origin_y = 50;
  InputCommand* action = button_->GetAction();
  ASSERT_NE(action, nullptr);
  // The whole chain is walked, because the command after the "+" needs the rectangle as much as
  // the first. The x is 10 at 200 percent, 20, plus the origin 100; the y is 4 at 200 percent, 8,
  // plus 50.
  for (InputCommand* a = action; a != nullptr; a = a->Next()) {
    EXPECT_EQ(a->Rect().x, 100 + 20);
    EXPECT_EQ(a->Rect().y, 50 + 8);
    EXPECT_EQ(a->Rect().width, 60);  // the button's own size, unscaled
    EXPECT_EQ(a->Rect().height, 20);
  }
}

TEST_F(ButtonWidgetTest, AReleaseInsideClicksAndOneOutsideOnlyResets) {
  Make(BUTTON_STYLE_PUSH);
  button_->SetAction(Chain({{ACTION_GO, 0}}));
  Press();
  EXPECT_TRUE(button_->ShowsPressed());
  Release();
  EXPECT_FALSE(button_->ShowsPressed());
  EXPECT_EQ(sink_.ids, std::vector<int32_t>{ACTION_GO});
  EXPECT_EQ(sink_.markers, std::vector<int32_t>{INPUT_MARKER_POINTER});
  // The pointer marker belongs to the action that was dispatched. The button's stored action must
  // not keep it, or a later activation by key would look like one by pointer.
  EXPECT_NE(button_->GetAction()->Marker(), INPUT_MARKER_POINTER);
  EXPECT_EQ(log_.Joined(), "down up click");

  log_.log.clear();
  Press();
  // With a width of 60, x 70 is outside and x 30 inside. The pressed look follows the pointer
  // while the button is held, and where the pointer is at the release decides about the click.
  button_->OnPointerMove(WidgetPoint{70, 10});
  EXPECT_FALSE(button_->ShowsPressed());
  button_->OnPointerMove(WidgetPoint{30, 10});
  EXPECT_TRUE(button_->ShowsPressed());
  button_->OnPointerMove(WidgetPoint{-5, 10});
  Release(-5, 10);
  EXPECT_EQ(sink_.ids.size(), 1u);
  EXPECT_EQ(log_.Joined(), "down up");
  // A release outside must clear the flag too, not just the look, or the button would still count
  // as held when the pointer comes back.
  EXPECT_EQ(button_->GetButtonFlags() & ButtonWidget::BUTTON_PRESSED, 0u);

  // A leave drops the press, so the next release does nothing.
  log_.log.clear();
  Press();
  button_->OnPointerLeave();
  Release();
  EXPECT_EQ(log_.Joined(), "down up");

  // Disabled buttons do not click; other buttons than the first do not press.
  button_->SetEnabled(false);
  Press();
  Release();
  button_->SetEnabled(true);
  button_->OnPointerDown(WidgetPoint{10, 10}, 1, 1);
  button_->OnPointerUp(WidgetPoint{10, 10}, 1, 1);
  EXPECT_EQ(sink_.ids.size(), 1u);
}

TEST_F(ButtonWidgetTest, AClickThatCannotBeDispatchedChangesNothing) {
  Make(BUTTON_STYLE_CHECKBOX);
  button_->SetAction(Chain({{ACTION_GO, 0}}));
  Press();
  log_.log.clear();
  // Armed after the press and the clearing of the log, so the failure falls on the release. The 0
  // switches it off again before the checks. The release itself is still reported as "up", but no
  // "click" follows an action that was not dispatched.
  CoreAllocator::FailNthAllocation(1);
  Release();
  CoreAllocator::FailNthAllocation(0);
  EXPECT_TRUE(sink_.ids.empty());
  EXPECT_EQ(button_->GetIntValue(), 0);
  EXPECT_EQ(log_.Joined(), "up");
}

TEST_F(ButtonWidgetTest, APressTakesFocusOnlyForFocusStyles) {
  Make(BUTTON_STYLE_PUSH);
  Press();
  EXPECT_EQ(router_.KeyboardTarget(), button_->GetInputTarget());
  Release();
  // A button of its own instead of Make, which would destroy the one whose keyboard focus the last
  // check looks for.
  Own<ButtonWidget> toolbar;
  ASSERT_EQ(ButtonWidget::Create(&toolbar, BUTTON_STYLE_TOOLBAR, 3), STATUS_OK);
  toolbar->SetRect(PixelRect{0, 0, 60, 20}, false);
  toolbar->OnPointerDown(WidgetPoint{5, 5}, 0, 1);
  EXPECT_EQ(router_.KeyboardTarget(), button_->GetInputTarget());
}

TEST_F(ButtonWidgetTest, MenuButtonsRunTheirMenuOnPressDragOrRelease) {
  // "Show popup menu" alone opens on release.
  Make(BUTTON_STYLE_TOOLBAR);
  button_->SetAction(Chain({{ACTION_SHOW_POPUP_MENU, 0}}));
  Press();
  EXPECT_TRUE(sink_.ids.empty());
  Release();
  EXPECT_EQ(sink_.ids, std::vector<int32_t>{ACTION_SHOW_POPUP_MENU});
  EXPECT_FALSE(button_->ShowsPressed());

  sink_.ids.clear();
  // Mode 3: a press in the indicator area runs the menu at once, a press
  // elsewhere the first action on release.
  Make(BUTTON_STYLE_TOOLBAR);
  button_->SetAction(Chain({{ACTION_GO, INPUT_JOINER_PLUS}, {ACTION_SHOW_POPUP_MENU, 0}}));
  button_->SetInsets(2, 0, 2, 0);  // the indicator area begins at x 56
  Press(20, 10);
  EXPECT_TRUE(sink_.ids.empty());
  Release(20, 10);
  ASSERT_FALSE(sink_.ids.empty());
  // The release at x 20 is left of the indicator area at 56, so the first action of the chain runs
  // and not the menu after the "+".
  EXPECT_EQ(sink_.ids.front(), ACTION_GO);
  sink_.ids.clear();
  Press(57, 10);
  EXPECT_EQ(sink_.ids, std::vector<int32_t>{ACTION_SHOW_POPUP_MENU});
  // The menu has run during the press, so the button drops its held state at once and does not
  // wait for the release.
  EXPECT_EQ(button_->GetButtonFlags() & (ButtonWidget::BUTTON_PRESSED | ButtonWidget::BUTTON_SELECTED), 0u);
  sink_.ids.clear();
  Press(5, 10);
  EXPECT_TRUE(sink_.ids.empty());
  // Dragged out through the bottom edge: the menu.
  button_->OnPointerMove(WidgetPoint{5, 25});
  EXPECT_EQ(sink_.ids, std::vector<int32_t>{ACTION_SHOW_POPUP_MENU});
  // Out through the side: nothing.
  sink_.ids.clear();
  button_->OnPointerMove(WidgetPoint{5, 10});
  Press(5, 10);
  button_->OnPointerMove(WidgetPoint{-3, 10});
  EXPECT_TRUE(sink_.ids.empty());
}

TEST_F(ButtonWidgetTest, ALongPressRunsTheSecondActionOnceWhileTheTimerRuns) {
  struct Case {
    int32_t second;  // action after the "+"
    bool effects;
    double held;
    bool runs_second;
  };
  const Case cases[] = {
      {ACTION_SHOW_HIDDEN_POPUP_MENU, false, 520, true},  // mode 4
      {ACTION_GO, true, 520, true},                       // mode 2 with effects
      {ACTION_GO, false, 520, false},                     // mode 2 without: never noticed
      {ACTION_SHOW_HIDDEN_POPUP_MENU, false, 500, false}, // not strictly more than 500
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    SetSpecialEffects(c.effects);
    Make(BUTTON_STYLE_TOOLBAR);
    button_->SetAction(Chain({{ACTION_GO, INPUT_JOINER_PLUS}, {c.second, 0}}));
    button_->OnPointerMove(WidgetPoint{5, 5});  // entering starts the fade timer
    // The timer looks at this slot on its ticks to decide whether the pointer is inside. The test
    // calls the button directly, so it has to fill the slot itself.
    widgets_.SharedState()->hoverWidget = button_.get();
    Press(5, 5);
    // Adds up to exactly the held time in steps of 10 ms: 520 gives 52 ticks, and 500 gives 50,
    // which stops right on the limit that has to be passed.
    for (double t = 0; t < c.held; t += 10) Tick(10);
    // Read before the release, because where both actions are ACTION_GO just the moment of the
    // dispatch tells the second from the first.
    const bool ran = !sink_.ids.empty() && sink_.ids.front() == c.second;
    EXPECT_EQ(ran, c.runs_second);
    Release(5, 5);
    if (c.runs_second) {
      // The release only resets the look.
      EXPECT_EQ(sink_.ids.size(), 1u);
    } else {
      ASSERT_FALSE(sink_.ids.empty());
      EXPECT_EQ(sink_.ids.front(), ACTION_GO);
    }
    sink_.ids.clear();
    // Emptied before the button is destroyed, so the shared state does not keep a pointer to a
    // widget that is gone.
    widgets_.SharedState()->hoverWidget = nullptr;
    button_.reset();
  }
}

TEST_F(ButtonWidgetTest, HoverStartsAFadeTimerOnlyWithEffectsOrMode4) {
  Make(BUTTON_STYLE_TOOLBAR);
  button_->OnPointerMove(WidgetPoint{5, 5});
  EXPECT_EQ(button_->GetTimerPeriod(), 0);

  SetSpecialEffects(true);
  Make(BUTTON_STYLE_TOOLBAR);
  button_->OnPointerMove(WidgetPoint{5, 5});
  EXPECT_EQ(button_->GetTimerPeriod(), ButtonWidget::HOVER_PERIOD_MS);
  // Hover and capture slots decide inside and outside on each tick.
  widgets_.SharedState()->hoverWidget = button_.get();
  // 150 ms is enough for the fade to reach its end at 100. The same time with the slot empty
  // brings it back to 0, where the timer stops itself and its period reads 0.
  for (int i = 0; i < 15; ++i) Tick(10);
  EXPECT_EQ(button_->GetHoverLevel(), 100);
  widgets_.SharedState()->hoverWidget = nullptr;
  for (int i = 0; i < 15; ++i) Tick(10);
  EXPECT_EQ(button_->GetHoverLevel(), 0);
  EXPECT_EQ(button_->GetTimerPeriod(), 0);
}

TEST_F(ButtonWidgetTest, ClickButtonShowsThePressedLookBeforeAPushButtonClicks) {
  Make(BUTTON_STYLE_PUSH);
  button_->SetAction(Chain({{ACTION_GO, 0}}));
  EXPECT_TRUE(Act(ACTION_CLICK_BUTTON));
  EXPECT_TRUE(button_->ShowsPressed());
  EXPECT_TRUE(sink_.ids.empty());
  EXPECT_EQ(log_.Joined(), "key");
  // It still answers true, as the key is used up, but it neither starts the 100 ms again nor
  // queues a second click: the action runs 100 ms after the first key and just once.
  EXPECT_TRUE(Act(ACTION_CLICK_BUTTON));  // a second one while shown starts nothing new
  Tick(99);
  EXPECT_TRUE(sink_.ids.empty());
  Tick(1);
  EXPECT_EQ(sink_.ids, std::vector<int32_t>{ACTION_GO});
  EXPECT_FALSE(button_->ShowsPressed());
  Tick(500);
  EXPECT_EQ(sink_.ids.size(), 1u);
}

TEST_F(ButtonWidgetTest, CheckRulesForKeysAndClicks) {
  Make(BUTTON_STYLE_CHECKBOX);
  EXPECT_TRUE(Act(ACTION_CLICK_BUTTON));  // toggles at once
  EXPECT_EQ(button_->GetIntValue(), 1);
  // The order a listener sees for a key on a check box: the change is told both before and after
  // the click, and the key comes last. Code that counts changes must expect two here.
  EXPECT_EQ(log_.Joined(), "change click change key");
  log_.log.clear();
  // False means that the state was already the wanted one and the key stays unhandled; the
  // listener hears nothing either.
  EXPECT_FALSE(Act(ACTION_CHECK_ITEM));  // already checked
  EXPECT_TRUE(log_.log.empty());
  EXPECT_TRUE(Act(ACTION_UNCHECK_ITEM));
  EXPECT_EQ(button_->GetIntValue(), 0);
  EXPECT_FALSE(Act(ACTION_UNCHECK_ITEM));
  // A pointer click toggles too.
  Press();
  Release();
  EXPECT_EQ(button_->GetIntValue(), 1);
  // With an action the button no longer checks by key, nor on click.
  button_->SetAction(Chain({{ACTION_GO, 0}}));
  EXPECT_FALSE(Act(ACTION_UNCHECK_ITEM));
  Press();
  Release();
  // The click ran the action instead of toggling, so the 1 from the click before is still there.
  EXPECT_EQ(button_->GetIntValue(), 1);
  EXPECT_EQ(sink_.ids, std::vector<int32_t>{ACTION_GO});
  // Setting the same value tells nobody.
  log_.log.clear();
  button_->SetIntValue(1);
  EXPECT_TRUE(log_.log.empty());
}

TEST_F(ButtonWidgetTest, ARadioButtonLeavesItsCheckingToItsOwner) {
  Own<RadiobuttonWidget> radio;
  ASSERT_EQ(RadiobuttonWidget::Create(&radio), STATUS_OK);
  EXPECT_EQ(radio->GetKind(), WIDGET_KIND_RADIO_BUTTON);
  EXPECT_EQ(radio->GetAppearance(), 1);
  radio->SetRect(PixelRect{0, 0, 20, 20}, false);
  radio->SetListener(&log_, true);
  radio->OnPointerDown(WidgetPoint{5, 5}, 0, 1);
  // Press and release are both inside the 20 x 20 box, so this is a full click. The value stays 0
  // even so, because a radio button alone cannot know which others have to be cleared.
  radio->OnPointerUp(WidgetPoint{5, 5}, 0, 1);
  EXPECT_EQ(radio->GetIntValue(), 0);
  EXPECT_EQ(log_.Joined(), "down up click");
  InputCommand check(ACTION_CHECK_ITEM, 0);
  EXPECT_TRUE(radio->HandleInputAction(&check));  // the key does check it
  EXPECT_EQ(radio->GetIntValue(), 1);
}

TEST_F(ButtonWidgetTest, TheSameLabelTwiceDoesNotRepaint) {
  Make(BUTTON_STYLE_PUSH);
  button_->SetRect(PixelRect{0, 0, 60, 20}, false);
  // Cleared after the rectangle is set, so the counts below come from SetText alone.
  view_.log.Clear();
  ASSERT_EQ(button_->SetText(u"OK"), STATUS_OK);
  const int after_first = view_.log.CountOf("InvalidateDocRect");
  EXPECT_GT(after_first, 0);
  ASSERT_EQ(button_->SetText(u"OK"), STATUS_OK);
  EXPECT_EQ(view_.log.CountOf("InvalidateDocRect"), after_first);
  // Null is not compared with the text before, unlike the repeated "OK": the two calls add two
  // repaints.
  ASSERT_EQ(button_->SetText(nullptr), STATUS_OK);
  ASSERT_EQ(button_->SetText(nullptr), STATUS_OK);
  EXPECT_EQ(view_.log.CountOf("InvalidateDocRect"), after_first + 2);
  UniString text;
  ASSERT_EQ(button_->SetText(u"Send"), STATUS_OK);
  ASSERT_EQ(button_->GetText(&text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"Send");
}

TEST(ButtonLabelInsets, OverflowIsTakenFromBothSidesNeverBelowZero) {
  struct Case {
    int32_t label_width, line_height, width, height;
    // In the order left, top, right, bottom. Left and right give the same amount, rounded down: 61
    // + 4 + 6 is 11 more than 60, so each loses 5; the left stops at 0 and the right keeps 1.
    int32_t in[4];
    // Top and bottom give by their share of the sum instead: 20 + 2 + 6 is 8 more than 20, so the
    // top gives 2 and the bottom 6. With 1 and 3 and an overflow of 3 the shares 0.75 and 2.25
    // become 0 and 2, which leaves 1 and 1.
    int32_t out[4];
  };
  const Case cases[] = {
      {20, 10, 60, 20, {4, 3, 4, 3}, {4, 3, 4, 3}},        // fits
      {60, 10, 60, 20, {4, 3, 4, 3}, {0, 3, 0, 3}},        // 8 over: 4 from each
      {61, 10, 60, 20, {4, 3, 6, 3}, {0, 3, 1, 3}},        // 11 over: 5 each
      {100, 10, 60, 20, {4, 3, 4, 3}, {0, 3, 0, 3}},       // never below 0
      {20, 20, 60, 20, {4, 2, 4, 6}, {4, 0, 4, 0}},        // 8 over: 2 and 6 by share
      {20, 19, 60, 20, {4, 1, 4, 3}, {4, 1, 4, 1}},        // 3 over: 0.75 and 2.25 truncate
      {20, 30, 60, 20, {4, 0, 4, 0}, {4, 0, 4, 0}},        // no vertical insets to take from
  };
  for (const Case& c : cases) {
    int32_t l = c.in[0], t = c.in[1], r = c.in[2], b = c.in[3];
    FitButtonLabelInsets(c.label_width, c.line_height, c.width, c.height, &l, &t, &r, &b);
    EXPECT_EQ(l, c.out[0]) << c.label_width;
    EXPECT_EQ(t, c.out[1]) << c.line_height;
    EXPECT_EQ(r, c.out[2]) << c.label_width;
    EXPECT_EQ(b, c.out[3]) << c.line_height;
  }
}

TEST_F(ButtonWidgetTest, DefaultLookWithoutAHostSetsTheStyle) {
  Make(BUTTON_STYLE_PUSH, 3);
  button_->SetDefault(true);
  EXPECT_EQ(button_->GetStyle(), BUTTON_STYLE_PUSH_DEFAULT);
  EXPECT_EQ(button_->GetAppearance(), 1);
  button_->SetDefault(false);
  EXPECT_EQ(button_->GetStyle(), BUTTON_STYLE_PUSH);
}

TEST_F(ButtonWidgetTest, InAHostTheDefaultLookFollowsFocus) {
  Own<ControlHost> host = MakeOwn<ControlHost>();
  ASSERT_EQ(host->Init(PixelRect{0, 0, 240, 80}, &window_, nullptr), STATUS_OK);
  UiControl* root = host->GetRoot();
  Own<ButtonWidget> made;
  ASSERT_EQ(ButtonWidget::Create(&made, BUTTON_STYLE_PUSH, 3), STATUS_OK);
  // The tree takes over the button with AddChild, so this pointer holds until host.reset() at the
  // end. The release also empties made for the second button.
  ButtonWidget* ok = made.release();
  root->AddChild(ok);
  ok->SetRect(PixelRect{0, 0, 40, 20}, false);
  ASSERT_EQ(ButtonWidget::Create(&made, BUTTON_STYLE_PUSH, 3), STATUS_OK);
  ButtonWidget* cancel = made.release();
  root->AddChild(cancel);
  cancel->SetRect(PixelRect{50, 0, 40, 20}, false);

  ok->SetDefault(true);
  EXPECT_EQ(ok->GetStyle(), BUTTON_STYLE_PUSH_DEFAULT);
  EXPECT_EQ(cancel->GetStyle(), BUTTON_STYLE_PUSH);
  // SetDefault was called for ok alone. The look passes to cancel because a focused push button
  // stands in for the default one, and ok gives it up in the same step.
  cancel->OnPointerDown(WidgetPoint{5, 5}, 0, 1);  // focus moves to cancel
  EXPECT_EQ(ok->GetStyle(), BUTTON_STYLE_PUSH);
  EXPECT_EQ(cancel->GetStyle(), BUTTON_STYLE_PUSH_DEFAULT);
  cancel->OnPointerUp(WidgetPoint{5, 5}, 0, 1);
  host.reset();
}

// Records each part a painter is asked for.
class RecordingPainter : public WidgetPainter {
 public:
  int32_t BeginPaint(WidgetView*, UiControl*) override { return 1; }
  int32_t IsClassic() override { return 0; }
  WidgetMetrics* GetMetrics() override { return nullptr; }
  int32_t DrawScrollbarArrow(const PixelRect&, int32_t, bool, bool) override { return 0; }
  int32_t DrawScrollbarTrack(const PixelRect&) override { return 0; }
  int32_t DrawScrollbarKnob(const PixelRect&, bool, bool) override { return 0; }
  int32_t QueryHook(intptr_t, intptr_t) override { return 0; }
  int32_t DrawDropdownField(const PixelRect&) override { return 0; }
  int32_t DrawDropdownArrow(const PixelRect&, bool) override { return 0; }
  int32_t DrawFieldFrame(const PixelRect&) override { return 0; }
  // The width goes into the text, so a test also sees which rectangle the button passed on.
  int32_t DrawButton(const PixelRect& r, bool pressed, bool is_default) override {
    return Note("button " + std::to_string(r.width) + (pressed ? " pressed" : "") + (is_default ? " default" : ""));
  }
  int32_t DrawEditField(const PixelRect&) override { return 0; }
  int32_t DrawTextArea(const PixelRect&) override { return 0; }
  int32_t DrawRadioButton(const PixelRect&, bool checked) override {
    return Note(std::string("radio") + (checked ? " checked" : ""));
  }
  int32_t DrawCheckBox(const PixelRect&, bool checked) override {
    return Note(std::string("check") + (checked ? " checked" : ""));
  }
  int32_t DrawListItem(const PixelRect&, ListWidgetItem*, int32_t, bool, int32_t) override { return 0; }
  int32_t DrawSizeGrip(const PixelRect&, bool) override { return 0; }
  int32_t DrawSelectField(const PixelRect&) override { return 0; }
  int32_t DrawRangeSlider(const PixelRect&, bool, double, double, double, bool, bool, RangeSliderParts*) override {
    return 0;
  }
  std::vector<std::string> parts;

 private:
  // The 1 tells the caller that the part has been drawn; the parts that are not recorded answer 0.
  int32_t Note(std::string what) {
    parts.push_back(std::move(what));
    return 1;
  }
};

TEST_F(ButtonWidgetTest, EachStyleAsksThePainterForItsPart) {
  Own<RecordingPainter> owned = MakeOwn<RecordingPainter>();
  // Taken before the move, since the set owns the painter afterwards and the test still has to
  // read its parts.
  RecordingPainter* painter = owned.get();
  WidgetPainterSet set(std::move(owned));
  set.SetForceClassic(true);
  const PixelRect all{0, 0, 60, 20};
  struct Case {
    int32_t style;
    bool checked;
    bool pressed;
    bool is_default;
    // The text as RecordingPainter builds it. A pressed check box gives plain "check", because
    // DrawCheckBox is told the checked state and nothing about a press, while a tab shares the
    // push button's part.
    const char* part;
  };
  const Case cases[] = {
      {BUTTON_STYLE_PUSH, false, false, false, "button 60"},
      {BUTTON_STYLE_PUSH, false, true, false, "button 60 pressed"},
      {BUTTON_STYLE_PUSH, false, false, true, "button 60 default"},
      {BUTTON_STYLE_TAB, false, true, false, "button 60 pressed"},
      {BUTTON_STYLE_CHECKBOX, true, false, false, "check checked"},
      {BUTTON_STYLE_CHECKBOX, false, true, false, "check"},
      {BUTTON_STYLE_RADIO, true, false, false, "radio checked"},
  };
  for (const Case& c : cases) {
    Make(c.style);
    button_->SetListener(nullptr, true);
    if (c.checked) button_->SetIntValue(1);
    if (c.is_default) button_->SetDefault(true);
    if (c.pressed) Press();
    set.BeginPaint(&view_, button_.get());
    // Cleared right before PaintContent, so that the one part expected below belongs to this case.
    painter->parts.clear();
    button_->PaintContent(&set, all);
    ASSERT_EQ(painter->parts.size(), 1u);
    EXPECT_EQ(painter->parts[0], c.part);
  }
}

// A button that records where the painter puts its label.
class ContentDouble : public UiControl, public ButtonPaintSource {
 public:
  int32_t GetDisplayMode() override { return mode; }
  WidgetImage* GetForegroundImage() override { return image; }
  WidgetImage* GetSecondImage() override { return second; }
  // Together with the label height of 10 this is the fixed text size behind the layout numbers
  // below; the 20 decides how far a second image moves in beside the text.
  int32_t GetLabelWidth() override { return 20; }
  void PaintLabel(int32_t x, int32_t y, int32_t width, int32_t height) override {
    labels.push_back(PixelRect{x, y, width, height});
  }
  bool HasLabelText() override { return true; }
  int32_t GetLabelHeight() override { return 10; }
  void GetSkinState(uint32_t* state, int32_t* amount) override { *state = *amount = 0; }
  // As the cases below use it: 0 is the image alone, 1 the label alone, 2 the label below the
  // image, 3 the label right of the image and 4 the label left of it.
  int32_t mode = 1;
  WidgetImage* image = nullptr;
  WidgetImage* second = nullptr;
  std::vector<PixelRect> labels;
};

TEST_F(ButtonWidgetTest, TheSkinPainterPutsTheLabelInsideInsetsAndTextPadding) {
  Own<ContentDouble> button;
  ASSERT_EQ(CreateWidget(&button), STATUS_OK);
  button->SetInsets(3, 1, 5, 2);
  WidgetMetrics classic(nullptr, nullptr);
  SkinWidgetPainter painter(nullptr, nullptr, &classic);
  (void)painter.BeginPaint(&view_, button.get());
  EXPECT_EQ(painter.DrawButton(PixelRect{10, 20, 60, 24}, false, false), 1);
  ASSERT_EQ(button->labels.size(), 1u);
  const PixelRect& at = button->labels[0];
  EXPECT_EQ(at.x, 10 + 3 + 2);
  EXPECT_EQ(at.y, 20 + 1 + 2);
  EXPECT_EQ(at.width, 60 - 3 - 5 - 4);
  EXPECT_EQ(at.height, 24 - 1 - 2 - 4);
  // Image-only buttons and boxes too small for any text draw no label.
  button->mode = 0;
  EXPECT_EQ(painter.DrawButton(PixelRect{0, 0, 60, 24}, false, false), 1);
  button->mode = 1;
  // 12 less the insets 3 and 5 and twice the text padding of 2 leaves 0, so there is no room for
  // text. The call still answers 1, and the count of labels stays at the one from the first
  // drawing.
  EXPECT_EQ(painter.DrawButton(PixelRect{0, 0, 12, 24}, false, false), 1);
  EXPECT_EQ(button->labels.size(), 1u);
  // Another widget is left to the classic painter.
  Own<ProbeWidget> other;
  ASSERT_EQ(CreateWidget(&other), STATUS_OK);
  (void)painter.BeginPaint(&view_, other.get());
  EXPECT_EQ(painter.DrawButton(PixelRect{0, 0, 60, 24}, false, false), 0);
}

// With an image the label takes what the image leaves: below it (mode 2),
// right of it (3) or left of it (4), the image inside the content less its
// own paddings and the label inset by the text padding.
TEST_F(ButtonWidgetTest, TheSkinPainterPutsTheImageBesideTheLabelByDisplayMode) {
  PngSkinImageDecoder decoder;
  SkinRegistry registry(&decoder, nullptr);
  const skin_test::SkinFiles files{
      {"skin.ini",
       "[Icon]\nWidth = 10\nHeight = 8\nColor = #0000ff\nPadding Left = 1\nPadding Top = 1\n"
       "Padding Right = 1\nPadding Bottom = 1\n"}};
  ASSERT_TRUE(registry.Load(SkinPreferences(), skin_test::PlainStorage(files), nullptr).IsOk());
  WidgetImage icon(true, &registry);
  // The name has to match the [Icon] section above. The skin has a plain colour and no picture, so
  // drawing it shows in the view's log as a FillRect with the place and size of the image.
  ASSERT_EQ(icon.SetSkin("Icon", 0, 0, nullptr), STATUS_OK);
  Own<ContentDouble> button;
  ASSERT_EQ(CreateWidget(&button), STATUS_OK);
  button->SetInsets(3, 1, 5, 2);
  button->image = &icon;
  WidgetMetrics classic(nullptr, nullptr);
  SkinWidgetPainter painter(nullptr, nullptr, &classic);
  // The content is (13, 21) 52 x 21; the image's box inside its paddings (14, 22) 50 x 19.
  struct Case {
    int32_t mode;
    // Mode 2 centres the image across the box: 14 + (50 - 10) / 2 = 34. Modes 3 and 4 centre it
    // down the box, 22 + (19 - 8) / 2 = 27 rounded down, at the left end 14 or the right end 14 +
    // 50 - 10 = 54.
    PixelRect image;
    // In mode 2 the image and its padding end at 22 + 8 + 1 = 31, so the label starts at 33 and
    // has 42 - 31 - 4 = 7 in height. In mode 3 they end at 14 + 10 + 1 = 25, so it starts at 27
    // and is 65 - 25 - 4 = 36 wide.
    PixelRect label;
  } cases[] = {
      {2, {34, 22, 10, 8}, {15, 33, 48, 7}},
      {3, {14, 27, 10, 8}, {27, 23, 36, 17}},
      {4, {54, 27, 10, 8}, {15, 23, 36, 17}},
  };
  for (const Case& c : cases) {
    button->mode = c.mode;
    button->labels.clear();
    (void)painter.BeginPaint(&view_, button.get());
    // Without this, a fill from the case before could satisfy the check when the painter draws no
    // image at all.
    view_.log.Clear();
    EXPECT_EQ(painter.DrawButton(PixelRect{10, 20, 60, 24}, false, false), 1);
    ASSERT_EQ(button->labels.size(), 1u) << c.mode;
    const PixelRect& at = button->labels[0];
    EXPECT_EQ((std::vector<int32_t>{at.x, at.y, at.width, at.height}),
              (std::vector<int32_t>{c.label.x, c.label.y, c.label.width, c.label.height}))
        << c.mode;
    const ViewCall* fill = view_.log.Last("FillRect");
    ASSERT_NE(fill, nullptr) << c.mode;
    EXPECT_EQ((std::vector<int32_t>{fill->a, fill->b, fill->c, fill->d}),
              (std::vector<int32_t>{c.image.x, c.image.y, c.image.width, c.image.height}))
        << c.mode;
  }
}

// The image a label is laid out beside is the button's own foreground
// image; an image-only button shows its indicator's picture, and a menu
// button's "Dropdown" indicator leaves its label the whole button.
TEST_F(ButtonWidgetTest, TheDisplayModeFollowsTheButtonsOwnImage) {
  PngSkinImageDecoder decoder;
  SkinRegistry registry(&decoder, nullptr);
  const skin_test::SkinFiles files{
      {"skin.ini", "[Icon]\nWidth = 10\nHeight = 8\n[Dropdown]\nWidth = 9\nHeight = 9\n"}};
  ASSERT_TRUE(registry.Load(SkinPreferences(), skin_test::PlainStorage(files), nullptr).IsOk());
  enum Kind { MENU, OWN_IMAGE, IMAGE_ONLY };
  struct Case {
    Kind kind;
    int32_t mode;
  } cases[] = {{MENU, 1}, {OWN_IMAGE, 3}, {IMAGE_ONLY, 0}};
  for (const Case& c : cases) {
    Make(BUTTON_STYLE_TOOLBAR);
    button_->SetSkinRegistry(&registry);
    if (c.kind == MENU) {
      button_->SetAction(Chain({{ACTION_GO, INPUT_JOINER_PLUS}, {ACTION_SHOW_POPUP_MENU, 0}}));
      // Makes sure that the indicator did find its picture. Otherwise mode 1 would also come out
      // for a button that simply has no image, and the case would prove nothing.
      ASSERT_TRUE(button_->GetIndicatorImage()->HasContent());
    } else if (c.kind == OWN_IMAGE) {
      // Named through UiControl to reach the control's own image. The call through
      // ButtonPaintSource below gives what a painter is told, which can be the indicator's picture
      // or null.
      ASSERT_EQ(button_->UiControl::GetForegroundImage()->SetSkin("Icon", 0, 0, nullptr), STATUS_OK);
    } else {
      ASSERT_EQ(button_->GetIndicatorImage()->SetSkin("Icon", 0, 0, nullptr), STATUS_OK);
      // The last argument keeps the 0, the look with an image alone; without it a push button
      // would take its own look, 1.
      ASSERT_EQ(button_->SetStyle(BUTTON_STYLE_PUSH, 0, true), STATUS_OK);
    }
    EXPECT_EQ(button_->GetDisplayMode(), c.mode) << c.kind;
    WidgetImage* expected = c.kind == OWN_IMAGE    ? button_->UiControl::GetForegroundImage()
                            : c.kind == IMAGE_ONLY ? button_->GetIndicatorImage()
                                                   : nullptr;
    EXPECT_EQ(static_cast<ButtonPaintSource*>(button_.get())->GetForegroundImage(), expected) << c.kind;
  }
}

// A second image (a menu button's indicator) stands at the content's right
// end and shortens the label's area by its width, its paddings and half the
// insets; beside a label alone it moves next to the centred text.
TEST_F(ButtonWidgetTest, TheSkinPainterPutsTheSecondImageAtTheRightEnd) {
  PngSkinImageDecoder decoder;
  SkinRegistry registry(&decoder, nullptr);
  const skin_test::SkinFiles files{
      {"skin.ini",
       "[Icon]\nWidth = 10\nHeight = 8\nColor = #0000ff\nPadding Left = 1\nPadding Top = 1\n"
       "Padding Right = 1\nPadding Bottom = 1\n"}};
  ASSERT_TRUE(registry.Load(SkinPreferences(), skin_test::PlainStorage(files), nullptr).IsOk());
  WidgetImage icon(true, &registry);
  ASSERT_EQ(icon.SetSkin("Icon", 0, 0, nullptr), STATUS_OK);
  WidgetImage indicator(true, &registry);
  ASSERT_EQ(indicator.SetSkin("Icon", 0, 0, nullptr), STATUS_OK);
  Own<ContentDouble> button;
  ASSERT_EQ(CreateWidget(&button), STATUS_OK);
  button->SetInsets(3, 1, 5, 2);
  button->second = &indicator;
  WidgetMetrics classic(nullptr, nullptr);
  SkinWidgetPainter painter(nullptr, nullptr, &classic);
  // The content is (13, 21) 52 x 21; the area loses 10 + 2 + 4 = 16.
  struct Case {
    int32_t mode;
    bool with_image;
    // Both images use the same skin and so have the same size; the place alone tells them apart.
    // The second one is read from the last fill. Its right end is 13 + 52 - 1 = 64, so it starts
    // at 54, and beside a label alone it moves left by half of the 12 that are free, to 48.
    PixelRect second;
    // The width is 52 less the 16 and the text padding on both sides: 52 - 16 - 4 = 32. In mode 2
    // the image above also takes its height and padding, which leaves 7 as without a second image.
    PixelRect label;
  } cases[] = {
      // 36 wide less the text padding leaves 12 beside the 20-pixel label.
      {1, false, {48, 27, 10, 8}, {15, 23, 32, 17}},
      {2, true, {54, 27, 10, 8}, {15, 33, 32, 7}},
  };
  for (const Case& c : cases) {
    button->mode = c.mode;
    button->image = c.with_image ? &icon : nullptr;
    button->labels.clear();
    (void)painter.BeginPaint(&view_, button.get());
    view_.log.Clear();
    EXPECT_EQ(painter.DrawButton(PixelRect{10, 20, 60, 24}, false, false), 1);
    ASSERT_EQ(button->labels.size(), 1u) << c.mode;
    const PixelRect& at = button->labels[0];
    EXPECT_EQ((std::vector<int32_t>{at.x, at.y, at.width, at.height}),
              (std::vector<int32_t>{c.label.x, c.label.y, c.label.width, c.label.height}))
        << c.mode;
    const ViewCall* fill = view_.log.Last("FillRect");
    ASSERT_NE(fill, nullptr) << c.mode;
    EXPECT_EQ((std::vector<int32_t>{fill->a, fill->b, fill->c, fill->d}),
              (std::vector<int32_t>{c.second.x, c.second.y, c.second.width, c.second.height}))
        << c.mode;
  }
}

// The classic painter lays a button's content out as the skin painter
// does, inside its face less the two-pixel frame: the image alone, the
// image beside the label, and the second image at the right end.
TEST_F(ButtonWidgetTest, TheClassicPainterPutsTheImagesBesideTheLabelByDisplayMode) {
  PngSkinImageDecoder decoder;
  SkinRegistry registry(&decoder, nullptr);
  const skin_test::SkinFiles files{
      {"skin.ini",
       "[Icon]\nWidth = 10\nHeight = 8\nColor = #0000ff\nPadding Left = 1\nPadding Top = 1\n"
       "Padding Right = 1\nPadding Bottom = 1\n"}};
  ASSERT_TRUE(registry.Load(SkinPreferences(), skin_test::PlainStorage(files), nullptr).IsOk());
  WidgetImage icon(true, &registry);
  ASSERT_EQ(icon.SetSkin("Icon", 0, 0, nullptr), STATUS_OK);
  WidgetImage indicator(true, &registry);
  ASSERT_EQ(indicator.SetSkin("Icon", 0, 0, nullptr), STATUS_OK);
  Own<ContentDouble> button;
  ASSERT_EQ(CreateWidget(&button), STATUS_OK);
  button->SetInsets(3, 1, 5, 2);
  skin_test::FixedUiDefaults ui;
  ClassicWidgetPainter painter(nullptr, &ui);
  // The face (10, 20) 60 x 24 less its frame is (12, 22) 56 x 20, the
  // content (15, 23) 48 x 17, the images' box inside their paddings
  // (16, 24) 46 x 15; the label is inset by the text padding, 2.
  struct Case {
    int32_t mode;
    bool second;
    // With the image alone it is centred both ways: 16 + (46 - 10) / 2 = 34 and 24 + (15 - 8) / 2
    // = 27 rounded down. In mode 4 it ends at the right of the box, so it starts at 16 + 46 - 10 =
    // 52.
    PixelRect image;  // the last image drawn
    // Empty where no label may be drawn. In mode 3 the label starts at 16 + 10 + 1 + 2 = 29 and is
    // 63 - 27 - 4 = 32 wide; in mode 1 the width is 48 - 16 - 4 = 28.
    std::vector<PixelRect> labels;
  } cases[] = {
      {0, false, {34, 27, 10, 8}, {}},
      {3, false, {16, 27, 10, 8}, {{29, 25, 32, 13}}},
      {4, false, {52, 27, 10, 8}, {{17, 25, 32, 13}}},
      // The text area loses the second image's 10, its paddings 2 and
      // half the insets, 4; the image moves left by half the 8 the
      // 20-pixel label leaves.
      {1, true, {48, 27, 10, 8}, {{17, 25, 28, 13}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    button->mode = c.mode;
    // Mode 1 has no first image, so the fill read below must come from the second one.
    button->image = c.mode == 1 ? nullptr : &icon;
    button->second = c.second ? &indicator : nullptr;
    button->labels.clear();
    (void)painter.BeginPaint(&view_, button.get());
    view_.log.Clear();
    EXPECT_EQ(painter.DrawButton(PixelRect{10, 20, 60, 24}, false, false), 1);
    // An ASSERT, because the loop after it reads both lists with the same index.
    ASSERT_EQ(button->labels.size(), c.labels.size());
    for (size_t i = 0; i < c.labels.size(); ++i) {
      const PixelRect& at = button->labels[i];
      EXPECT_EQ((std::vector<int32_t>{at.x, at.y, at.width, at.height}),
                (std::vector<int32_t>{c.labels[i].x, c.labels[i].y, c.labels[i].width, c.labels[i].height}));
    }
    const ViewCall* fill = view_.log.Last("FillRect");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ((std::vector<int32_t>{fill->a, fill->b, fill->c, fill->d}),
              (std::vector<int32_t>{c.image.x, c.image.y, c.image.width, c.image.height}));
  }
}

TEST_F(ButtonWidgetTest, CreationWithoutMemoryAnswersMinus2AndLeavesNothing) {
  const uint64_t failures = SweepAllocationFailures([&] {
    // Declared inside the swept code, so each run starts without a button and gives back what it
    // made before the next one begins.
    Own<ButtonWidget> button;
    const Status status = ButtonWidget::Create(&button, BUTTON_STYLE_PUSH, 3);
    if (status == STATUS_OK) {
      EXPECT_NE(button, nullptr);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(button, nullptr);
    }
    // Created in the same run as the push button, so the sweep reaches into its allocations too.
    Own<CheckboxWidget> box;
    const Status box_status = CheckboxWidget::Create(&box);
    EXPECT_TRUE(box_status == STATUS_OK || box_status == STATUS_NO_MEMORY);
    EXPECT_EQ(box != nullptr, box_status == STATUS_OK);
  });
  // Proves that allocations did fail; with none the branches for STATUS_NO_MEMORY would have gone
  // untested.
  EXPECT_GT(failures, 0u);
}

}  // namespace
}  // namespace widgets_test
