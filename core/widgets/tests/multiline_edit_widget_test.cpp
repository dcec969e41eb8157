// The multi-line field: typing and reading back with CR LF, the clipboard
// without CRs, joins by Backspace, Tab left to the page, scrollbar modes,
// keeping the caret in view, remembered x, undo across lines, batched
// relayouts, labels, composition, and the edit menu after deletion.
#include "core/widgets/multiline/multiline_edit_widget.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/widgets/paint/classic_widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/testing/recording_child_view.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/testing/widget_text_doubles.h"
#include "core/widgets/tests/skin_fixture.h"
#include "core/widgets/tests/widget_fixture.h"
#include "core/widgets/text/ime_composition.h"

namespace widgets_test {
namespace {

class OneTextView : public TextViewSource {
 public:
  TextDrawingView* GetTextView(WidgetView*) override { return &view; }
  RecordingTextView view;
};

class FieldListener : public UiControlListener {
 public:
  void OnChange(UiControl*, int32_t) override { ++changes; }
  void OnChangeCommitted(UiControl*) override { ++committed; }
  void OnSelectionChanged(UiControl*) override { ++selections; }
  int changes = 0, committed = 0, selections = 0;
};

class MultilineEditWidgetTest : public WidgetFixture {
 protected:
  // The listener is attached before the first SetText, yet its counts start at 0 for the tests:
  // setting text from code is not reported as a change.
  void SetUp() override {
    WidgetFixture::SetUp();
    TextViewSource::Install(&text_view_);
    widgets_.SetClipboard(&clipboard_);
    widgets_.SetHostCallback(&host_);
    ASSERT_EQ(MultilineEditWidget::Create(&field_), STATUS_OK);
    field_->SetDocumentView(&view_);
    field_->SetFont(nullptr, 12, false, 4, 0, 0);
    field_->SetListener(&listener_, true);
    field_->SetRect(PixelRect{0, 0, 120, 60}, false);
    field_->OnResized(120, 60);
    ASSERT_EQ(field_->SetText(u""), STATUS_OK);
  }
  void TearDown() override {
    // Frees the field while the text source, clipboard and host it uses still exist; a test that
    // has reset it already loses nothing by it.
    field_.reset();
    TextViewSource::Install(nullptr);
    WidgetFixture::TearDown();
  }
  bool Act(int32_t id, int32_t data = 0, int32_t modifiers = 0) {
    InputCommand command(id, data, modifiers);
    return field_->HandleInputAction(&command);
  }
  void Type(const char16_t* keys) {
    for (const char16_t* c = keys; *c != 0; ++c) {
      Act(154, *c == u'\n' ? static_cast<int32_t>(INPUT_KEY_ENTER) : *c);
    }
  }
  std::u16string Text() {
    UniString text;
    EXPECT_EQ(field_->GetText(&text), STATUS_OK);
    return text.CStr();
  }
  MultilineTextModel* Model() { return field_->Model(); }

  OneTextView text_view_;
  MemoryClipboard clipboard_;
  RecordingHost host_;
  FieldListener listener_;
  Own<MultilineEditWidget> field_;
};

// The break is one Enter press, two characters in the text read back and one on the clipboard.
// Three keys make three changes. Pasting the clipboard text brings back two blocks and the CR LF
// between them.
TEST_F(MultilineEditWidgetTest, TypedLinesReadBackWithCrLfAndCopyWithout) {
  Type(u"a\nb");
  EXPECT_EQ(Text(), u"a\r\nb");
  EXPECT_EQ(listener_.changes, 3);
  EXPECT_TRUE(Act(19));
  EXPECT_TRUE(Act(21));
  EXPECT_EQ(std::u16string(clipboard_.text.CStr()), u"a\nb");
  ASSERT_EQ(field_->SetText(u""), STATUS_OK);
  EXPECT_TRUE(Act(110));
  EXPECT_EQ(Text(), u"a\r\nb");
  EXPECT_EQ(Model()->BlockCount(), 2);
  // Cut takes the selection to the clipboard and out of the text.
  field_->SetSelection(0, 1);
  clipboard_.text.Free();
  EXPECT_TRUE(Act(108));
  EXPECT_EQ(std::u16string(clipboard_.text.CStr()), u"a");
  EXPECT_EQ(Text(), u"\r\nb");
}

// A break takes two positions, so in ab CR LF cd the second line starts at 4. After the join the
// caret is between b and c at 2, and the next action takes out c.
TEST_F(MultilineEditWidgetTest, BackspaceAtALineStartJoinsTheLines) {
  Type(u"ab\ncd");
  field_->SetCaretPosition(4);
  EXPECT_TRUE(Act(41));
  EXPECT_EQ(Text(), u"abcd");
  EXPECT_EQ(field_->GetCaretPosition(), 2);
  EXPECT_TRUE(Act(38));
  EXPECT_EQ(Text(), u"abd");
}

// The final text is x alone, so the refused presses put nothing in. The same x is refused with
// modifier 1 or 4, and an unknown action is refused too.
TEST_F(MultilineEditWidgetTest, KeysThatAreNotCharactersAreLeftToThePage) {
  struct Case {
    int32_t key, modifiers;
    bool handled;
  } cases[] = {{static_cast<int32_t>(INPUT_KEY_TAB), 0, false},
               {'x', 1, false},
               {'x', 4, false},
               {static_cast<int32_t>(INPUT_KEY_F1), 0, false},
               {'x', 0, true}};
  for (const Case& c : cases) EXPECT_EQ(Act(154, c.key, c.modifiers), c.handled) << c.key;
  EXPECT_EQ(Text(), u"x");
  EXPECT_FALSE(Act(9999));
}

// The vertical bar shows even for short text; the horizontal one depends on the content while
// wrapping and shows even for short text once wrapping is off. Mode 2 takes both away, which gives
// the text the full 120 - 2 = 118.
TEST_F(MultilineEditWidgetTest, ScrollbarsFollowWrapModeAndContent) {
  ScrollbarWidget* h = field_->HorizontalScrollbar();
  ScrollbarWidget* v = field_->VerticalScrollbar();
  ASSERT_EQ(field_->SetText(u"short"), STATUS_OK);
  EXPECT_TRUE(v->IsVisible());
  EXPECT_FALSE(h->IsVisible());
  // An unbreakable word wider than the field needs the horizontal bar.
  ASSERT_EQ(field_->SetText(u"abcdefghijklmnopqrstuvwxyz"), STATUS_OK);
  EXPECT_TRUE(h->IsVisible());
  EXPECT_EQ(Model()->ViewHeight(), 60 - 2 - MultilineEditWidget::DEFAULT_SCROLLBAR_BREADTH);
  ASSERT_EQ(field_->SetText(u"short"), STATUS_OK);
  field_->SetWrap(false);
  field_->LayoutScrollbars();
  EXPECT_TRUE(h->IsVisible());
  field_->SetScrollbarMode(2);
  EXPECT_FALSE(h->IsVisible());
  EXPECT_FALSE(v->IsVisible());
  EXPECT_EQ(Model()->ViewWidth(), 118);
}

// Narrowing a wrapping field lays its words out at the new width before
// the horizontal bar is chosen: wrapped text that fits takes no bar.
TEST_F(MultilineEditWidgetTest, ANarrowedFieldWrapsBeforeItChoosesItsHorizontalBar) {
  field_->SetRect(PixelRect{0, 0, 400, 60}, false);
  field_->OnResized(400, 60);
  ASSERT_EQ(field_->SetText(u"some words that wrap in a narrow field"), STATUS_OK);
  // Makes sure the case is real: on one line the 38 characters take 266 pixels, so a bar chosen
  // from the old layout would be shown.
  ASSERT_GT(Model()->ContentWidth(), 120);
  field_->SetRect(PixelRect{0, 0, 120, 60}, false);
  field_->OnResized(120, 60);
  EXPECT_LE(Model()->ContentWidth(), Model()->ViewWidth());
  EXPECT_FALSE(field_->HorizontalScrollbar()->IsVisible());
  EXPECT_EQ(Model()->ViewHeight(), 60 - 2);
}

// 84 pixels of text in a view of 58 scroll by 26 so the last line just shows. Sideways the field
// scrolls further than the caret needs, by SCROLL_LEAD, unless the bar's maximum stops it.
TEST_F(MultilineEditWidgetTest, CaretMovesKeepItInView) {
  Type(u"1\n2\n3\n4\n5\n6");
  const int32_t view_height = Model()->ViewHeight();
  // Six lines of 14 pixels: the caret's bottom touches the view's bottom.
  EXPECT_EQ(field_->VerticalScrollbar()->GetIntValue(), 6 * 14 - view_height);
  Act(59);
  EXPECT_EQ(field_->VerticalScrollbar()->GetIntValue(), 0);
  field_->SetWrap(false);
  ASSERT_EQ(field_->SetText(u""), STATUS_OK);
  Type(u"abcdefghijklmnopqr");
  const int32_t caret_x = Model()->CaretX();
  EXPECT_EQ(field_->HorizontalScrollbar()->GetIntValue(),
            std::min(caret_x - Model()->ViewWidth() + MultilineEditWidget::SCROLL_LEAD,
                     field_->HorizontalScrollbar()->GetMaximum()));
  EXPECT_GT(field_->HorizontalScrollbar()->GetIntValue(), 0);
}

TEST_F(MultilineEditWidgetTest, VerticalMovesKeepTheRememberedX) {
  // Widened so that the longest line, 15 characters or 105 pixels, does not wrap; a wrapped line
  // would upset the line moves below.
  field_->SetRect(PixelRect{0, 0, 200, 100}, false);
  field_->OnResized(200, 100);
  ASSERT_EQ(field_->SetText(u"long line one\nab\nlong line three"), STATUS_OK);
  field_->SetCaretPosition(9);
  Act(71);
  Act(72);
  const int32_t x = Model()->CaretX();
  EXPECT_EQ(field_->RememberedX(), x);
  Act(75);
  // The second line starts at 13 + 2 = 15 and has two characters, too short for the remembered x,
  // so the caret stops at its end. The third starts at 19, and there the old column 9 is reached
  // again.
  EXPECT_EQ(field_->GetCaretPosition(), 15 + 2);
  Act(75);
  EXPECT_EQ(Model()->CaretX(), x);
  EXPECT_EQ(field_->GetCaretPosition(), 19 + 9);
  Act(76);
  Act(76);
  EXPECT_EQ(field_->GetCaretPosition(), 9);
  // A range move extends from where the caret was.
  Act(91);
  int32_t start = 0, end = 0;
  field_->GetSelection(&start, &end);
  EXPECT_EQ(start, 9);
  EXPECT_EQ(end, 17);
  EXPECT_GE(listener_.selections, 1);
  struct Row {
    int32_t action;
    bool vertical;
  } rows[] = {{59, true},  {60, true},  {63, false}, {65, true},  {66, true},
              {71, false}, {75, true},  {78, true},  {80, false}, {81, true},
              {82, true},  {88, false}, {91, true},  {92, true}};
  for (const Row& r : rows) EXPECT_EQ(IsVerticalMoveAction(r.action), r.vertical) << r.action;
}

// A start of 4 with an end of 2 is not swapped: the selection is empty and the caret stands at 4.
// One step takes it to 5, and the extending action then selects 5 to 6.
TEST_F(MultilineEditWidgetTest, ReversedSelectionIsEmptyWithTheCaretAtTheStart) {
  ASSERT_EQ(field_->SetText(u"abcdef"), STATUS_OK);
  field_->SetSelection(4, 2);
  EXPECT_FALSE(field_->HasSelection());
  EXPECT_EQ(field_->GetCaretPosition(), 4);
  Act(71);
  Act(87);
  int32_t start = 0, end = 0;
  field_->GetSelection(&start, &end);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 6);
  // A plain step with a selection goes to its edge only.
  Act(72);
  EXPECT_EQ(field_->GetCaretPosition(), 5);
  EXPECT_FALSE(field_->HasSelection());
}

// Typing is recorded in runs: ab, the break and cd make three records for five keys, which is why
// three undos empty the field and redo brings back ab in one step.
TEST_F(MultilineEditWidgetTest, UndoAndRedoAcrossLines) {
  Type(u"ab\ncd");
  int undos = 0;
  while (Act(32)) ++undos;
  EXPECT_EQ(Text(), u"");
  EXPECT_EQ(undos, 3);
  EXPECT_TRUE(Act(33));
  EXPECT_EQ(Text(), u"ab");
  EXPECT_TRUE(Act(33));
  EXPECT_TRUE(Act(33));
  EXPECT_EQ(Text(), u"ab\r\ncd");
  EXPECT_FALSE(Act(33));
  // Undo of a removal across lines puts it back selected.
  field_->SetSelection(1, 5);
  Act(38);
  EXPECT_EQ(Text(), u"ad");
  EXPECT_TRUE(Act(32));
  EXPECT_EQ(Text(), u"ab\r\ncd");
  int32_t start = 0, end = 0;
  field_->GetSelection(&start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 5);
}

// Batches nest. The inner EndChanges leaves the old line count in place, and only the outer one
// lays the text out, now unwrapped on a single line.
TEST_F(MultilineEditWidgetTest, RelayoutsInsideABatchRunOnceAtItsEnd) {
  ASSERT_EQ(field_->SetText(u"aaa bbb ccc ddd"), STATUS_OK);
  const int32_t lines = Model()->FirstBlock()->LineCount();
  ASSERT_GT(lines, 1);
  field_->BeginChanges();
  field_->BeginChanges();
  field_->SetWrap(false);
  field_->RequestRelayout(true);
  field_->EndChanges();
  EXPECT_EQ(Model()->FirstBlock()->LineCount(), lines);
  field_->EndChanges();
  EXPECT_EQ(Model()->FirstBlock()->LineCount(), 1);
}

// Five lines of 14 and the insets of 2 need 72 pixels, 12 more than the height of 60. A label
// refuses typed keys but still takes action 59, which leaves the text alone.
TEST_F(MultilineEditWidgetTest, LabelIsReadOnlyWithoutBarsAndMeasuresItsOverflow) {
  field_->MakeLabel();
  EXPECT_TRUE(field_->IsReadOnly());
  EXPECT_FALSE(field_->IsFocusable());
  EXPECT_FALSE(field_->VerticalScrollbar()->IsVisible());
  ASSERT_EQ(field_->SetText(u"1\n2\n3\n4\n5"), STATUS_OK);
  EXPECT_EQ(field_->GetHeightOverflow(), 5 * 14 + 2 - 60);
  EXPECT_FALSE(Act(154, 'x'));
  EXPECT_TRUE(Act(59));
  EXPECT_EQ(Text(), u"1\r\n2\r\n3\r\n4\r\n5");
}

// An update replaces the text of the one before: x, break, y gives way to z instead of being added
// to it. The composition's caret of 3 becomes 4 in the field because the break counts as two
// there.
TEST_F(MultilineEditWidgetTest, CompositionIgnoresPressesAndCancelsToTheOldText) {
  ASSERT_EQ(field_->SetText(u"ab"), STATUS_OK);
  ImeComposition ime;
  ime.Init();
  ASSERT_EQ(ime.SetText(u"x\ny", 3), STATUS_OK);
  ime.SetCaret(3);
  field_->StartComposition(&ime, 0);
  field_->UpdateComposition();
  EXPECT_EQ(Text(), u"abx\r\ny");
  EXPECT_EQ(field_->GetCaretPosition(), 2 + 4);
  ASSERT_EQ(ime.SetText(u"z", 1), STATUS_OK);
  ime.SetCaret(1);
  field_->UpdateComposition();
  EXPECT_EQ(Text(), u"abz");
  const int32_t caret = field_->GetCaretPosition();
  field_->OnPointerDown(WidgetPoint{5, 5}, 0, 1);
  EXPECT_EQ(field_->GetCaretPosition(), caret);
  field_->CancelComposition(true);
  EXPECT_EQ(Text(), u"ab");
  EXPECT_FALSE(field_->IsComposing());
  // A committed one stays.
  field_->StartComposition(&ime, 0);
  field_->CommitComposition();
  EXPECT_EQ(Text(), u"abz");
  EXPECT_EQ(field_->GetCaretPosition(), 3);
}

TEST_F(MultilineEditWidgetTest, FocusLossCommitsAChangeAndTheMenuDiesWithTheField) {
  field_->OnFocusChanged(true, 0);
  Type(u"q");
  field_->OnFocusChanged(false, 0);
  EXPECT_EQ(listener_.committed, 1);
  EXPECT_TRUE(field_->IsCaretHidden());
  field_->SetSelection(0, 1);
  field_->OnContextMenu(WidgetPoint{3, 3});
  EXPECT_EQ(host_.last_message, 25);
  EXPECT_EQ(host_.words[2], 0x8000 + 8);
  MultilineMenuCommand(0);
  MultilineMenuCommand(1);
  EXPECT_EQ(std::u16string(clipboard_.text.CStr()), u"q");
  // The menu commands are free functions and outlive the field, so its deletion must also clear
  // the link they reach it by; the call after this one would otherwise use freed memory.
  field_.reset();
  MultilineMenuCommand(2);
}

TEST_F(MultilineEditWidgetTest, RemoveCarriageReturnsKeepsEverythingElse) {
  // Six places hold five characters and the terminator. The function takes ownership and hands the
  // text back, so the pointer has to be assigned again. A CR at the end goes too, even without a
  // line feed behind it.
  Own<uni_char[]> text = MakeOwnArray<uni_char>(6);
  const char16_t source[] = u"a\r\nb\r";
  std::copy(source, source + 6, text.get());
  text = RemoveCarriageReturns(std::move(text));
  EXPECT_EQ(std::u16string(text.get()), u"a\nb");
  EXPECT_EQ(RemoveCarriageReturns(nullptr), nullptr);
}

// Positions count the break as two: the second line starts at 7 + 2 = 9 and its two at 15. The
// third argument gives the direction, the sixth where to start: 1 finds the first match, 0 goes on
// from the selection and 2 begins at the end.
TEST_F(MultilineEditWidgetTest, FindSearchesBlockByBlock) {
  ASSERT_EQ(field_->SetText(u"one two\nthree two"), STATUS_OK);
  EXPECT_TRUE(field_->FindText(u"two", 3, true, false, false, 1, true));
  int32_t start = 0, end = 0;
  field_->GetSelection(&start, &end);
  EXPECT_EQ(start, 4);
  EXPECT_TRUE(field_->FindText(u"two", 3, true, false, false, 0, true));
  field_->GetSelection(&start, &end);
  EXPECT_EQ(start, 15);
  EXPECT_TRUE(field_->FindText(u"two", 3, false, false, false, 0, true));
  field_->GetSelection(&start, &end);
  EXPECT_EQ(start, 4);
  // From the end, a match that ends the text is the last one.
  EXPECT_TRUE(field_->FindText(u"two", 3, false, false, false, 2, true));
  field_->GetSelection(&start, &end);
  EXPECT_EQ(start, 15);
  // The first line ends in o and reads back with a CR after it, yet a search does not match the
  // break.
  EXPECT_FALSE(field_->FindText(u"o\r", 2, true, false, false, 1, false));
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

// Successful insertions stay in the text, so each run takes its own picture of text, caret and
// undo count first. A failed one must leave all three as they were and raise the error once.
TEST_F(MultilineEditWidgetTest, OutOfMemoryKeepsTheTextAndIsReported) {
  ASSERT_EQ(field_->SetText(u"one\ntwo"), STATUS_OK);
  field_->SetCaretPosition(4);
  SweepAllocationFailures([&] {
    // Zero-filled so that the comparison over the full 32 places is sound beyond the end of the
    // text.
    uni_char before[32] = {};
    const int32_t length = field_->CopyText(before, 32, 0, false);
    const int32_t caret = field_->GetCaretPosition();
    const int32_t records = Model()->History().UndoCount();
    const int before_reports = window_side_.log.CountOf("RaiseErrorStatus");
    const Status status = field_->InsertText(u"x\ny", true);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      uni_char after[32] = {};
      EXPECT_EQ(field_->CopyText(after, 32, 0, false), length);
      EXPECT_EQ(std::char_traits<char16_t>::compare(after, before, 32), 0);
      EXPECT_EQ(field_->GetCaretPosition(), caret);
      EXPECT_EQ(Model()->History().UndoCount(), records);
      EXPECT_EQ(window_side_.log.CountOf("RaiseErrorStatus"), before_reports + 1);
    }
  });
  // Undo takes the insertions back one by one to the text as set.
  while (Act(32)) {
  }
  EXPECT_EQ(Text(), u"one\r\ntwo");
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

// A scroll of 28 hides two lines of 14, so the third is drawn first, at the insets.
TEST_F(MultilineEditWidgetTest, PaintsTheVisibleLinesAtTheContentOrigin) {
  ASSERT_EQ(field_->SetText(u"1\n2\n3\n4\n5\n6\n7"), STATUS_OK);
  field_->VerticalScrollbar()->SetValue(28, false, true, false);
  RecordingTextView& view = text_view_.view;
  view.log.Clear();
  field_->PaintText(0);
  // Lines 3 to 6 show; line 3 sits at the top inset.
  const ViewCall* first = nullptr;
  int draws = 0;
  for (int i = 0; i < view.log.Count(); ++i) {
    if (!view.log.At(i).Is("DrawString")) continue;
    if (first == nullptr) first = &view.log.At(i);
    ++draws;
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->e, u'3');
  EXPECT_EQ(first->a, 1);
  EXPECT_EQ(first->b, 1);
  EXPECT_EQ(draws, (Model()->ViewHeight() + 13) / 14);
  EXPECT_EQ(view.dx, 0);
  EXPECT_EQ(view.dy, 0);
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

// The host's text input is open while the field is both focused and writable. It ends on focus
// loss, on becoming read-only and at teardown, and a read-only field gaining focus does not begin
// one.
TEST_F(MultilineEditWidgetTest, TheHostsTextInputIsMultiLineWhileFocused) {
  RecordingChildView child;
  node_.child_view = &child;
  field_->OnFocusChanged(true, 0);
  EXPECT_EQ(child.begins, 1);
  EXPECT_EQ(child.last_kind, PortChildView::TEXT_INPUT_MULTI_LINE);
  field_->OnDocumentPositionChanged();
  EXPECT_EQ(child.moves, 1);
  field_->OnFocusChanged(false, 0);
  EXPECT_EQ(child.ends, 1);
  field_->SetReadOnly(true);
  field_->OnFocusChanged(true, 0);
  EXPECT_EQ(child.begins, 1);
  field_->SetReadOnly(false);
  field_->OnFocusChanged(true, 0);
  EXPECT_EQ(child.begins, 2);
  field_->SetReadOnly(true);
  EXPECT_EQ(child.ends, 2);
  field_->SetReadOnly(false);
  field_->OnFocusChanged(true, 0);
  // Teardown ends it too.
  field_->OnTeardown();
  EXPECT_EQ(child.ends, 3);
  node_.child_view = nullptr;
}

// Position 5 is after c on the second line, one character of 7 across and one line of 14 down. The
// field's own place and the inset of 1 are added, giving 18 and 35.
TEST_F(MultilineEditWidgetTest, CaretRectForTheInputMethodFollowsTheCaret) {
  field_->SetRect(PixelRect{10, 20, 120, 60}, false);
  ASSERT_EQ(field_->SetText(u"ab\ncd"), STATUS_OK);
  field_->SetCaretPosition(5);
  PixelRect rect;
  field_->GetCaretRectForIme(&rect);
  EXPECT_EQ(rect.x, 10 + 1 + 7);
  EXPECT_EQ(rect.y, 20 + 1 + 14);
  EXPECT_EQ(rect.width, 0);
  EXPECT_EQ(rect.height, 14);
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

class ScrollingChildView : public RecordingChildView {
 public:
  void ScrollRect(const PixelRect& rect, int32_t dx, int32_t dy) override {
    last = rect;
    last_dx = dx;
    last_dy = dy;
    ++scrolls;
  }
  PixelRect last;
  int32_t last_dx = 0, last_dy = 0;
  int scrolls = 0;
};

// The pixels move up by the 20 scrolled. The moved area starts at the field's place in the
// document and leaves out the strip of the vertical bar, which must not move with the text.
TEST_F(MultilineEditWidgetTest, ScrollingMovesTheContentPixels) {
  ScrollingChildView child;
  node_.child_view = &child;
  field_->SetRect(PixelRect{5, 7, 120, 60}, false);
  ASSERT_EQ(field_->SetText(u"1\n2\n3\n4\n5\n6\n7\n8"), STATUS_OK);
  field_->VerticalScrollbar()->SetValue(20, true, true, false);
  ASSERT_EQ(child.scrolls, 1);
  EXPECT_EQ(child.last_dx, 0);
  EXPECT_EQ(child.last_dy, -20);
  EXPECT_EQ(child.last.x, 5);
  EXPECT_EQ(child.last.y, 7);
  EXPECT_EQ(child.last.width, 120 - MultilineEditWidget::DEFAULT_SCROLLBAR_BREADTH);
  node_.child_view = nullptr;
}

// Characters are 7 wide, so x = 8 is position 1 and x = 43 position 6. The whole drag is reported
// as one selection change.
TEST_F(MultilineEditWidgetTest, DraggingSelectsCharactersOrWords) {
  ASSERT_EQ(field_->SetText(u"one two three"), STATUS_OK);
  // Widget points: the content starts at the insets (1, 1).
  field_->OnPointerDown(WidgetPoint{1 + 7, 3}, 0, 1);
  field_->OnPointerMove(WidgetPoint{1 + 7 * 6, 3});
  field_->OnPointerUp(WidgetPoint{1 + 7 * 6, 3}, 0, 1);
  int32_t start = 0, end = 0;
  field_->GetSelection(&start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 6);
  EXPECT_EQ(listener_.selections, 1);
  EXPECT_EQ(field_->GetPointerSelectionMode(), 0);
  // A double press drags whole words.
  field_->OnPointerDown(WidgetPoint{1 + 7 * 5, 3}, 0, 2);
  field_->OnPointerMove(WidgetPoint{1 + 7 * 9, 3});
  field_->GetSelection(&start, &end);
  // The press falls in two and the pointer ends in three, so both ends are widened to whole words:
  // 4 to 13.
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 13);
  field_->OnPointerUp(WidgetPoint{1 + 7 * 9, 3}, 0, 2);
  // A press without a drag collapses the selection there.
  field_->OnPointerDown(WidgetPoint{1 + 7 * 2, 3}, 0, 1);
  field_->OnPointerUp(WidgetPoint{1 + 7 * 2, 3}, 0, 1);
  EXPECT_FALSE(field_->HasSelection());
  EXPECT_EQ(field_->GetCaretPosition(), 2);
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

// Creation gives either a field with its model and vertical bar or no memory and a null pointer,
// with nothing in between.
TEST_F(MultilineEditWidgetTest, CreationFailsWholeWhenMemoryRunsOut) {
  const uint64_t failures = SweepAllocationFailures([] {
    Own<MultilineEditWidget> made;
    const Status status = MultilineEditWidget::Create(&made);
    EXPECT_TRUE(status.IsOk() ? made != nullptr && made->Model() != nullptr &&
                                    made->VerticalScrollbar() != nullptr
                              : status == STATUS_NO_MEMORY && made == nullptr);
  });
  EXPECT_GT(failures, 2u);
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

// Under the classic painter the text and the caret take the platform's
// control text colour (UI colour 11), and a disabled area's the grey one (17).
TEST_F(MultilineEditWidgetTest, TheCaretTakesThePlatformsControlTextColour) {
  skin_test::FixedUiDefaults ui;
  WidgetPainterSet set(MakeOwn<ClassicWidgetPainter>(nullptr, &ui));
  widgets_.SetPainterSet(&set);
  // Widgets take the module's painters when they are made.
  field_.reset();
  ASSERT_EQ(MultilineEditWidget::Create(&field_), STATUS_OK);
  field_->SetDocumentView(&view_);
  field_->SetFont(nullptr, 12, false, 4, 0, 0);
  field_->SetRect(PixelRect{0, 0, 120, 60}, false);
  field_->OnResized(120, 60);
  ASSERT_EQ(field_->SetText(u"ab"), STATUS_OK);
  field_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  ASSERT_TRUE(field_->GetInputTarget()->IsFocused());
  RecordingTextView& view = text_view_.view;
  // Follows the latest colour while it goes through the log and takes a filled rectangle of width
  // 1 for the caret. The result is -1 if none was drawn.
  const auto caret_colour = [&]() -> int32_t {
    view.log.Clear();
    field_->Paint(PixelRect{0, 0, 120, 60}, 0);
    int32_t colour = -1, caret = -1;
    for (int i = 0; i < view.log.Count(); ++i) {
      const ViewCall& call = view.log.At(i);
      if (call.Is("SetColor")) colour = call.a;
      if (call.Is("FillRect") && call.c == 1) caret = colour;
    }
    return caret;
  };
  EXPECT_EQ(caret_colour(), 0x0B0B0B);
  // The field goes first, since the painter set and colours on this stack frame are still in its
  // use.
  field_.reset();
  widgets_.SetPainterSet(nullptr);
}

}  // namespace
}  // namespace widgets_test
