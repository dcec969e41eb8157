// The single-line field's input actions: editing and caret moves in a
// table, typing with Alt codes, overstrike, the state query, and keys
// through the real input router.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/testing/recording_child_view.h"
#include "core/widgets/testing/widget_text_doubles.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

// Fixture with a field 100 by 20 and a clipboard kept in memory. Actions go straight to the field
// unless a test uses the router.
class EditActionsTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    widgets_.SetClipboard(&clipboard_);
    ASSERT_EQ(EditWidget::Create(&edit_), STATUS_OK);
    edit_->SetDocumentView(&view_);
    edit_->SetRect(PixelRect{0, 0, 100, 20}, false);
  }
  void TearDown() override {
    // The field goes before the base fixture takes down the view and services it was built on.
    edit_.reset();
    WidgetFixture::TearDown();
  }
  bool Act(int32_t id, int32_t data = 0, int32_t modifiers = 0) {
    InputCommand action(id, data, modifiers);
    return edit_->HandleInputAction(&action);
  }
  std::u16string Text() const { return edit_->Text(); }
  MemoryClipboard clipboard_;
  Own<EditWidget> edit_;
};

TEST_F(EditActionsTest, EditingAndCaretActionsFromAStartingState) {
  // Starting text, caret and selection, then the action, then what is expected. Equal start and
  // end mean no selection.
  struct Case {
    const char16_t* text;
    int32_t caret, selection_start, selection_end;
    int32_t action;
    const char16_t* after;
    int32_t after_caret, after_start, after_end;
  } cases[] = {
      {u"one two", 7, 0, 0, 41, u"one tw", 6, 0, 0},      // Backspace
      {u"one two", 7, 0, 0, 42, u"one ", 4, 0, 0},        // Backspace word
      {u"one two", 0, 0, 0, 38, u"ne two", 0, 0, 0},      // Delete
      {u"one two", 0, 0, 0, 39, u"two", 0, 0, 0},         // Delete word
      {u"one two", 2, 0, 0, 40, u"on", 2, 0, 0},          // Delete to end of line
      {u"one two", 7, 1, 3, 38, u"o two", 1, 0, 0},       // a selection goes first
      {u"one two", 0, 0, 0, 73, u"one two", 4, 0, 0},     // Next word
      {u"one two", 7, 0, 0, 74, u"one two", 4, 0, 0},     // Previous word
      {u"one two", 3, 1, 3, 71, u"one two", 3, 0, 0},     // Next character ends the selection
      {u"one two", 3, 1, 3, 72, u"one two", 1, 0, 0},
      {u"one two", 3, 0, 0, 87, u"one two", 4, 3, 4},     // Range next character
      {u"one two", 3, 0, 0, 80, u"one two", 7, 3, 7},     // Range go to line end
      {u"one two", 3, 0, 0, 79, u"one two", 0, 0, 3},
      {u"one two", 5, 0, 0, 90, u"one two", 4, 4, 5},     // Range previous word
      {u"x41", 3, 0, 0, 37, u"xA", 2, 0, 0},              // Convert hex to unicode
  };
  for (const Case& c : cases) {
    ASSERT_EQ(edit_->ReplaceText(c.text, true), STATUS_OK);
    edit_->ClearSelection();
    edit_->SetCaretPosition(c.caret);
    if (c.selection_start != c.selection_end) edit_->SetSelection(c.selection_start, c.selection_end);
    // Set again because selecting may move the caret. It must leave the selection standing: with 1
    // to 3 selected and the caret at 7, Delete removes "ne" and puts the caret at 1, giving "o
    // two".
    edit_->SetCaretPosition(c.caret);
    EXPECT_TRUE(Act(c.action)) << c.action;
    EXPECT_EQ(Text(), c.after) << c.action;
    EXPECT_EQ(edit_->GetCaretPosition(), c.after_caret) << c.action;
    int32_t start = 0, end = 0;
    // The range comes back in ascending order even when the caret is at its lower end: extending
    // from 3 to the line start gives 0 to 3 with the caret at 0.
    edit_->GetSelection(&start, &end);
    EXPECT_EQ(start, c.after_start) << c.action;
    EXPECT_EQ(end, c.after_end) << c.action;
  }
}

TEST_F(EditActionsTest, AltDigitsTypeTheirCodeAndCodesPastTheLastChangeNothing) {
  struct Case {
    const char16_t* digits;
    const char16_t* typed;
  } cases[] = {
      {u"9731", u"\u2603"},           // a code above 255 replaces the character
      {u"65", u"a"},                  // 255 and below: the character stays
      {u"128512", u"\U0001F600"},     // above U+FFFF: its surrogate pair
      {u"1114112", u""},              // U+110000 names no character
      {u"99999999999999", u""},
  };
  // The last case is too large for 32 bits and must not wrap round into some valid character; like
  // U+110000 it types nothing, not even the key's own letter.
  for (const Case& c : cases) {
    ASSERT_EQ(edit_->ReplaceText(u"", true), STATUS_OK);
    // Pressing Alt begins a new code, so digits left from the previous case can't run into this
    // one.
    Act(152, static_cast<int32_t>(INPUT_KEY_ALT));
    // Each digit is reported as unused yet still adds to the code; 4 is the modifier held
    // meanwhile.
    for (const char16_t* d = c.digits; *d != 0; ++d) EXPECT_FALSE(Act(152, *d, 4));
    // The code takes effect on this key. 9731 puts U+2603 in place of the "a", while 65 leaves the
    // "a" as it is and doesn't turn it into "A".
    EXPECT_TRUE(Act(154, u'a'));
    EXPECT_EQ(Text(), c.typed) << std::string(c.digits, c.digits + 3);
  }
}

TEST_F(EditActionsTest, NamedKeysAndModifiedKeysAreNotTyped) {
  EXPECT_FALSE(Act(154, static_cast<int32_t>(INPUT_KEY_LEFT)));
  EXPECT_FALSE(Act(154, u'c', 1));
  // Space is a named key too, but unlike Left it stands for a character and is typed.
  EXPECT_TRUE(Act(154, static_cast<int32_t>(INPUT_KEY_SPACE)));
  EXPECT_EQ(Text(), u" ");
}

TEST_F(EditActionsTest, OverstrikeReplacesTheCharacterAfterTheCaret) {
  ASSERT_EQ(edit_->ReplaceText(u"abc", true), STATUS_OK);
  edit_->SetCaretPosition(0);
  // Turns overstrike on. The caret moves on after each key, so x replaces a, y replaces b, and c
  // is left.
  EXPECT_TRUE(Act(36));
  Act(154, u'x');
  Act(154, u'y');
  EXPECT_EQ(Text(), u"xyc");
}

// Two answers come back: the return value tells whether the field answers for the action at all,
// and the queried action's enabled flag tells whether it could run now.
TEST_F(EditActionsTest, TheStateQueryAnswersForTheCarriedAction) {
  struct Case {
    int32_t queried;
    bool password, masked, answered, enabled;
  } cases[] = {
      {21, false, false, true, true},  {21, true, false, true, false},  // no copying a password
      {32, false, false, true, true},  {32, false, true, false, false},  // undo is not answered masked
      {110, false, false, true, true}, {19, false, false, true, true},
      {4, false, false, false, false},
  };
  for (const Case& c : cases) {
    // Clears the mask left by the previous case before the text is put in, so that the text isn't
    // fitted to it.
    ASSERT_EQ(edit_->SetMask(u""), STATUS_OK);
    ASSERT_EQ(edit_->ReplaceText(u"", true), STATUS_OK);
    // Inserting after the reset gives undo a change to take back, and the selection set next gives
    // copying something to copy.
    ASSERT_EQ(edit_->InsertText(u"ab", false), STATUS_OK);
    edit_->SetSelection(0, 1);
    edit_->SetPasswordMode(c.password);
    if (c.masked) {
      ASSERT_EQ(edit_->SetMask(u"  "), STATUS_OK);
    }
    ASSERT_EQ(clipboard_.SetText(u"clip"), STATUS_OK);
    InputCommand queried(c.queried, 0);
    InputCommand query(150, 0);
    query.SetCarried(&queried, 0);
    EXPECT_EQ(edit_->HandleInputAction(&query), c.answered) << c.queried;
    // An unanswered query says nothing about the flag, so it is read only after an answer.
    if (c.answered) {
      EXPECT_EQ(queried.IsEnabled(), c.enabled) << c.queried;
    }
  }
}

TEST_F(EditActionsTest, KeysThroughTheRouterTypeIntoTheFocusedField) {
  // The router sends keys to the target with focus, so without this the field would receive none
  // of them.
  edit_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  ASSERT_TRUE(edit_->GetInputTarget()->IsFocused());
  for (char16_t c : std::u16string(u"hey")) EXPECT_TRUE(router_.HandleKeyPress(c, 0));
  EXPECT_EQ(Text(), u"hey");
  EXPECT_TRUE(router_.InvokeAction(41));
  EXPECT_EQ(Text(), u"he");
  // One undo takes back the Backspace alone and restores the y; the typing before it stays.
  EXPECT_TRUE(router_.InvokeAction(32));
  EXPECT_EQ(Text(), u"hey");
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

// Adds a child view for the host's text editor. Deriving from the other fixture reuses its set-up
// only; its tests are not run a second time.
class NativeInputTest : public EditActionsTest {
 protected:
  void SetUp() override {
    EditActionsTest::SetUp();
    // The field already exists by now, so it has to look up the child view when it takes focus,
    // not when it is created.
    node_.child_view = &child_;
  }
  RecordingChildView child_;
};

TEST_F(NativeInputTest, TheHostsEditorStartsAtFocusAndEndsAtBlurReadOnlyAndTeardown) {
  struct Case {
    const char* what;
    void (*end)(EditWidget*);
  } cases[] = {
      {"blur", [](EditWidget* e) { e->GetInputTarget()->ReleaseFocus(INPUT_FOCUS_REASON_NAVIGATION); }},
      {"read-only", [](EditWidget* e) { e->SetReadOnly(true); }},
      {"teardown", [](EditWidget* e) { e->Teardown(); }},
  };
  for (const Case& c : cases) {
    // Undoes the read-only case, since a read-only field would start no editor for the case after
    // it.
    edit_->SetReadOnly(false);
    child_.Reset();
    edit_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
    EXPECT_EQ(child_.begins, 1) << c.what;
    EXPECT_EQ(child_.last_kind, PortChildView::TEXT_INPUT_SINGLE_LINE) << c.what;
    c.end(edit_.get());
    EXPECT_EQ(child_.ends, 1) << c.what;
    EXPECT_EQ(child_.last_end_a, nullptr) << c.what;
    // After the read-only case the field may still hold focus, so this is a real blur; after the
    // blur case it is a repeated one. Neither may end the host's editor a second time.
    edit_->GetInputTarget()->ReleaseFocus(INPUT_FOCUS_REASON_NAVIGATION);
    EXPECT_EQ(child_.ends, 1) << c.what;  // once only
  }
  // A read-only field gets no editor.
  child_.Reset();
  edit_->SetReadOnly(true);
  edit_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  EXPECT_EQ(child_.begins, 0);
}

TEST_F(NativeInputTest, TheBridgeDescribesThePasswordFieldAndTakesTheHostsTextWithinTheMaximum) {
  edit_->SetPasswordMode(true);
  edit_->SetMaxLength(5);
  ASSERT_EQ(edit_->ReplaceText(u"ab", true), STATUS_OK);
  edit_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  WidgetTextInputProxy* proxy = widgets_.TextInput();
  CompositionText text;
  TextInputDescription description;
  // Start fills in both: the text the host's editor begins with and the description of the field
  // it is for.
  proxy->Start(&text, &description);
  EXPECT_EQ(text.CompareText(u"ab"), 0);
  EXPECT_EQ(description.mode, TextInputDescription::MODE_PASSWORD);
  EXPECT_EQ(description.widgetKind, WIDGET_KIND_EDIT);
  EXPECT_EQ(description.maxLength, 5);
  ASSERT_EQ(text.SetText(u"abcdefgh\nrest"), STATUS_OK);
  text.SetCaret(9);
  // The host may send more than the field allows. The text is cut to the maximum of 5, "abcde",
  // and the caret at 9 is brought back to 5, the end of what was kept.
  proxy->Update(&text);
  EXPECT_EQ(Text(), u"abcde");
  EXPECT_EQ(edit_->GetCaretPosition(), 5);
  // Committing the same long text after the update must not append to the field or get past the
  // maximum.
  proxy->Commit(&text);
  EXPECT_EQ(Text(), u"abcde");
  // Moving the field tells the host's editor.
  edit_->SetTracksDocumentPosition(true);
  edit_->SetDocumentPosition(3, 4);
  EXPECT_EQ(child_.moves, 1);
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

TEST_F(EditActionsTest, TheTextScrollsSidewaysToKeepTheCaretInTheField) {
  // Each character measures 7 pixels, as 20 of them make 140. The measure is a local, so the test
  // takes it out of the widgets before it ends.
  FixedAdvanceMeasure measure;
  widgets_.SetTextMeasure(&measure);
  edit_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  // 98 pixels of text area (insets 1 and 1); 20 characters are 140 wide.
  for (int i = 0; i < 20; ++i) Act(154, u'a');
  EXPECT_EQ(edit_->GetHorizontalScroll(), 140 - 98);
  Act(63);  // Go to line start
  EXPECT_EQ(edit_->GetHorizontalScroll(), 0);
  // Back at the end of the text, the caret needs the same 42 pixels of scroll as after typing.
  Act(64);
  EXPECT_EQ(edit_->GetHorizontalScroll(), 42);
  // A wider field shows it all.
  edit_->SetRect(PixelRect{0, 0, 200, 20}, false);
  // 200 less the insets is 198, more than the 140 of text, so the old scroll of 42 has to be given
  // up even though the caret hasn't moved.
  EXPECT_EQ(edit_->GetHorizontalScroll(), 0);
  widgets_.SetTextMeasure(nullptr);
}

// The caret's place is kept between keystrokes and moved by what changed:
// after every kind of change the scroll is what measuring the whole text
// afresh gives.
TEST_F(EditActionsTest, TheScrollFollowsTheTextThroughEveryKindOfChange) {
  FixedAdvanceMeasure measure;
  widgets_.SetTextMeasure(&measure);
  edit_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  const int32_t area = 98;
  // Carried from step to step, because the scroll depends on where it was: it moves only as far as
  // the caret forces it.
  int32_t expected = 0;
  auto check = [&](const char* step) {
    const std::u16string text = Text();
    const int32_t x = measure.MeasureText(text.c_str(), edit_->GetCaretPosition());
    const int32_t width = measure.MeasureText(text.c_str(), static_cast<int32_t>(text.size()));
    // Left of the area, the caret becomes its left edge; right of it, the scroll grows until the
    // caret is at the right edge. After typing, x is 140, so it becomes 140 - 98 = 42.
    if (x - expected < 0) expected = x;
    if (x - expected > area) expected = x - area;
    // Text that fits isn't scrolled, and longer text stops where its end meets the right edge. The
    // first branch also keeps clamp's upper bound from falling below 0.
    expected = width <= area ? 0 : std::clamp(expected, 0, width - area);
    edit_->ScrollToCaret(0);
    EXPECT_EQ(edit_->GetHorizontalScroll(), expected) << step;
  };
  for (int i = 0; i < 20; ++i) Act(154, u'a');
  check("typed");
  edit_->SetCaretPosition(0);
  ASSERT_EQ(edit_->InsertText(u"WW", false), STATUS_OK);
  check("inserted before the measured caret");
  // 20 typed characters and the two inserted ones put the end at 22; the three inserted later move
  // it to 25.
  edit_->SetCaretPosition(22);
  check("moved to the end");
  edit_->SetCaretPosition(5);
  ASSERT_EQ(edit_->InsertText(u"WWW", false), STATUS_OK);
  edit_->SetCaretPosition(25);
  check("inserted behind the measured caret");
  Act(41);
  Act(41);
  check("backspaces");
  Act(32);
  check("undone");
  // Ten characters give way to one, so the text shrinks in front of its end and the caret's kept
  // place has to move back with it.
  edit_->SetSelection(0, 10);
  ASSERT_EQ(edit_->InsertText(u"W", false), STATUS_OK);
  check("typed over a selection");
  ASSERT_EQ(edit_->SetText(u"WWWWWWWWWWWWWWWWWWWW"), STATUS_OK);
  edit_->SetCaretPosition(20);
  check("text set");
  widgets_.SetTextMeasure(nullptr);
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

// The field's parent context: it records the actions run from the field.
class GoTarget : public InputTarget {
 public:
  // Copies the id and the text during the call, so nothing is kept of the action itself, and
  // answers true as a parent that has used it.
  bool HandleInputAction(InputCommand* action) override {
    last_action = action->ActionId();
    last_text = action->Text();
    return true;
  }
  int32_t last_action = 0;
  std::u16string last_text;
};

class ChangeCounter : public UiControlListener {
 public:
  void OnChange(UiControl*, int32_t) override { ++changes; }
  int changes = 0;
};

TEST_F(EditActionsTest, GoRunsTheFieldsOwnActionWithItsTextOrTellsAChange) {
  ChangeCounter listener;
  edit_->SetListener(&listener, true);
  GoTarget parent;
  // The parent is a local, so the test's last line detaches it again before it goes out of scope.
  edit_->GetInputTarget()->InputTarget::SetParentTarget(&parent);
  ASSERT_EQ(edit_->ReplaceText(u"query", true), STATUS_OK);
  EXPECT_TRUE(Act(28));
  EXPECT_EQ(listener.changes, 1);
  // Without an action of its own the field only tells its listener; nothing reaches the parent.
  EXPECT_EQ(parent.last_action, 0);

  edit_->SetAction(InputCommand::Create(44, 0, u"own", nullptr, nullptr, 0, nullptr));
  // Enter as a typed key takes the same path as action 28. The field's text "query" replaces the
  // "own" that the action was created with.
  EXPECT_TRUE(Act(154, static_cast<int32_t>(INPUT_KEY_ENTER)));
  EXPECT_EQ(parent.last_action, 44);
  EXPECT_EQ(parent.last_text, u"query");
  // "Search" keeps its own text.
  edit_->SetAction(InputCommand::Create(17, 0, u"own", nullptr, nullptr, 0, nullptr));
  EXPECT_TRUE(Act(28));
  EXPECT_EQ(parent.last_text, u"own");
  edit_->GetInputTarget()->InputTarget::SetParentTarget(nullptr);
}

TEST_F(EditActionsTest, AlignmentAndDirectionActionsAreForFormFieldsOnly) {
  EXPECT_FALSE(Act(98));
  EXPECT_FALSE(Act(114));
  // The same two actions were refused a moment ago; with this flag set, 98 is used and changes the
  // alignment.
  edit_->SetFlag(UiControl::FLAG_FORM_CONTROL, true);
  EXPECT_TRUE(Act(98));
  EXPECT_EQ(edit_->GetAlignment(), 2);
  EXPECT_FALSE(Act(114));  // a marker alone is no binding
}

}  // namespace
}  // namespace widgets_test
