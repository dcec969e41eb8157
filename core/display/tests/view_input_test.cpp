// The view as input target: its actions through a real input router, focus
// between frames, pointer pans with their 16.16 remainders, and sounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/display/tests/view_paint_fixture.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/input/input_target.h"

namespace {

// Drives a document view as an input target and checks what reaches its neighbours. Act wraps an
// id, datum, text and marker in an InputCommand and hands it to the view, which answers 1 when it
// took the action and 0 when it did not. Navigation, page, window and focus effects are read back
// from the recording navigator, document and window that SetUp connects. Pan tests call BeginPan,
// MovePan and EndPan in that order and compare the view's position, and sound tests install a
// player maker shared by all views.
class RecordingNavigator : public ViewSpatialNavigator {
 public:
  bool Navigate(int32_t action_id) override {
    navigated.push_back(action_id);
    return true;
  }
  bool FocusForm() override {
    navigated.push_back(127);
    return true;
  }
  // Answers false, unlike the other two, so a test can tell that the view passes on the
  // navigator's own answer.
  bool UnfocusForm() override {
    navigated.push_back(128);
    return false;
  }
  void OnViewScrolled(DocumentView*, int32_t, int32_t) override {}
  std::vector<int32_t> navigated;
};

// Another focusable target beside the view.
class OtherTarget : public InputTarget {
 public:
  // Keeps the pointer and not a copy, so the name must outlive the target; the tests pass
  // literals.
  explicit OtherTarget(const char* section) : section_(section) {}
  const char* GetShortcutSectionName() const override { return section_; }

 private:
  const char* section_;
};

class RecordingCapture : public ViewPanCapture {
 public:
  int32_t GetCursor() override { return cursor; }
  void SetCursor(int32_t value) override {
    cursor = value;
    set.push_back(value);
  }
  int32_t cursor = 2;
  std::vector<int32_t> set;
};

class ScriptedPlayer : public ViewSoundPlayer {
 public:
  Status PlayWave(const uni_char*, int32_t option) override {
    calls.push_back("wave " + std::to_string(option));
    return answer;
  }
  Status PlayMidi(const uni_char*, int32_t option) override {
    calls.push_back("midi " + std::to_string(option));
    return answer;
  }
  void Forward(intptr_t a, intptr_t b) override {
    calls.push_back("forward " + std::to_string(a) + "," + std::to_string(b));
  }
  Status answer = STATUS_OK;
  std::vector<std::string> calls;
};

class PlayerMaker : public ViewSoundPlayerMaker {
 public:
  Status MakePlayer(Own<ViewSoundPlayer>* out) override {
    // Counts attempts, failed ones included.
    ++made;
    if (answer != STATUS_OK) return answer;
    Own<ScriptedPlayer> player = MakeOwn<ScriptedPlayer>();
    // Not owned: valid only as long as the receiver of the player keeps it.
    last = player.get();
    player->answer = player_answer;
    *out = std::move(player);
    return STATUS_OK;
  }
  Status answer = STATUS_OK;
  Status player_answer = STATUS_OK;
  ScriptedPlayer* last = nullptr;
  int32_t made = 0;
};

class ViewInputTest : public ViewPaintTest {
 protected:
  void SetUp() override {
    ViewPaintTest::SetUp();
    view_.ClearPainter();
    InputRouter::SetCurrent(&router_);
    manager_.window = &window_;
    manager_.document = &document_;
    window_.navigator = &navigator_;
    view_.SetViewNode(&node_);
    view_.SetSettings(&settings_);
    view_.SetContentSize(1000, 1000, 0);
  }
  void TearDown() override {
    // The current router and the sound player maker are static, so both are cleared before the
    // objects they point to can leak into the next test.
    InputRouter::SetCurrent(nullptr);
    DocumentView::SetSoundPlayerMaker(nullptr);
    ViewPaintTest::TearDown();
  }
  int32_t Act(int32_t id, int32_t data = 0, const uni_char* text = nullptr, int32_t marker = 0) {
    InputCommand action(id, data);
    // Without text the data string is never set, so a test can tell a missing string from one that
    // does not match.
    if (text) action.SetDataString(text);
    action.SetMarker(marker);
    return view_.OnInputAction(&action);
  }
  int32_t ViewY() {
    int32_t x = 0, y = 0;
    view_.GetViewPosition(&x, &y);
    return y;
  }

  InputRouter router_;
  RecordingViewNode node_;
  FixedSettings settings_;
  ScriptedDocument document_;
  RecordingNavigator navigator_;
};

TEST_F(ViewInputTest, TheViewIsABrowserWidgetTarget) {
  InputTarget* target = view_.GetInputTarget();
  EXPECT_EQ(target->GetKind(), 11);
  EXPECT_STREQ(target->GetShortcutSectionName(), "Browser Widget");
}

TEST_F(ViewInputTest, AnOpenLinkActionReadsItsDataStringOnlyWithADatum) {
  // Gives an accepted action a link to open, so an answer of 0 below can only come from the text.
  window_.has_pending_link = true;
  struct Case {
    int32_t datum;
    const uni_char* text;
    int32_t answer;
  } cases[] = {
      {1, u"URLINFO:page", 1},
      {1, u"urlinfo", 1},
      {1, u"http://example.org/", 0},
      {1, u"urlinf", 0},
      {0, u"http://example.org/", 1},
      {1, nullptr, 1},
  };
  // With a datum the text must begin with "urlinfo" in either case, so "urlinf" is one letter
  // short. With datum 0 the same web address that was refused is not looked at, and a missing
  // string is no obstacle either.
  for (const Case& c : cases) {
    EXPECT_EQ(Act(45, c.datum, c.text), c.answer) << c.datum;
  }
}

TEST_F(ViewInputTest, OpenLinkActionsOnTheHighlightedElement) {
  document_.highlighted_field = true;
  EXPECT_EQ(Act(45, 0, nullptr, 2), 1);
  EXPECT_EQ(Act(46, 0, nullptr, 2), 1);
  EXPECT_EQ(Act(48, 0, nullptr, 2), 1);
  EXPECT_EQ(document_.events, (std::vector<std::string>{"field 0", "field 2", "field 3"}));
  document_.highlighted_field = false;
  // With neither a highlighted field nor a highlighted link there is nothing to act on.
  EXPECT_EQ(Act(45, 0, nullptr, 2), 0);
  window_.has_highlighted_link = true;
  EXPECT_EQ(Act(45, 0, nullptr, 2), 1);
  EXPECT_EQ(Act(49, 0, nullptr, 2), 1);
  EXPECT_EQ(window_.opened, (std::vector<std::string>{"highlighted", "highlighted new background"}));

  // Without the method: the pending link, and for a new page or window
  // the highlighted one when none is pending.
  window_.opened.clear();
  // A highlighted link exists here, yet without the marker action 45 looks only for a pending one,
  // while action 47 falls back to it.
  EXPECT_EQ(Act(45), 0);
  EXPECT_EQ(Act(47), 1);
  window_.has_pending_link = true;
  EXPECT_EQ(Act(45), 1);
  EXPECT_EQ(window_.opened, (std::vector<std::string>{"highlighted new", "pending 45"}));
}

TEST_F(ViewInputTest, ZoomActions) {
  (void)view_.SetScalePercent(150);
  EXPECT_EQ(Act(51, 10), 1);
  EXPECT_EQ(Act(52, 30), 1);
  EXPECT_EQ(Act(50, 5000), 1);
  EXPECT_EQ(Act(52, 200), 1);
  // The window only records the zoom, so each action starts again from 150: 150 + 10, 150 - 30,
  // then 5000 held to the upper limit of 1000, and 150 - 200 raised to the lower limit of 20.
  EXPECT_EQ(window_.zooms, (std::vector<int32_t>{160, 120, 1000, 20}));
  EXPECT_EQ(Act(144), 0);
  EXPECT_EQ(Act(145), 0);
}

TEST_F(ViewInputTest, HandheldModeSwitchesOnceEachWay) {
  EXPECT_EQ(Act(115), 1);
  EXPECT_EQ(window_.layout_mode, 2);
  // Asking for the mode already in force is not taken, which leaves the action free for another
  // handler.
  EXPECT_EQ(Act(115), 0);
  EXPECT_EQ(Act(116), 1);
  EXPECT_EQ(window_.layout_mode, 0);
  EXPECT_EQ(Act(116), 0);
}

TEST_F(ViewInputTest, StateQueries) {
  InputCommand zoom_to(50, 100);
  InputCommand query(150, 0);
  // The query carries another command, and the view writes its state into that one. The carried
  // object must therefore outlive the call, and its flags are read from it afterwards.
  query.SetCarried(&zoom_to, 0);
  EXPECT_EQ(view_.OnInputAction(&query), 1);
  EXPECT_TRUE(zoom_to.IsSelected());
  window_.zoom = 150;
  EXPECT_EQ(view_.OnInputAction(&query), 1);
  // The same command is queried again, so the view has to clear the flag as well as set it.
  EXPECT_FALSE(zoom_to.IsSelected());

  InputCommand kiva(23, 0);
  query.SetCarried(&kiva, 0);
  EXPECT_EQ(view_.OnInputAction(&query), 1);
  EXPECT_FALSE(kiva.IsEnabled());
  document_.stored_login = true;
  EXPECT_EQ(view_.OnInputAction(&query), 1);
  EXPECT_TRUE(kiva.IsEnabled());

  InputCommand other(46, 0);
  query.SetCarried(&other, 0);
  // A carried action whose state the view does not report leaves the query unanswered.
  EXPECT_EQ(view_.OnInputAction(&query), 0);
}

TEST_F(ViewInputTest, NavigationGoesToTheSpatialNavigatorAndTheRestToThePage) {
  // Ids 123 to 126 go through Navigate, while 127 and 128 have methods of their own that log the
  // same numbers. The last answers 0 because UnfocusForm does.
  for (int32_t id = 123; id <= 128; ++id) EXPECT_EQ(Act(id), id == 128 ? 0 : 1) << id;
  EXPECT_EQ(navigator_.navigated, (std::vector<int32_t>{123, 124, 125, 126, 127, 128}));

  EXPECT_EQ(Act(300, 0), 1);
  EXPECT_EQ(Act(301, 4), 1);
  ASSERT_EQ(document_.document_actions.size(), 2u);
  // A datum of 0 reaches the page as 1, while 4 passes unchanged.
  EXPECT_EQ(document_.document_actions[0], std::make_pair(300, 1));
  EXPECT_EQ(document_.document_actions[1], std::make_pair(301, 4));

  // Built here and not through Act, because the view writes its answer into the command's text and
  // Act would throw that away.
  InputCommand download(99, 0);
  EXPECT_EQ(view_.OnInputAction(&download), 1);
  EXPECT_EQ(std::u16string(download.Text()), u"http://example.org/");

  // The page's own handler comes first; its failure is the window's.
  document_.page_handles = true;
  EXPECT_EQ(Act(115), 1);
  // Action 115 would have set mode 2, so a 0 shows that the view's own handling was skipped.
  EXPECT_EQ(window_.layout_mode, 0);
  document_.page_answer = STATUS_NO_MEMORY;
  EXPECT_EQ(Act(115), 0);
  EXPECT_EQ(window_.raised, (std::vector<int32_t>{-2}));
}

TEST_F(ViewInputTest, PanActionsScrollTheView) {
  EXPECT_EQ(Act(2, 30), 1);
  EXPECT_EQ(ViewY(), 30);
  EXPECT_EQ(Act(1, 20), 1);
  // Nothing left to move: not taken.
  view_.SetContentSize(64, 48, 0);
  view_.SetViewPosition(0, 0);
  EXPECT_EQ(Act(2, 30), 0);
  EXPECT_EQ(Act(1, 20), 0);
}

TEST_F(ViewInputTest, FocusFollowsTheViewAndAFrameBecomesActive) {
  view_.TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  EXPECT_TRUE(view_.GetInputTarget()->IsFocused());
  EXPECT_EQ(document_.events, (std::vector<std::string>{"focus"}));

  OtherTarget other("Other");
  router_.SetKeyboardContext(&other, INPUT_FOCUS_REASON_WINDOW);
  EXPECT_EQ(document_.events, (std::vector<std::string>{"focus", "blur"}));

  // A frame: hover at the pointer and the active frame.
  document_.events.clear();
  // With a frame id set, the view counts as a frame and taking focus does more than report it.
  manager_.frame_id = 0;
  node_.pointer_x = 10;
  node_.pointer_y = 20;
  view_.TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  EXPECT_EQ(document_.events,
            (std::vector<std::string>{"focus", "hover 10,20", "active frame"}));
  // The flag that marks a focus move in progress must be down again once the frame is active.
  EXPECT_FALSE(router_.IsFocusMoving());

  // From another browser widget: only the focus event.
  OtherTarget frame("Browser Widget");
  router_.SetKeyboardContext(&frame, INPUT_FOCUS_REASON_WINDOW);
  document_.events.clear();
  view_.TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  EXPECT_EQ(document_.events, (std::vector<std::string>{"focus"}));
}

TEST_F(ViewInputTest, TheViewTakesFocusWithADocumentALoadOrAnotherReason) {
  EXPECT_TRUE(view_.CanTakeFocus(INPUT_FOCUS_REASON_PRESS));
  manager_.document = nullptr;
  EXPECT_FALSE(view_.CanTakeFocus(INPUT_FOCUS_REASON_PRESS));
  EXPECT_FALSE(view_.CanTakeFocus(INPUT_FOCUS_REASON_NAVIGATION));
  // With no document, only the window reason is still accepted, and that needs a view node.
  EXPECT_TRUE(view_.CanTakeFocus(INPUT_FOCUS_REASON_WINDOW));
  view_.SetViewNode(nullptr);
  EXPECT_FALSE(view_.CanTakeFocus(INPUT_FOCUS_REASON_WINDOW));
}

TEST_F(ViewInputTest, ADragStartsPanningAfterFivePixels) {
  // A press that may not pan, without the press flag: nothing.
  EXPECT_EQ(view_.BeginPan(ViewPoint{30, 30}, false), 0);
  EXPECT_EQ(view_.GetPanState(), VIEW_PAN_IDLE);
  node_.press = 5;
  EXPECT_EQ(view_.BeginPan(ViewPoint{30, 30}, true), 0);
  EXPECT_EQ(view_.GetPanState(), VIEW_PAN_ARMED);
  // Exactly five pixels, up here and sideways in the next call, is still within the threshold; the
  // sixth starts the pan.
  EXPECT_EQ(view_.MovePan(ViewPoint{30, 25}, view_.GetInputTarget()), 0);
  EXPECT_EQ(view_.MovePan(ViewPoint{35, 30}, view_.GetInputTarget()), 0);
  EXPECT_FALSE(view_.IsPanning());
  EXPECT_EQ(view_.MovePan(ViewPoint{30, 24}, view_.GetInputTarget()), 1);
  EXPECT_TRUE(view_.IsPanning());
  // The whole way from the press counts, 30 - 24 = 6, not just the part beyond the threshold.
  EXPECT_EQ(ViewY(), 6);
  EXPECT_EQ(view_.EndPanAndClear(), 1);
  EXPECT_EQ(view_.EndPanAndClear(), 0);
  // Without the press flag a pannable press pans at once.
  EXPECT_EQ(view_.BeginPan(ViewPoint{30, 30}, false), 1);
  EXPECT_TRUE(view_.IsPanning());
}

TEST_F(ViewInputTest, PanRemaindersKeepSlowDragsMovingAtAnyZoom) {
  struct Case {
    int32_t percent;
    const char* steps;
    // Whole factors: the document moves as far as the drag, rounded up.
    bool rounds_up;
  } cases[] = {
      {300, "1,0,0,1,0,0,1,0,0,1,0,0", true},
      {200, "1,0,1,0,1,0,1,0,1,0,1,0", true},
      {100, "1,1,1,1,1,1,1,1,1,1,1,1", true},
      {50, "2,2,2,2,2,2,2,2,2,2,2,2", true},
      {150, "1,0,1,1,0,1,1,0,1,1,0,1", false},
  };
  // At 300 % three pixels make one unit: the first pixel moves the view by one and the next two
  // pay it off, hence 1,0,0. At 150 % two pixels have moved the view by 1 where rounding up would
  // give 2, so only the list of steps is checked there.
  for (const Case& c : cases) {
    (void)view_.SetScalePercent(c.percent);
    view_.SetViewPosition(0, 0);
    node_.press = 5;
    ASSERT_EQ(view_.BeginPan(ViewPoint{30, 40}, false), 1);
    std::string steps;
    int32_t before = ViewY();
    for (int32_t moved = 1; moved <= 12; ++moved) {
      // The move is answered 1 even when the view did not scroll, as with the second pixel at 300
      // %.
      EXPECT_EQ(view_.MovePan(ViewPoint{30, 40 - moved}, view_.GetInputTarget()), 1);
      steps += (steps.empty() ? "" : ",") + std::to_string(ViewY() - before);
      before = ViewY();
      if (c.rounds_up) {
        EXPECT_EQ(ViewY(), (moved * 100 + c.percent - 1) / c.percent) << c.percent << " " << moved;
      }
    }
    EXPECT_EQ(steps, c.steps) << c.percent;
    (void)view_.EndPan();
  }
}

TEST_F(ViewInputTest, ThePanStepKeepsItsFractionIn64Bits) {
  (void)view_.SetScalePercent(300);
  view_.ResetPanState(0, 0);
  // Down by a pixel: no whole unit yet, the pixel kept.
  view_.SetPanPoint(0, 1);
  // Computing a step changes nothing that is kept; CommitPanY then stores the remainder, so the
  // two are called in this order.
  EXPECT_EQ(view_.ComputePanStepY(), 0);
  view_.CommitPanY();
  EXPECT_EQ(view_.GetPanRemainderY(), -1);
  // Up by one: a whole unit at once, two pixels of it still owed.
  view_.ResetPanState(0, 0);
  view_.SetPanPoint(0, -1);
  EXPECT_EQ(view_.ComputePanStepY(), 1);
  view_.CommitPanY();
  // One pixel was dragged and a unit takes three at 300 %, so 1 - 3 = -2 is carried over.
  EXPECT_EQ(view_.GetPanRemainderY(), -2);
  // A drag across the whole coordinate range clamps rather than wraps.
  view_.ResetPanState(INT32_MAX, INT32_MAX);
  view_.SetPanPoint(INT32_MIN, INT32_MIN);
  // The distance, INT32_MAX - INT32_MIN, needs 33 bits with its sign. It is held to INT32_MAX
  // before it is scaled to document units.
  EXPECT_EQ(view_.ComputePanStepX(), view_.ScaleToDoc(INT32_MAX));
  view_.CommitPanX();
  // A 16.16 value has 16 bits for its signed whole part, so the remainder may not exceed 32767.
  EXPECT_LE(view_.GetPanRemainderX(), INT32_MAX >> 16);
}

TEST_F(ViewInputTest, APanShowsThePanCursorAndPutsTheOldOneBack) {
  RecordingCapture capture;
  node_.press = 5;
  EXPECT_EQ(view_.BeginPan(ViewPoint{0, 0}, false, &capture), 1);
  EXPECT_EQ(capture.cursor, VIEW_PAN_CURSOR);
  EXPECT_EQ(view_.EndPan(&capture), 1);
  EXPECT_EQ(capture.cursor, 2);
  EXPECT_EQ(view_.EndPan(&capture), 0);
  // The second EndPan finds no pan and must not set a cursor again, so just two changes are
  // logged.
  EXPECT_EQ(capture.set, (std::vector<int32_t>{VIEW_PAN_CURSOR, 2}));
}

TEST_F(ViewInputTest, SoundsGoThroughOnePlayerMadeOnFirstUse) {
  // With no maker installed there is no player, and the answer is 0.
  EXPECT_EQ(view_.PlayWaveSound(u"a.wav", 1), 0);
  PlayerMaker maker;
  DocumentView::SetSoundPlayerMaker(&maker);
  maker.answer = STATUS_NO_MEMORY;
  EXPECT_EQ(view_.PlayWaveSound(u"a.wav", 1), 0);
  EXPECT_EQ(window_.raised, (std::vector<int32_t>{-2}));
  maker.answer = STATUS_OK;
  maker.player_answer = Status(-9);
  // The failed attempt left no player behind, so this call tries the maker again. The answer is 1
  // while the player reports -9.
  EXPECT_EQ(view_.PlayWaveSound(u"a.wav", 1), 1);
  EXPECT_EQ(view_.PlayMidiSound(u"b.mid", 2), 1);
  view_.ForwardSoundRequest(3, 4);
  // One failed attempt and one that worked; the later calls reuse that player.
  EXPECT_EQ(maker.made, 2);
  ASSERT_NE(maker.last, nullptr);
  EXPECT_EQ(maker.last->calls, (std::vector<std::string>{"wave 1", "midi 2", "forward 3,4"}));
  // The view still holds the player, so the bare pointer can be used to change its answer.
  maker.last->answer = STATUS_OK;
  EXPECT_EQ(view_.PlayWaveSound(u"a.wav", 1), 0);
}

}  // namespace
