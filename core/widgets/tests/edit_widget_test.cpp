// The single-line edit field: insertion rules, masks, deletion, undo and
// redo, the clipboard, hex conversion, find, the caret blink and reveal on
// the manual clock, the host's edit menu, and out of memory leaving the
// field as it was.
#include "core/widgets/edit/edit_widget.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/testing/widget_text_doubles.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

std::u16string TextOf(const EditWidget& edit) { return edit.Text(); }

// Keeps changes and commits apart, since a field tells of a change while it is edited and of a
// commit when it loses focus.
class ChangeLog : public UiControlListener {
 public:
  void OnChange(UiControl*, int32_t) override { ++changes; }
  void OnChangeCommitted(UiControl*) override { ++committed; }
  int changes = 0, committed = 0;
};

// Adds a clipboard, a recording host and a fixed-advance measure to the base fixture, and sets
// them before the field is created. The later fixtures in this file build on this one.
class EditWidgetTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    widgets_.SetClipboard(&clipboard_);
    widgets_.SetHostCallback(&host_);
    widgets_.SetTextMeasure(&measure_);
    ASSERT_EQ(EditWidget::Create(&edit_), STATUS_OK);
    edit_->SetDocumentView(&view_);
    edit_->SetDocumentPosition(0, 0);
    edit_->SetRect(PixelRect{0, 0, 100, 20}, false);
    edit_->SetListener(&listener_, true);
    // Runs what the set-up left due, so that a later RunDue in a test deals with that test's own
    // work.
    RunDue();
  }
  void TearDown() override {
    edit_.reset();
    WidgetFixture::TearDown();
  }
  // Makes one InsertText call for each character, as typing does. A single call with the whole
  // string would not test the joining of undo steps, the mask's stepping or the reveal of the last
  // password character.
  void Type(const char16_t* characters) {
    for (const char16_t* c = characters; *c != 0; ++c) {
      const uni_char one[2] = {*c, 0};
      ASSERT_EQ(edit_->InsertText(one, false), STATUS_OK);
    }
  }
  MemoryClipboard clipboard_;
  RecordingHost host_;
  FixedAdvanceMeasure measure_;
  ChangeLog listener_;
  Own<EditWidget> edit_;
};

// Text is cut at the first thing that does not fit, not filtered: with digits allowed, "23a4" adds
// "23" and the 4 after the letter is lost. A refused character or a full field is no error, so the
// call still succeeds.
TEST_F(EditWidgetTest, InsertionTakesTheFirstLineWithinTheMaximumAndTheAllowedSet) {
  struct Case {
    const char16_t* before;
    int32_t max_length;
    const char* allowed;
    const char16_t* inserted;
    const char16_t* after;
  } cases[] = {
      {u"", 65530, "", u"abc", u"abc"},         {u"ab", 65530, "", u"one\r\ntwo", u"abone"},
      {u"ab", 65530, "", u"\nnothing", u"ab"},  {u"abcd", 5, "", u"xyz", u"abcdx"},
      {u"abcde", 5, "", u"x", u"abcde"},        {u"1", 65530, "0123456789", u"23a4", u"123"},
      {u"1", 65530, "0123456789", u"a1", u"1"}, {u"", 65530, "abc", u"a\u00e9", u"a"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(edit_->ReplaceText(c.before, true), STATUS_OK);
    edit_->SetMaxLength(c.max_length);
    ASSERT_EQ(edit_->SetAllowedCharacters(c.allowed), STATUS_OK);
    ASSERT_EQ(edit_->InsertText(c.inserted, false), STATUS_OK);
    EXPECT_EQ(TextOf(*edit_), c.after) << std::string(c.inserted, c.inserted + 2);
    // The caret follows what really went in, not the length of the text that was offered.
    EXPECT_EQ(edit_->GetCaretPosition(), static_cast<int32_t>(std::u16string(c.after).size()));
  }
}

// Typing over "el" in "hello" removes it and then inserts "a", as two undo steps, so the first
// undo shows "hlo" and the second "hello".
TEST_F(EditWidgetTest, ASelectionIsReplacedAndUndoneInTwoSteps) {
  ASSERT_EQ(edit_->ReplaceText(u"hello", true), STATUS_OK);
  edit_->SetSelection(1, 3);
  Type(u"a");
  EXPECT_EQ(TextOf(*edit_), u"halo");
  // The count of 2 also shows that setting the text beforehand left no step in the history.
  EXPECT_EQ(edit_->History().UndoCount(), 2);
  ASSERT_EQ(edit_->Undo(false), STATUS_OK);
  EXPECT_EQ(TextOf(*edit_), u"hlo");
  ASSERT_EQ(edit_->Undo(false), STATUS_OK);
  EXPECT_EQ(TextOf(*edit_), u"hello");
  int32_t start = 0, end = 0;
  edit_->GetSelection(&start, &end);
  EXPECT_EQ(start, 1);  // the restored text comes back selected
  EXPECT_EQ(end, 3);
  ASSERT_EQ(edit_->Redo(), STATUS_OK);
  ASSERT_EQ(edit_->Redo(), STATUS_OK);
  EXPECT_EQ(TextOf(*edit_), u"halo");
  // Redo leaves the caret after the inserted "a", at 1 + 1.
  EXPECT_EQ(edit_->GetCaretPosition(), 2);
}

// The three typed letters join into one step, while the backspace does not join them. Two undos
// therefore empty both the field and the history.
TEST_F(EditWidgetTest, TypedWordsUndoAsOneAndBackspaceIsItsOwnStep) {
  Type(u"abc");
  ASSERT_EQ(edit_->DeleteCharacters(-1, 1), STATUS_OK);
  EXPECT_EQ(TextOf(*edit_), u"ab");
  ASSERT_EQ(edit_->Undo(false), STATUS_OK);
  EXPECT_EQ(TextOf(*edit_), u"abc");
  ASSERT_EQ(edit_->Undo(false), STATUS_OK);
  EXPECT_EQ(TextOf(*edit_), u"");
  EXPECT_FALSE(edit_->History().CanUndo());
}

TEST_F(EditWidgetTest, AMaskKeepsItsTemplateThroughTypingDeletingAndCutting) {
  ASSERT_EQ(edit_->SetMask(u"  :  "), STATUS_OK);
  EXPECT_EQ(TextOf(*edit_), u"  :  ");
  // The spaces of the template are the places to fill and the colon is fixed: the third digit
  // steps over it, so four digits give "12:34" with the caret at 5.
  Type(u"1234");
  EXPECT_EQ(TextOf(*edit_), u"12:34");
  EXPECT_EQ(edit_->GetCaretPosition(), 5);
  // Past the last editable position the insertion is abandoned.
  Type(u"5");
  EXPECT_EQ(TextOf(*edit_), u"12:34");
  // Deleting puts the template's space back and does not close the gap, so the text stays five
  // characters long.
  ASSERT_EQ(edit_->DeleteCharacters(-1, 1), STATUS_OK);
  EXPECT_EQ(TextOf(*edit_), u"12:3 ");
  // The selection takes in the colon. It goes to the clipboard with the rest, yet it stays in the
  // field, where only the 3 is blanked.
  edit_->SetSelection(2, 5);
  ASSERT_EQ(edit_->CutSelection(), STATUS_OK);
  EXPECT_EQ(clipboard_.text.Compare(u":3 "), 0);
  EXPECT_EQ(TextOf(*edit_), u"12:  ");
  // A whole new text must match the template in length and in its fixed characters: "1234" is one
  // short, and "12345" puts a 3 where the colon belongs. Both leave the field unchanged.
  EXPECT_EQ(edit_->ReplaceText(u"1234", true), STATUS_ERROR);
  EXPECT_EQ(edit_->ReplaceText(u"12345", true), STATUS_ERROR);  // over the colon
  EXPECT_EQ(TextOf(*edit_), u"12:  ");
  EXPECT_EQ(edit_->ReplaceText(u"09:30", true), STATUS_OK);
  ASSERT_EQ(edit_->ReplaceText(u"12:  ", true), STATUS_OK);
  ASSERT_EQ(edit_->Undo(false), STATUS_OK);  // refused while masked
  EXPECT_EQ(TextOf(*edit_), u"12:  ");
}

// Cutting must refuse as a whole: a cut that kept the text off the clipboard but still deleted it
// would lose it. Both calls return OK, so a caller cannot tell the refusal from the status.
TEST_F(EditWidgetTest, PasswordFieldsKeepTheirTextOffTheClipboard) {
  edit_->SetPasswordMode(true);
  Type(u"secret");
  edit_->SelectAll();
  // Puts a known text there first, so that an untouched clipboard can be told from an overwritten
  // one.
  clipboard_.text.Set(u"before").IsOk();
  ASSERT_EQ(edit_->CopySelection(), STATUS_OK);
  ASSERT_EQ(edit_->CutSelection(), STATUS_OK);
  EXPECT_EQ(clipboard_.text.Compare(u"before"), 0);
  EXPECT_EQ(TextOf(*edit_), u"secret");
}

// Each break character becomes a space of its own, so "\r\n" gives two and "\n" one. InsertText,
// in contrast, stops at the first break, so the paste has to convert before it inserts.
TEST_F(EditWidgetTest, PasteTurnsLineBreaksIntoSpacesAndTellsOneChange) {
  ASSERT_EQ(clipboard_.SetText(u"a\r\nb\nc"), STATUS_OK);
  // Counts from here, to show that the paste is told as one change however many characters it
  // brings.
  listener_.changes = 0;
  ASSERT_EQ(edit_->Paste(), STATUS_OK);
  EXPECT_EQ(TextOf(*edit_), u"a  b c");
  EXPECT_EQ(listener_.changes, 1);
  edit_->SetReadOnly(true);
  // Pasting into a read-only field does nothing and still returns OK.
  ASSERT_EQ(edit_->Paste(), STATUS_OK);
  EXPECT_EQ(TextOf(*edit_), u"a  b c");
}

// Setting the text leaves the caret at its end, so the digits are read back from there. They are
// replaced by the character while the x before them stays. Text that gives no character is left
// alone, and that is not an error.
TEST_F(EditWidgetTest, HexBeforeTheCaretBecomesItsCharacter) {
  struct Case {
    const char16_t* before;
    const char16_t* after;
  } cases[] = {
      {u"x1F600", u"x\U0001F600"},
      {u"41", u"A"},
      {u"zz", u"zz"},
      {u"200000", u"200000"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(edit_->ReplaceText(c.before, true), STATUS_OK);
    ASSERT_EQ(edit_->ConvertHexBeforeCaret(), STATUS_OK);
    EXPECT_EQ(TextOf(*edit_), c.after);
  }
}

TEST_F(EditWidgetTest, FindSelectsTheMatchAndBackwardsSkipsTheLastOne) {
  ASSERT_EQ(edit_->ReplaceText(u"cat cat cat", true), STATUS_OK);
  EXPECT_TRUE(edit_->FindText(u"cat", 3, false, true, false, 2, true));
  int32_t start = 0, end = 0;
  edit_->GetSelection(&start, &end);
  EXPECT_EQ(start, 8);
  // The match at 8 is still selected. A backward search that did not step past it would find it
  // again and never reach the one at 4.
  EXPECT_TRUE(edit_->FindText(u"cat", 3, false, true, false, 0, true));
  edit_->GetSelection(&start, &end);
  EXPECT_EQ(start, 4);
  EXPECT_FALSE(edit_->FindText(u"dog", 3, true, true, false, 1, true));
}

// Both effects run on one timer. Each tick turns the caret over and counts the reveal down, so
// after 500 ms the caret is hidden with the character still shown, and after 1000 ms the caret is
// back and the character masked.
TEST_F(EditWidgetTest, TheCaretBlinksEvery500MsAndTheRevealEndsAfterTwoTicks) {
  edit_->SetPasswordMode(true);
  edit_->GetInputTarget()->SetParentTarget(nullptr);
  edit_->OnFocusChanged(true, INPUT_FOCUS_REASON_NAVIGATION);
  Type(u"pw");
  // The reveal is on the last character typed, the "w" at index 1; -1 means that none is revealed.
  EXPECT_EQ(edit_->RevealedIndex(), 1);
  EXPECT_FALSE(edit_->IsCaretHidden());
  clock_.Advance(500);
  RunDue();
  EXPECT_TRUE(edit_->IsCaretHidden());
  EXPECT_EQ(edit_->RevealedIndex(), 1);
  clock_.Advance(500);
  RunDue();
  EXPECT_FALSE(edit_->IsCaretHidden());
  EXPECT_EQ(edit_->RevealedIndex(), -1);
  // The caret's 3-pixel column is what repaints.
  view_.log.Clear();
  clock_.Advance(500);
  RunDue();
  const ViewCall* column = view_.log.Last("InvalidateDocRect");
  ASSERT_NE(column, nullptr);
  // Two characters have been typed, so the caret's column starts two advances after the inset. A
  // blink repaints that narrow strip and not the whole field.
  EXPECT_EQ(column->a, 1 + 2 * FixedAdvanceMeasure::ADVANCE);
  EXPECT_EQ(column->c, 3);
  edit_->OnFocusChanged(false, INPUT_FOCUS_REASON_NAVIGATION);
  // Losing focus stops the timer, shown as a period of 0, and tells the listener of one commit.
  EXPECT_EQ(edit_->GetTimerPeriod(), 0);
  EXPECT_EQ(listener_.committed, 1);
}

TEST_F(EditWidgetTest, TheEditMenuCarriesItsFlagsAndItsCommandsStopWithTheWidget) {
  // This test needs no notifications, so the listener is taken off.
  edit_->SetListener(nullptr, true);
  ASSERT_EQ(edit_->ReplaceText(u"text", true), STATUS_OK);
  edit_->SetSelection(0, 2);
  edit_->SetPasswordMode(true);
  EXPECT_EQ(edit_->OnContextMenu(WidgetPoint{5, 6}), 1);
  EXPECT_EQ(host_.last_message, 25);
  EXPECT_EQ(host_.words[0], 5);
  EXPECT_EQ(host_.words[2], 0x8000 | 0x40 | 8);
  EXPECT_NE(host_.words[3], 0);
  // The host receives a plain function, passed as an integer, that takes a number and no widget.
  // It has to find the field through state kept elsewhere, which is why the calls after the field
  // has gone matter.
  auto command = reinterpret_cast<void (*)(int32_t)>(host_.words[6]);
  // A password field refuses to copy, so the mode has to go before the copy command can be seen to
  // work.
  edit_->SetPasswordMode(false);
  command(0);
  int32_t start = 0, end = 0;
  edit_->GetSelection(&start, &end);
  // The selection was 0 to 2, so an end of 4 shows that the command reached the field and took in
  // the whole text.
  EXPECT_EQ(end, 4);
  command(1);
  EXPECT_EQ(clipboard_.text.Compare(u"text"), 0);

  // Once the widget has gone the commands do nothing.
  edit_->Teardown();
  // Puts a new text on the clipboard, so that a paste which still reached the field would change
  // it.
  ASSERT_EQ(clipboard_.SetText(u"later"), STATUS_OK);
  command(2);
  EXPECT_EQ(TextOf(*edit_), u"text");
  EXPECT_EQ(edit_->OnContextMenu(WidgetPoint{}), 1);
  edit_.reset();
  // The field is destroyed now, not just torn down. There is nothing left to compare; the commands
  // must return without touching it.
  command(2);
  command(0);
}

TEST_F(EditWidgetTest, CopyTextStopsAtTheCountOrTheTextsEndAndTerminates) {
  ASSERT_EQ(edit_->ReplaceText(u"hello", true), STATUS_OK);
  struct Case {
    // A start at or past the end gives an empty copy, and one below zero counts as 0 without
    // shortening the count: 3 from -2 gives "hel". The count leaves out the terminator, so the
    // buffer needs room for one more.
    int32_t count, start;
    const char16_t* copied;
  } cases[] = {
      {5, 0, u"hello"}, {3, 1, u"ell"}, {10, 3, u"lo"},  {2, 5, u""},
      {4, 9, u""},      {0, 0, u""},    {3, -2, u"hel"},
  };
  for (const Case& c : cases) {
    uni_char buffer[16];
    // Fills the buffer with a mark that is not zero, so that a missing terminator shows as extra
    // characters in the result.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const int32_t copied = edit_->CopyText(buffer, c.count, c.start);
    EXPECT_EQ(std::u16string(buffer), c.copied) << c.count << " " << c.start;
    // The returned number is what was copied, without the terminator and not the count asked for.
    EXPECT_EQ(copied, static_cast<int32_t>(std::u16string(c.copied).size()));
  }
}

TEST_F(EditWidgetTest, OthersSetInsertAndSelectThroughTheirOwnCalls) {
  // A set that takes tells the listener once; one the mask refuses does not.
  edit_->SetFlag(UiControl::FLAG_FORM_CONTROL, true);
  // Read after the set-up, so that the two comparisons below count only the calls of this test.
  const int before = listener_.changes;
  ASSERT_EQ(edit_->SetTextNotify(u"12:34"), STATUS_OK);
  EXPECT_EQ(listener_.changes, before + 1);
  ASSERT_EQ(edit_->SetMask(u"  :  "), STATUS_OK);
  EXPECT_EQ(edit_->SetTextNotify(u"1234"), STATUS_ERROR);
  EXPECT_EQ(listener_.changes, before + 1);
  ASSERT_EQ(edit_->SetMask(u""), STATUS_OK);

  ASSERT_EQ(edit_->ReplaceText(u"one two", true), STATUS_OK);
  edit_->SetSelection(4, 7);
  // "three" replaces the selected "two"; the insertion ends at the line break, so "four" is
  // dropped.
  ASSERT_EQ(edit_->InsertTextAndRepaint(u"three\r\nfour"), STATUS_OK);
  EXPECT_EQ(TextOf(*edit_), u"one three");
  // A null text is accepted as nothing to insert.
  ASSERT_EQ(edit_->InsertTextAndRepaint(nullptr), STATUS_OK);
  EXPECT_EQ(TextOf(*edit_), u"one three");

  const int selections = listener_.changes;
  edit_->SelectAllQuiet();
  int32_t start = 0, end = 0;
  edit_->GetSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 9);
  // The quiet form selects all nine characters without telling the listener.
  EXPECT_EQ(listener_.changes, selections);
}

// The typed character is handed straight to the field, past the focus order, so it is being
// read-only that has to refuse it.
TEST_F(EditWidgetTest, ALabelIsOutOfTheFocusOrderAndTakesNoTyping) {
  ASSERT_EQ(edit_->ReplaceText(u"zone", true), STATUS_OK);
  edit_->MakeLabel();
  EXPECT_TRUE(edit_->IsReadOnly());
  EXPECT_FALSE(edit_->IsFocusable());
  InputCommand typed(154, u'x');
  edit_->HandleInputAction(&typed);
  EXPECT_EQ(TextOf(*edit_), u"zone");
}

// For each operation the first allocation fails, then the second and so on, until a run finishes
// without reaching the failing one. After a failure the text, the caret and the undo history must
// be as they were before the call.
TEST_F(EditWidgetTest, EveryEditOutOfMemoryLeavesTheFieldAsItWas) {
  // Every operation has the same signature, so that one loop can run them all; those listed here
  // work on the field alone.
  struct Operation {
    const char* name;
    Status (*run)(EditWidget*, MemoryClipboard*);
  } operations[] = {
      {"type", [](EditWidget* e, MemoryClipboard*) { return e->InsertText(u"x", false); }},
      {"replace selection",
       [](EditWidget* e, MemoryClipboard*) {
         e->SetSelection(1, 11);  // the caret stays at the end
         return e->InsertText(u"long insertion", false);
       }},
      {"set text",
       [](EditWidget* e, MemoryClipboard*) { return e->ReplaceText(u"something else", false); }},
      {"backspace", [](EditWidget* e, MemoryClipboard*) { return e->DeleteCharacters(-1, 1); }},
      {"undo", [](EditWidget* e, MemoryClipboard*) { return e->Undo(false); }},
      {"redo",
       [](EditWidget* e, MemoryClipboard*) {
         // Undoes first so that there is something to redo, which means the failures also fall
         // inside the undo.
         RETURN_IF_ERROR(e->Undo(false));
         return e->Redo();
       }},
      {"paste", [](EditWidget* e, MemoryClipboard*) { return e->Paste(); }},
  };
  // A password field keeps a masked copy beside its text.
  for (bool password : {false, true})
    for (const Operation& op : operations) {
      int failed_runs = 0;
      // The nth allocation of the operation fails in turn, on a fresh field.
      for (uint64_t nth = 1; nth < 200; ++nth) {
        // A new field for each run keeps the history and spare capacity of an earlier run from
        // changing which allocation comes nth.
        Own<EditWidget> edit;
        ASSERT_EQ(EditWidget::Create(&edit), STATUS_OK);
        edit->SetPasswordMode(password);
        ASSERT_EQ(edit->ReplaceText(u"hello", true), STATUS_OK);
        ASSERT_EQ(edit->InsertText(u" world", false), STATUS_OK);
        // The clipboard is filled before the failure is armed, so that its own allocation is not
        // counted.
        ASSERT_EQ(clipboard_.SetText(u"pasted"), STATUS_OK);
        const std::u16string text = edit->Text();
        const int32_t caret = edit->GetCaretPosition();
        // An edit that failed after recording its undo step would leave the text right and the
        // history wrong, so the count and the cost are compared as well.
        const int32_t undo_count = edit->History().UndoCount();
        const int32_t cost = edit->History().TotalCost();
        CoreAllocator::FailNthAllocation(nth);
        const Status status = op.run(edit.get(), &clipboard_);
        // Read before the injection is turned off; the checks that follow then allocate normally.
        const bool hit = CoreAllocator::InjectedFailureHit();
        CoreAllocator::FailNthAllocation(0);
        if (!hit) break;
        // The operation got through without the allocation that failed, so there is nothing to
        // have been restored.
        if (status.IsOk()) continue;
        ++failed_runs;
        EXPECT_EQ(status, STATUS_NO_MEMORY) << op.name;
        // A redo that fails after its undo leaves the undone state.
        if (std::string(op.name) == "redo") continue;
        EXPECT_TRUE(std::u16string(edit->Text()) == text)
            << op.name << " " << nth << " " << password;
        EXPECT_EQ(edit->GetCaretPosition(), caret) << op.name;
        EXPECT_EQ(edit->History().UndoCount(), undo_count) << op.name;
        EXPECT_EQ(edit->History().TotalCost(), cost) << op.name;
      }
      // Proves that the sweep really made this operation fail; otherwise the checks above would
      // never have run.
      EXPECT_GT(failed_runs, 0) << op.name;
    }
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

// Keeps the last kind and press state, because a test looks at them right after one event, and
// counts clicks and selection changes, because there the number matters.
class ClickLog : public UiControlListener {
 public:
  void OnMouse(UiControl*, int32_t, int32_t, int32_t, int32_t, int32_t pressed,
               int32_t kind) override {
    last_kind = kind;
    last_pressed = pressed;
  }
  void OnClick(UiControl*, int32_t) override { ++clicks; }
  void OnSelectionChanged(UiControl*) override { ++selections; }
  int32_t last_kind = 0, last_pressed = -1;
  int clicks = 0, selections = 0;
};

// Starts from a focused field with nothing selected. The listener is now clicks_, so the counts in
// listener_ stand still in these tests. XOf points 2 pixels into a 7-pixel character, so a hit
// gives that character's index: XOf(5) is 38 and gives 5.
class EditPointerTest : public EditWidgetTest {
 protected:
  void SetUp() override {
    EditWidgetTest::SetUp();
    edit_->SetListener(&clicks_, true);
    ASSERT_EQ(edit_->ReplaceText(u"one two three", true), STATUS_OK);
    // Focused already: a first press on an unfocused field selects it all.
    edit_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
    ASSERT_TRUE(edit_->GetInputTarget()->IsFocused());
    // Clears what taking the focus may have selected, then sets the count to zero so that the
    // set-up does not show in it.
    edit_->ClearSelection();
    clicks_.selections = 0;
  }
  // x of the middle of character i: inset 1, advance 7.
  static int32_t XOf(int32_t i) { return 1 + i * 7 + 2; }
  // Sends the press and the release at the same point, since a click needs both.
  void Click(int32_t x, int32_t count) {
    edit_->DispatchPointerDown(WidgetPoint{x, 5}, 0, count);
    edit_->DispatchPointerUp(WidgetPoint{x, 5}, 0, count);
  }
  ClickLog clicks_;
};

// The press both gives the field the focus and selects all 13 characters, and the release keeps
// them. On the second tap the field is focused already, so the same place now sets the caret.
TEST_F(EditPointerTest, AFirstPressOnAnUnfocusedFieldSelectsItAll) {
  edit_->GetInputTarget()->ReleaseFocus(INPUT_FOCUS_REASON_NAVIGATION);
  edit_->DispatchPointerDown(WidgetPoint{XOf(5), 5}, 0, 1);
  int32_t start = 0, end = 0;
  edit_->GetSelection(&start, &end);
  EXPECT_EQ(end - start, 13);
  edit_->DispatchPointerUp(WidgetPoint{XOf(5), 5}, 0, 1);
  // The next tap in the focused, selected field places the caret.
  Click(XOf(5), 1);
  EXPECT_FALSE(edit_->HasSelection());
  EXPECT_EQ(edit_->GetCaretPosition(), 5);
}

// The count goes round in threes: caret, word, all, and with 4 the caret again. In a password
// field it goes round in twos, without the word step, so 2 selects all and 3 is the caret again.
TEST_F(EditPointerTest, ClicksCycleThroughCaretWordAndEverything) {
  struct Case {
    int32_t count;
    bool two_step;
    int32_t kind, start, end;
  } cases[] = {
      {1, false, 1, 0, 0}, {2, false, 2, 4, 7}, {3, false, 3, 0, 13},
      {4, false, 1, 0, 0}, {2, true, 2, 0, 13}, {3, true, 1, 0, 0},
  };
  for (const Case& c : cases) {
    edit_->ClearSelection();
    // Password mode is not turned off again, so the two-step cases must stay last in the table.
    if (c.two_step) edit_->SetPasswordMode(true);
    edit_->DispatchPointerDown(WidgetPoint{XOf(5), 5}, 0, c.count);
    EXPECT_EQ(clicks_.last_kind, c.kind) << c.count;
    int32_t start = 0, end = 0;
    edit_->GetSelection(&start, &end);
    EXPECT_EQ(start, c.start) << c.count;
    EXPECT_EQ(end, c.end) << c.count;
    edit_->DispatchPointerUp(WidgetPoint{XOf(5), 5}, 0, c.count);
  }
  // Each of the six press and release pairs is one click, whatever its count.
  EXPECT_EQ(clicks_.clicks, 6);
}

TEST_F(EditPointerTest, ADragSelectsCharactersOrWholeWordsAndActionsWaitForIt) {
  edit_->DispatchPointerDown(WidgetPoint{XOf(1), 5}, 0, 1);
  EXPECT_EQ(edit_->GetCaretPosition(), 1);
  edit_->DispatchPointerMove(WidgetPoint{XOf(5), 5});
  int32_t start = 0, end = 0;
  edit_->GetSelection(&start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 5);
  InputCommand select_all(19, 0);
  // While the button is down the field turns the command away, as it would change the selection
  // under the drag. The same command is taken once the button is up.
  EXPECT_FALSE(edit_->HandleInputAction(&select_all));
  edit_->DispatchPointerUp(WidgetPoint{XOf(5), 5}, 0, 1);
  // The listener hears of the selection once, at the end of the drag.
  EXPECT_EQ(clicks_.selections, 1);
  EXPECT_TRUE(edit_->HandleInputAction(&select_all));

  // A count of 2 drags by words. The pressed "two", 4 to 7, always stays selected: moving into
  // "three" stretches the end to 13, and moving back into "one" keeps the end at 7 and takes the
  // start to 0.
  edit_->DispatchPointerDown(WidgetPoint{XOf(5), 5}, 0, 2);
  edit_->DispatchPointerMove(WidgetPoint{XOf(9), 5});
  edit_->GetSelection(&start, &end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 13);
  edit_->DispatchPointerMove(WidgetPoint{XOf(1), 5});
  edit_->GetSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 7);
  edit_->DispatchPointerUp(WidgetPoint{XOf(1), 5}, 0, 2);
}

// Pressing "one" and moving into "two" takes the end to 8, the start of "three". Pressing "three"
// and moving back to 7 or 5 takes the start to 4 while the end stays at 13.
TEST_F(EditPointerTest, AWordDragMovesItsEndByWholeWordSteps) {
  // "one two three": the moving end lands on word starts going forward
  // (taking the space after a word) and going back.
  struct Case {
    int32_t press, to;
    // The caret stands at the moving end, so it equals end for a forward drag and start for a
    // backward one.
    int32_t start, end, caret;
  } cases[] = {
      {1, 5, 0, 8, 8},      // into "two": up to the start of "three"
      {1, 3, 0, 4, 4},      // onto the space
      {9, 7, 4, 13, 4},     // back onto the space: all of "two"
      {9, 5, 4, 13, 4},     // back into "two"
      {5, 5, 4, 7, 7},      // no move off the press: the pressed word
      {12, 13, 8, 13, 13},  // forward at the text end
  };
  for (const Case& c : cases) {
    // A single click comes first, as in a real double click, and also clears the selection left by
    // the case before.
    edit_->DispatchPointerDown(WidgetPoint{XOf(c.press), 5}, 0, 1);
    edit_->DispatchPointerUp(WidgetPoint{XOf(c.press), 5}, 0, 1);
    edit_->DispatchPointerDown(WidgetPoint{XOf(c.press), 5}, 0, 2);
    edit_->DispatchPointerMove(WidgetPoint{XOf(c.to), 5});
    int32_t start = 0, end = 0;
    edit_->GetSelection(&start, &end);
    EXPECT_EQ(start, c.start) << c.press << " to " << c.to;
    EXPECT_EQ(end, c.end) << c.press << " to " << c.to;
    EXPECT_EQ(edit_->GetCaretPosition(), c.caret) << c.press << " to " << c.to;
    edit_->DispatchPointerUp(WidgetPoint{XOf(c.to), 5}, 0, 2);
  }
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

// Hands out the same view for every request, so the fixture can clear and read one log.
class OneTextView : public TextViewSource {
 public:
  TextDrawingView* GetTextView(WidgetView*) override { return &view; }
  RecordingTextView view;
};

// The field's text through the widget text, on the fixed-advance view: the
// content starts after the 1-pixel inset.
class EditPaintTest : public EditPointerTest {
 protected:
  // The field exists once the base set-up is done, and the source is installed before the font is
  // set and the first paint is made.
  void SetUp() override {
    EditPointerTest::SetUp();
    TextViewSource::Install(&text_view_);
    edit_->SetFont(nullptr, 12, false, 4, 0, 0);
  }
  void TearDown() override {
    // The source is installed for the whole program, so it has to be withdrawn before text_view_
    // goes.
    TextViewSource::Install(nullptr);
    EditPointerTest::TearDown();
  }
  // Clears the log first, so it holds one paint. The result is a reference to that same log, so a
  // later call replaces what an earlier result shows.
  ViewCallLog& Paint() {
    text_view_.view.log.Clear();
    edit_->PaintText(0, 0, 100, 20, 0x112233);
    return text_view_.view.log;
  }
  // Fills of the caret's 1-pixel column.
  static int CaretFills(ViewCallLog& log, int32_t x) {
    // The width of 1 tells the caret from the selection and background fills that may start at the
    // same x.
    int fills = 0;
    for (int i = 0; i < log.Count(); ++i) {
      if (log.At(i).Is("FillRect") && log.At(i).a == x && log.At(i).c == 1) ++fills;
    }
    return fills;
  }
  OneTextView text_view_;
};

// Focus, being editable and the shown half of the blink are all needed. The test takes them away
// one at a time and expects the fill to go each time.
TEST_F(EditPaintTest, TheCaretShowsOnlyInItsBlinkPhaseWhileFocusedAndEditable) {
  edit_->SetCaretPosition(3);
  const int32_t caret_x = 1 + 3 * RecordingTextView::ADVANCE;
  ViewCallLog& log = Paint();
  int32_t first_x = -1, drawn = 0;
  for (int i = 0; i < log.Count(); ++i) {
    if (!log.At(i).Is("DrawString")) continue;
    if (first_x < 0) first_x = log.At(i).a;
    // Text may be drawn in several runs, so the lengths are added up: all 13 characters must be
    // drawn, and the first run starts right after the inset.
    drawn += log.At(i).c;
  }
  EXPECT_EQ(first_x, 1);
  EXPECT_EQ(drawn, 13);
  EXPECT_EQ(CaretFills(log, caret_x), 1);

  clock_.Advance(500);
  RunDue();
  ASSERT_TRUE(edit_->IsCaretHidden());
  EXPECT_EQ(CaretFills(Paint(), caret_x), 0);
  clock_.Advance(500);
  RunDue();
  EXPECT_EQ(CaretFills(Paint(), caret_x), 1);

  edit_->SetReadOnly(true);
  EXPECT_EQ(CaretFills(Paint(), caret_x), 0);
  // Makes the field editable again, so that the lost focus is the one reason left for a hidden
  // caret.
  edit_->SetReadOnly(false);
  edit_->GetInputTarget()->ReleaseFocus(INPUT_FOCUS_REASON_NAVIGATION);
  EXPECT_EQ(CaretFills(Paint(), caret_x), 0);
}

// Characters 4 to 7 give a fill that starts four advances after the inset and is three wide. The
// caret would stand at 7, the selection's end, and must not be drawn there.
TEST_F(EditPaintTest, ASelectionFillsItsCharactersAndHidesTheCaret) {
  edit_->SetSelection(4, 7);
  ViewCallLog& log = Paint();
  bool filled = false;
  for (int i = 0; i < log.Count(); ++i) {
    const ViewCall& call = log.At(i);
    if (call.Is("FillRect") && call.a == 1 + 4 * RecordingTextView::ADVANCE &&
        call.c == 3 * RecordingTextView::ADVANCE) {
      filled = true;
    }
  }
  EXPECT_TRUE(filled);
  EXPECT_EQ(CaretFills(log, 1 + 7 * RecordingTextView::ADVANCE), 0);
}

TEST_F(EditPaintTest, APasswordShowsMasksButTheCharacterJustTyped) {
  edit_->SetPasswordMode(true);
  ASSERT_EQ(edit_->ReplaceText(u"", true), STATUS_OK);
  // The second letter masks the first, since just the last one typed is revealed. No run may
  // therefore start with "a".
  Type(u"ab");
  ViewCallLog& log = Paint();
  std::u16string drawn;
  for (int i = 0; i < log.Count(); ++i) {
    if (log.At(i).Is("DrawString")) drawn += static_cast<char16_t>(log.At(i).e);
  }
  // Runs start with their first character: the mask, then the revealed one.
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), u'*');
  EXPECT_EQ(drawn.find(u'a'), std::u16string::npos);
}

// Counts allocations to see whether the text is laid out again. The first paint after a change may
// allocate; the two that follow must draw the same text without allocating at all.
TEST_F(EditPaintTest, TheFieldKeepsItsLaidOutTextAcrossPaintsUntilItChanges) {
  struct Case {
    const char* name;
    void (*set_up)(EditWidget*);
  } cases[] = {
      {"selection", [](EditWidget* e) { e->SetSelection(4, 7); }},
      {"password",
       [](EditWidget* e) {
         // The clock does not move in this test, so the revealed character stays revealed across
         // the three paints.
         e->SetPasswordMode(true);
         (void)e->InsertText(u"x", false);  // revealed for two ticks
       }},
      {"ghost",
       [](EditWidget* e) {
         (void)e->SetGhostText(u"hint");
         (void)e->ReplaceText(u"", true);
         e->GetInputTarget()->ReleaseFocus(INPUT_FOCUS_REASON_NAVIGATION);
       }},
  };
  for (const Case& c : cases) {
    // Restores the text and the focus that an earlier case may have changed; password mode, once
    // on, stays on.
    ASSERT_EQ(edit_->ReplaceText(u"one two three", true), STATUS_OK);
    edit_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
    c.set_up(edit_.get());
    auto paint = [&] {
      text_view_.view.log.Clear();
      edit_->PaintText(0, 0, 100, 20, 0x112233, edit_->ShowsGhostText());
      return text_view_.view.log.CountOf("DrawString");
    };
    ASSERT_GT(paint(), 0) << c.name;
    // Taken after the first paint, which is the one allowed to lay the text out.
    const uint64_t before = CoreAllocator::AllocationCount();
    EXPECT_GT(paint(), 0) << c.name;
    EXPECT_GT(paint(), 0) << c.name;
    EXPECT_EQ(CoreAllocator::AllocationCount(), before) << c.name;
  }
  // A change is laid out at the next paint, once.
  Type(u"yz");
  (void)Paint();
  // The paint just before has taken in the new text, so this count must not move in the next one.
  const uint64_t before = CoreAllocator::AllocationCount();
  (void)Paint();
  EXPECT_EQ(CoreAllocator::AllocationCount(), before);
  // The ghost case left the field empty, so the two typed letters are its whole text.
  EXPECT_EQ(std::u16string(edit_->Text()), u"yz");
}

}  // namespace
}  // namespace widgets_test
